/*
 * Turns the clip fractions into a pixel box and paints fill, outline and frame in that order, so
 * the frame stays on top.
 */
#include "NavigatorWindow.h"

#include "ui/style/StyleSheet.h"

void paintNavigatorWindow (juce::Graphics& g, const juce::Component& navigator, double start, double width)
{
    const auto w = (float) navigator.getWidth(), h = (float) navigator.getHeight();
    // Cut to whole pixels: 200 pixels, start 0.25 and width 0.5 give x 51, 98 wide.
    const juce::Rectangle<float> window ((float) (int) (start * w) + 1.0f, 3.0f, (float) (int) (width * w) - 2.0f, h - 6.0f);
    const auto text = navigator.findColour (StyleSheet::textColourId);
    g.setColour (text.withAlpha (0.25f));
    g.fillRoundedRectangle (window, 4.0f);
    g.setColour (text);
    g.drawRoundedRectangle (window, 4.0f, 1.0f);
    g.setColour (navigator.findColour (StyleSheet::strongPanelColourId));
    g.drawRect (navigator.getLocalBounds(), 1);
}
