/*
 * Measures and paints one pop-up menu row. The constructor copies the icon, getIdealSize reports
 * the room the row wants, and paint lays down the tints first, then branches on whether there is a
 * text.
 */
#include "CustomMenuItem.h"

#include "StyleSheet.h"

#include <cmath>

CustomMenuItem::CustomMenuItem (const juce::DrawablePath* source, juce::String t, int tickedFlag)
    : text (std::move (t)), ticked (tickedFlag != 0)
{
    jassert (source != nullptr);

    // A null source stops a debug build at the assertion; otherwise the icon's path stays empty
    // and the row still works with its tints and text.
    if (source != nullptr)
    {
        icon.setPath (source->getPath());
        icon.setFill (source->getFill());
        icon.setStrokeFill (source->getStrokeFill());
    }

    icon.setStrokeThickness (1.0f);
}

void CustomMenuItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    // Wide enough for the icon and the whole text in the interface's font, at least 100.
    idealHeight = 25;
    // A text 80.3 wide gives 25 + 81 + 12 = 118; an empty one gives 37, raised to 100.
    idealWidth = juce::jmax (100, idealHeight + (int) std::ceil (juce::Font().getStringWidthFloat (text)) + 12);
}

void CustomMenuItem::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    const auto tint = findColour (StyleSheet::strongPanelColourId);
    const juce::Rectangle<int> inner (2, 2, w - 4, h - 4);

    if (isMouseOverOrDragging() || isItemHighlighted())
    {
        g.setColour (tint.withAlpha (0.5f));
        g.fillRect (inner);
    }

    // Laid over the hover tint, both half transparent, so a hovered ticked row blends the two.
    if (ticked)
    {
        g.setColour (tint.withRotatedHue (0.15f).withAlpha (0.5f));
        g.fillRect (inner);
    }

    if (text.isEmpty())
    {
        icon.drawWithin (g, { 10.0f, 3.0f, (float) juce::jmax (w - 20, 0), (float) juce::jmax (h - 6, 0) },
                         juce::RectanglePlacement::stretchToFit, 1.0f);
        return;
    }

    // An outlined icon takes the text's colour, so it reads on the menu as the text does.
    if (icon.getStrokeType().getStrokeThickness() > 0.0f)
        icon.setStrokeFill (findColour (StyleSheet::textColourId).withAlpha (0.85f));

    // In a row 25 high the icon's box is 13 square and ends at x = 19, before the text at x = 25.
    const auto side = (float) juce::jmax (h - 12, 0);
    icon.drawWithin (g, { 6.0f, 6.0f, side, side }, juce::RectanglePlacement::xMid, 1.0f);

    g.setColour (findColour (StyleSheet::textColourId));
    g.drawText (text, h, 0, w - h, h, juce::Justification::centredLeft, true);
}
