#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Tabs along the top whose tab bar leaves its first 20 pixels free (for a button of the
    owner's), and whose tabs darken with their distance from the current one. Tabs cannot be
    dragged. Message thread only. */
class VQ_TabbedComponent : public juce::TabbedComponent
{
public:
    VQ_TabbedComponent() : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop) {}

    void mouseDrag (const juce::MouseEvent&) override {}
    void resized() override;
    void currentTabChanged (int newIndex, const juce::String& name) override;

    /** The background of tab i of n while tab `current` is shown, from a panel colour. */
    static juce::Colour tabColourFor (int i, int current, int n, juce::Colour panel, juce::Colour background);

    static constexpr int stayButtonWidth = 20;
};
