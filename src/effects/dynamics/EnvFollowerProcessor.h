#pragma once

#include "dsp/LockFreeQueue.h"
#include "framework/InternalPlugin.h"
#include "modulation/ADSRMod.h"

#include <atomic>

class EnvGraph;

/** The envelope follower (internal effect type 1, "Envelope Follower"): once per window of
    windowFrames frames (counted on the control grid, so whatever blocks the host plays) it
    measures the level of its input and drives an ADSR envelope like a gate, starting it when
    the level rises above "Threshold" and releasing it when the level falls below. The block
    leaves the audio as it came: the envelope is a control signal, advanced with the audio but
    never applied to it.

    Parameter order: 0 "Mode" (stored, read by nothing yet), 1 "Threshold" (dB), then copies
    sharing the envelope's own values: 2 "A", 3 "D", 4 "S", 5 "R", 6 "A Slope", 7 "R Slope"
    (identifiers "Attack", "Decay", "Sustain", "Release", "AttackSlope", "ReleaseSlope"). The
    framework's "Enabled" is not re-exposed and starts off; the effect has no scene keys of
    its own, its parameters are its state.

    Threads: the audio thread runs the block and is the only writer of the levels and of the
    envelope's state; the levels are atomics that views read from the message thread. The
    envelope is owned here alone (not a modulator slot, so the framework never evaluates it). */
class EnvFollowerProcessor : public InternalPlugin
{
public:
    enum ParameterIndex
    {
        modeIndex = 0,
        thresholdIndex,
        attackIndex,
        decayIndex,
        sustainIndex,
        releaseIndex,
        attackSlopeIndex,
        releaseSlopeIndex
    };

    EnvFollowerProcessor();
    ~EnvFollowerProcessor() override;

    const juce::String getName() const override { return "Envelope Follower"; }

    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;

    /** Tells this processor's change listeners (its view) of every parameter change, once a
        working rate exists. Runs on whichever thread changed the parameter. */
    void parameterValueChanged (int index, float value) override;

    juce::Component* createNativeUI() override;

    /** A new envelope graph of this processor, with no parameter bound; the caller owns it. */
    EnvGraph* getGraph();

    /** The envelope the threshold drives. */
    ADSRMod& getEnvelope() noexcept { return *envelope; }

    /** The frames each measurement spans: sixteen control blocks. */
    static constexpr int windowFrames = 16 * ControlGrid::frames;

    /** RMS of channel 0 and of channel 1 over the last window (channel 1: the last window
        that had two channels). */
    float getInputLevelL() const noexcept { return inputLevelL.load (std::memory_order_relaxed); }
    float getInputLevelR() const noexcept { return inputLevelR.load (std::memory_order_relaxed); }

    /** One value of each per window, for views: the window's level in dB (as compared with
        the threshold) and the envelope's value after the window. */
    LockFreeQueue::Ptr levelQueue { new LockFreeQueue() }, envelopeQueue { new LockFreeQueue() };

private:
    juce::ReferenceCountedObjectPtr<ADSRMod> envelope { new ADSRMod() };
    std::atomic<float> inputLevelL { 0.0f }, inputLevelR { 0.0f };
    MidiParam* threshold = nullptr;

    // The running window's sums of squares and length. Audio thread.
    double squaresL = 0.0, squaresR = 0.0;
    int framesMeasured = 0;
    bool windowHadRight = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvFollowerProcessor)
};
