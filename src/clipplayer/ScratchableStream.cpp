/*
 * Records each incoming block into a circular buffer, then replaces that block with audio read
 * back at varying speed. processBlock() writes the input, settles one speed per output sample,
 * moves the write head and lets readRing() resample the ring and advance the read head. The input
 * must be in the ring before the block is cleared, since both share one buffer. addToRMSArray()
 * and copyAudioTo() work from the same two heads without moving them.
 */
#include "ScratchableStream.h"

#include "dsp/CopyFromCircularBuffer.h"

namespace ScratchableStreamDetail
{
    // Does not wrap: the caller must keep start + count within the ring.
    float rmsOf (const juce::AudioBuffer<float>& ring, int channel, int start, int count) noexcept
    {
        if (channel >= ring.getNumChannels() || ring.hasBeenCleared() || count <= 0)
            return 0.0f;

        const auto* d = ring.getReadPointer (channel, start);
        double sum = 0.0;
        for (int i = 0; i < count; ++i)
            sum += (double) d[i] * (double) d[i];
        return (float) std::sqrt (sum / count);
    }

    /** The samples [start, start + count) of a buffer, as a buffer of their own. */
    juce::AudioBuffer<float> viewOf (juce::AudioBuffer<float>& b, int start, int count)
    {
        // Refers to the memory of b, so writes land there and the view must not outlive it.
        return juce::AudioBuffer<float> (b.getArrayOfWritePointers(), b.getNumChannels(), start, count);
    }
}

ScratchableStream::ScratchableStream()
    : juce::AudioProcessor (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                             .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    // A new buffer's samples are uninitialised; clearing also sets the flag that lets rmsOf()
    // return early.
    ring.clear();
}

ScratchableStream::~ScratchableStream() = default;

void ScratchableStream::prepareToPlay (double rate, int blockSize)
{
    resampler.prepareToPlay ((int) rate);
    ring.setSize (2, (int) (rate * 60.0));
    ring.clear();

    setPlayConfigDetails (2, 2, rate, blockSize);

    ownSpeeds.speedList.ensureStorageAllocated (blockSize);
    partSpeeds.ensureStorageAllocated (blockSize);
    partOutput.setSize (2, blockSize);
}

void ScratchableStream::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto n = buffer.getNumSamples();
    const auto L = ring.getNumSamples();
    if (n == 0 || L == 0)
        return;

    // Record.
    const auto w0 = ((writePosition % L) + L) % L;
    const auto channels = juce::jmin (buffer.getNumChannels(), ring.getNumChannels());
    // With 100 samples left before the ring's end, a block of 512 puts 100 there and 412 at the
    // start.
    const auto first = juce::jmin (n, L - w0);

    for (int c = 0; c < channels; ++c)
    {
        ring.copyFrom (c, w0, buffer, c, 0, first);
        if (first < n)
            ring.copyFrom (c, 0, buffer, c, first, n - first);
    }

    const auto written = (w0 + n) % L;

    // The speeds of this block; an unlinked stream plays at normal speed.
    if (turntable == nullptr)
        ownSpeeds.setConstantSpeed (1.0f, n);

    auto& speeds = (turntable != nullptr ? *turntable : ownSpeeds).speedList;
    // readRing() indexes the list unchecked, so it must hold exactly n speeds: a short list
    // repeats its last one.
    if (speeds.size() < n)
        speeds.insertMultiple (speeds.size(), speeds.isEmpty() ? 1.0f : speeds.getLast(), n - speeds.size());
    else if (speeds.size() > n)
        speeds.removeRange (n, speeds.size() - n);

    double distance = 0.0;
    for (auto s : speeds)
        distance += s;

    // Never past the live input: a block that would reach it lands exactly on it.
    const auto t = readPosition;
    // Left unwrapped so that it compares directly with a read head behind it. With both heads at
    // 1000, n = 512 and speed 2, the head would reach 2024, past 1512; the distance becomes 512
    // and each speed 1.
    const auto u = (double) (w0 + n);
    if ((t <= u && u <= t + distance) || (t >= u && u >= t + distance))
    {
        distance = (double) written - t;
        if (distance < 0.0)
            distance = (double) ((int) (distance + L) % L);

        for (auto& s : speeds)
            s = (float) (distance / n);
    }

    writePosition = written;
    readPosition = std::fmod (std::fmod (t, (double) L) + L, (double) L);
    resampler.useFilters = true;
    buffer.clear();

    readRing (buffer, speeds, 0, n);
}

void ScratchableStream::readRing (juce::AudioBuffer<float>& output, const juce::Array<float>& speeds, int from, int count)
{
    const auto L = (double) ring.getNumSamples();

    // The ring is read in runs that stay inside it; a run that would cross its end (or its
    // start, backwards) goes on from the other side.
    while (count > 0)
    {
        auto position = readPosition;
        int run = 0;

        while (run < count)
        {
            const auto next = position + speeds.getUnchecked (from + run);
            if (next >= L || next < 0.0)
                break;
            position = next;
            ++run;
        }

        // Even when the very first step crosses the edge, one sample is taken, or the loop would
        // never end.
        run = juce::jmax (1, run);

        partSpeeds.clearQuick();
        partSpeeds.addArray (speeds.getRawDataPointer() + from, run);
        partOutput.setSize (2, run, false, false, true);
        partOutput.clear();

        const auto end = resampler.resample_Using_Freq_Array (&ring, partOutput, partSpeeds, (float) readPosition);

        for (int c = 0; c < juce::jmin (output.getNumChannels(), partOutput.getNumChannels()); ++c)
            output.copyFrom (c, from, partOutput, c, 0, run);

        // The second fmod folds a negative position back into the ring.
        readPosition = std::fmod (std::fmod ((double) end, L) + L, L);
        from += run;
        count -= run;
    }
}

void ScratchableStream::addToRMSArray (juce::Array<float>* values, int span) const
{
    const auto k = values != nullptr ? values->size() : 0;
    const auto L = ring.getNumSamples();
    if (k == 0 || L == 0)
        return;

    // Each value covers e whole samples: 100 values over a span of 1050 get 10 each, 1000 in all.
    const auto e = span / k;
    const auto f = k * e;
    if (e < 1)
        return;

    auto s = ((int) (readPosition - f / 2 + L)) % L;
    // Snapped to a multiple of e, so segment borders stay put while the head moves: 4737 becomes
    // 4730 for e = 10.
    s = (s / e) * e;
    const auto limit = writePosition + (writePosition <= f / 2 ? L : 0);
    const auto far = std::abs (s - limit) >= f;

    for (int i = 0; i < k; ++i)
    {
        const auto p = s + i * e;
        if (p >= limit && ! far)
            break;

        // A segment that reaches the ring's end is left out, its value unchanged, because rmsOf()
        // cannot wrap.
        const auto m = p % L;
        if (m + e >= L)
            continue;

        values->getReference (i) += 0.5f * ScratchableStreamDetail::rmsOf (ring, 0, m, e)
                                  + 0.5f * ScratchableStreamDetail::rmsOf (ring, 1, m, e);
    }
}

int ScratchableStream::copyAudioTo (juce::AudioBuffer<float>* destination, int start) const
{
    const auto L = ring.getNumSamples();
    if (destination == nullptr || L == 0)
        return 0;

    start = juce::jlimit (0, destination->getNumSamples(), start);

    if (start > 0)
    {
        auto before = ScratchableStreamDetail::viewOf (*destination, 0, start);
        CopyFromCircularBuffer (&before, &ring, ((int) (readPosition - start + L)) % L);
    }

    // A negative difference means the write head has wrapped: read 2879000 and write 500 in a ring
    // of 2880000 give 1500. Destination samples beyond start + m stay untouched.
    auto m = (int) (writePosition - readPosition);
    if (m < 0)
        m += L;
    m = juce::jmin (m, destination->getNumSamples() - start);

    if (m > 0)
    {
        auto after = ScratchableStreamDetail::viewOf (*destination, start, m);
        CopyFromCircularBuffer (&after, &ring, (int) readPosition);
    }

    return m;
}
