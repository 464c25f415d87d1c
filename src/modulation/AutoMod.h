#pragma once

#include "Curve.h"
#include "dsp/LockFreeQueue.h"
#include "framework/MidiParam.h"
#include "framework/MySharedData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The base of every modulator. A modulator holds its parameters and settings; what changes
    while it runs lives in a ModState, so one modulator serves its processor's global state and
    one state per synthesizer voice in the same block. A kind writes one value per sample of a
    block into the state it is given (0..1 unipolar, -1..1 bipolar, in a parameter's normalised
    domain); the last value is the modulator's value for the block. */
class AutoMod : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<AutoMod>;

    enum MOD_TYPE
    {
        NONE = 0,
        LFO = 1,
        ENV_FOLLOWER = 2,
        ADSR = 3,
        STEP_SEQUENCE = 4,
        META = 5,
        CURVE = 6,
        MIDI = 7
    };

    /** The evaluation state of one modulator for one owner (a processor or a voice). */
    class ModState : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<ModState>;

        static constexpr int reservedSamples = 3008;

        /** Room for framesToReserve outputs: the most frames its owner evaluates at once. */
        explicit ModState (int framesToReserve = reservedSamples);

        /** Makes outputs hold exactly n values; grows only past the reserved storage. */
        void setNumOutputs (int n);
        float getLastOutput() const noexcept { return outputs.empty() ? 0.0f : outputs.back(); }
        int getNumOutputs() const noexcept { return (int) outputs.size(); }

        juce::uint64 sampleCount = 0;
        bool isPrimary = false;
        float inputValue = 0.0f;
        // std::vector, not juce::Array: shrinking must never give storage back on the audio thread.
        std::vector<float> inputSamples;
        std::vector<float> outputs;
        int numSamples = 0;
        float phaseTime = 0.0f;
        int phase = 0;
        bool playing = false;
        float releaseLevel = 0.0f;
        float kindValue = 0.0f;
        float peakLevel = 0.0f;
        float holdTarget = 0.0f;
        float holdCount = 0.0f;

        /** Set by an owner that reads only a block's last output (it drives nothing frame by
            frame): a kind may then leave the outputs before the last unwritten, though its
            state still advances by every frame. */
        bool lastOutputOnly = false;

        /** Set by an owner that reads none of a block's outputs (the modulator drives none of
            its values) on a state no view follows: a kind may then only move its state on by
            the block's frames, exactly as rendering them would, and leave its outputs as they
            were. */
        bool outputsUnread = false;

        /** Set by a kind whose last block wrote one value into every output (an envelope
            holding its sustain), cleared by its next block that does not: an owner reading
            the frames may then take that value for all of them. Left false by the kinds that
            never say so. */
        bool outputsHeld = false;

        /** A kind that reads its value through a Curve keeps the last reading here, so that
            an owner whose input stands still does not evaluate the curve again. */
        Curve::Reading curveReading;
    };

    AutoMod();
    ~AutoMod() override;

    virtual void processAutomation (const ModState::Ptr& state);
    virtual void loadScene (juce::ValueTree tree);
    virtual void saveScene (juce::ValueTree tree);
    virtual juce::Component* getEditor();

    //==========================================================================
    void setType (MOD_TYPE type) noexcept;
    MOD_TYPE getType() const noexcept { return modType; }

    void addState (ModState::Ptr);
    void removeState (ModState::Ptr);
    int getNumActiveStates() const;
    ModState::Ptr getActiveState (int index) const;
    ModState::Ptr getCurrentState() const;

    /** Called by a kind after it evaluated a state: the primary state feeds the display queue. */
    void updateQueue (const ModState::Ptr& state);

    /** The latest display values, oldest first (drains the queue into the history ring). */
    juce::Array<float> getLatestData();

    /** The last value the primary state produced, for views; 0 before the first block. */
    float getLatestOutput() const noexcept { return latestOutput.load (std::memory_order_relaxed); }

    juce::Path getIcon() const;
    static juce::Path getIconFor (int kind);

    /** Whether a kind should evaluate: enabled and not an empty slot. */
    bool shouldRun() const noexcept { return enabled.load() && modType != NONE; }

    //==========================================================================
    std::atomic<bool> enabled { true };
    juce::Colour colour;
    LockFreeQueue::Ptr displayQueue;
    bool builtIn = false;
    std::atomic<bool> rebuild { false };
    juce::SharedResourcePointer<MySharedData> sharedData;
    MidiParam syncParam { "Sync", { 0.0f, 1.0f } };
    MidiParam rangeParam { "Range", { 0.0f, 1.0f } };

protected:
    MOD_TYPE modType = NONE;
    ModState::Ptr currentState;

    // The modulator's own state, held apart from currentState so that making a voice's state
    // current never frees it on the audio thread.
    ModState::Ptr ownState;

private:
    std::atomic<float> latestOutput { 0.0f };
    juce::Array<float> history;
    int historyPos = 0;
    juce::Array<ModState::Ptr> states;
    std::atomic<int> numStates { 0 };   // states.size(), for the audio thread, which takes no lock
    mutable juce::CriticalSection stateLock;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AutoMod)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoMod)
};
