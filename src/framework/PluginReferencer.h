#pragma once

#include "PluginEffect.h"

class EffectsHost;
class EffectRowUI;

/** One slot of an effects chain. It owns one hosted effect for its whole life and decides
    which plug-in that effect hosts: it keeps the description chosen for the slot (by the
    user, a scene or the chain) and reconciles the hosted effect with it later, on the
    message thread. Choosing, replacing or removing a plug-in only changes the description
    and posts a change message, so it may be done from any thread; plug-ins are created and
    deleted only by the reconciliation.

    A reconciliation that cannot create the chosen plug-in leaves the slot consistent: a
    user's choice keeps the plug-in that was there (and the slot goes back to naming it); a
    scene's choice leaves the slot empty rather than with the previous scene's effect. Either
    way the reason is reported and kept in getLastLoadError().

    The slot carries ten parameters of its own, "FX<slot>.0" to "FX<slot>.9", linked to the
    hosted effect's parameters after every reconciliation, which the chain runs MIDI learn on. */
class PluginReferencer : public juce::ChangeBroadcaster,
                         public juce::ReferenceCountedObject,
                         public juce::ChangeListener,
                         public ObjectWithParamArray
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<PluginReferencer>;

    /** slotNumber counts from 1 and names the slot's parameters. */
    PluginReferencer (EffectsHost* host, int slotNumber);
    ~PluginReferencer() override;

    //==========================================================================
    /** Whether the hosted effect hosts a plug-in (any thread). */
    bool isLoaded() const noexcept { return hostedEffect->isLoaded(); }

    /** Whether a hosted internal effect is still loading; never waits (audio thread). */
    bool isLoading() const { return hostedEffect->isInternalEffectLoading(); }

    PluginEffect* getEffect() const noexcept { return hostedEffect.get(); }

    //==========================================================================
    /** Chooses the entry of a plug-in menu built from the known list (both flags), its
        effects or its instruments, in the order getSortBy() gives. */
    void loadPlugin (int menuIndex, bool effects, bool instruments);

    /** Chooses a plug-in. resetState: a fresh choice (nothing is restored into it, it starts
        enabled); otherwise the pending scene state is kept for it. */
    void loadPlugin (const juce::PluginDescription& description, bool resetState);

    /** Empties the slot; the plug-in's share fades out at once and it is deleted later. */
    void removePlugin();

    /** Hosts an instance created elsewhere and makes the slot name it. Message thread. */
    void adoptPlugin (std::unique_ptr<juce::AudioPluginInstance> plugin);

    /** Brings the hosted effect in line with the chosen description. Message thread. */
    void refreshLoadedPlugin();

    /** Deletes the hosted plug-in and gives the slot's parameters their neutral names. */
    void destroyPlugin();

    juce::PluginDescription getChosenDescription() const;
    juce::String getLastLoadError() const;

    /** Opens (or brings forward) the hosted plug-in's editor window. Message thread. Defined
        beside the plug-in windows (PluginWindow.cpp), so that the slot includes no view. */
    void showPlugUI();

    /** A new row view of this slot for a chain view, owned by the caller. Message thread.
        Defined beside the row (EffectRowUI.cpp). */
    EffectRowUI* getEffectRowItem();

    static void setSortBy (juce::KnownPluginList::SortMethod) noexcept;
    static juce::KnownPluginList::SortMethod getSortBy() noexcept;

    void setHostName (const juce::String&);
    juce::String getHostName() const;

    //==========================================================================
    void saveScene (juce::ValueTree slotScene);

    /** Chooses the plug-in the scene names, with the scene as its pending state; a name that
        is not installed empties the slot and is reported. Any thread. */
    void loadScene (juce::ValueTree slotScene);

    void saveMap (juce::ValueTree tree);
    void loadMap (juce::ValueTree tree);

    //==========================================================================
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    static constexpr int numSlotParams = 10;

private:
    void finishRefresh();
    void failedRefresh (const juce::PluginDescription& attempted, int attemptGeneration, bool emptyOnFailure, const juce::String& reason);
    void setLastLoadError (const juce::String&);

    const PluginEffect::Ptr hostedEffect;
    juce::SharedResourcePointer<MySharedData> sharedData;
    juce::ChangeBroadcaster descriptionChanged;

    // The choice may change from a load thread while the message thread reconciles.
    mutable juce::CriticalSection choiceLock;
    juce::PluginDescription chosenDescription;
    bool emptyOnFailure = false;
    int choiceGeneration = 0;
    juce::String hostName { "host" }, lastLoadError;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginReferencer)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginReferencer)
};
