#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Tells a feedback loop running through an effect (its output coming back to its input, by a
    host's send, say) from a loud setting of the effect.

    A loop that the effect's own gain drives shows as an output that stands well above its
    input (12 dB) while there is input, and keeps rising, for half a second without a break
    (6 dB or more over that time). A loud setting stands that far above its input too, but
    holds its level; a note or a burst does not stand above its input that long while rising.
    (A loop whose gain lies outside the effect, in a send turned up, leaves the output near its
    input and is not told apart from a crescendo of the input.)

    Levels are taken over slices of 50 ms (counted in samples, whatever the host's blocks),
    which steadies them enough to judge.

    Once one is found the effect stays silent for half a second, so that the loop drains, and
    then plays again: a loop that still holds builds up anew from the input and is found again.

    Audio thread only: no allocation, no lock. */
class FeedbackDetector
{
public:
    static constexpr float inputPresentDb = -60.0f;
    static constexpr float aboveInputDb = 12.0f;
    static constexpr float riseDb = 6.0f;
    static constexpr double windowSeconds = 0.5;
    static constexpr double sliceSeconds = 0.05;   // levels are judged over slices this long

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    /** One block's input and output levels (RMS, as gains). True once a loop is found; from
        then on the effect is to stay silent and call holdSilence(). */
    bool process (float inputLevel, float outputLevel, int numSamples) noexcept;

    /** Counts one silent block of the effect's (a loop found here, or the effect silenced for
        another reason); false once the silence has lasted half a second and the loop has
        drained: the effect plays again. */
    bool holdSilence (int numSamples) noexcept;

    bool isDetected() const noexcept   { return detected; }

private:
    void judgeSlice() noexcept;

    int window = 22050, sliceLength = 2205;
    int sliceFill = 0, runSamples = 0, silentSamples = 0;
    double inputEnergy = 0.0, outputEnergy = 0.0;
    float runStartDb = -100.0f;
    bool detected = false;
};
