#pragma once

#include "effects/dynamics/EnvFollowerProcessor.h"
#include "EnvGraph.h"

#include "ui/style/VQ_Slider.h"

/** The envelope follower's editor: its envelope graph over a row of knobs, one per parameter
    in parameter order ("Mode", "Threshold", "A", "D", "S", "R", "A Slope", "R Slope").

    Message thread only; the processor is not owned and must outlive the editor. */
class EnvFollowerUI : public ColorShiftingComponent
{
public:
    static constexpr int defaultWidth = 520, defaultHeight = 220;

    explicit EnvFollowerUI (EnvFollowerProcessor* processor);
    ~EnvFollowerUI() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    EnvGraph& getGraph() noexcept                   { return graph; }
    VQ_Slider& getKnob (int index) noexcept         { return *knobs[index]; }
    int getNumKnobs() const noexcept                { return knobs.size(); }

private:
    EnvFollowerProcessor* processor;
    EnvGraph graph;
    juce::OwnedArray<VQ_Slider> knobs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvFollowerUI)
};
