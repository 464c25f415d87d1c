#pragma once

#include "AudioNode.h"
#include "ControlGrid.h"
#include "ObjectWithParamArray.h"

#include <juce_audio_processors/juce_audio_processors.h>

class EffectsHost;
class InternalPlugin;

/** The one plug-in instance an effect slot hosts: an internal processor built by the factory
    or an external VST3 or LV2 plug-in. It owns the instance, runs it inside the chain with its
    own switch ("enabled"), wet share ("Mix") and fade, mirrors the plug-in's parameters as
    framework parameters so they can be MIDI-learned and automated, and keeps the plug-in's
    state in the chain's scene as hex text under the plug-in's identifier.

    Threads: instances are created, swapped and deleted on the message thread only. A new
    instance is built and prepared before the effect's lock is taken, so the lock is held just
    for the swap, for linking parameters and for restoring a state. The audio thread only tries
    the lock: when the message thread holds it, that block passes the incoming signal and the
    effect fades back in afterwards, so the audio thread never waits for a plug-in. */
class PluginEffect : public juce::AudioProcessorListener,
                     public juce::ReferenceCountedObject,
                     public AudioNode,
                     public juce::ChangeBroadcaster,
                     public ObjectWithParamArray,
                     public juce::ChangeListener
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<PluginEffect>;

    explicit PluginEffect (EffectsHost* host);
    ~PluginEffect() override;

    //==========================================================================
    // Hosting, on the message thread.

    /** Hosts an instance already created (an internal effect from the factory), deleting the
        previous one. listedAs is the known list's entry it was built from; without one the
        entry is looked up from the instance's own description. */
    void setPlugin (std::unique_ptr<juce::AudioPluginInstance> plugin, const juce::PluginDescription* listedAs = nullptr);

    /** Creates and hosts the external plug-in of a known list's description. On failure the
        previous plug-in stays as it was (name, state and windows) and false is returned with
        the reason in getLastError(). A description already hosted changes nothing. */
    bool loadPlugin (const juce::PluginDescription& description, bool enable);

    /** Deletes the hosted plug-in; its share fades out first through "enabled". */
    void removePlugin();

    /** Ties the parameter list and the switches to the hosted plug-in's parameters. */
    void linkParameters();

    /** Re-links and restores the pending scene state, or for an internal effect without one
        its default preset. */
    void refreshState();

    /** The scene state to restore at the next refresh (any thread); it holds a copy. */
    void setPendingState (const juce::ValueTree& slotScene);
    void clearState();

    //==========================================================================
    void saveScene (juce::ValueTree slotScene);

    /** Restores the switches and, only when the scene names the hosted plug-in, its state. */
    void loadScene (juce::ValueTree slotScene);

    void saveMap (juce::ValueTree plugRefNode);
    void loadMap (juce::ValueTree plugRefNode);

    //==========================================================================
    // Audio.

    void prepareToPlay (double sampleRate, int blockSize);

    /** The play head handed to the plug-in from its next block on (any thread). */
    void setPlayHead (juce::AudioPlayHead*) noexcept;

    /** Runs the plug-in on a copy of the block and mixes it in on channels 0 and 1 by the wet
        share; the plug-in's MIDI output is appended to midi. An internal effect starts its
        control blocks where the chain's owner starts its own (ownerGrid). */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, const ControlGrid& ownerGrid);

    /** The MIDI-learnt "Mix", "enabled" and mirrored parameters take the MIDI; the chain runs
        this at the start of each control block (see ControlGrid), under the effect's lock. */
    void processLearntControls (juce::MidiBuffer& midi, juce::MidiBuffer& out);

    /** The wet share's ramp length; a ramp in progress continues over the new length. */
    void setFadeSpeed (int numSamples);

    void setLiveMode (bool on);

    //==========================================================================
    bool isLoaded() const noexcept { return hasInstance.load (std::memory_order_acquire); }
    bool isNativeEffect() const noexcept { return nativeInstance.load (std::memory_order_acquire); }
    bool isInstrument() const;

    /** Whether a hosted internal effect is still loading; never waits for the lock. */
    bool isInternalEffectLoading() const;

    /** The hosted plug-in's name, or "Effect". Safe from any thread. */
    juce::String getName() const;

    /** The chain this effect plays in. */
    EffectsHost* getHost() const noexcept { return host; }

    /** The position of this effect's slot in its chain, or -1. */
    int getIndex() const;

    int getUID() const;

    /** The known list's description of the hosted plug-in; empty when none. */
    juce::PluginDescription getLoadedPluginDesc() const;

    /** The identifier under which scenes name the hosted plug-in; empty when none. */
    juce::String getPluginIdentifier() const;

    /** Why the last creation failed. */
    juce::String getLastError() const;

    /** The hosted instance; message thread only. */
    juce::AudioPluginInstance* getPlugin() const noexcept { return instance.get(); }
    InternalPlugin* getInternalPlugin() const noexcept { return hostedInternal; }

    /** Held while the plug-in processes or is swapped, linked or given a state. */
    juce::CriticalSection& getLock() noexcept { return effectLock; }

    ParameterValueObject* getParamAsValue (int index) const override;

    /** Tells the user about a plug-in that cannot be loaded: always logged, and shown in a
        message box when there is a display. Any thread. */
    static void reportProblem (const juce::String& text);

    static constexpr int fadeInSamples = 1000;
    static constexpr int maxStateBytes = 16 * 1024 * 1024;   // larger scene states are refused

    MidiParam enabledParam { "enabled", { 0.0f, 1.0f } };
    MidiParam mixParam { "Mix", { 0.0f, 1.0f } };
    MidiParam liveParam { "Live", { 0.0f, 1.0f } };

    //==========================================================================
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    juce::PluginDescription describe (juce::AudioPluginInstance&, const juce::PluginDescription* listedAs) const;
    void install (std::unique_ptr<juce::AudioPluginInstance>, const juce::PluginDescription& description);
    void retire (std::unique_ptr<juce::AudioPluginInstance>);
    void applyLiveMode (bool live);
    void mirror (int index, juce::AudioProcessorParameter&);
    MidiParam* addEntry (const juce::String& name);
    void setLastError (const juce::String&);

    EffectsHost* host;

    // Guards what other threads read of the hosted plug-in and the pending state.
    mutable juce::CriticalSection identityLock;
    juce::ValueTree pendingState { "plugEffectNode" };
    juce::PluginDescription loadedDescription;
    juce::String pluginIdentifier, hostedName, lastError;

    juce::CriticalSection effectLock;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    InternalPlugin* hostedInternal = nullptr;   // instance, when it is an internal effect
    std::atomic<bool> hasInstance { false }, nativeInstance { false };
    std::atomic<juce::AudioPlayHead*> hostPlayHead { nullptr };
    int preparedBlockSize = 0;

    // The audio thread's state, used under effectLock.
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> wetGain { 0.0f };
    juce::AudioBuffer<float> workBuffer;
    juce::MidiBuffer localMidi;
    bool missedBlock = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEffect)
};
