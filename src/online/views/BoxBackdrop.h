#pragma once

#include "ui/style/StyleSheet.h"

/** The ground and rim the account boxes (about, advertisement) share: a panel-coloured rounded
    box darkening to the right, its rim in the strong panel colour, both turning their hue a
    little with the box's width. Message thread. */
struct BoxBackdrop
{
    static void paint (juce::Graphics& g, const juce::Component& box)
    {
        const auto w = (float) box.getWidth(), h = (float) box.getHeight();
        const auto panel = box.findColour (StyleSheet::panelColourId);
        const auto strong = box.findColour (StyleSheet::strongPanelColourId);
        const auto hueTurn = w / 15000.0f;

        juce::ColourGradient fill (panel, 0.0f, 0.0f,
                                   panel.withMultipliedBrightness (0.75f).withRotatedHue (hueTurn), w, 0.0f, false);
        g.setGradientFill (fill);
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);

        fill.clearColours();
        fill.addColour (0.0, strong);
        fill.addColour (1.0, strong.withRotatedHue (hueTurn));
        g.setGradientFill (fill);
        g.drawRoundedRectangle (0.0f, 0.0f, w, h, 4.0f, 1.0f);
    }
};
