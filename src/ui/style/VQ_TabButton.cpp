/*
 * Paints a tab whose look follows the button's toggle state. Colours are settled first, then the
 * background is filled, the name and optional icon are centred as one group, and the edges are
 * drawn last, over the fill.
 */
#include "VQ_TabButton.h"

#include "StyleSheet.h"

void VQ_TabButton::paint (juce::Graphics& g)
{
    g.setFont (11.0f);

    const auto on = getToggleState();
    const auto w = (float) getWidth(), h = (float) getHeight();

    auto background = findColour (StyleSheet::panelColourId);
    auto line = findColour (StyleSheet::textColourId);
    auto text = line;
    auto iconTint = line;

    if (! on)
    {
        background = background.withAlpha (0.15f);
        // Zero alpha makes the side and top edges invisible on an off tab, though they are still
        // drawn below.
        line = line.withMultipliedBrightness (0.25f).withAlpha (0.0f);
        text = findColour (StyleSheet::textColourId).withMultipliedBrightness (0.45f);
    }

    // An on tab fades to transparent at its foot; an off tab gets one even, faint colour.
    g.setGradientFill (juce::ColourGradient (background, 0.0f, 0.0f, on ? background.withAlpha (0.0f) : background, 0.0f, h, false));
    if (on)
        g.fillAll();
    else
        g.fillRect (1.0f, 1.0f, w - 2.0f, h - 1.0f);

    if (on && iconColour.getAlpha() != 0)
        iconTint = iconColour;

    juce::TextLayout layout;
    juce::AttributedString measured (getName());
    measured.setFont (juce::Font());
    layout.createLayout (measured, 1.0e6f);
    const auto t = layout.getNumLines() > 0 ? layout.getLine (0).getLineBoundsX().getLength() : 0.0f;

    // The icon is a square of 0.7 times the font height: 7.7 for the 11-point font. A name
    // measuring 40 then makes a group of 40 + 7.7 + 4 = 51.7.
    const auto i = 0.7f * g.getCurrentFont().getHeight();
    const auto hasIcon = ! icon.getPath().isEmpty();
    const auto contentWidth = hasIcon ? t + i + 4.0f : t;
    const auto ox = (w - contentWidth) / 2.0f, oy = (h - i) / 2.0f;

    if (! hasIcon)
    {
        g.setColour (text);
        g.drawText (getName(), juce::Rectangle<float> (ox, oy, contentWidth, i), juce::Justification::centred, true);
    }
    else
    {
        // Painted from a copy, so the tints for this state never alter the icon member.
        auto drawn = icon.createCopy();
        auto* path = dynamic_cast<juce::DrawablePath*> (drawn.get());
        path->setStrokeFill (on ? iconTint : text);
        path->setStrokeThickness (2.0f);
        path->setFill (iconTint.withAlpha (0.1f));

        const auto s = juce::jmin (contentWidth, i);
        path->drawWithin (g, { ox, oy, s, i }, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);

        g.setColour (text);
        g.drawText (getName(), (int) (ox + s), (int) oy, (int) (contentWidth - s), (int) i, juce::Justification::centredRight, true);
    }

    g.setColour (line);
    g.drawLine (0.0f, 0.0f, 0.0f, h + 1.0f, 2.0f);
    g.drawLine (w, 0.0f, w, h + 1.0f, 2.0f);
    g.drawLine (0.0f, 0.0f, w, 0.0f, 2.0f);

    // Only an off tab is closed off by a bottom line.
    if (! on)
    {
        g.setColour (findColour (StyleSheet::textColourId));
        g.drawLine (-1.0f, h, w + 2.0f, h, 2.0f);
    }
}
