#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <utility>

/** JUCE's MPE note bookkeeping with last-note priority for mono playing: while the poly
    flag is off it keeps the held keys in a stack, and releasing the newest key brings the
    one held before it back (with the velocity it was played with) rather than going silent.

    Runs on the audio thread inside the synthesizer's rendering; the stack's storage is
    reserved up front, so holding keys does not allocate. */
class Sampler_MPEInstrument : public juce::MPEInstrument
{
public:
    Sampler_MPEInstrument();
    ~Sampler_MPEInstrument() override;

    void noteOn (int midiChannel, int midiNoteNumber, juce::MPEValue velocity) override;
    void noteOff (int midiChannel, int midiNoteNumber, juce::MPEValue velocity) override;
    void pitchbend (int midiChannel, juce::MPEValue value) override;

    /** Releases every note. */
    void reset();

    void setPoly (bool shouldBePoly) noexcept    { poly = shouldBePoly; }
    bool isPoly() const noexcept                 { return poly; }

    int getNumHeldNotes() const noexcept         { return heldNotes.size(); }

private:
    int findHeld (int note) const noexcept;

    // (note number, velocity 0 to 1), the most recent last; storage for every key, never
    // given back, so holding and releasing keys does not allocate.
    juce::Array<std::pair<int, float>, juce::DummyCriticalSection, 128> heldNotes;
    std::atomic<bool> poly { true };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Sampler_MPEInstrument)
};
