#pragma once

#include "ui/style/VQ_Slider.h"

#include <juce_gui_basics/juce_gui_basics.h>

class LumenaraSynthAP;

/** A plain view of the synthesizer: one knob per parameter, in the parameters' order, with
    each knob's name under it. It stands in the editor until the synthesizer's own view
    exists. */
class SynthParameterView : public juce::Component
{
public:
    explicit SynthParameterView (LumenaraSynthAP& processor);

    void paint (juce::Graphics&) override;
    void resized() override;

    int getNumKnobs() const noexcept    { return knobs.size(); }

    static constexpr int columns = 7;
    static constexpr int cellWidth = 96, cellHeight = 84, labelHeight = 16;

private:
    juce::OwnedArray<VQ_Slider> knobs;
    juce::StringArray names;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthParameterView)
};
