/*
 * Frames an editor component with a gradient panel and lets a corner drag resize it; resized()
 * gives the content whatever lies inside a 10-pixel frame.
 */
#include "PluginContainer.h"

#include "ui/style/StyleSheet.h"

PluginContainer::PluginContainer (juce::Component* c) : content (c)
{
    if (content != nullptr)
        addAndMakeVisible (content);

    setWantsKeyboardFocus (false);
    constrainer.setSizeLimits (300, 200, 1200, 1000);
    addAndMakeVisible (resizer);

    // Setting the size runs resized(), so the children are added first. A content of 400 × 300
    // makes the container 420 × 320.
    setSize (content != nullptr ? content->getWidth() + 20 : 300, content != nullptr ? content->getHeight() + 20 : 200);
}

void PluginContainer::resized()
{
    const auto w = getWidth(), h = getHeight();

    if (content != nullptr)
        content->setBounds (10, 10, w - 20, h - 20);

    resizer.setBounds (w - 20, h - 20, 20, 20);
}

void PluginContainer::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    // The hue turns further as the frame widens: 0.02 of the colour circle at 300 pixels, 0.08 at
    // 1200.
    const auto hue = w / 15000.0f;
    const auto area = getLocalBounds().toFloat();

    const auto fill = findColour (StyleSheet::panelColourId);
    g.setGradientFill (juce::ColourGradient (fill, 0.0f, 0.0f, fill.withMultipliedBrightness (0.75f).withRotatedHue (hue), w, 0.0f, false));
    g.fillRoundedRectangle (area, 4.0f);

    const auto outline = findColour (StyleSheet::strongPanelColourId);
    g.setGradientFill (juce::ColourGradient (outline, 0.0f, 0.0f, outline.withRotatedHue (hue), w, 0.0f, false));
    g.drawRoundedRectangle (area, 4.0f, 1.0f);
}
