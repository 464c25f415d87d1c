#include "PlayingSound.h"

#include "dsp/CubicHermiteReader.h"
#include "dsp/VectorUnits.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 #define LUMENARA_PLAYING_SOUND_SSE2 1
#else
 #define LUMENARA_PLAYING_SOUND_SSE2 0
#endif

#if LUMENARA_HAS_AVX2_FORMS
 #include <immintrin.h>
#endif

namespace
{
    /** Whether p and every sum of up to count steps added to it are whole numbers of step's
        last bit that a double holds: then adding the steps one by one rounds nothing, and
        p + i step is the running sum bit for bit. */
    bool stepsAddUpExactly (double p, float step, int count) noexcept
    {
        std::uint32_t bits = 0;
        std::memcpy (&bits, &step, sizeof bits);
        const auto exponent = (int) ((bits >> 23) & 0xffu);

        // Zero, below the normal range, or no number: none of that is a held pitch's step.
        if (! (step > 0.0f) || exponent == 0 || exponent == 0xff)
            return false;

        // A float's last bit is 2^(exponent - 150); in those units the sums must stay below
        // 2^51 (well inside a double's 53 bits, whatever the rounding of the bound itself).
        const auto toUnits = (std::uint64_t) (150 - exponent + 1023) << 52;
        double scale = 0.0;
        std::memcpy (&scale, &toUnits, sizeof scale);

        const auto furthest = (std::abs (p) + (double) count * (double) step) * scale;
        const auto start = p * scale;
        return furthest < 0x1p51 && start == (double) (std::int64_t) start;
    }

   #if LUMENARA_HAS_AVX2_FORMS
    /** Four of climbEight's frames, and the positions half a step on. Always inlined: called
        apart, its registers go through memory. */
    LUMENARA_AVX2_TARGET __attribute__ ((always_inline)) inline void storeFour (double* frames, double* halves, __m256d at, __m256d half) noexcept
    {
        _mm256_storeu_pd (frames, at);
        _mm256_storeu_pd (halves, _mm256_add_pd (at, half));
    }

    /** climbEvenly's ramp eight frames at a time, for whole groups of eight; returns where the
        next frame starts. Every sum is exact (stepsAddUpExactly), so the values are those of
        the running sum whichever way they are added up: here two groups a turn (most runs are
        a good many groups long), in four sets of four lanes that each move on by sixteen
        steps, so that no sum waits on more than the one before it. */
    LUMENARA_AVX2_TARGET double climbEight (double p, float step, int groups, double* frames, double* halves) noexcept
    {
        const auto s = (double) step;
        const auto sixteenSteps = _mm256_set1_pd (16.0 * s);
        const auto half = _mm256_set1_pd (0.5 * step);
        __m256d at[4];
        at[0] = _mm256_setr_pd (p, p + s, p + 2.0 * s, p + 3.0 * s);

        for (int k = 1; k < 4; ++k)
        {
            const auto first = (double) (4 * k);
            at[k] = _mm256_setr_pd (p + first * s, p + (first + 1.0) * s, p + (first + 2.0) * s, p + (first + 3.0) * s);
        }

        int g = 0;

        for (; g + 2 <= groups; g += 2)
            for (int k = 0; k < 4; ++k)
            {
                storeFour (frames + 8 * g + 4 * k, halves + 8 * g + 4 * k, at[k], half);
                at[k] = _mm256_add_pd (at[k], sixteenSteps);
            }

        // A group left over takes the first eight lanes; the next frame is then the ninth.
        if (g < groups)
        {
            storeFour (frames + 8 * g, halves + 8 * g, at[0], half);
            storeFour (frames + 8 * g + 4, halves + 8 * g + 4, at[1], half);
            return _mm_cvtsd_f64 (_mm256_castpd256_pd128 (at[2]));
        }

        return _mm_cvtsd_f64 (_mm256_castpd256_pd128 (at[0]));
    }
   #endif

    /** The positions of count frames that each advance by step from p (and the ones half a
        step on), as a running sum makes them: frames[i] = p + i step, rounded step by step,
        and halves[i] = frames[i] + step / 2. Returns where the next frame starts.

        Where the sums round nothing (stepsAddUpExactly) the running sum is a ramp, worked
        out in independent lanes rather than each sum waiting for the one before; otherwise
        the steps are added up one by one. Either way the values are the same bit for bit,
        so a block reads the same positions however the host cuts it. */
    double climbEvenly (double p, float step, int count, double* frames, double* halves) noexcept
    {
        const auto halfStep = 0.5 * step;
        int i = 0;

       #if LUMENARA_HAS_AVX2_FORMS
        if (count >= 8 && VectorUnits::useAvx2() && stepsAddUpExactly (p, step, count))
        {
            i = count & ~7;
            p = climbEight (p, step, count / 8, frames, halves);
        }
       #endif

       #if LUMENARA_PLAYING_SOUND_SSE2
        if (i == 0 && count >= 8 && stepsAddUpExactly (p, step, count))
        {
            const auto fourSteps = _mm_set1_pd (4.0 * (double) step);
            const auto half = _mm_set1_pd (halfStep);
            auto first = _mm_setr_pd (p, p + (double) step);
            auto second = _mm_setr_pd (p + 2.0 * (double) step, p + 3.0 * (double) step);

            for (; i + 4 <= count; i += 4)
            {
                _mm_storeu_pd (frames + i, first);
                _mm_storeu_pd (frames + i + 2, second);
                _mm_storeu_pd (halves + i, _mm_add_pd (first, half));
                _mm_storeu_pd (halves + i + 2, _mm_add_pd (second, half));
                first = _mm_add_pd (first, fourSteps);
                second = _mm_add_pd (second, fourSteps);
            }

            p = _mm_cvtsd_f64 (first);
        }
       #endif

        for (; i < count; ++i)
        {
            frames[i] = p;
            halves[i] = p + halfStep;
            p += step;
        }

        return p;
    }
}

#undef LUMENARA_PLAYING_SOUND_SSE2

void PlayingSound::prepare (int maxBlockFrames)
{
    ensureCapacity (juce::jmax (1, maxBlockFrames));
}

void PlayingSound::ensureCapacity (int frames)
{
    if (frames <= capacity)
        return;

    // What was read ahead lies in the storage that grows.
    dropReadAhead();
    lastRun.frames = 0;
    reads.prepare (frames + readAheadFrames);

    // A doubled stretch reads at most doubleBelowFramesPerRead frames per read, two reads a
    // frame; a climbing one may be as long as a piece and what is read ahead with it.
    doubled.prepare ((int) std::ceil (2.0 * doubleBelowFramesPerRead * (frames + readAheadFrames)) + 8);
    framePositions.realloc ((size_t) (frames + readAheadFrames));
    halfStepPositions.realloc ((size_t) (frames + readAheadFrames));
    capacity = frames;
}

void PlayingSound::startSound (ZL_SamplerSound::Ptr newSound, int newNote)
{
    if (newSound == nullptr || ! newSound->isBuilt() || newSound->getSample() == nullptr)
        return;

    // Frames doubled for the region before are still good for another region of its sample.
    if (sound == nullptr || sound->getSample() != newSound->getSample())
        doubled.forget();

    sound = std::move (newSound);
    knownSources = 0;
    levelChosenFor = -1.0;
    position = 0.0;
    aheadFrames = 0;
    lastStep = 0xffffffffu;
    note = newNote;

    const auto semitones = static_cast<double> (newNote) - sound->getRootKey() + sound->getTranspose();
    pitchRatio = juce::jlimit (minPitchRatio, maxPitchRatio, std::pow (2.0, semitones / 12.0));
    regionGain = sound->getVolumeForNote (newNote) * sound->getVolumeGain();
    looping = sound->getLoopMode() != ZL_SamplerSound::noLoop;
    framesSinceEnd = 0;
    stretchOver = false;

    // A region of a sample decoded on demand has its first frames in; the rest is asked for.
    framesHeld = sound->holdsAllFrames();

    if (! framesHeld)
        sound->askForFrames();

    // The new region starts from silence, not from the tail of the one before.
    reads.silence();
    lastRun.frames = 0;

    active = true;
}

void PlayingSound::resetSound (int) noexcept
{
    active = false;
    looping = false;
    doubled.forget();
    knownSources = 0;
    levelChosenFor = -1.0;
    sound = nullptr;
    position = 0.0;
    aheadFrames = 0;
    lastRun.frames = 0;
    lastStep = 0xffffffffu;
}

void PlayingSound::setUseAntiAliasFilters (bool shouldFilter) noexcept
{
    if (antiAlias != shouldFilter)
    {
        dropReadAhead();
        reads.silence();
        lastRun.frames = 0;
    }

    antiAlias = shouldFilter;
}

//==============================================================================
void PlayingSound::buildNextBlock (const juce::Array<float>& steps, juce::AudioBuffer<float>& out)
{
    buildInto (steps, out, nullptr, false);
}

void PlayingSound::buildNextBlock (const juce::Array<float>& steps, juce::AudioBuffer<float>& out, OversampledSum& sum,
                                   bool stepsEven)
{
    buildInto (steps, out, &sum, stepsEven);
}

void PlayingSound::buildInto (const juce::Array<float>& steps, juce::AudioBuffer<float>& out, OversampledSum* sum,
                              bool stepsEven)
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
        done += playPiece (steps.begin() + done, count, out, done, sum, stepsEven);
    }
}

void PlayingSound::beginSpan (float largestStep) noexcept
{
    stretchOver = framesSinceEnd > evenHistory + 1;

    // Held to what a block can read, as each frame's step is (see advancePositions).
    const auto asked = largestStep * (float) pitchRatio;
    spanLargestStep = asked >= 0.0f ? juce::jmin (maxStep, asked) : 0.0f;
}

int PlayingSound::playPiece (const float* steps, int numFrames, juce::AudioBuffer<float>& out, int outStart, OversampledSum* sum,
                             bool stepsEven) noexcept
{
    if (stretchOver)
        return numFrames;   // the stretch is over and its last reads have left the filter

    if (! framesHeld && ! holdsFramesFor (steps, numFrames))
        return numFrames;   // the note waits for its frames (see holdsFramesFor)

    // Every step the same as the next, bit for bit (as the caller knows, or a quick look at
    // the whole block), and the same as the step of the piece before: a held pitch, read
    // ahead at that step.
    const auto stepsAreEven = stepsEven || std::memcmp (steps, steps + 1, (size_t) (numFrames - 1) * sizeof (float)) == 0;
    std::uint32_t first = 0;
    std::memcpy (&first, steps, sizeof first);
    const auto held = stepsAreEven && first == lastStep;
    std::memcpy (&lastStep, steps + numFrames - 1, sizeof lastStep);

    if (! held)
        dropReadAhead();

    // The frames read ahead come first; the rest are read now, with the next pieces' frames
    // while the pitch holds.
    const auto kept = juce::jmin (aheadFrames, numFrames);
    const auto fresh = numFrames - kept;
    const auto ahead = fresh > 0 && held ? aheadFor (steps[0], fresh) : 0;
    if (reads.begin (numFrames, aheadFrames, juce::jmax (aheadFrames, numFrames + ahead)))
        lastRun.frames = 0;
    aheadFrames -= kept;
    aheadIndex += kept;

    if (fresh > 0)
    {
        readRun (steps + kept, fresh + ahead, stepsAreEven, kept);
        aheadFrames = ahead;
        aheadIndex = fresh;
    }

    auto* evenLeft = reads.even (0);
    auto* evenRight = reads.even (1);

    if (! antiAlias)
    {
        out.addFrom (0, outStart, evenLeft, numFrames);
        out.addFrom (1, outStart, evenRight, numFrames);
        return numFrames;
    }

    auto* oddLeft = reads.odd (0);
    auto* oddRight = reads.odd (1);

    if (sum != nullptr)
    {
        sum->add ({ evenLeft, evenRight }, { oddLeft, oddRight }, outStart, numFrames);
    }
    else
    {
        HalfBandDecimator::decimateAdding (evenLeft, oddLeft, out.getWritePointer (0, outStart), numFrames);
        HalfBandDecimator::decimateAdding (evenRight, oddRight, out.getWritePointer (1, outStart), numFrames);
    }

    return numFrames;
}

void PlayingSound::readRun (const float* steps, int numFrames, bool stepsAreEven, int at) noexcept
{
    // The run is read stretch by stretch (each one climbing, or the one frame in which the
    // loop turns back), each from the copy that suits it, into one run of reads per phase
    // from read `at` on, which the half-band filter then brings down piece by piece. Even
    // steps are all steps[0], however many frames the run reads.
    auto* evenLeft = reads.even (0) + at;
    auto* evenRight = reads.even (1) + at;
    auto* oddLeft = reads.odd (0) + at;
    auto* oddRight = reads.odd (1) + at;
    float* const runReads[4] { evenLeft, evenRight, oddLeft, oddRight };

    // The positions are overwritten from the first on: the last run is gone. This one is kept
    // for the slot after this one only if every stretch reads as that slot would check: one
    // copy (a run's largest step, and so its copy, holds through the span), doubled where
    // that asks for it.
    lastRun.frames = 0;
    auto keepRun = antiAlias && spanLargestStep >= 0.0;
    auto runLevel = -1;

    for (int done = 0; done < numFrames;)
    {
        int played = 0;
        const auto span = advancePositions (stepsAreEven ? steps : steps + done, numFrames - done, stepsAreEven, antiAlias,
                                            framePositions + done, halfStepPositions + done, played);
        const auto largestStep = spanLargestStep >= 0.0 ? spanLargestStep : span.largestStep;
        const auto level = chooseLevel (largestStep, antiAlias ? 2 : 1);
        auto source = levelSource (level);

        if (! antiAlias)
        {
            readValues ({ framePositions + done, evenLeft + done, evenRight + done }, {}, played, source, span);
            done += played;
            continue;
        }

        keepRun = keepRun && (runLevel < 0 || level == runLevel);
        runLevel = level;

        if (takeReadsBefore (done, played, largestStep, level, span, runReads))
        {
            done += played;
            continue;
        }

        // Read slowly, the finest copy is read at twice its rate. The frame in which the loop
        // turns back reads across the whole loop: doubled only when that stretch is no longer
        // than a piece's climbing reads could be, else from the copy itself.
        if (level == 0 && largestStep * 0.5 * source.framesPerInternal <= doubleBelowFramesPerRead)
            if (! doubleSource (span, source, span.climbing ? doubled.getMaxFrames() : (int) std::ceil (2.0 * doubleBelowFramesPerRead * capacity) + 8))
                keepRun = false;

        readValues ({ framePositions + done, evenLeft + done, evenRight + done },
                    { halfStepPositions + done, oddLeft + done, oddRight + done }, played, source, span);
        done += played;
    }

    if (keepRun)
    {
        std::copy_n (runReads, 4, lastRun.reads);
        lastRun.largestStep = spanLargestStep;
        lastRun.level = runLevel;
        lastRun.frames = numFrames;
    }
}

bool PlayingSound::takeReadsBefore (int from, int count, double largestStep, int level, const Span& span, float* const (&to)[4]) const noexcept
{
    // The slot before read the same copy of the same stretch of the sample, the same way (the
    // same step, so the same doubling; the same fade gains, bounds and gain), at these very
    // positions of both phases: its values are what this slot would read, bit for bit. Regions
    // over one stretch share its copies, so this holds at every level.
    const auto* other = doubledBefore;

    if (other == nullptr || other->lastRun.frames < from + count || other->lastRun.largestStep != largestStep
         || other->lastRun.level != level || other->sound == nullptr)
        return false;

    const auto& mine = *sound;
    const auto& theirs = *other->sound;
    const auto& source = sources[(size_t) level];
    const auto& theirSource = other->sources[(size_t) level];

    // Stretches that end apart read the same short of the nearer end; fades that differ (one
    // region looped into a fade the other keeps) leave the reads alike where neither fades.
    constexpr auto fadeFrames = (double) ZL_SamplerSound::edgeFadeFrames;
    const auto& myEdges = mine.getEdgeFades();
    const auto& theirEdges = theirs.getEdgeFades();
    const auto fadeInAlike = myEdges.fadeInStart == theirEdges.fadeInStart || span.lowest >= fadeFrames;
    const auto fadeOutAlike = myEdges.fadeOutEnd == theirEdges.fadeOutEnd
                              || span.highest < juce::jmin (myEdges.fadeOutEnd, theirEdges.fadeOutEnd) - fadeFrames;

    if (theirSource.left != source.left || theirSource.right != source.right || theirSource.leftIntegers != source.leftIntegers
         || theirSource.rightIntegers != source.rightIntegers || theirSource.last != source.last
         || theirSource.framesPerInternal != source.framesPerInternal || theirSource.origin != source.origin
         || ! (span.highest < (double) juce::jmin (theirs.getLength(), mine.getLength()))
         || ! fadeInAlike || ! fadeOutAlike || other->regionGain != regionGain
         || theirs.getPanGain (0) != mine.getPanGain (0) || theirs.getPanGain (1) != mine.getPanGain (1)
         || other->doubled.getMaxFrames() != doubled.getMaxFrames() || other->capacity != capacity)
        return false;

    const auto bytes = (size_t) count * sizeof (double);

    if (std::memcmp (other->framePositions + from, framePositions + from, bytes) != 0
         || std::memcmp (other->halfStepPositions + from, halfStepPositions + from, bytes) != 0)
        return false;

    for (int c = 0; c < 4; ++c)
        std::copy_n (other->lastRun.reads[c] + from, count, to[c] + from);

    return true;
}

int PlayingSound::aheadFor (float step, int numFrames) const noexcept
{
    // Only frames that are all in; and, without a loop, only while every read stays short of
    // the stretch's end, so that none of them counts as played past it.
    if (! framesHeld)
        return 0;

    if (looping)
        return readAheadFrames;

    const auto asked = step * (float) pitchRatio;
    const auto held = asked >= 0.0f ? juce::jmin (maxStep, asked) : 0.0f;
    const auto last = position + (double) (numFrames + readAheadFrames + 1) * (double) held;
    return last < (double) sound->getLength() - 2.0 ? readAheadFrames : 0;
}

void PlayingSound::dropReadAhead() noexcept
{
    // The reads go on from the first frame not played; what was read ahead is left behind.
    if (aheadFrames > 0)
        position = framePositions[aheadIndex];

    aheadFrames = 0;
}

bool PlayingSound::holdsFramesFor (const float* steps, int numFrames) noexcept
{
    // Until the region's frames are all in, each piece checks the frames it will read: from
    // here on by the sum of its steps, or, when that reaches the loop's end, the whole loop.
    framesHeld = sound->holdsAllFrames();

    if (framesHeld)
        return true;

    const auto ratio = (float) pitchRatio;
    auto reach = 0.0;

    for (int i = 0; i < numFrames; ++i)
    {
        const auto asked = steps[i] * ratio;
        reach += asked >= 0.0f ? juce::jmin (maxStep, asked) : 0.0f;
    }

    auto from = position;
    auto to = position + reach + 1.0;

    if (looping && to >= (double) sound->getLoopEnd())
    {
        from = juce::jmin (from, (double) sound->getLoopStart());
        to = (double) sound->getLoopEnd();
    }

    if (sound->holdsFramesFor (from, to))
        return true;

    // Asked again: a sample decoded on demand takes what voices wait for first.
    sound->askForFrames();
    return false;
}

PlayingSound::Span PlayingSound::advancePositions (const float* steps, int numFrames, bool stepsAreEven, bool twoReadsPerFrame,
                                                   double* frames, double* halves, int& framesCovered) noexcept
{
    // The read positions of one stretch, in internal frames from the start of the region,
    // with the loop applied; the position moves on to where the next stretch starts. A
    // stretch ends with the frame after which the loop turns back; a frame whose half step
    // turns back already makes a stretch of its own, so that every other stretch reads one
    // climbing run of the sample.
    const auto ratio = (float) pitchRatio;
    const auto loopStart = (double) sound->getLoopStart();
    const auto loopEnd = (double) sound->getLoopEnd();
    const auto loopLength = loopEnd - loopStart;
    const auto wraps = looping && loopLength >= 1.0;
    auto p = position;

    // Held to what a block can read; a step that is no number at all stands still. Even
    // steps are all steps[0].
    const auto stepAt = [steps, ratio, stepsAreEven] (int k) noexcept
    {
        const auto asked = steps[stepsAreEven ? 0 : k] * ratio;
        return asked >= 0.0f ? juce::jmin (maxStep, asked) : 0.0f;
    };

    // A position at or past the loop's end, back into the loop. An overshoot of less than a
    // whole loop (nearly always) is one subtraction, which gives fmod's result exactly: the
    // difference of two numbers within a factor of two of each other rounds nothing.
    const auto turnBack = [loopStart, loopLength] (double x) noexcept
    {
        const auto beyond = x - loopStart;
        return loopStart + (beyond < 2.0 * loopLength ? beyond - loopLength : std::fmod (beyond, loopLength));
    };

    Span span;
    float largest = 0.0f;
    int i = 0;

    // A held pitch steps evenly: its frames up to a frame short of the loop's end (with one
    // to spare for rounding) are a plain running sum, with nothing to check on the way.
    if (stepsAreEven)
    {
        const auto even = stepAt (0);
        auto safe = numFrames;

        if (wraps)
            safe = even > 0.0f ? (int) juce::jlimit (0.0, (double) numFrames, std::floor ((loopEnd - 1.0 - p) / even) - 1.0) : 0;

        largest = safe > 0 ? even : 0.0f;
        p = climbEvenly (p, even, safe, frames, halves);
        i = safe;
    }

    for (; i < numFrames; ++i)
    {
        const auto step = stepAt (i);
        auto half = p + 0.5 * step;
        auto next = p + step;

        if (wraps && (next >= loopEnd || (twoReadsPerFrame && half >= loopEnd)))
        {
            // Reads that all stay short of the loop's end go on climbing: only the next frame
            // starts over.
            if (! (twoReadsPerFrame && half >= loopEnd))
            {
                largest = juce::jmax (largest, step);
                frames[i] = p;

                if (twoReadsPerFrame)
                    halves[i] = half;

                p = turnBack (next);
                ++i;
                break;
            }

            if (i > 0)
                break;

            if (half >= loopEnd)
                half = turnBack (half);
            if (next >= loopEnd)
                next = turnBack (next);

            span.climbing = false;
            largest = step;
            frames[0] = p;

            if (twoReadsPerFrame)
                halves[0] = half;

            p = next;
            i = 1;
            break;
        }

        largest = juce::jmax (largest, step);
        frames[i] = p;

        if (twoReadsPerFrame)
            halves[i] = half;

        p = next;
    }

    framesCovered = i;
    span.largestStep = largest;

    // Climbing, the first and the last half step bound the reads; otherwise every read does.
    span.lowest = frames[0];
    span.highest = twoReadsPerFrame ? juce::jmax (frames[i - 1], halves[i - 1]) : frames[i - 1];

    if (! span.climbing)
    {
        span.lowest = juce::jmin (span.lowest, twoReadsPerFrame ? halves[0] : frames[0]);
        span.highest = juce::jmax (span.highest, twoReadsPerFrame ? halves[0] : frames[0]);
    }

    position = p;

    // Counted from the first frame read past the end, so the filter still gives out what it holds.
    const auto length = (double) sound->getLength();
    int pastTheEnd = 0;

    while (! looping && pastTheEnd < i && frames[i - 1 - pastTheEnd] >= length)
        ++pastTheEnd;

    framesSinceEnd = pastTheEnd == i ? framesSinceEnd + i : pastTheEnd;

    return span;
}

const PlayingSound::Source& PlayingSound::levelSource (int level) noexcept
{
    // Worked out once per level for the region that plays.
    if ((knownSources & (1u << level)) != 0)
        return sources[(size_t) level];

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
    sources[(size_t) level] = source;
    knownSources |= 1u << level;
    return sources[(size_t) level];
}

bool PlayingSound::doubleSource (const Span& span, Source& source, int mostFrames) noexcept
{
    // The stretch the piece reads, with room for the interpolation on either side.
    const auto first = (int) std::floor ((source.origin + span.lowest) * source.framesPerInternal) - 2;
    const auto lastNeeded = (int) std::floor ((source.origin + span.highest) * source.framesPerInternal) + 3;
    const auto count = lastNeeded - first + 1;

    if (count > mostFrames)
        return false;

    SampleData::View frames;
    frames.floats[0] = source.left;
    frames.floats[1] = source.right;
    frames.integers[0] = source.leftIntegers;
    frames.integers[1] = source.rightIntegers;
    frames.numFrames = source.last + 1;

    const float* left = nullptr;
    const float* right = nullptr;

    // What the slot before has doubled is used where it holds the whole stretch, within the
    // limit of this slot's own doubling, so that each read takes the copy it would take alone.
    const auto found = doubledBefore != nullptr && count <= doubled.getMaxFrames()
                        && doubledBefore->doubled.find (frames, first, count, left, right);

    if (! found && ! doubled.cover (frames, first, count, left, right))
        return false;

    source.left = left;
    source.right = right;
    source.leftIntegers = source.rightIntegers = nullptr;
    source.last = 2 * count - 1;
    // The window's start is taken off the read positions after they are scaled, where it is
    // a whole number of frames: a read lands on the same point of the copy whichever piece's
    // window holds it.
    source.framesPerInternal *= 2.0;
    source.shift = 2.0 * (double) first;
    return true;
}

int PlayingSound::chooseLevel (double largestStep, int readsPerFrame) noexcept
{
    // The finest copy that is read at no more than one of its frames per read: below that,
    // nothing in it lies above half the read rate. A note bent beyond what the region's
    // copies were made for reads the deepest one there is. A held pitch asks the same again
    // and again.
    if (readsPerFrame == 1)
        return 0;

    if (largestStep != levelChosenFor)
    {
        levelChosenFor = largestStep;
        chosenLevel = juce::jmin (sound->getSample()->levelForReadRate (largestStep / readsPerFrame), sound->getDeepestLevel());
    }

    return chosenLevel;
}

void PlayingSound::readValues (Run frames, Run halves, int count, const Source& source, const Span& span) noexcept
{
    if (source.leftIntegers != nullptr)
        readFrames (frames, halves, count, source.leftIntegers, source.rightIntegers, SampleData::integerScale, source, span);
    else
        readFrames (frames, halves, count, source.left, source.right, 1.0f, source, span);

    // The region's pan, a gain per channel on what was read: a region in the centre reads
    // both channels alike, as every read does.
    if (! sound->isPanned())
        return;

    const auto left = sound->getPanGain (0), right = sound->getPanGain (1);

    for (const auto* run : { &frames, &halves })
    {
        if (run->at == nullptr)
            continue;

        juce::FloatVectorOperations::multiply (run->left, left, count);
        juce::FloatVectorOperations::multiply (run->right, right, count);
    }
}

template <typename Frame>
void PlayingSound::readFrames (Run frames, Run halves, int count, const Frame* l, const Frame* r, float frameScale, const Source& source,
                               const Span& span) noexcept
{
    // 16-bit frames are scaled by a power of two, folded into the gain: the values come out
    // as they would from floats.
    const auto& s = *sound;
    const auto cubic = halves.at != nullptr;
    const auto* at = frames.at;
    const auto last = source.last;
    const auto scale = source.framesPerInternal;
    const auto origin = source.origin;
    const auto shift = source.shift;
    const auto length = (double) s.getLength();
    const auto gain = regionGain * frameScale;

    // Most stretches lie well inside the region, away from its fades, with every point the
    // interpolation needs inside the source: they are read without a check per read.
    // A fade left off lies infinitely far away, and so do the bounds of its frames.
    constexpr auto fadeFrames = (double) ZL_SamplerSound::edgeFadeFrames;
    const auto& edges = s.getEdgeFades();
    const auto unfaded = span.lowest >= edges.fadeInStart + fadeFrames && span.highest < edges.fadeOutEnd - fadeFrames
                      && span.highest < length;
    const auto inside = last >= 4 && span.lowest >= 0.0 && span.highest < length
                     && (origin + span.lowest) * scale - shift >= 1.0 && (origin + span.highest) * scale - shift < (double) (last - 2);
    const auto clear = inside && unfaded;

    if (clear && ! cubic)
    {
        for (int j = 0; j < count; ++j)
        {
            const auto x = (origin + at[j]) * scale - shift;
            const auto i1 = (int) x;
            const auto t = (float) (x - (double) i1);
            frames.left[j] = gain * (l[i1] + t * (l[i1 + 1] - l[i1]));
            frames.right[j] = gain * (r[i1] + t * (r[i1 + 1] - r[i1]));
        }

        return;
    }

    // The pairs of both phases in one run, before any of what the checked reads need is set up.
    if (clear)
    {
        CubicHermiteReader::readPair (frames, halves, count, origin, scale, shift, l, r, last, gain);
        return;
    }

    const auto readBothChecked = [&] (int from, int to) noexcept
    {
        readChecked (frames, from, to, l, r, gain, source, true);
        readChecked (halves, from, to, l, r, gain, source, true);
    };

    if (! cubic)
    {
        readChecked (frames, 0, count, l, r, gain, source, false);
        return;
    }

    // The reads of both phases go together, pair by pair. Climbing, the pairs that need no
    // check (inside the region, every point inside the source) make one run: only the pairs
    // before and after it are checked, and none where the whole stretch lies inside (a stretch
    // near a fade). Each read gives the same value bit for bit either way.
    if (! span.climbing || last < 4)
    {
        readBothChecked (0, count);
        return;
    }

    int first = 0, end = count;

    if (! inside)
    {
        const auto pairInside = [&] (int j) noexcept
        {
            const auto x = (origin + at[j]) * scale - shift;
            const auto h = (origin + halves.at[j]) * scale - shift;
            return at[j] >= 0.0 && halves.at[j] < length && x >= 1.0 && h < (double) (last - 2);
        };

        while (first < count && ! pairInside (first))
            ++first;

        while (end > first && ! pairInside (end - 1))
            --end;

        readBothChecked (0, first);
    }

    const auto readPairs = [&] (int from, int to, const auto& gainOrFades) noexcept
    {
        if (to > from)
            CubicHermiteReader::readPair (Run { at + from, frames.left + from, frames.right + from },
                                          Run { halves.at + from, halves.left + from, halves.right + from },
                                          to - from, origin, scale, shift, l, r, last, gainOrFades);
    };

    if (unfaded || ! s.hasEdgeFades())
    {
        readPairs (first, end, gain);
    }
    else
    {
        // Each read carries its fade gain, worked out as a checked read works it out. Climbing,
        // the pairs clear of both fades lie between those in them: their fade gain comes out as
        // exactly one (as FadedGain works it out), so they take the plain gain and its cheaper form.
        const CubicHermiteReader::FadedEnds fades { gain, fadeFrames, edges.fadeOutEnd, edges.fadeInStart };
        // Where the positions (in order, climbing) stop meeting a test: most stretches meet it
        // all through or not at all, which the first and the last show before any search.
        const auto endOf = [] (const double* from, const double* to, auto meets) noexcept
        {
            if (from == to || ! meets (*from))
                return from;

            return meets (*(to - 1)) ? to : std::partition_point (from + 1, to - 1, meets);
        };

        const auto inverse = 1.0 / fades.fade;
        const auto* fadedIn = endOf (at + first, at + end, [inverse, &fades] (double q) { return ! ((q - fades.begin) * inverse >= 1.0); });
        const auto clearFrom = (int) (fadedIn - at);
        const auto* fadedOut = endOf (halves.at + clearFrom, halves.at + end,
                                      [inverse, &fades] (double q) { return (fades.end - q) * inverse >= 1.0; });
        const auto clearTo = (int) (fadedOut - halves.at);

        // The pairs fading in that lie clear of the fade out (all of them, but in the shortest
        // regions) take the fade in alone. Pairs fade in only where the fade in is on, from 0.
        if (clearFrom > first && (fades.end - halves.at[clearFrom - 1]) * inverse >= 1.0)
            readPairs (first, clearFrom, CubicHermiteReader::FadedIn { gain, fades.fade });
        else
            readPairs (first, clearFrom, fades);

        readPairs (clearFrom, clearTo, gain);
        readPairs (clearTo, end, fades);
    }

    if (end < count)
        readBothChecked (end, count);
}

template <typename Frame>
void PlayingSound::readChecked (const Run& run, int from, int to, const Frame* l, const Frame* r, float gain, const Source& source,
                                bool cubic) const noexcept
{
    // Each read on its own: silent outside the region, its points held inside the source.
    const auto& s = *sound;
    const auto last = source.last;
    const auto length = (double) s.getLength();

    for (int j = from; j < to; ++j)
    {
        const auto q = run.at[j];

        if (! (q >= 0.0 && q < length) || last < 0)
        {
            run.left[j] = run.right[j] = 0.0f;
            continue;
        }

        const auto x = (source.origin + q) * source.framesPerInternal - source.shift;
        const auto i1 = juce::jlimit (0, last, (int) x);
        const auto i2 = juce::jmin (i1 + 1, last);
        const auto t = (float) (x - (double) i1);
        const auto g = gain * s.getEdgeGain (q);

        if (cubic)
        {
            const auto i0 = juce::jmax (0, i1 - 1);
            const auto i3 = juce::jmin (i1 + 2, last);
            const CubicHermiteWeights w (t);
            run.left[j] = g * w (l[i0], l[i1], l[i2], l[i3]);
            run.right[j] = g * w (r[i0], r[i1], r[i2], r[i3]);
        }
        else
        {
            run.left[j] = g * (l[i1] + t * (l[i2] - l[i1]));
            run.right[j] = g * (r[i1] + t * (r[i2] - r[i1]));
        }
    }
}
