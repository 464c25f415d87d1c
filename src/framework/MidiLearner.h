#pragma once

#include "MidiGlowEffect.h"
#include "MidiMessageParsed.h"
#include "ParameterValueObject.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <vector>

/** Shows a transient message window (" Waiting for Midi ", "Mapped ..."). Safe to call from
    any thread: off the message thread the window is posted, so the caller never waits. */
void displayMessageWindow (const juce::String& text);

/** MIDI learn for one control: its learned triggers, the learn mode that captures the next
    suitable message, the MIDI map ("midiMap" of "mapEntry" trees) kept in the owner's
    settings, the learn menu and the glow that marks the control while it waits.

    An instance holds thousands of controls and few are ever learnt: what learning needs (the
    triggers, their lock, the learn messages, the glow) is made the first time a control is
    given a trigger, asked to learn or shown glowing, never before. A control without it has
    no triggers, and its MIDI pass costs one load.

    Threads: learn mode is entered on the message thread and ended by the audio thread's MIDI
    pass. What learning needs is made off the audio thread (the message thread, or the thread
    that loads the map) before anything can reach it there, and lives as long as the control.
    The trigger list is guarded by a spin lock that no one holds for more than a few entries'
    work, and its storage is reserved before learn mode starts so the audio thread never
    allocates; writing the learned trigger into the map tree and showing the "Mapped" window
    happen afterwards on the message thread. */
class MidiLearner : public juce::ChangeBroadcaster
{
public:
    MidiLearner();
    ~MidiLearner() override;

    virtual void onMidiMatched (float value, double time);
    virtual int getMidiValue();
    virtual void incrementEncoder() {}
    virtual void decrementEncoder() {}

    //==========================================================================
    void setName (const juce::String& text);
    void setId (const juce::String& text);
    const juce::String& getName() const noexcept { return name; }
    const juce::Identifier& getId() const noexcept { return id; }

    /** A display name reduced to an identifier: only a-z, A-Z, 0-9 and "_" are kept. */
    static juce::String makeIdentifierText (const juce::String& text);

    //==========================================================================
    bool isMidiLearnEnabled() const noexcept { return midiLearnEnabled.load(); }
    bool isMappedToMidi() const;
    bool isCurrentlyHeld() const;
    bool isEncoder (const juce::MidiMessage&) const;
    bool isMappedTo (const juce::MidiMessage& m, const juce::String& device, bool compareAllBytes, bool includeFine);
    static float getNormalizedValue (const juce::MidiMessage&) noexcept;

    /** A copy of the triggers, for views. */
    std::vector<MidiMessageParsed> getMapEntries() const;
    juce::StringArray getMapDevices() const;

    MidiGlowEffect& getGlowEffect();

    //==========================================================================
    void mapNextMidi();
    void mapMidiCommand (const MidiMessageParsed& entry);
    void setAsFineMessage (const juce::MidiMessage& m, bool fine);
    void clearMap();
    void loadMap (juce::ValueTree tree);
    juce::ValueTree getMapTree();

    void setInverted (bool b) noexcept { inverted = b; ParameterValueObject::valuesChanged(); }
    bool isInverted() const noexcept   { return inverted; }

    //==========================================================================
    bool processMidi (juce::MidiBuffer& midi, juce::MidiBuffer& out, const juce::String& device, float currentValue);
    bool processMidiMessage (const juce::MidiMessage& m, const juce::String& device);
    void broadcastMidiFromChange (float v);
    const juce::MidiBuffer& getMidiOutBuffer() const noexcept;
    double getLastMidiTime() const noexcept { return lastMidiTime; }

    //==========================================================================
    juce::PopupMenu getMidiLearnMenu() const;
    void midiMenuCallback (int id);
    bool displayMenuIfAppropriate (juce::Component* target);
    /** The same, judged by the modifier keys and buttons of a mouse event. */
    bool displayMenuIfAppropriate (juce::Component* target, juce::ModifierKeys mods);

    static constexpr int addTriggerItem = 221;
    static constexpr int clearShortcutsItem = 222;

private:
    struct Match
    {
        bool found = false;
        float value = 0.0f;
    };

    /** What a control needs only once it is learnt (see the class notes). */
    struct LearnState : private juce::AsyncUpdater
    {
        explicit LearnState (MidiLearner& learner) : owner (learner) {}
        ~LearnState() override { cancelPendingUpdate(); }

        using juce::AsyncUpdater::triggerAsyncUpdate;

        MidiLearner& owner;
        MidiGlowEffect glowEffect;
        juce::MidiBuffer midiOutBuffer;

        mutable juce::SpinLock entriesLock;
        std::vector<MidiMessageParsed> mapEntries;
        juce::StringArray mapDevices;

        // Triggers learned on the audio thread that still have to reach the map tree and the
        // message window; indices into mapEntries, written under entriesLock.
        std::vector<std::pair<size_t, bool>> pendingMapWrites;

    private:
        void handleAsyncUpdate() override { owner.writeLearnedEntries(); }
    };

    /** The learn state if it was made; any thread. */
    LearnState* findLearnState() const noexcept { return learnState.load (std::memory_order_acquire); }

    /** The learn state, made now if need be. Never on the audio thread. */
    LearnState& makeLearnState();

    juce::PopupMenu buildMenu (bool colouredTriggers) const;
    Match findMatch (const juce::MidiMessage& m, const juce::String& device, bool includeFine, float current);
    void learnFromAudioThread (const juce::MidiMessage& m, const juce::String& device, bool withDeviceInWindow);
    void appendEntry (const MidiMessageParsed& entry);
    void writeEntryToMap (const MidiMessageParsed& entry);
    void writeLearnedEntries();

    std::atomic<bool> midiLearnEnabled { false };
    std::atomic<LearnState*> learnState { nullptr };   // owned; made once, deleted with the control
    double lastMidiTime = 0.0;
    float currentValue = -1.0f;
    juce::Identifier id { "none" };
    juce::ValueTree settings;   // the owner's settings once a map was loaded; made when first written otherwise
    juce::String name;
    std::atomic<bool> inverted { false };   // read by the host's notifications on any thread

    JUCE_DECLARE_WEAK_REFERENCEABLE (MidiLearner)
    JUCE_DECLARE_NON_COPYABLE (MidiLearner)
};
