#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace lumenara::render
{

/** Gathers rendered blocks and hands them to a writer in large batches.

    A format writer that converts floats pays a fixed cost per call (JUCE's zeroes a 4096-sample
    scratch buffer every time), which at small host blocks costs more than the conversion itself.
    The bytes written are the same as writing each block as it comes. Runs on the thread that
    renders; borrows the writer, which must outlive it. */
class BatchedWriter
{
public:
    BatchedWriter (juce::AudioFormatWriter& writerToFeed, int numChannels, int framesPerBatch);

    /** Appends the first numFrames frames of every channel of block; writes a batch when full.
        False once a write has failed. */
    bool add (const juce::AudioBuffer<float>& block, int numFrames);

    /** Writes what is gathered. False if the write failed. */
    bool flush();

private:
    juce::AudioFormatWriter& writer;
    juce::AudioBuffer<float> pending;
    int pendingFrames = 0;
};

} // namespace lumenara::render
