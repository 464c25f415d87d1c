#include "PlayingSound.h"

#include "dsp/CubicHermite.h"

#include <cmath>

void PlayingSound::prepare (int maxBlockFrames)
{
    ensureCapacity (juce::jmax (1, maxBlockFrames));
}

void PlayingSound::ensureCapacity (int frames)
{
    if (frames <= capacity)
        return;

    // Each phase keeps the filter's history in front of the piece's reads; the history
    // survives the growth.
    const auto grow = [frames] (juce::AudioBuffer<float>& reads, int history)
    {
        juce::AudioBuffer<float> grown (2, history + frames);
        grown.clear();

        if (reads.getNumSamples() >= history)
            for (int ch = 0; ch < 2; ++ch)
                grown.copyFrom (ch, 0, reads, ch, 0, history);

        reads = std::move (grown);
    };

    grow (evenReads, evenHistory);
    grow (oddReads, oddHistory);
    framePositions.realloc ((size_t) frames);
    halfStepPositions.realloc ((size_t) frames);
    capacity = frames;
}

void PlayingSound::startSound (ZL_SamplerSound::Ptr newSound, int newNote)
{
    if (newSound == nullptr || ! newSound->isBuilt() || newSound->getSample() == nullptr)
        return;

    sound = std::move (newSound);
    position = 0.0;
    note = newNote;

    const auto semitones = static_cast<double> (newNote) - sound->getRootKey() + sound->getTranspose();
    pitchRatio = juce::jlimit (minPitchRatio, maxPitchRatio, std::pow (2.0, semitones / 12.0));
    crossfadeGain = sound->getVolumeForNote (newNote);
    looping = sound->getLoopMode() != ZL_SamplerSound::noLoop;
    framesSinceEnd = 0;

    // The new region starts from silence, not from the tail of the one before.
    evenReads.clear();
    oddReads.clear();

    active = true;
}

void PlayingSound::resetSound (int) noexcept
{
    active = false;
    looping = false;
    sound = nullptr;
    position = 0.0;
}

void PlayingSound::setUseAntiAliasFilters (bool shouldFilter) noexcept
{
    if (antiAlias != shouldFilter)
    {
        evenReads.clear();
        oddReads.clear();
    }

    antiAlias = shouldFilter;
}

//==============================================================================
void PlayingSound::buildNextBlock (const juce::Array<float>& steps, juce::AudioBuffer<float>& out)
{
    if (sound == nullptr || ! sound->isBuilt() || ! active || out.getNumChannels() < 2)
        return;

    const auto numFrames = juce::jmin (steps.size(), out.getNumSamples());

    if (numFrames <= 0)
        return;

    if (capacity == 0)
        ensureCapacity (numFrames);

    for (int done = 0; done < numFrames;)
    {
        const auto count = juce::jmin (capacity, numFrames - done);
        playPiece (steps.begin() + done, count, out, done);
        done += count;
    }
}

void PlayingSound::playPiece (const float* steps, int numFrames, juce::AudioBuffer<float>& out, int outStart) noexcept
{
    if (framesSinceEnd > evenHistory + 1)
        return;   // the stretch is over and its last reads have left the filter

    const auto span = advancePositions (steps, numFrames, antiAlias);
    const auto level = chooseLevel (span.largestStep, antiAlias ? 2 : 1);

    auto* evenLeft = evenReads.getWritePointer (0) + evenHistory;
    auto* evenRight = evenReads.getWritePointer (1) + evenHistory;

    if (! antiAlias)
    {
        readValues<false> (framePositions, numFrames, level, span, evenLeft, evenRight);
        out.addFrom (0, outStart, evenLeft, numFrames);
        out.addFrom (1, outStart, evenRight, numFrames);
        return;
    }

    auto* oddLeft = oddReads.getWritePointer (0) + oddHistory;
    auto* oddRight = oddReads.getWritePointer (1) + oddHistory;

    readValues<true> (framePositions, numFrames, level, span, evenLeft, evenRight);
    readValues<true> (halfStepPositions, numFrames, level, span, oddLeft, oddRight);

    HalfBandDecimator::decimateAdding (evenLeft, oddLeft, out.getWritePointer (0, outStart), numFrames);
    HalfBandDecimator::decimateAdding (evenRight, oddRight, out.getWritePointer (1, outStart), numFrames);

    // The newest reads become the next piece's history.
    for (auto* reads : { &evenReads, &oddReads })
    {
        const auto history = reads == &evenReads ? evenHistory : oddHistory;
        for (int ch = 0; ch < 2; ++ch)
        {
            auto* data = reads->getWritePointer (ch);
            std::memmove (data, data + numFrames, (size_t) history * sizeof (float));
        }
    }
}

PlayingSound::Span PlayingSound::advancePositions (const float* steps, int numFrames, bool twoReadsPerFrame) noexcept
{
    // Every read position of the piece, in internal frames from the start of the stretch,
    // with the loop applied; the position moves on to where the next piece starts.
    const auto ratio = (float) pitchRatio;
    const auto loopStart = (double) sound->getLoopStart();
    const auto loopEnd = (double) sound->getLoopEnd();
    const auto loopLength = loopEnd - loopStart;
    const auto wraps = looping && loopLength >= 1.0;
    auto p = position;

    Span span;
    span.lowest = span.highest = p;
    float largest = 0.0f;

    auto wrap = [&] (double q) noexcept
    {
        if (wraps && q >= loopEnd)
        {
            q = loopStart + std::fmod (q - loopStart, loopLength);
            span.climbing = false;
        }

        return q;
    };

    for (int i = 0; i < numFrames; ++i)
    {
        // Held to what a block can read; a step that is no number at all stands still.
        const auto asked = steps[i] * ratio;
        const auto step = asked >= 0.0f ? juce::jmin (maxStep, asked) : 0.0f;
        largest = juce::jmax (largest, step);

        framePositions[i] = p;

        if (twoReadsPerFrame)
            halfStepPositions[i] = wrap (p + 0.5 * step);

        p = wrap (p + step);
    }

    // Without a wrap the positions only climb: the first and the last half step bound them.
    if (span.climbing)
        span.highest = twoReadsPerFrame ? juce::jmax (framePositions[numFrames - 1], halfStepPositions[numFrames - 1])
                                        : framePositions[numFrames - 1];

    span.largestStep = largest;
    position = p;

    // Counted from the first frame read past the end, so the filter still gives out what it holds.
    const auto length = (double) sound->getLength();
    int pastTheEnd = 0;

    while (! looping && pastTheEnd < numFrames && framePositions[numFrames - 1 - pastTheEnd] >= length)
        ++pastTheEnd;

    framesSinceEnd = pastTheEnd == numFrames ? framesSinceEnd + numFrames : pastTheEnd;

    return span;
}
int PlayingSound::chooseLevel (double largestStep, int readsPerFrame) const noexcept
{
    // The finest copy that is read at no more than one of its frames per read: below that,
    // nothing in it lies above half the read rate.
    if (readsPerFrame == 1)
        return 0;

    const auto* sample = sound->getSample();
    auto framesPerRead = largestStep / readsPerFrame * sample->getFramesPer96k();
    int level = 0;

    while (framesPerRead > 1.0 && level + 1 < sample->getNumLevels())
    {
        framesPerRead *= 0.5;
        ++level;
    }

    return level;
}

template <bool cubic>
void PlayingSound::readValues (const double* at, int count, int level, const Span& span, float* left, float* right) const noexcept
{
    const auto& s = *sound;
    const auto& data = s.getSample()->getLevel (level);
    const auto* l = data.getReadPointer (0);
    const auto* r = data.getReadPointer (juce::jmin (1, data.getNumChannels() - 1));
    const auto last = data.getNumSamples() - 1;
    const auto scale = s.getSample()->getFramesPer96k() / (double) (1 << level);
    const auto origin = (double) s.getStart();
    const auto length = (double) s.getLength();
    const auto gain = crossfadeGain;

    // Most pieces lie well inside the stretch, away from its fades, with every point the
    // interpolation needs inside the sample: they are read without a check per read.
    const auto fade = s.hasEdgeFades() ? (double) ZL_SamplerSound::edgeFadeFrames : 0.0;
    const auto clear = span.climbing && last >= 4
                    && span.lowest >= fade && span.highest < length - fade && span.highest < length
                    && (origin + span.lowest) * scale >= 1.0 && (origin + span.highest) * scale < (double) (last - 2);

    if (clear)
    {
        for (int j = 0; j < count; ++j)
        {
            const auto x = (origin + at[j]) * scale;
            const auto i1 = (int) x;
            const auto t = (float) (x - (double) i1);

            if (cubic)
            {
                left[j] = gain * cubicHermite (l[i1 - 1], l[i1], l[i1 + 1], l[i1 + 2], t);
                right[j] = gain * cubicHermite (r[i1 - 1], r[i1], r[i1 + 1], r[i1 + 2], t);
            }
            else
            {
                left[j] = gain * (l[i1] + t * (l[i1 + 1] - l[i1]));
                right[j] = gain * (r[i1] + t * (r[i1 + 1] - r[i1]));
            }
        }

        return;
    }

    for (int j = 0; j < count; ++j)
    {
        const auto q = at[j];

        if (! (q >= 0.0 && q < length) || last < 0)
        {
            left[j] = right[j] = 0.0f;
            continue;
        }

        const auto x = (origin + q) * scale;
        const auto i1 = juce::jmin ((int) x, last);
        const auto i2 = juce::jmin (i1 + 1, last);
        const auto t = (float) (x - (double) i1);
        const auto g = gain * s.getEdgeGain (q);

        if (cubic)
        {
            const auto i0 = juce::jmax (0, i1 - 1);
            const auto i3 = juce::jmin (i1 + 2, last);
            left[j] = g * cubicHermite (l[i0], l[i1], l[i2], l[i3], t);
            right[j] = g * cubicHermite (r[i0], r[i1], r[i2], r[i3], t);
        }
        else
        {
            left[j] = g * (l[i1] + t * (l[i2] - l[i1]));
            right[j] = g * (r[i1] + t * (r[i2] - r[i1]));
        }
    }
}
