#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Copies every sample of source into destination as into a ring, from position on (taken
    modulo the destination's length, so a negative position counts back from the end), each
    sample scaled by a gain moving linearly from startGain at the first sample of the block
    to endGain after its last, across the wrap. A block longer than the ring leaves only its
    newest samples there, at the places they would have reached. Channels beyond either
    buffer's count are left alone. */
void CopyToCircularBuffer (juce::AudioBuffer<float>* destination, juce::int64 position,
                           const juce::AudioBuffer<float>* source, float startGain, float endGain) noexcept;
