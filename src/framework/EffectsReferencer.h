#pragma once

#include "EffectsHost.h"

/** A shared, named handle on an effects chain for the views that show one. It holds the
    chain weakly (a view never keeps a chain alive and sees none once it is gone), forwards
    the chain's change messages, and re-pointing it moves every view that shares it to
    another chain. Message thread. */
class EffectsReferencer : public juce::ChangeBroadcaster,
                          public juce::ChangeListener,
                          public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<EffectsReferencer>;

    EffectsReferencer();
    explicit EffectsReferencer (EffectsHost* chain);
    ~EffectsReferencer() override;

    /** The chain's display name, or "none". */
    juce::String getEffectHostName() const;

    /** Refers to another chain (null allowed); the old chain and then this referencer
        broadcast. Does nothing while locked or when the chain is the same. */
    void setEffectsHost (EffectsHost* chain);

    /** The MIDI maps of the chain's present slots, "plugRef" + index; nothing for a
        referencer whose name contains "current". */
    void saveMap (juce::ValueTree tree);
    void loadMap (juce::ValueTree tree);

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::WeakReference<EffectsHost> effectsHost;
    juce::Value name { juce::var ("dynamic item") };
    bool locked = false;

private:
    template <typename Operation>
    void forEachSlot (juce::ValueTree tree, Operation&&);

    JUCE_DECLARE_WEAK_REFERENCEABLE (EffectsReferencer)
    JUCE_DECLARE_NON_COPYABLE (EffectsReferencer)
};
