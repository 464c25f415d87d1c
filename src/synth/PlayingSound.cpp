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

    // Every channel keeps the filter's history in front of twice the frames' reads; the
    // history survives the growth.
    juce::AudioBuffer<float> grown (2, history + 2 * frames);
    grown.clear();

    if (reads.getNumSamples() >= history)
        for (int ch = 0; ch < 2; ++ch)
            grown.copyFrom (ch, 0, reads, ch, 0, history);

    reads = std::move (grown);
    positions.realloc ((size_t) (2 * frames));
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
    readsSinceEnd = 0;

    // The new region starts from silence, not from the tail of the one before.
    reads.clear();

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
        reads.clear();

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
    const auto readsPerFrame = antiAlias ? 2 : 1;

    if (readsSinceEnd >= history + 2 * readsPerFrame)
        return;   // the stretch is over and its last reads have left the filter

    const auto largest = advancePositions (steps, numFrames, readsPerFrame);
    const auto numReads = numFrames * readsPerFrame;
    const auto level = chooseLevel (largest, readsPerFrame);

    auto* left = reads.getWritePointer (0);
    auto* right = reads.getWritePointer (1);

    if (! antiAlias)
    {
        readValues<false> (numReads, level, left + history, right + history);
        out.addFrom (0, outStart, left + history, numFrames);
        out.addFrom (1, outStart, right + history, numFrames);
        return;
    }

    readValues<true> (numReads, level, left + history, right + history);

    // The half-band filter's window for output i starts at read 2i + 1, so that the last
    // output ends on the newest read.
    HalfBandDecimator::decimateAdding (left + 1, out.getWritePointer (0, outStart), numFrames, 1.0f);
    HalfBandDecimator::decimateAdding (right + 1, out.getWritePointer (1, outStart), numFrames, 1.0f);

    for (auto* channel : { left, right })
        std::memmove (channel, channel + numReads, (size_t) history * sizeof (float));
}

double PlayingSound::advancePositions (const float* steps, int numFrames, int readsPerFrame) noexcept
{
    // Every read position of the piece, in internal frames from the start of the stretch,
    // with the loop applied; the position moves on to where the next piece starts.
    const auto ratio = (float) pitchRatio;
    const auto loopStart = (double) sound->getLoopStart();
    const auto loopEnd = (double) sound->getLoopEnd();
    const auto loopLength = loopEnd - loopStart;
    const auto wraps = looping && loopLength >= 1.0;
    float largest = 0.0f;
    auto p = position;

    auto wrap = [&] (double q) noexcept
    {
        if (wraps && q >= loopEnd)
            q = loopStart + std::fmod (q - loopStart, loopLength);
        return q;
    };

    for (int i = 0; i < numFrames; ++i)
    {
        // Held to what a block can read; a step that is no number at all stands still.
        const auto asked = steps[i] * ratio;
        const auto step = asked >= 0.0f ? juce::jmin (maxStep, asked) : 0.0f;
        largest = juce::jmax (largest, step);

        positions[readsPerFrame * i] = p;

        if (readsPerFrame == 2)
            positions[2 * i + 1] = wrap (p + 0.5 * step);

        p = wrap (p + step);
    }

    position = p;

    // Counted from the first read past the end, so the filter still gives out what it holds.
    const auto length = (double) sound->getLength();
    for (int j = 0; j < numFrames * readsPerFrame; ++j)
        readsSinceEnd = positions[j] >= length && ! looping ? readsSinceEnd + 1 : 0;

    return (double) largest;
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
void PlayingSound::readValues (int numReads, int level, float* left, float* right) const noexcept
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

    // The fades at the stretch's ends only matter to reads near them.
    auto nearEdge = false;
    if (s.hasEdgeFades())
        for (int j = 0; j < numReads && ! nearEdge; ++j)
            nearEdge = positions[j] < ZL_SamplerSound::edgeFadeFrames || positions[j] > length - ZL_SamplerSound::edgeFadeFrames;

    for (int j = 0; j < numReads; ++j)
    {
        const auto q = positions[j];

        if (! (q >= 0.0 && q < length) || last < 0)
        {
            left[j] = right[j] = 0.0f;
            continue;
        }

        const auto x = (origin + q) * scale;
        const auto i1 = juce::jmin ((int) x, last);
        const auto i2 = juce::jmin (i1 + 1, last);
        const auto t = (float) (x - (double) i1);
        const auto g = nearEdge ? gain * s.getEdgeGain (q) : gain;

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
