#pragma once

#include "ui/modulation/WaveGeneratorGraph.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/VQ_Slider.h"

class LfoEffectProcessor;

/** What the editors of the LFO-driven effects (tremolo, vibrato, chorus) share: a slider for
    every parameter of the effect, by parameter index, and the LFO's waveform graph above them
    in the z-order. Each editor lays them out.

    Owns its sliders and the graph; the processor outlives it. Message thread. */
class LfoEffectEditor : public ColorShiftingComponent
{
public:
    void paint (juce::Graphics&) override {}

    /** The slider of a parameter, by the processor's parameter index. */
    VQ_Slider* getSlider (int parameterIndex) const noexcept { return sliders[parameterIndex]; }
    WaveGeneratorGraph& getGraph() noexcept                  { return *graph; }

protected:
    /** With labelSliders, each slider shows its label from the start; otherwise the layout
        labels them. */
    LfoEffectEditor (LfoEffectProcessor& effect, bool labelSliders);

    juce::OwnedArray<VQ_Slider> sliders;
    std::unique_ptr<WaveGeneratorGraph> graph;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfoEffectEditor)
};
