/*
 * Draws one gain as a translucent bar: barFor turns the normalised value into a rectangle, and
 * paint fills and outlines it in a colour taken from the value and the bar's place in its parent.
 */
#include "EQSlider.h"

#include "ui/style/StyleSheet.h"

EQSlider::EQSlider (MidiParam* p)
    : VQ_Slider (p)
{
    hideLabels();
}

juce::Rectangle<float> EQSlider::barFor (float value, float w, float h) noexcept
{
    // Capping the top at h - 2 keeps a 1 px bar at zero: with h = 100, a value of 0.25 gives top
    // 75 and height 24, and 0 gives top 98 and height 1.
    const auto top = juce::jlimit (0.0f, h - 2.0f, (1.0f - juce::jlimit (0.0f, 1.0f, value)) * h);
    return { 1.0f, top, w - 2.0f, h - top - 1.0f };
}

void EQSlider::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    if (w < 10.0f || h < 10.0f)
        return;

    hideLabels();

    const auto v = juce::jlimit (0.0f, 1.0f, getValue());
    const auto* parent = getParentComponent();
    const auto across = parent != nullptr && parent->getWidth() > 0 ? (float) getX() / (float) parent->getWidth() : 0.0f;
    const auto colour = findColour (StyleSheet::strongPanelColourId).withBrightness (0.5f + 0.5f * v)
                                                                    .withRotatedHue (0.1f * v + 0.15f * across);

    const auto bar = barFor (v, w, h);
    g.setColour (colour.withAlpha (0.15f));
    g.fillRect (bar);
    g.setColour (colour.withSaturation (0.5f).withAlpha (0.7f));
    g.drawRect (bar, 1.0f);
}
