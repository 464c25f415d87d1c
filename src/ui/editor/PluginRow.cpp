/*
 * Binds a rack row to a slot, listening to its changes for as long as the row lives, and chooses
 * the row's background by what the slot holds.
 */
#include "PluginRow.h"

#include "framework/PluginEffect.h"
#include "ui/style/PanelFrame.h"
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
    // The slot is reference counted and may outlive the row, so the row must take itself off the
    // listener list.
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
    // Nothing is drawn while the animator moves the row.
    if (getAnimator().isAnimating (this))
        return;

    refreshColors();
    auto* effect = slot != nullptr ? slot->getEffect() : nullptr;

    // Only a loaded instrument gets the framed panel; an empty slot, an unloaded effect or any
    // other effect keeps the base class's look.
    if (effect == nullptr || ! effect->isLoaded() || ! effect->isInstrument())
    {
        DynamicControl::paint (g);
        return;
    }

    paintRowPanel (g, *this);
}
