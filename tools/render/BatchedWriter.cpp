/*
 * Copies blocks into a fixed buffer that is written out only when further frames find it full, so
 * frames may still wait after add returns and the caller must finish with flush.
 */
#include "BatchedWriter.h"

namespace lumenara::render
{

BatchedWriter::BatchedWriter (juce::AudioFormatWriter& writerToFeed, int numChannels, int framesPerBatch)
    : writer (writerToFeed), pending (numChannels, framesPerBatch)
{
}

bool BatchedWriter::add (const juce::AudioBuffer<float>& block, int numFrames)
{
    for (int done = 0; done < numFrames;)
    {
        if (pendingFrames == pending.getNumSamples() && ! flush())
            return false;

        const auto n = juce::jmin (numFrames - done, pending.getNumSamples() - pendingFrames);
        for (int c = 0; c < pending.getNumChannels(); ++c)
            pending.copyFrom (c, pendingFrames, block, c, done, n);

        pendingFrames += n;
        done += n;
    }
    return true;
}

bool BatchedWriter::flush()
{
    // The count is cleared before writing, so a failed batch is dropped, not retried.
    const auto n = std::exchange (pendingFrames, 0);
    return n == 0 || writer.writeFromAudioSampleBuffer (pending, 0, n);
}

} // namespace lumenara::render
