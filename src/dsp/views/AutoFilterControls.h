#pragma once

#include "ui/style/VQ_Slider.h"

#include <juce_gui_basics/juce_gui_basics.h>

class InternalPlugin;

/** A plain view of a processor's parameters: one knob per parameter, in parameter order, in a
    row that wraps to fit the width. Effects without an editor of their own show themselves
    this way. */
class AutoFilterControls : public juce::Component
{
public:
    explicit AutoFilterControls (InternalPlugin& processor);

    void resized() override;

    int getNumKnobs() const noexcept                { return knobs.size(); }
    VQ_Slider* getKnob (int index) const noexcept   { return knobs[index]; }

private:
    static constexpr int knobSize = 60;

    juce::OwnedArray<VQ_Slider> knobs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoFilterControls)
};
