#pragma once

#include "ui/modulation/WaveGeneratorGraph.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/VQ_Slider.h"

class VibratoProcessor;

/** The vibrato's editor: the LFO's waveform graph over a row of five sliders ("Mix", "Freq",
    "Delay", "Depth", "Skew"). Dragging the graph sets "Freq" across and "Depth" up.

    Owns its sliders and the graph; the processor outlives it. Message thread. */
class VibratoUI : public ColorShiftingComponent
{
public:
    explicit VibratoUI (VibratoProcessor* processor);

    void paint (juce::Graphics&) override {}
    void resized() override;

    /** The slider of a parameter, by the processor's parameter index. */
    VQ_Slider* getSlider (int parameterIndex) const noexcept { return sliders[parameterIndex]; }
    WaveGeneratorGraph& getGraph() noexcept                  { return *graph; }

private:
    VibratoProcessor* processor;
    juce::OwnedArray<VQ_Slider> sliders;
    std::unique_ptr<WaveGeneratorGraph> graph;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VibratoUI)
};
