/*
 * Shifts the tab bar right after JUCE's own layout and recolours every tab whenever the current
 * one changes.
 */
#include "VQ_TabbedComponent.h"

#include "ui/style/StyleSheet.h"

void VQ_TabbedComponent::resized()
{
    juce::TabbedComponent::resized();

    if (getOrientation() == juce::TabbedButtonBar::TabsAtTop)
    {
        auto& bar = getTabbedButtonBar();
        // Must follow the base class's resized(), which positions the bar itself and would undo an
        // earlier shift.
        bar.setTopLeftPosition (stayButtonWidth, bar.getY());
    }
}

juce::Colour VQ_TabbedComponent::tabColourFor (int i, int current, int n, juce::Colour panel, juce::Colour background)
{
    if (i == current)
        return background.withAlpha (1.0f);

    // Of 4 tabs, a neighbour gets brightness 0.3 * (1 - 1/4) = 0.225 and one three places away
    // 0.075. The distance stays below n, so the result stays above 0.
    return panel.withBrightness (0.3f * (1.0f - (float) std::abs (i - current) / (float) n)).withAlpha (1.0f);
}

void VQ_TabbedComponent::currentTabChanged (int newIndex, const juce::String&)
{
    const auto n = getNumTabs();
    const auto panel = findColour (StyleSheet::panelColourId), background = findColour (StyleSheet::backgroundColourId);

    for (int i = 0; i < n; ++i)
        setTabBackgroundColour (i, tabColourFor (i, newIndex, n, panel, background));
}
