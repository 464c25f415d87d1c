#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace lumenara::render
{

/** The built-in phrase: a chord progression with bass and melody, twelve seconds at the
    given tempo, peaking at fifteen simultaneous notes in its final chord. Each sounding
    note has a MIDI channel of its own (2 to 16), as an MPE controller sends them, so the
    phrase plays the same in MPE and in legacy multi-channel mode. Timestamps in seconds. */
juce::MidiMessageSequence createDemoPhrase (double bpm);

} // namespace lumenara::render
