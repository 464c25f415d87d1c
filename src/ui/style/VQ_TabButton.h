#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A tab-shaped text button with an optional icon before its name. Its on/off state is the
    button's toggle state; an on tab is drawn open toward its content. Message thread only. */
class VQ_TabButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;

    void paint (juce::Graphics&) override;

    /** Used for the icon while the tab is on, unless transparent. */
    juce::Colour iconColour;
    juce::DrawablePath icon;
};
