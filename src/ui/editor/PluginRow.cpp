#include "PluginRow.h"

#include "framework/PluginEffect.h"
#include "ui/style/StyleSheet.h"

PluginRow::PluginRow (const juce::String& name, PluginReferencer* s)
    : DynamicControl (name), slot (s)
{
    setName (name);
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::focusContainer);
    setSize (collapsedWidth, 150);
    setBaseColorShift (-0.02f, 1.0f);

    if (slot != nullptr)
        slot->addChangeListener (this);
}

PluginRow::~PluginRow()
{
    if (slot != nullptr)
        slot->removeChangeListener (this);
}

EffectsHost* PluginRow::getEffectsHost() const
{
    // The slot's chain is the one its effect plays in; the row's own referencer has none.
    return slot != nullptr && slot->getEffect() != nullptr ? slot->getEffect()->getHost() : nullptr;
}

void PluginRow::paint (juce::Graphics& g)
{
    if (getAnimator().isAnimating (this))
        return;

    refreshColors();
    auto* effect = slot != nullptr ? slot->getEffect() : nullptr;

    if (effect == nullptr || ! effect->isLoaded() || ! effect->isInstrument())
    {
        DynamicControl::paint (g);
        return;
    }

    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto shift = w / 15000.0f;
    const auto fill = findColour (StyleSheet::panelColourId), outline = findColour (StyleSheet::strongPanelColourId);

    g.setGradientFill (juce::ColourGradient (fill, 0.0f, 0.0f, fill.withMultipliedBrightness (0.75f).withRotatedHue (shift), w, 0.0f, false));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);
    g.setGradientFill (juce::ColourGradient (outline, 0.0f, 0.0f, outline.withRotatedHue (shift), w, 0.0f, false));
    g.drawRoundedRectangle (0.0f, 0.0f, w, h, 4.0f, 1.0f);
}
