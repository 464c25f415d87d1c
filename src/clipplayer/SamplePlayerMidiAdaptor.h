#pragma once

#include "framework/MySharedData.h"

#include <juce_audio_processors/juce_audio_processors.h>

class SamplePlayer;

/** Turns the clip player's button presses (from the host, MIDI learn or the views) into
    player actions: record, stop, stack, clear, clear cue, the tempo controls and the loop
    length. "Launch", "Play" and the cues reach the player as timed points instead, which its
    block reads sample-accurately.

    Made by the player at the end of its construction and owned by it; it listens to every
    player parameter. The host calls it on whatever thread changed the parameter. */
class SamplePlayerMidiAdaptor : public juce::Timer,
                                public juce::AudioProcessorParameter::Listener
{
public:
    explicit SamplePlayerMidiAdaptor (SamplePlayer& player);
    ~SamplePlayerMidiAdaptor() override;

    /** Clears the player once more than two seconds have passed since the reference time. */
    void timerCallback() override;

    void parameterValueChanged (int index, float normalisedValue) override;
    void parameterGestureChanged (int, bool) override {}

    /** Starts the clearing timer from now (a view's long press). */
    void startLongPress();

private:
    SamplePlayer& player;
    juce::SharedResourcePointer<MySharedData> sharedData;
    juce::Value value;
    juce::uint32 referenceTime = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplePlayerMidiAdaptor)
};
