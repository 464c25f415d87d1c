#pragma once

#include "AutoMod.h"

#include <array>

/** The step sequence modulator (kind 4): a looping table of 128 values from -1 to 1. The
    table is divided into "Steps"; the first slot of each step is its key, which the user
    draws (or a recording writes), and the slots between keys are filled by an interpolation
    shaped by "Shape", "Skew", "Dest" and "Amt". One cycle lasts "Len" measures, locked to the
    song position with "Sync" on, else counted from the state's own samples.

    Recording: while a parameter it records is in a gesture, each block writes the parameter's
    offset from its value at the start of the recording into the key at the running position;
    when the gesture ends the parameter returns to that value and the table replays the
    movement as modulation.

    The table is guarded by tableLock; the audio thread reads it once per sample. */
class SeqMod : public AutoMod,
               public juce::ChangeListener
{
public:
    static constexpr int tableSize = 128;

    SeqMod();
    ~SeqMod() override;

    void processAutomation (const ModState::Ptr& state) override;
    void loadScene (juce::ValueTree tree) override;
    void saveScene (juce::ValueTree tree) override;
    juce::Component* getEditor() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    //==========================================================================
    /** The cycle position (0 to 1) of a state; 0 for none. */
    float getCurrentPercentage (ModState::Ptr state) const;
    float getCurrentPercentage() const;

    /** The table read at a cycle position, linearly interpolated and wrapping. */
    float getAutoVal (float position) const;

    /** The key slot of the step that contains a cycle position. */
    int getKeyIndexForPerc (float position) const noexcept;

    /** Writes a key. During a stroke (setGesturing) the keys passed over since the last write
        are filled in between, so a fast stroke leaves no gaps. */
    void setAutomationData (float position, float value);

    /** Refills every slot between the keys from the keys and the shaping parameters. */
    void rebuildAutomation();
    void clearAutomation (float value);

    void setGesturing (bool on);
    /** Starts recording a parameter, or stops recording with null. */
    void setRecording (MidiParam* param);
    void setWasRecorded (bool b) noexcept { wasRecorded = b; }

    /** A copy of the table, for views and tests. */
    std::array<float, tableSize> getTable() const;

    //==========================================================================
    std::atomic<bool> isRecording { false };
    std::atomic<bool> wasRecorded { false };
    std::atomic<bool> gesturing { false };

    MidiParam stepsParam { "Steps", { 0.0f, 1.0f } };
    MidiParam shapeParam { "Shape", { 0.0f, 1.0f } };
    MidiParam skewParam { "Skew", { 0.0f, 1.0f } };
    MidiParam destParam { "Dest", { 0.0f, 1.0f } };
    MidiParam amtParam { "Amt", { 0.0f, 1.0f } };
    MidiParam lenParam { "Len", { 0.0f, 1.0f } };

private:
    /** What a cycle position depends on besides the state's sample count, read once a block. */
    struct CycleClock
    {
        bool synced = false;
        double syncedPosition = 0.0;  // 0 to 1
        double cycleSamples = 0.0;    // 0 when a free-running cycle cannot move

        double positionAt (juce::uint64 sampleCount) const noexcept;
    };

    CycleClock makeClock() const;
    int getNumSteps() const noexcept;
    int keyOfStep (int step, int numSteps) const noexcept;
    void fillKeysPassedOver (int from, int to, float value);
    void rebuildLocked();
    void recordBlock (ModState& state);

    std::array<MidiParam*, 8> loadOrder() noexcept;

    std::array<float, tableSize> table {};
    int lastIndex = -1;  // the last key written in the current stroke; guarded by tableLock
    juce::CriticalSection tableLock;

    std::atomic<MidiParam*> recordParam { nullptr };
    std::atomic<float> recordBase { -1.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SeqMod)
};
