#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The first n samples of a buffer that is kept at the longest block's length, as a buffer of
    its own on the same memory.

    Blocks shorter than the prepared one then never resize the storage: a juce::AudioBuffer
    that shrinks and grows back to its first size may reallocate on the way, which the audio
    thread must not. Only a block longer than any before grows the storage (and allocates). */
inline juce::AudioBuffer<float> blockView (juce::AudioBuffer<float>& storage, int numSamples)
{
    if (storage.getNumSamples() < numSamples)
        storage.setSize (storage.getNumChannels(), numSamples, false, true);

    return { storage.getArrayOfWritePointers(), storage.getNumChannels(), juce::jmax (0, numSamples) };
}
