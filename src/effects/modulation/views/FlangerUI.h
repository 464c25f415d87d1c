#pragma once

#include "ui/modulation/WaveGeneratorGraph.h"
#include "ui/style/ColorShiftingComponent.h"
#include "framework/views/Goniometer.h"
#include "ui/style/VQ_Slider.h"

class FlangerProcessor;

/** The flanger's editor. Left: the LFO's waveform, a pad for "Freq" (across) and "Depth"
    (up), with their bars along its bottom and left edges, and the "Mix", "Warp", "Tone" and
    "Phase" knobs below. Right: a goniometer of the wet output, a pad for "Feedback" (across)
    and "Spread" (up), with their bars along its bottom and left edges.

    Owns its controls, the graph and the goniometer (which holds counted references to the
    processor's two queues); the processor outlives it. Message thread; the goniometer drains
    the queues that the audio thread fills. */
class FlangerUI : public ColorShiftingComponent,
                  public juce::SettableTooltipClient
{
public:
    explicit FlangerUI (FlangerProcessor* processor);

    void paint (juce::Graphics&) override {}
    void resized() override;

    VQ_Slider* getSlider (int parameterIndex) const noexcept { return sliders[parameterIndex]; }
    WaveGeneratorGraph& getGraph() noexcept                  { return graph; }
    Goniometer& getGoniometer() noexcept                     { return goniometer; }

private:
    FlangerProcessor* processor;
    juce::OwnedArray<VQ_Slider> sliders;
    WaveGeneratorGraph graph;
    Goniometer goniometer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlangerUI)
};
