/*
 * Keeps one toggle and one proportion in step with the settings: restore reads the same two
 * properties that store writes, so a name changed in one must be changed in the other.
 */
#include "HistoryGraphSettings.h"

#include "framework/InternalPlugin.h"

namespace HistoryGraphSettings
{
    void makeInfoButton (juce::TextButton& info, juce::Component& graph)
    {
        info.setClickingTogglesState (true);
        info.setTooltip ("info");
        info.setColour (juce::TextButton::buttonColourId, juce::Colours::lightblue);
        info.setColour (juce::TextButton::buttonOnColourId, juce::Colours::lightblue);
        info.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        info.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        // The graph is captured by reference, so it must still exist whenever the button is
        // clicked.
        info.onClick = [&graph] { graph.repaint(); };
    }

    float restore (const InternalPlugin& processor, juce::Button& info, float fallback, float minimum, float maximum)
    {
        const auto& settings = processor.settingsTree;
        // With nothing stored the switch starts on. No notification is sent, so restoring does not
        // run onClick.
        info.setToggleState ((bool) settings.getProperty ("infoEnabled", true), juce::dontSendNotification);
        const auto stored = (float) settings.getProperty ("graph_separator_prop", fallback);
        // The finite test comes first because limiting cannot bring a NaN into the range.
        return std::isfinite (stored) ? juce::jlimit (minimum, maximum, stored) : fallback;
    }

    void store (InternalPlugin& processor, const juce::Button& info, float separatorProportion)
    {
        processor.setSetting ("infoEnabled", info.getToggleState());
        processor.setSetting ("graph_separator_prop", separatorProportion);
    }
}
