/*
 * Draws three kinds of panel decoration from the component's style colours or a given colour: a
 * gradient frame, a filled row face and a raised box. The functions share no state; what they have
 * in common is a hue that turns by pixels / 15000, so a width of 300 turns it by 0.02.
 */
#include "PanelFrame.h"

#include "StyleSheet.h"

void paintPanelFrame (juce::Graphics& g, const juce::Component& component, bool countChildren)
{
    const auto w = component.getWidth(), h = component.getHeight();
    if (w < 8 || h < 8)
        return;

    auto top = component.findColour (StyleSheet::raisedPanelColourId).withMultipliedBrightness (0.5f);
    auto bottom = component.findColour (StyleSheet::panelColourId).withRotatedHue ((float) w / 15000.0f);

    // The factors for mouse and focus multiply: with both, top is brightened by 1.2 * 1.4 = 1.68
    // and bottom by 1.25 * 1.5 = 1.875, each step limited to full brightness.
    if (component.isMouseOverOrDragging (countChildren))
    {
        top = top.withMultipliedBrightness (1.2f);
        bottom = bottom.withMultipliedBrightness (1.25f);
    }

    if (component.hasKeyboardFocus (countChildren))
    {
        bottom = bottom.withMultipliedBrightness (1.5f);
        top = top.withMultipliedBrightness (1.4f);
    }

    g.setGradientFill (juce::ColourGradient (top, 0.0f, 0.0f, bottom, 0.0f, (float) h, false));
    // The rectangle is stroked with the gradient set just before, and its 2 pixels lie inside the
    // bounds.
    g.drawRect (component.getLocalBounds(), 2);
}

void paintRowPanel (juce::Graphics& g, const juce::Component& component)
{
    const auto w = (float) component.getWidth(), h = (float) component.getHeight();
    const auto shift = w / 15000.0f;
    const auto fill = component.findColour (StyleSheet::panelColourId), outline = component.findColour (StyleSheet::strongPanelColourId);

    g.setGradientFill (juce::ColourGradient (fill, 0.0f, 0.0f, fill.withMultipliedBrightness (0.75f).withRotatedHue (shift), w, 0.0f, false));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);
    g.setGradientFill (juce::ColourGradient (outline, 0.0f, 0.0f, outline.withRotatedHue (shift), w, 0.0f, false));
    g.drawRoundedRectangle (0.0f, 0.0f, w, h, 4.0f, 1.0f);
}

void paintLitBox (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour colour, float hueX)
{
    const auto x = (float) area.getX(), y = (float) area.getY();
    const auto w = (float) area.getWidth(), h = (float) area.getHeight();

    g.setColour (colour);
    // The fill stays a pixel inside the area, under the strokes; jmax keeps an area narrower than
    // 2 pixels from giving a negative size.
    g.fillRoundedRectangle (x + 1.0f, y + 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f), 4.0f);

    auto light = colour.withMultipliedBrightness (1.35f).withRotatedHue (hueX / 15000.0f);
    auto dark = colour.withMultipliedBrightness (0.75f).withRotatedHue ((hueX + w) / 15000.0f);

    // The inner stroke is drawn first and the outer one partly over it. The swap at the end of the
    // pass gives the second stroke the same two colours in reverse.
    for (const auto inset : { 1.5f, 0.75f })
    {
        g.setGradientFill (juce::ColourGradient (light, 0.2f * w, 0.2f * h, dark, 0.9f * w, 0.9f * h, true));
        g.drawRoundedRectangle (x + inset, y + inset, juce::jmax (0.0f, w - 2.0f * inset), juce::jmax (0.0f, h - 2.0f * inset), 4.0f, 1.5f);
        std::swap (light, dark);
    }
}
