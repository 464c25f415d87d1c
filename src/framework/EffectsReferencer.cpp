/*
 * Passes a chain's change messages on to its own listeners by registering itself as a listener on
 * that chain. Construction, re-pointing and destruction move the registration along with the weak
 * reference. Saving and loading maps share one walk over the slots.
 */
#include "EffectsReferencer.h"

EffectsReferencer::EffectsReferencer() = default;

EffectsReferencer::EffectsReferencer (EffectsHost* chain)
    : effectsHost (chain)
{
    if (chain != nullptr)
        chain->addChangeListener (this);
}

EffectsReferencer::~EffectsReferencer()
{
    // Cleared first, so weak references to this object already read null during the rest of the
    // teardown.
    masterReference.clear();

    if (auto* chain = effectsHost.get())
        chain->removeChangeListener (this);
}

juce::String EffectsReferencer::getEffectHostName() const
{
    if (auto* chain = effectsHost.get())
        return chain->displayName;

    return "none";
}

void EffectsReferencer::setEffectsHost (EffectsHost* chain)
{
    if (locked)
        return;

    auto* old = effectsHost.get();
    if (chain == old)
        return;

    if (old != nullptr)
        old->removeChangeListener (this);

    effectsHost = chain;
    if (chain != nullptr)
        chain->addChangeListener (this);

    // This referencer has already left the old chain's listeners, so it does not relay this
    // message.
    if (old != nullptr)
        old->sendChangeMessage();

    sendChangeMessage();
}

template <typename Operation>
void EffectsReferencer::forEachSlot (juce::ValueTree tree, Operation&& operation)
{
    auto* chain = effectsHost.get();
    if (chain == nullptr || name.toString().containsIgnoreCase ("current"))
        return;

    // An empty slot is skipped without shifting the others: with slots 0 and 2 filled, the
    // children are plugRef0 and plugRef2.
    for (int i = 0; i < chain->getNumEffects(); ++i)
        if (auto slot = chain->getPluginRef (i))
            operation (*slot, tree.getOrCreateChildWithName ("plugRef" + juce::String (i), nullptr));
}

void EffectsReferencer::saveMap (juce::ValueTree tree)
{
    forEachSlot (tree, [] (PluginReferencer& slot, juce::ValueTree child) { slot.saveMap (child); });
}

void EffectsReferencer::loadMap (juce::ValueTree tree)
{
    forEachSlot (tree, [] (PluginReferencer& slot, juce::ValueTree child) { slot.loadMap (child); });
}

void EffectsReferencer::changeListenerCallback (juce::ChangeBroadcaster*)
{
    sendChangeMessage();
}
