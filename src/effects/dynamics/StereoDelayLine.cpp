/*
 * Delays audio through a ring that holds the longest delay plus one block. Each block is written
 * first and read afterwards, which is what allows a delay of 0 and a shared input and output
 * buffer.
 */
#include "StereoDelayLine.h"

#include "dsp/CopyFromCircularBuffer.h"
#include "dsp/CopyToCircularBuffer.h"

void StereoDelayLine::prepare (int longestDelay, int longestBlock)
{
    const auto delay = juce::jmax (0, longestDelay);
    const auto length = delay + juce::jmax (1, longestBlock);

    // Prepared again for the same sizes, the line keeps what it holds.
    if (delay == maxDelay && length == ring.getNumSamples())
        return;

    maxDelay = delay;
    ring.setSize (2, length);
    ring.clear();
    writePosition = 0;
}

void StereoDelayLine::process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, int delay) noexcept
{
    const auto n = input.getNumSamples();
    const auto length = ring.getNumSamples();

    // A block longer than the ring's spare room would overwrite samples still to be read at the
    // longest delay; it is refused, leaving output and line untouched.
    if (n == 0 || input.getNumChannels() == 0 || output.getNumSamples() < n || n > length - maxDelay)
        return;

    if (input.getNumChannels() > 1)
    {
        CopyToCircularBuffer (&ring, writePosition, &input, 1.0f, 1.0f);
    }
    else
    {
        for (int c = 0; c < 2; ++c)
        {
            const auto firstRun = juce::jmin (n, length - writePosition);
            ring.copyFrom (c, writePosition, input, 0, 0, firstRun);
            ring.copyFrom (c, 0, input, 0, firstRun, n - firstRun);
        }
    }

    // Adding `length` keeps the dividend from going negative: position 10, delay 30 and length 100
    // give 80.
    const auto readPosition = (writePosition + length - juce::jlimit (0, maxDelay, delay)) % length;

    // A read of the output's own channels only: a view, so nothing is allocated.
    juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), juce::jmin (2, output.getNumChannels()), n);
    CopyFromCircularBuffer (&view, &ring, readPosition);

    writePosition = (writePosition + n) % length;
}
