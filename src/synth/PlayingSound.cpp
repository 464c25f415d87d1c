#include "PlayingSound.h"

#include "dsp/CubicHermiteReader.h"

#include <cmath>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
#endif

namespace PlayingSoundDetail
{
    /** Silences what the half-band filter remembers of one phase; the reads behind it are
        always written before they are read. */
    void silenceHistory (juce::AudioBuffer<float>& reads, int history) noexcept
    {
        const auto frames = juce::jmin (history, reads.getNumSamples());

        for (int ch = 0; ch < reads.getNumChannels(); ++ch)
            juce::FloatVectorOperations::clear (reads.getWritePointer (ch), frames);
    }
}

void PlayingSound::prepare (int maxBlockFrames)
{
    ensureCapacity (juce::jmax (1, maxBlockFrames));
}

void PlayingSound::ensureCapacity (int frames)
{
    if (frames <= capacity)
        return;

    // Each phase keeps the filter's history in front of the piece's reads; the history
    // survives the growth. The reads behind it are always written before they are read, so
    // they are left as they come: a slot that never plays never touches their memory.
    const auto grow = [frames] (juce::AudioBuffer<float>& reads, int history)
    {
        juce::AudioBuffer<float> grown (2, history + frames);

        for (int ch = 0; ch < 2; ++ch)
        {
            if (reads.getNumSamples() >= history)
                grown.copyFrom (ch, 0, reads, ch, 0, history);
        }

        if (reads.getNumSamples() < history)
            PlayingSoundDetail::silenceHistory (grown, history);

        reads = std::move (grown);
    };

    grow (evenReads, evenHistory);
    grow (oddReads, oddHistory);

    // A doubled piece reads at most doubleBelowFramesPerRead frames per read, two reads a frame.
    const auto windowFrames = (int) std::ceil (2.0 * doubleBelowFramesPerRead * frames) + 8;
    window.setSize (2, windowFrames + 2 * HalfBandDecimator::halfwayReach + 1);
    doubled.setSize (2, 2 * windowFrames);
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
    PlayingSoundDetail::silenceHistory (evenReads, evenHistory);
    PlayingSoundDetail::silenceHistory (oddReads, oddHistory);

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
        PlayingSoundDetail::silenceHistory (evenReads, evenHistory);
        PlayingSoundDetail::silenceHistory (oddReads, oddHistory);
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
        done += playPiece (steps.begin() + done, count, out, done);
    }
}

int PlayingSound::playPiece (const float* steps, int numFrames, juce::AudioBuffer<float>& out, int outStart) noexcept
{
    if (framesSinceEnd > evenHistory + 1)
        return numFrames;   // the stretch is over and its last reads have left the filter

    int played = 0;
    const auto span = advancePositions (steps, numFrames, antiAlias, played);
    const auto level = chooseLevel (span.largestStep, antiAlias ? 2 : 1);
    auto source = levelSource (level);

    auto* evenLeft = evenReads.getWritePointer (0) + evenHistory;
    auto* evenRight = evenReads.getWritePointer (1) + evenHistory;

    if (! antiAlias)
    {
        readValues<false> (framePositions, played, source, span, evenLeft, evenRight);
        out.addFrom (0, outStart, evenLeft, played);
        out.addFrom (1, outStart, evenRight, played);
        return played;
    }

    // Read slowly, the finest copy is read at twice its rate.
    if (level == 0 && span.largestStep * 0.5 * source.framesPerInternal <= doubleBelowFramesPerRead)
        doubleSource (span, source);

    auto* oddLeft = oddReads.getWritePointer (0) + oddHistory;
    auto* oddRight = oddReads.getWritePointer (1) + oddHistory;

    readValues<true> (framePositions, played, source, span, evenLeft, evenRight);
    readValues<true> (halfStepPositions, played, source, span, oddLeft, oddRight);

    HalfBandDecimator::decimateAdding (evenLeft, oddLeft, out.getWritePointer (0, outStart), played);
    HalfBandDecimator::decimateAdding (evenRight, oddRight, out.getWritePointer (1, outStart), played);

    // The newest reads become the next piece's history.
    for (auto* reads : { &evenReads, &oddReads })
    {
        const auto history = reads == &evenReads ? evenHistory : oddHistory;
        for (int ch = 0; ch < 2; ++ch)
        {
            auto* data = reads->getWritePointer (ch);
            std::memmove (data, data + played, (size_t) history * sizeof (float));
        }
    }

    return played;
}

PlayingSound::Span PlayingSound::advancePositions (const float* steps, int numFrames, bool twoReadsPerFrame, int& framesCovered) noexcept
{
    // Every read position of the piece, in internal frames from the start of the stretch,
    // with the loop applied; the position moves on to where the next piece starts. A piece
    // stops before the frame in which the loop turns back, and that frame makes a piece of
    // its own, so that every other piece reads one climbing stretch of the sample.
    const auto ratio = (float) pitchRatio;
    const auto loopStart = (double) sound->getLoopStart();
    const auto loopEnd = (double) sound->getLoopEnd();
    const auto loopLength = loopEnd - loopStart;
    const auto wraps = looping && loopLength >= 1.0;
    auto p = position;

    // Held to what a block can read; a step that is no number at all stands still.
    auto stepAt = [steps, ratio] (int k) noexcept
    {
        const auto asked = steps[k] * ratio;
        return asked >= 0.0f ? juce::jmin (maxStep, asked) : 0.0f;
    };

    Span span;
    float largest = 0.0f;
    int i = 0;

    // Most pieces cannot reach the loop's end, by a frame to spare for rounding: their
    // positions are a plain running sum, laid out together with the largest step that tells
    // whether they could. The others are laid out again, stopping where the loop turns back,
    // and only the frames they cover count.
    for (; i < numFrames; ++i)
    {
        const auto step = stepAt (i);
        largest = juce::jmax (largest, step);
        framePositions[i] = p;

        if (twoReadsPerFrame)
            halfStepPositions[i] = p + 0.5 * step;

        p += step;
    }

    const auto reachesLoopEnd = wraps && position + (double) largest * numFrames + 1.0 >= loopEnd;

    if (reachesLoopEnd)
    {
        p = position;
        i = 0;
        largest = 0.0f;

        for (; i < numFrames; ++i)
        {
            const auto step = stepAt (i);
            auto half = p + 0.5 * step;
            auto next = p + step;

            const auto turns = next >= loopEnd || (twoReadsPerFrame && half >= loopEnd);

            if (turns && i > 0)
                break;

            if (turns)
            {
                if (half >= loopEnd)
                    half = loopStart + std::fmod (half - loopStart, loopLength);
                if (next >= loopEnd)
                    next = loopStart + std::fmod (next - loopStart, loopLength);

                span.climbing = false;
            }

            largest = juce::jmax (largest, step);
            framePositions[i] = p;

            if (twoReadsPerFrame)
                halfStepPositions[i] = half;

            p = next;

            if (turns)
            {
                ++i;
                break;
            }
        }
    }

    framesCovered = i;
    span.largestStep = largest;

    // Climbing, the first and the last half step bound the reads; otherwise every read does.
    span.lowest = framePositions[0];
    span.highest = twoReadsPerFrame ? juce::jmax (framePositions[i - 1], halfStepPositions[i - 1]) : framePositions[i - 1];

    if (! span.climbing)
        for (int j = 0; j < i; ++j)
            for (const auto q : { framePositions[j], twoReadsPerFrame ? halfStepPositions[j] : framePositions[j] })
            {
                span.lowest = juce::jmin (span.lowest, q);
                span.highest = juce::jmax (span.highest, q);
            }

    position = p;

    // Counted from the first frame read past the end, so the filter still gives out what it holds.
    const auto length = (double) sound->getLength();
    int pastTheEnd = 0;

    while (! looping && pastTheEnd < i && framePositions[i - 1 - pastTheEnd] >= length)
        ++pastTheEnd;

    framesSinceEnd = pastTheEnd == i ? framesSinceEnd + i : pastTheEnd;

    return span;
}

PlayingSound::Source PlayingSound::levelSource (int level) const noexcept
{
    const auto& sample = *sound->getSample();
    const auto* copies = sound->getCopies();
    const auto frames = level == 0 || copies == nullptr ? sample.getFrames() : copies->getLevel (level);
    const auto firstFrame = level == 0 || copies == nullptr ? 0 : copies->getFirstFrame (level);

    Source source;
    source.left = frames.floats[0];
    source.right = frames.floats[1];
    source.leftIntegers = frames.integers[0];
    source.rightIntegers = frames.integers[1];
    source.last = frames.numFrames - 1;
    source.framesPerInternal = sample.getFramesPer96k() / (double) (1 << level);

    // The copy starts firstFrame frames into its level: positions move back by as much.
    source.origin = (double) sound->getStart() - (double) firstFrame / source.framesPerInternal;
    return source;
}

bool PlayingSound::doubleSource (const Span& span, Source& source) noexcept
{
    // The stretch the piece reads, with room for the interpolation on either side.
    constexpr auto reach = HalfBandDecimator::halfwayReach;
    const auto first = (int) std::floor ((source.origin + span.lowest) * source.framesPerInternal) - 2;
    const auto lastNeeded = (int) std::floor ((source.origin + span.highest) * source.framesPerInternal) + 3;
    const auto count = lastNeeded - first + 1;

    if (count <= 0 || count + 2 * reach + 1 > window.getNumSamples() || 2 * count > doubled.getNumSamples())
        return false;

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto* in = ch == 0 ? source.left : source.right;
        const auto* integers = ch == 0 ? source.leftIntegers : source.rightIntegers;
        auto* w = window.getWritePointer (ch);

        // Frames outside the sample read as silence.
        const auto total = count + 2 * reach + 1;
        const auto from = first - reach;
        const auto inside = juce::jlimit (0, total, -from);
        const auto end = juce::jlimit (inside, total, source.last + 1 - from);

        std::fill (w, w + inside, 0.0f);
        std::fill (w + end, w + total, 0.0f);

        if (integers != nullptr)
            for (int j = inside; j < end; ++j)
                w[j] = (float) integers[from + j] * SampleData::integerScale;
        else
            std::copy (in + from + inside, in + from + end, w + inside);

        // Even frames are the sample's own; odd ones lie halfway, from the half-band filter.
        auto* d = doubled.getWritePointer (ch);
        auto* halfway = d + count;   // written here first, then interleaved
        HalfBandDecimator::interpolateHalfway (w + reach, halfway, count);

        // Forwards: what is written in place of a halfway value has always been read (four
        // at a time too: frames 2j to 2j + 7 cover halfway values up to 2j + 7 - count, which
        // lie at or before j + 3 while j + 4 <= count).
        int j = 0;

       #if defined (__SSE2__) || defined (_M_X64)
        for (; j + 4 <= count; j += 4)
        {
            const auto own = _mm_loadu_ps (w + reach + j);
            const auto mid = _mm_loadu_ps (halfway + j);
            _mm_storeu_ps (d + 2 * j, _mm_unpacklo_ps (own, mid));
            _mm_storeu_ps (d + 2 * j + 4, _mm_unpackhi_ps (own, mid));
        }
       #endif

        for (; j < count; ++j)
        {
            const auto mid = halfway[j];
            d[2 * j] = w[reach + j];
            d[2 * j + 1] = mid;
        }
    }

    source.left = doubled.getReadPointer (0);
    source.right = doubled.getReadPointer (1);
    source.leftIntegers = source.rightIntegers = nullptr;
    source.last = 2 * count - 1;
    // The window's start is taken off the read positions after they are scaled, where it is
    // a whole number of frames: a read lands on the same point of the copy whichever piece's
    // window holds it.
    source.framesPerInternal *= 2.0;
    source.shift = 2.0 * (double) first;
    return true;
}

int PlayingSound::chooseLevel (double largestStep, int readsPerFrame) const noexcept
{
    // The finest copy that is read at no more than one of its frames per read: below that,
    // nothing in it lies above half the read rate. A note bent beyond what the region's
    // copies were made for reads the deepest one there is.
    if (readsPerFrame == 1)
        return 0;

    return juce::jmin (sound->getSample()->levelForReadRate (largestStep / readsPerFrame), sound->getDeepestLevel());
}

template <bool cubic>
void PlayingSound::readValues (const double* at, int count, const Source& source, const Span& span, float* left, float* right) const noexcept
{
    if (source.leftIntegers != nullptr)
        readFrames<cubic> (at, count, source.leftIntegers, source.rightIntegers, SampleData::integerScale, source, span, left, right);
    else
        readFrames<cubic> (at, count, source.left, source.right, 1.0f, source, span, left, right);
}

template <bool cubic, typename Frame>
void PlayingSound::readFrames (const double* at, int count, const Frame* l, const Frame* r, float frameScale, const Source& source,
                               const Span& span, float* left, float* right) const noexcept
{
    // 16-bit frames are scaled by a power of two, folded into the gain: the values come out
    // as they would from floats.
    const auto& s = *sound;
    const auto last = source.last;
    const auto scale = source.framesPerInternal;
    const auto origin = source.origin;
    const auto shift = source.shift;
    const auto length = (double) s.getLength();
    const auto gain = crossfadeGain * frameScale;

    // Most pieces lie well inside the stretch, away from its fades, with every point the
    // interpolation needs inside the source: they are read without a check per read.
    const auto fade = s.hasEdgeFades() ? (double) ZL_SamplerSound::edgeFadeFrames : 0.0;
    const auto clear = last >= 4
                    && span.lowest >= fade && span.highest < length - fade && span.highest < length
                    && (origin + span.lowest) * scale - shift >= 1.0 && (origin + span.highest) * scale - shift < (double) (last - 2);

    if (clear && cubic)
    {
        CubicHermiteReader::read (at, count, origin, scale, shift, l, r, gain, left, right);
        return;
    }

    if (clear)
    {
        for (int j = 0; j < count; ++j)
        {
            const auto x = (origin + at[j]) * scale - shift;
            const auto i1 = (int) x;
            const auto t = (float) (x - (double) i1);
            left[j] = gain * (l[i1] + t * (l[i1 + 1] - l[i1]));
            right[j] = gain * (r[i1] + t * (r[i1 + 1] - r[i1]));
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

        const auto x = (origin + q) * scale - shift;
        const auto i1 = juce::jlimit (0, last, (int) x);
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
