#include "DelayLine.h"

#include "BlockView.h"

#include "dsp/CopyToCircularBuffer.h"
#include "framework/MidiAppender.h"

namespace
{
    int wrapPosition (double position, int length) noexcept
    {
        const auto i = (juce::int64) position;
        return (int) (((i % length) + length) % length);
    }

    /** n samples of both channels out of the ring from position on, continuing at its start,
        into (or added into) the block, times a gain ramp from g0 to g1 across the n samples. */
    void readRing (const juce::AudioBuffer<float>& ring, int position, juce::AudioBuffer<float>& block, int n,
                   float g0, float g1, bool add) noexcept
    {
        const auto length = ring.getNumSamples();
        const auto channels = juce::jmin (ring.getNumChannels(), block.getNumChannels());

        for (int done = 0; done < n;)
        {
            const auto from = (position + done) % length;
            const auto run = juce::jmin (n - done, length - from);
            const auto a = g0 + (g1 - g0) * (float) done / (float) n;
            const auto b = g0 + (g1 - g0) * (float) (done + run) / (float) n;

            for (int c = 0; c < channels; ++c)
            {
                if (add)
                    block.addFromWithRamp (c, done, ring.getReadPointer (c, from), run, a, b);
                else
                    block.copyFromWithRamp (c, done, ring.getReadPointer (c, from), run, a, b);
            }

            done += run;
        }
    }

    /** The block added into the ring from position on, continuing at its start, with a gain
        ramp from g0 to g1. */
    void addIntoRing (juce::AudioBuffer<float>& ring, int position, const juce::AudioBuffer<float>& block, int n,
                      float g0, float g1) noexcept
    {
        const auto length = ring.getNumSamples();
        const auto channels = juce::jmin (ring.getNumChannels(), block.getNumChannels());

        for (int done = 0; done < n;)
        {
            const auto to = (position + done) % length;
            const auto run = juce::jmin (n - done, length - to);
            const auto a = g0 + (g1 - g0) * (float) done / (float) n;
            const auto b = g0 + (g1 - g0) * (float) (done + run) / (float) n;

            for (int c = 0; c < channels; ++c)
                ring.addFromWithRamp (c, to, block.getReadPointer (c, done), run, a, b);

            done += run;
        }
    }
}

DelayProcessor::DelayLine::DelayLine()
{
    delayBuffer.clear();
    readBuffer.clear();

    filter.enabledParam.setParamValue (1.0f);
    filter.setFilterType (3);   // band-pass
    filter.loadsDefaultPreset = false;

    // Only a graph of the filter reads its spectrum analyser: a view that shows one switches
    // the analysis on while it is open.
    filter.setAnalysing (false);
}

void DelayProcessor::DelayLine::prepare (double sampleRate, int blockSize)
{
    const auto length = (int) (memorySeconds * sampleRate);

    if (delayBuffer.getNumChannels() != 2 || delayBuffer.getNumSamples() != length)
    {
        delayBuffer.setSize (2, length);
        delayBuffer.clear();
    }

    if (readBuffer.getNumChannels() != 2 || readBuffer.getNumSamples() != blockSize)
    {
        readBuffer.setSize (2, blockSize);
        readBuffer.clear();
    }

    // Room for a block's MIDI, so copying it for the filter does not allocate.
    filterMidi.ensureSize (8192);

    filter.loadsDefaultPreset = false;
    filter.prepareToPlay (sampleRate, blockSize);
}

void DelayProcessor::DelayLine::clearMemory() noexcept
{
    if (! delayBuffer.hasBeenCleared())
        delayBuffer.clear();
}

void DelayProcessor::DelayLine::writeInput (const juce::AudioBuffer<float>& block) noexcept
{
    CopyToCircularBuffer (&delayBuffer, (juce::int64) writePosition, &block, 1.0f, 1.0f);
}

void DelayProcessor::DelayLine::addFeedback (const juce::AudioBuffer<float>& echo, float g0, float g1) noexcept
{
    const auto length = delayBuffer.getNumSamples();
    const auto n = echo.getNumSamples();
    const auto position = wrapPosition (writePosition - offsetSamples - n + length, length);

    addIntoRing (delayBuffer, position, echo, n, g0, g1);
}

void DelayProcessor::DelayLine::processFilter (juce::AudioBuffer<float>& echo, const juce::MidiBuffer& midi) noexcept
{
    filterMidi.clear();
    if (! midi.isEmpty())
        MidiAppender::addEvents (filterMidi, midi, 0, -1, 0);

    filter.processBlock (echo, filterMidi);
}

void DelayProcessor::DelayLine::renderEcho (juce::AudioBuffer<float>& output, int n, int controlOffset, float level, float wet,
                                            float pan, float feedback, const juce::MidiBuffer& midi) noexcept
{
    const auto panLeft = juce::Decibels::decibelsToGain (-3.0f * std::pow (2.0f * pan, 3.0f));
    const auto panRight = juce::Decibels::decibelsToGain (-3.0f * std::pow (2.0f - 2.0f * pan, 3.0f));

    // Every read lies behind what the segments of a control block write.
    if (controlOffset == 0)
    {
        fadingDelay = blockDelay;
        blockDelay = juce::jmax (delaySamples, (double) ControlGrid::frames);
        crossfading = blockDelay != fadingDelay;
        feedbackGain.take (feedback);
        gainLeft.take (level * wet * panLeft);
        gainRight.take (level * wet * panRight);
    }

    // A silent line costs nothing; its write position waits where its input went.
    if (level < 0.00001f && gainLeft.from < 0.00001f && gainRight.from < 0.00001f)
        return;

    // Where the segment lies across its control block, the ramps' places at its ends.
    const auto p0 = (float) juce::jmin (controlOffset, ControlGrid::frames) / (float) ControlGrid::frames;
    const auto p1 = (float) juce::jmin (controlOffset + n, ControlGrid::frames) / (float) ControlGrid::frames;

    const auto length = delayBuffer.getNumSamples();
    const auto readPosition = wrapPosition (writePosition - blockDelay - offsetSamples + 2.0 * length, length);
    writePosition = (double) wrapPosition (writePosition + n, length);

    // A new time crossfades across the control block from the old read point to the new one.
    auto echo = blockView (readBuffer, n);
    readRing (delayBuffer, readPosition, echo, n, crossfading ? p0 : 1.0f, crossfading ? p1 : 1.0f, false);

    if (crossfading)
    {
        const auto fadePosition = wrapPosition (writePosition - n - fadingDelay - offsetSamples + 2.0 * length, length);
        readRing (delayBuffer, fadePosition, echo, n, 1.0f - p0, 1.0f - p1, true);
    }

    addFeedback (echo, feedbackGain.at (p0), feedbackGain.at (p1));
    processFilter (echo, midi);

    const auto mixInto = [&echo, &output, n] (int channel, float from, float to)
    {
        for (int source = 0; source < 2; ++source)
            output.addFromWithRamp (channel, 0, echo.getReadPointer (source), n, from, to);
    };

    mixInto (0, gainLeft.at (p0), gainLeft.at (p1));

    if (output.getNumChannels() > 1)
        mixInto (1, gainRight.at (p0), gainRight.at (p1));
}
