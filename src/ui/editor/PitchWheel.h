#pragma once

#include "ModWheel.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** The synthesizer's pitch wheel: a ModWheel on "Pitch Bend" (-1 to 1, centre 0) that
    springs back to the centre when let go and hands its position to the synthesiser as MIDI
    pitch-wheel messages.

    A press or release only restarts the spring timer (50 ms): it opens no menu and starts no
    gesture, whichever button is pressed. While a button is held each tick sends the current
    position; once released each tick moves the value 70 % of the way back and sends it, until
    the value is close enough to 0 to snap there and stop. Right after construction the timer
    runs at 33 ms, so a new wheel settles whatever value "Pitch Bend" held.

    Message thread only. The synthesiser is not owned (the processor owns it and outlives the
    wheel); it is called from the message thread while the audio thread renders, which
    juce::MPEInstrument's own lock allows. */
class PitchWheel : public ModWheel
{
public:
    PitchWheel (const juce::String& name, MidiParam* param, juce::MPESynthesiser* synthesiser);
    ~PitchWheel() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** One spring step: eases the value towards 0 unless the wheel is held, then sends the
        position. The timer runs it; tests may call it to step by hand. */
    void springStep();

    /** Sends the wheel's position: to every channel 1 to 16 in legacy mode, else to channel 1
        (the master channel of the lower MPE zone). Nothing without a synthesiser. */
    void updatePitchWheelInSynth();

    /** The pitch-wheel value (0 to 16383) for a normalised position; the centre 0.5 gives
        8192, MIDI's rest position. */
    static int wheelValueFor (float normalisedValue) noexcept;

    bool isSpringing() const noexcept { return spring.isTimerRunning(); }

private:
    struct SpringTimer : public juce::Timer
    {
        explicit SpringTimer (PitchWheel& w) : wheel (w) {}
        void timerCallback() override { wheel.springStep(); }
        PitchWheel& wheel;
    };

    juce::MPESynthesiser* synthesiser;
    SpringTimer spring { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchWheel)
};
