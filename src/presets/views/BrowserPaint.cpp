/*
 * Paints a component's panel border and builds a small labelled picture for dragging, coloured
 * from the source component.
 */
#include "BrowserPaint.h"

#include "ui/style/PanelFrame.h"
#include "ui/style/StyleSheet.h"

namespace BrowserPaint
{
    void paintBorder (juce::Graphics& g, juce::Component* c)
    {
        if (c != nullptr)
            paintPanelFrame (g, *c, true);
    }

    juce::Image makeDragImage (const juce::String& label, const juce::Component& source)
    {
        juce::Image picture (juce::Image::ARGB, 200, 20, true);
        juce::Graphics g (picture);

        const auto panel = source.findColour (StyleSheet::panelColourId);
        // The inset keeps the rim inside the picture: a 1.5 stroke reaches 0.75 outwards, less
        // than the 1 pixel left free.
        const auto area = picture.getBounds().toFloat().reduced (1.0f);
        g.setColour (panel);
        g.fillRoundedRectangle (area, 4.0f);

        // Radial, from brighter at the centre to darker at the corner, with the hue turned by
        // 200/15000, about 0.013 of the circle.
        juce::ColourGradient rim (panel.withMultipliedBrightness (1.35f), area.getCentre(),
                                  panel.withMultipliedBrightness (0.75f).withRotatedHue (200.0f / 15000.0f), area.getTopLeft(), true);
        g.setGradientFill (rim);
        g.drawRoundedRectangle (area, 4.0f, 1.5f);
        // The second pass makes the rim's partly covered edge pixels denser.
        g.drawRoundedRectangle (area, 4.0f, 1.5f);

        g.setColour (source.findColour (StyleSheet::textColourId));
        g.drawText (label, picture.getBounds().reduced (4), juce::Justification::centredLeft, true);

        g.setColour (source.findColour (StyleSheet::raisedPanelColourId));
        g.drawRect (picture.getBounds(), 1);
        return picture;
    }
}
