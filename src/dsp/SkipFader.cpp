/*
 * Renders fade-out tails ahead of time into a ring and mixes them into later blocks. addFade()
 * writes relative to ringPosition, and processFades() reads, clears and advances from there, so a
 * jump has to be added before the block it falls in is processed. The fade-in is a separate ramp
 * in dB, counted down once per frame. setFadeLength() sizes both and drops whatever is pending.
 */
#include "SkipFader.h"

namespace
{
    int wrapRingIndex (juce::int64 index, int length) noexcept
    {
        // The % operator keeps the sign of index, hence the added length: -1 in a ring of 8 gives
        // 7. length must be above 0.
        return (int) (((index % length) + length) % length);
    }
}

SkipFader::SkipFader()
    : fadeBuffer (2, ringFades * 2000)
{
    fadeBuffer.clear();
}

void SkipFader::setFadeLength (int length)
{
    length = juce::jmax (0, length);
    fadeLength = rampLength = length;

    if (fadeBuffer.getNumSamples() != ringFades * length)
        fadeBuffer.setSize (2, ringFades * length);

    fadeBuffer.clear();
    rampDb = rampTargetDb = 0.0f;
    rampSamplesLeft = 0;
    ringPosition = 0;
}

void SkipFader::addFade (double position, const juce::AudioBuffer<float>& source, float gain, float speed, int offset,
                         double readableEnd)
{
    rampDb = fadeInStartDb;

    if (rampLength > 0)
    {
        // For 2000 samples the step is 80 / 2000 = 0.04 dB, so the first frame gets -79.96 dB and
        // the last 0 dB.
        rampStepDb = -fadeInStartDb / (float) rampLength;
        rampTargetDb = 0.0f;
        rampSamplesLeft = rampLength;
    }
    else
    {
        rampDb = rampTargetDb = 0.0f;
        rampSamplesLeft = 0;
    }

    const auto sourceLength = source.getNumSamples();
    const auto ringLength = fadeBuffer.getNumSamples();

    if (position < 0.0 || gain < 0.0001f || position >= (double) sourceLength || std::abs (speed) < 0.001f || ringLength < 1)
        return;

    // Near the source's end the tail is shorter and falls faster: from 9000 in a source of 10000
    // it takes at most 1000 frames.
    const auto length = juce::jmin (fadeLength, (int) ((double) sourceLength - position));
    if (length < minimumFadeOut)
        return;

    const auto startDb = juce::jmax (silenceDb, 20.0f * std::log10 (gain));
    const auto channels = juce::jmin (source.getNumChannels(), fadeBuffer.getNumChannels());
    auto readPosition = (float) position;

    for (int k = 0; k < length; ++k)
    {
        // The old material goes on from one step past the position it is leaving.
        readPosition += speed;

        if ((double) readPosition + 1.0 >= readableEnd)
            break;

        if (readPosition < 0.0f || readPosition + 1.0f > (float) (sourceLength - 1))
            continue;

        const auto levelDb = startDb + (silenceDb - startDb) * (float) k / (float) length;
        const auto g = juce::Decibels::decibelsToGain (levelDb);
        const auto below = (int) std::floor (readPosition);
        const auto above = (int) std::ceil (readPosition);
        const auto weight = readPosition - (float) below;
        // ringPosition is the next block's first frame: at 19990 in a ring of 20000, an offset of
        // 15 starts the tail at index 5.
        const auto ringIndex = wrapRingIndex ((juce::int64) k + offset + ringPosition, ringLength);

        for (int c = 0; c < channels; ++c)
        {
            const auto a = source.getSample (c, below);
            const auto b = source.getSample (c, above);
            // Replaces the slot's value rather than adding to it, so a newer tail takes over
            // wherever it overlaps a pending one.
            fadeBuffer.setSample (c, ringIndex, (a + (b - a) * weight) * g);
        }
    }
}

float SkipFader::nextFadeInGain() noexcept
{
    if (rampSamplesLeft <= 0)
        return juce::Decibels::decibelsToGain (rampTargetDb);

    // Measured back from the target rather than summed step by step, so the line stays exact.
    --rampSamplesLeft;
    rampDb = rampTargetDb - rampStepDb * (float) rampSamplesLeft;
    return juce::Decibels::decibelsToGain (rampDb);
}

void SkipFader::processFades (juce::dsp::AudioBlock<float> block) noexcept
{
    const auto n = (int) block.getNumSamples();
    const auto ringLength = fadeBuffer.getNumSamples();

    // A fade length of 0 leaves an empty ring, where 0 >= 0 returns here before any indexing.
    if (n == 0 || ringPosition >= ringLength)
        return;

    const auto channels = (int) block.getNumChannels();
    const auto ringChannels = juce::jmin (channels, fadeBuffer.getNumChannels());

    for (int i = 0; i < n; ++i)
    {
        const auto gain = nextFadeInGain();

        for (int c = 0; c < channels; ++c)
        {
            // The fade-in is applied before the tail is added, since the tail already carries its
            // own fade.
            auto* sample = block.getChannelPointer ((size_t) c) + i;
            *sample *= gain;

            if (c < ringChannels)
            {
                // Each ring value is cleared as it is consumed, so the ring never needs a sweep.
                auto* pending = fadeBuffer.getWritePointer (c, ringPosition);
                *sample += *pending;
                *pending = 0.0f;
            }
        }

        // Advances once per frame, after all channels, which keeps the channels aligned in the
        // ring.
        if (++ringPosition == ringLength)
            ringPosition = 0;
    }
}

void SkipFader::processFades (juce::AudioBuffer<float>& buffer) noexcept
{
    processFades (juce::dsp::AudioBlock<float> (buffer));
}
