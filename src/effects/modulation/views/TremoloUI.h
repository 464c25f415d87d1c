#pragma once

#include "ui/modulation/WaveGeneratorGraph.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/VQ_Slider.h"

class TremoloProcessor;

/** The tremolo's editor: the LFO's waveform graph with a slider along each side, "Depth" up
    its left edge, "Freq" under it, "Skew" and "Mix" over it. Dragging the graph sets "Freq"
    across and "Depth" up (the graph's axes are the LFO's rate and amplitude, which those two
    share).

    Owns its sliders and the graph; the processor outlives it. Message thread. */
class TremoloUI : public ColorShiftingComponent,
                  public juce::SettableTooltipClient
{
public:
    explicit TremoloUI (TremoloProcessor* processor);

    void paint (juce::Graphics&) override {}
    void resized() override;

    /** The slider of a parameter, by the processor's parameter index. */
    VQ_Slider* getSlider (int parameterIndex) const noexcept { return sliders[parameterIndex]; }
    WaveGeneratorGraph& getGraph() noexcept                  { return *graph; }

private:
    TremoloProcessor* processor;
    juce::OwnedArray<VQ_Slider> sliders;
    std::unique_ptr<WaveGeneratorGraph> graph;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TremoloUI)
};
