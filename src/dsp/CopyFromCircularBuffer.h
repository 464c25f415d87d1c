#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Copies a block-length run out of a ring buffer: destination-length samples of each of the
    first min(destination, ring) channels, from readPosition on, continuing at the ring's start
    when its end is reached, at unity gain; the destination is then marked as holding audio.

    Nothing is copied when readPosition lies outside the ring, when either buffer has no
    channels, or when the destination is longer than the ring (a run can never be longer than
    what the ring holds). */
void CopyFromCircularBuffer (juce::AudioBuffer<float>* destination, const juce::AudioBuffer<float>* ring, int readPosition) noexcept;
