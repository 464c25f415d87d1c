// Rendering a voice: the block-start work, the regions at the voice's pitch, the amplitude
// envelope, the filter, the volume ramps, the tails of restarted regions and the rule by
// which a silent voice frees itself.

#include "ZL_SamplerVoice.h"

#include "LumenaraSynthAP.h"
#include "dsp/VectorUnits.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 #define LUMENARA_VOICE_SSE2 1
#else
 #define LUMENARA_VOICE_SSE2 0
#endif

#if LUMENARA_HAS_AVX2_FORMS
 #include <immintrin.h>
#endif

namespace
{
    /** Adds every frame of source into dest from position, continuing at dest's first frame
        past its end. */
    void AddToCircularBuffer (juce::AudioBuffer<float>* dest, int position, juce::AudioBuffer<float>* source)
    {
        const auto length = dest->getNumSamples();
        if (position >= length || position < 0)
            return;

        const auto channels = juce::jmin (dest->getNumChannels(), source->getNumChannels());
        const auto frames = source->getNumSamples();
        const auto first = juce::jmin (frames, length - position);

        for (int ch = 0; ch < channels; ++ch)
        {
            dest->addFrom (ch, position, *source, ch, 0, first);

            for (int done = first; done < frames; done += length)
                dest->addFrom (ch, 0, *source, ch, done, juce::jmin (length, frames - done));
        }
    }

    /** Whether the first n values (n at least 1) all equal the first: what std::all_of with
        == gives (a NaN anywhere answers no), four at a time where SSE2 allows. */
    bool allEqualToFirst (const float* m, int n) noexcept
    {
        const auto first = m[0];
        int k = 1;

       #if LUMENARA_VOICE_SSE2
        const auto f = _mm_set1_ps (first);
        for (; k + 4 <= n; k += 4)
            if (_mm_movemask_ps (_mm_cmpneq_ps (_mm_loadu_ps (m + k), f)) != 0)
                return false;
       #endif

        for (; k < n; ++k)
            if (! (m[k] == first))
                return false;

        return true;
    }

    double sumOfSquares (const float* d, int n) noexcept
    {
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += (double) d[i] * (double) d[i];
        return sum;
    }

   #if LUMENARA_HAS_AVX2_FORMS
    // Eight frames at a time where AVX2 is in use, in the four-lane loops' float operations
    // lane by lane, so both give the same frames bit for bit. Each returns the frames it did,
    // a multiple of eight; the caller's own loops do the rest.

    /** Both channels times their gain: one for every frame (gains null) or one each. */
    LUMENARA_AVX2_TARGET int applyGainsEight (float* left, float* right, const float* gains, float steady, int n) noexcept
    {
        int k = 0;
        const auto g = _mm256_set1_ps (steady);

        for (; k + 8 <= n; k += 8)
        {
            const auto gain = gains != nullptr ? _mm256_loadu_ps (gains + k) : g;
            _mm256_storeu_ps (left + k, _mm256_mul_ps (_mm256_loadu_ps (left + k), gain));
            _mm256_storeu_ps (right + k, _mm256_mul_ps (_mm256_loadu_ps (right + k), gain));
        }

        return k;
    }

    /** Both channels, scaled by their gains or as they are, added into the output. */
    template <bool scales>
    LUMENARA_AVX2_TARGET int mixBothEight (float* dl, float* dr, float* ol, float* orr, int n, float gl, float gr) noexcept
    {
        int k = 0;
        const auto gainL = _mm256_set1_ps (gl), gainR = _mm256_set1_ps (gr);

        for (; k + 8 <= n; k += 8)
        {
            auto vl = _mm256_loadu_ps (dl + k), vr = _mm256_loadu_ps (dr + k);

            if constexpr (scales)
            {
                vl = _mm256_mul_ps (vl, gainL);
                vr = _mm256_mul_ps (vr, gainR);
                _mm256_storeu_ps (dl + k, vl);
                _mm256_storeu_ps (dr + k, vr);
            }

            _mm256_storeu_ps (ol + k, _mm256_add_ps (_mm256_loadu_ps (ol + k), vl));
            _mm256_storeu_ps (orr + k, _mm256_add_ps (_mm256_loadu_ps (orr + k), vr));
        }

        return k;
    }
   #endif
}

void ZL_SamplerVoice::renderNextBlock (juce::AudioBuffer<float>& out, int startSample, int numSamples)
{
    const auto modSlots = acquireModSlots();
    renderNextBlock (out, startSample, numSamples, modSlots.get());
}

void ZL_SamplerVoice::renderNextBlock (juce::AudioBuffer<float>& out, int startSample, int numSamples,
                                       const ModSlotList::Snapshot* modSlots)
{
    // Only note events change the current voice, and none falls within a call.
    followCurrentVoice();
    const ControlHold hold (*this, modSlots);

    for (int done = 0; done < numSamples;)
    {
        if (spanLeft == 0)
            beginSpan (ControlGrid::frames - gridOffset, hold);

        const auto n = juce::jmin (spanLeft, numSamples - done);
        renderPiece (out, startSample + done, n);

        spanDone += n;
        spanLeft -= n;
        gridOffset = (gridOffset + n) % ControlGrid::frames;
        done += n;

        if (spanLeft == 0)
            endSpan();
    }
}

void ZL_SamplerVoice::beginSpan (int numFrames, const ControlHold& hold)
{
    spanLength = spanLeft = numFrames;
    spanDone = 0;
    spanSquares[0] = spanSquares[1] = 0.0;
    spanPeak = 0.0f;
    hasRendered = true;
    tailSinceLastSpan = false;

    updateVoice (numFrames, hold);
    beginSlotSpans (numFrames);

    // A voice whose regions and envelopes are done frees itself when its sound falls silent,
    // even while a restart tail still plays out; while an envelope still plays the level
    // decides nothing, so it is measured only when it may (see endSpan).
    spanMayFallSilent = isActive() && ! anyStatePlaying();
    spanReleasing = gainEnvelopeReleasing();

    // What the voice has just written into the values it shares is taken up at once, before
    // the next voice writes its own.
    takeEnvelopeGains (numFrames);
    spanFilters = filter->enabledParam.getParamValue() != 0.0f;
    if (spanFilters)
        filter->steer (numFrames);

    spanFromLeft = previousLeftGain;
    spanFromRight = previousRightGain;
    spanToLeft = currentGain * panGain (0);
    spanToRight = currentGain * panGain (1);
}

void ZL_SamplerVoice::renderPiece (juce::AudioBuffer<float>& out, int startSample, int n)
{
    setBlockLength (n);

    if (! blockBuffer.hasBeenCleared())
        blockBuffer.clear();

    renderSounds (n, spanReleasing);
    applyAmplitudeEnvelope (spanDone, n);

    // The level the silence test reads: after the envelope and before the filter, the ramps
    // and the ring.
    if (spanMayFallSilent && ! blockBuffer.hasBeenCleared())
        for (int c = 0; c < 2; ++c)
            spanSquares[c] += sumOfSquares (blockBuffer.getReadPointer (c), n);

    if (spanFilters)
        runFilter();

    // A piece that sounds takes its volume ramp, the restart tails and its way into the
    // output in one pass; a silent one (whose tails alone may sound) goes step by step.
    if (! blockBuffer.hasBeenCleared() && startSample >= 0 && startSample + n <= out.getNumSamples()
         && (fadeRing.getNumSamples() == 0 || n <= fadeRing.getNumSamples()))
    {
        mixPieceInto (out, startSample, spanDone, n);
    }
    else
    {
        applyVolumeRamps (spanDone, n);
        renderFades (blockBuffer);
        AddToCircularBuffer (&out, startSample, &blockBuffer);
    }

    // The peak decides only whether a voice without a note has sounded (see endSpan); a voice
    // whose note goes on through the span never reads it. Note events cut spans, so the note
    // stands as it did when the span began until endSpan may end it.
    if ((spanMayFallSilent || ! isActive()) && ! blockBuffer.hasBeenCleared())
        spanPeak = juce::jmax (spanPeak, blockBuffer.getMagnitude (0, n));
}

void ZL_SamplerVoice::endSpan() noexcept
{
    previousLeftGain = spanToLeft;
    previousRightGain = spanToRight;

    // The level decides only for a voice that may fall silent (see beginSpan).
    auto silent = [this]
    {
        const auto length = (double) juce::jmax (1, spanLength);
        return std::sqrt (spanSquares[0] / length) + std::sqrt (spanSquares[1] / length) <= 0.0001;
    };

    if (spanMayFallSilent && silent())
    {
        clearCurrentNote();
        filter->reset();
        dropFades();

        for (auto& slot : slots)
            slot.resetSound();

        portamentoSlide = 0.0f;
    }

    // Below this a span is silence (-160 dB). The filter keeps what it holds from one note
    // to the next, so the voice goes on a while after that, letting the filter and its
    // smoothing come to rest: the next note then starts the same however long the instance
    // sat idle.
    constexpr float silenceLevel = 1.0e-8f;
    const auto sounded = isActive() || spanPeak > silenceLevel;
    quietFrames = sounded ? 0 : juce::jmin (settleFrames, quietFrames + spanLength);
}

void ZL_SamplerVoice::cutSpan() noexcept
{
    // A note event ends the span where it falls: the volume ramp stops where it has come to,
    // and the next frame starts a span of its own.
    if (spanLeft > 0 && spanLength > 0)
    {
        const auto t = (float) spanDone / (float) spanLength;
        previousLeftGain = spanFromLeft + (spanToLeft - spanFromLeft) * t;
        previousRightGain = spanFromRight + (spanToRight - spanFromRight) * t;
    }

    spanLeft = 0;
}

void ZL_SamplerVoice::setBlockLength (int n) noexcept
{
    // Within the storage prepare() made, and without keeping the content (which JUCE would
    // copy into new storage): a piece is rendered from a cleared buffer anyway.
    if (blockBuffer.getNumSamples() != n)
        blockBuffer.setSize (2, n, false, true, true);
}

void ZL_SamplerVoice::followCurrentVoice() noexcept
{
    const auto* master = getMaster();
    markAsCurrent (master != nullptr && master->getCurrentVoice() == this);
}

void ZL_SamplerVoice::updateVoice (int n, const ControlHold& hold)
{
    const auto rate = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;
    portamentoSlide *= juce::jmax (0.0f, 1.0f - 0.6f * portamentoSpeed.load (std::memory_order_relaxed) * (float) n / (float) rate);

    updatePitchBend();

    if (detune != 0.0f)
    {
        const auto decayMs = juce::jmax (1.0f, parameterValue (detuneDecayIndex));
        const auto fall = std::abs (detuneAtStart) * (float) (n / rate) / (decayMs / 1000.0f);
        detune = detune > 0.0f ? juce::jmax (0.0f, detune - fall) : juce::jmin (0.0f, detune + fall);
    }

    const auto target = calculateCurrentFreqTarget();

    if (std::abs (target - targetStep) > std::numeric_limits<float>::epsilon() * targetStep)
    {
        if (glideLength < 1)
        {
            currentStep = targetStep = target;
            glideFramesLeft = 0;
        }
        else
        {
            targetStep = target;
            glideFramesLeft = glideLength;
            glideIncrement = (target - currentStep) / (float) glideLength;
        }
    }

    processMods (n, hold.slots);
    processMidiMods (n);
}

void ZL_SamplerVoice::beginSlotSpans (int n) noexcept
{
    // The largest of the steps renderSounds will give the span's frames, piece by piece.
    auto largest = currentStep;

    if (glideFramesLeft > 0)
    {
        auto step = currentStep;
        largest = -std::numeric_limits<float>::infinity();

        for (int i = 0, left = glideFramesLeft; i < n; ++i)
        {
            if (left > 0)
                step = --left == 0 ? targetStep : step + glideIncrement;

            largest = juce::jmax (largest, step);
        }
    }

    for (auto& slot : slots)
        slot.beginSpan (largest);
}

void ZL_SamplerVoice::renderSounds (int n, bool releasing)
{
    if (glideFramesLeft == 0)
    {
        // Without a glide every frame takes the present step: the last piece's steps stand
        // while its length and the step do.
        if (! (stepsSteady && steps.size() == n && steps.getFirst() == currentStep))
        {
            steps.clearQuick();
            steps.insertMultiple (0, currentStep, n);
            stepsSteady = true;
        }
    }
    else
    {
        steps.clearQuick();
        stepsSteady = false;

        for (int i = 0; i < n; ++i)
        {
            if (glideFramesLeft > 0)
            {
                // The last glide frame lands on the target exactly.
                currentStep = --glideFramesLeft == 0 ? targetStep : currentStep + glideIncrement;
            }

            steps.add (currentStep);
        }
    }

    slotSum.begin (n);

    for (auto& slot : slots)
    {
        slot.buildNextBlock (steps, blockBuffer, slotSum, stepsSteady);

        // A sustain loop ends once this voice's own envelope is in its release.
        if (releasing && slot.isActive() && slot.isLooping()
             && slot.getSound()->getLoopMode() == ZL_SamplerSound::loopSustain)
            slot.stopLooping();
    }

    slotSum.decimateAdding (blockBuffer);
}

void ZL_SamplerVoice::takeEnvelopeGains (int n) noexcept
{
    spanGainSteady = true;
    spanSteadyGain = 1.0f;

    auto* volume = voiceParam (volumeIndex);
    auto* value = volume != nullptr ? volume->getParam() : nullptr;
    if (value == nullptr)
        return;

    float velocity = 0.0f;
    if (auto* s = midiModStates.stateAt (velocityState))
        velocity = s->getLastOutput();

    const auto* m = value->readModBuffer();
    const auto count = juce::jmin (n, maxSpanFrames);
    gainCurve.follow (volume->getNormalisableRange());

    // A held envelope (its sustain) is one gain for the whole span, converted exactly; frames
    // processMods wrote as one value need no look.
    if (count <= 0 || volumeFramesHeld || allEqualToFirst (m, count))
    {
        spanSteadyGain = count > 0 ? gainCurve.heldGain (velocity * m[0]) : 1.0f;
        return;
    }

    // A moving one gets a gain for each frame (a skewed dB conversion), the whole span at once.
    spanGainSteady = false;
    std::array<float, maxSpanFrames> positions;

    for (int k = 0; k < count; ++k)
        positions[(size_t) k] = velocity * m[k];

    gainCurve.gains (positions.data(), spanGains.data(), count);
}

void ZL_SamplerVoice::applyAmplitudeEnvelope (int fromFrame, int n) noexcept
{
    // Silence stays silence, and keeps the flag that lets the later steps skip it.
    if (blockBuffer.hasBeenCleared())
        return;

    // Both channels in one pass, the gain read once for the two.
    auto* left = blockBuffer.getWritePointer (0);
    auto* right = blockBuffer.getWritePointer (1);
    int k = 0;

   #if LUMENARA_HAS_AVX2_FORMS
    if (VectorUnits::useAvx2())
        k = applyGainsEight (left, right, spanGainSteady ? nullptr : spanGains.data() + fromFrame, spanSteadyGain, n);
   #endif

    if (spanGainSteady)
    {
        const auto g = spanSteadyGain;

       #if LUMENARA_VOICE_SSE2
        const auto steady = _mm_set1_ps (g);
        for (; k + 4 <= n; k += 4)
        {
            _mm_storeu_ps (left + k, _mm_mul_ps (_mm_loadu_ps (left + k), steady));
            _mm_storeu_ps (right + k, _mm_mul_ps (_mm_loadu_ps (right + k), steady));
        }
       #endif

        for (; k < n; ++k)
        {
            left[k] *= g;
            right[k] *= g;
        }

        return;
    }

    const auto* gains = spanGains.data() + fromFrame;

   #if LUMENARA_VOICE_SSE2
    for (; k + 4 <= n; k += 4)
    {
        const auto g = _mm_loadu_ps (gains + k);
        _mm_storeu_ps (left + k, _mm_mul_ps (_mm_loadu_ps (left + k), g));
        _mm_storeu_ps (right + k, _mm_mul_ps (_mm_loadu_ps (right + k), g));
    }
   #endif

    for (; k < n; ++k)
    {
        left[k] *= gains[k];
        right[k] *= gains[k];
    }
}

void ZL_SamplerVoice::runFilter() noexcept
{
    filterMidi.clear();
    filter->processPiece (blockBuffer, filterMidi);
}

void ZL_SamplerVoice::applyVolumeRamps (int fromFrame, int n) noexcept
{
    if (blockBuffer.hasBeenCleared())
        return;

    // Each frame's gain is worked out from its place in the span, so a span played in pieces
    // gets the same gains as one played whole.
    const float from[] = { spanFromLeft, spanFromRight };
    const float to[] = { spanToLeft, spanToRight };

    for (int c = 0; c < 2; ++c)
    {
        auto* d = blockBuffer.getWritePointer (c);

        if (from[c] == to[c])
        {
            if (from[c] != 1.0f)
                juce::FloatVectorOperations::multiply (d, from[c], n);
            continue;
        }

        const auto step = (to[c] - from[c]) / (float) spanLength;
        for (int k = 0; k < n; ++k)
            d[k] *= from[c] + step * (float) (fromFrame + k);
    }
}

namespace
{
    enum class RampForm { unity, scale, ramp };

    /** One channel's volume ramp over a span (see ZL_SamplerVoice::applyVolumeRamps): frame
        k's gain is from + step * (fromFrame + k), or from alone, or none at all. */
    struct Ramp
    {
        RampForm form;
        float from, step;
        int fromFrame;
    };

    /** Frames begin to end of a piece d: the ramp's gain, then (with a tail) the tail's sample
        from ring (ring[0] for frame begin, cleared as read), added into o; d keeps the sums.
        The loop holds no branch and reads its settings from registers. */
    template <RampForm form, bool tail>
    void mixFrames (float* d, float* o, float* ring, int begin, int end, Ramp r) noexcept
    {
        const auto from = r.from, step = r.step;
        int k = begin;

       #if LUMENARA_VOICE_SSE2
        const auto gain = _mm_set1_ps (from), slope = _mm_set1_ps (step);
        auto index = _mm_cvtepi32_ps (_mm_add_epi32 (_mm_set1_epi32 (r.fromFrame + begin), _mm_setr_epi32 (0, 1, 2, 3)));

        for (; k + 4 <= end; k += 4)
        {
            auto v = _mm_loadu_ps (d + k);

            if constexpr (form == RampForm::ramp)
            {
                v = _mm_mul_ps (v, _mm_add_ps (gain, _mm_mul_ps (slope, index)));
                index = _mm_add_ps (index, _mm_set1_ps (4.0f));   // whole numbers, exact
            }
            else if constexpr (form == RampForm::scale)
            {
                v = _mm_mul_ps (v, gain);
            }

            if constexpr (tail)
            {
                v = _mm_add_ps (v, _mm_loadu_ps (ring + (k - begin)));
                _mm_storeu_ps (ring + (k - begin), _mm_setzero_ps());
            }

            _mm_storeu_ps (d + k, v);
            _mm_storeu_ps (o + k, _mm_add_ps (_mm_loadu_ps (o + k), v));
        }
       #endif

        for (; k < end; ++k)
        {
            auto v = d[k];

            if constexpr (form == RampForm::ramp)
                v *= from + step * (float) (r.fromFrame + k);
            else if constexpr (form == RampForm::scale)
                v *= from;

            if constexpr (tail)
            {
                v += ring[k - begin];
                ring[k - begin] = 0.0f;
            }

            d[k] = v;
            o[k] += v;
        }
    }

    /** mixFrames<form, false> for both channels of n frames at once: most pieces take no
        tail, and both channels the same form of ramp. */
    template <RampForm form>
    void mixBoth (float* dl, float* dr, float* ol, float* orr, int n, Ramp l, Ramp r) noexcept
    {
        int k = 0;

       #if LUMENARA_HAS_AVX2_FORMS
        if constexpr (form != RampForm::ramp)
            if (VectorUnits::useAvx2())
                k = mixBothEight<form == RampForm::scale> (dl, dr, ol, orr, n, l.from, r.from);
       #endif

       #if LUMENARA_VOICE_SSE2
        const auto gainL = _mm_set1_ps (l.from), gainR = _mm_set1_ps (r.from);
        const auto slopeL = _mm_set1_ps (l.step), slopeR = _mm_set1_ps (r.step);
        auto index = _mm_cvtepi32_ps (_mm_add_epi32 (_mm_set1_epi32 (l.fromFrame + k), _mm_setr_epi32 (0, 1, 2, 3)));

        for (; k + 4 <= n; k += 4)
        {
            auto vl = _mm_loadu_ps (dl + k), vr = _mm_loadu_ps (dr + k);

            if constexpr (form == RampForm::ramp)
            {
                vl = _mm_mul_ps (vl, _mm_add_ps (gainL, _mm_mul_ps (slopeL, index)));
                vr = _mm_mul_ps (vr, _mm_add_ps (gainR, _mm_mul_ps (slopeR, index)));
                index = _mm_add_ps (index, _mm_set1_ps (4.0f));   // whole numbers, exact
            }
            else if constexpr (form == RampForm::scale)
            {
                vl = _mm_mul_ps (vl, gainL);
                vr = _mm_mul_ps (vr, gainR);
            }

            if constexpr (form != RampForm::unity)
            {
                _mm_storeu_ps (dl + k, vl);
                _mm_storeu_ps (dr + k, vr);
            }

            _mm_storeu_ps (ol + k, _mm_add_ps (_mm_loadu_ps (ol + k), vl));
            _mm_storeu_ps (orr + k, _mm_add_ps (_mm_loadu_ps (orr + k), vr));
        }
       #endif

        if (k < n)
        {
            mixFrames<form, false> (dl, ol, nullptr, k, n, l);
            mixFrames<form, false> (dr, orr, nullptr, k, n, r);
        }
    }

    /** A whole channel of n frames, the first ones taking the tail from the ring in at most
        two runs (its end wraps to its start). */
    template <RampForm form>
    void mixChannel (float* d, float* o, float* ring, int ringPosition, int firstRun, int fadeCount, int n, Ramp r) noexcept
    {
        if (fadeCount > 0)
        {
            mixFrames<form, true> (d, o, ring + ringPosition, 0, firstRun, r);
            mixFrames<form, true> (d, o, ring, firstRun, fadeCount, r);
        }

        mixFrames<form, false> (d, o, nullptr, fadeCount, n, r);
    }

    /** mixChannel frame by frame, into an output that may lack the channel (o null) or hold
        nothing yet (stores: it takes the frames as they are, as adding would copy them). */
    void mixChannelInto (float* d, float* o, bool stores, float* ring, int ringPosition, int firstRun, int fadeCount,
                         int n, Ramp r) noexcept
    {
        for (int k = 0; k < n; ++k)
        {
            auto v = d[k];

            if (r.form == RampForm::ramp)
                v *= r.from + r.step * (float) (r.fromFrame + k);
            else if (r.form == RampForm::scale)
                v *= r.from;

            if (k < fadeCount)
            {
                auto& t = k < firstRun ? ring[ringPosition + k] : ring[k - firstRun];
                v += t;
                t = 0.0f;
            }

            d[k] = v;

            if (o != nullptr)
                o[k] = stores ? v : o[k] + v;
        }
    }
}

namespace
{
    Ramp rampOver (float from, float to, int spanLength, int fromFrame) noexcept
    {
        return { from != to ? RampForm::ramp : (from != 1.0f ? RampForm::scale : RampForm::unity),
                 from, from == to ? 0.0f : (to - from) / (float) spanLength, fromFrame };
    }

    /** The piece's way into out with what the ring's restart tails hold for it, or into an
        output that lacks a channel or holds nothing yet: each channel on its own. */
    void mixWithTails (juce::AudioBuffer<float>& piece, juce::AudioBuffer<float>& out, int startSample, int n,
                       juce::AudioBuffer<float>& fadeRing, int ringPosition, int pending, const Ramp (&ramps)[2]) noexcept
    {
        const auto ringLength = fadeRing.getNumSamples();
        const auto fades = pending > 0 && ! fadeRing.hasBeenCleared();   // a ring never written holds no tail
        const auto fadeCount = fades ? pending : 0;
        const auto firstRun = juce::jmin (fadeCount, ringLength - ringPosition);

        // An output that holds nothing yet takes the first channel as it is, as adding the
        // piece would copy it; the second is then added to the silence it holds.
        const auto outWasClear = out.hasBeenCleared();
        const auto outChannels = juce::jmin (2, out.getNumChannels());

        for (int c = 0; c < 2; ++c)
        {
            const auto& r = ramps[c];

            auto* d = piece.getWritePointer (c);
            auto* o = c < outChannels ? out.getWritePointer (c, startSample) : nullptr;
            auto* ring = fades ? fadeRing.getWritePointer (c) : nullptr;

            if (o == nullptr || (outWasClear && c == 0))
                mixChannelInto (d, o, o != nullptr, ring, ringPosition, firstRun, fadeCount, n, r);
            else if (r.form == RampForm::unity)
                mixChannel<RampForm::unity> (d, o, ring, ringPosition, firstRun, fadeCount, n, r);
            else if (r.form == RampForm::scale)
                mixChannel<RampForm::scale> (d, o, ring, ringPosition, firstRun, fadeCount, n, r);
            else
                mixChannel<RampForm::ramp> (d, o, ring, ringPosition, firstRun, fadeCount, n, r);
        }
    }
}

void ZL_SamplerVoice::mixPieceInto (juce::AudioBuffer<float>& out, int startSample, int fromFrame, int n) noexcept
{
    // What applyVolumeRamps, renderFades and adding the piece into the output do one after
    // the other, in one pass: each frame takes the same float operations in the same order
    // (its gain, then the tail's sample, then into the output), so the sum is bit for bit the
    // same. The piece keeps its frames as they end up, for the peak endSpan may read.
    const Ramp ramps[] { rampOver (spanFromLeft, spanToLeft, spanLength, fromFrame),
                         rampOver (spanFromRight, spanToRight, spanLength, fromFrame) };

    const auto ringLength = fadeRing.getNumSamples();
    const auto pending = ringLength > 0 && ringPending > 0 && ringPosition < ringLength ? juce::jmin (n, ringPending) : 0;

    // Most pieces take no tail, into an output that holds others' already, both channels
    // the same form of ramp: both channels in one loop.
    if (pending == 0 && out.getNumChannels() >= 2 && ! out.hasBeenCleared() && ramps[0].form == ramps[1].form)
    {
        auto* dl = blockBuffer.getWritePointer (0);
        auto* dr = blockBuffer.getWritePointer (1);
        auto* ol = out.getWritePointer (0, startSample);
        auto* orr = out.getWritePointer (1, startSample);

        if (ramps[0].form == RampForm::unity)
            mixBoth<RampForm::unity> (dl, dr, ol, orr, n, ramps[0], ramps[1]);
        else if (ramps[0].form == RampForm::scale)
            mixBoth<RampForm::scale> (dl, dr, ol, orr, n, ramps[0], ramps[1]);
        else
            mixBoth<RampForm::ramp> (dl, dr, ol, orr, n, ramps[0], ramps[1]);
    }
    else
    {
        mixWithTails (blockBuffer, out, startSample, n, fadeRing, ringPosition, pending, ramps);
    }

    if (ringLength > 0)
    {
        ringPending -= pending;
        ringPosition = (ringPosition + n) % ringLength;
    }
}

//==============================================================================
void ZL_SamplerVoice::addNewFades()
{
    const auto tail = getRestartTailLength();
    const auto ringLength = fadeRing.getNumSamples();
    if (tail < 1 || ! hasRendered)
        return;

    // A note restarting several regions at once writes one tail: the first already holds the
    // whole voice's output, and another would play the regions just restarted into it (and
    // move them on by the tail's length, so the new note would start part-way in).
    if (tailSinceLastSpan)
        return;

    // The tail moves the voice's state on by its length: the note starts a span of its own.
    cutSpan();

    // The tail is rendered in pieces of one control span at most, each with its control work,
    // whatever the sample rate makes of 50 ms.
    followCurrentVoice();
    const auto modSlots = acquireModSlots();
    const ControlHold hold (*this, modSlots.get());

    for (int done = 0; done < tail;)
    {
        const auto n = juce::jmin (tail - done, maxSpanFrames);

        setBlockLength (n);
        updateVoice (n, hold);
        beginSlotSpans (n);

        takeEnvelopeGains (n);
        const auto releasing = gainEnvelopeReleasing();

        const auto filters = filter->enabledParam.getParamValue() != 0.0f;
        if (filters)
            filter->steer (n);

        if (! blockBuffer.hasBeenCleared())
            blockBuffer.clear();

        renderSounds (n, releasing);

        // The tail goes on at the level the note had and fades to silence. It fades before the
        // filter, so that the filter, which goes on into the new start, ends the tail holding
        // silence rather than the old sound: the new start then begins from rest, without a
        // click.
        applyAmplitudeEnvelope (0, n);

        const auto from = 1.0f - (float) done / (float) tail;
        const auto to = 1.0f - (float) (done + n) / (float) tail;
        blockBuffer.applyGainRamp (0, 0, n, from, to);
        blockBuffer.applyGainRamp (1, 0, n, from, to);

        if (filters)
            runFilter();

        blockBuffer.applyGain (0, 0, n, previousLeftGain);
        blockBuffer.applyGain (1, 0, n, previousRightGain);

        AddToCircularBuffer (&fadeRing, (ringPosition + done) % ringLength, &blockBuffer);
        done += n;
    }

    ringPending = juce::jmax (ringPending, tail);
    tailSinceLastSpan = true;
}

void ZL_SamplerVoice::renderFades (juce::AudioBuffer<float>& block) noexcept
{
    const auto ringLength = fadeRing.getNumSamples();
    const auto n = block.getNumSamples();

    if (ringLength <= 0)
        return;

    if (ringPending > 0 && ringPosition < ringLength)
    {
        const auto count = juce::jmin (n, ringPending);

        for (int done = 0; done < count;)
        {
            const auto from = (ringPosition + done) % ringLength;
            const auto run = juce::jmin (count - done, ringLength - from);

            for (int ch = 0; ch < 2; ++ch)
            {
                block.addFrom (ch, done, fadeRing, ch, from, run);
                fadeRing.clear (ch, from, run);
            }

            done += run;
        }

        ringPending -= count;
    }

    ringPosition = (ringPosition + n) % ringLength;
}

void ZL_SamplerVoice::dropFades() noexcept
{
    // A voice that is freed never plays an old tail into its next note.
    const auto ringLength = fadeRing.getNumSamples();

    for (int done = 0; done < ringPending && ringLength > 0;)
    {
        const auto from = (ringPosition + done) % ringLength;
        const auto run = juce::jmin (ringPending - done, ringLength - from);
        fadeRing.clear (0, from, run);
        fadeRing.clear (1, from, run);
        done += run;
    }

    ringPosition = 0;
    ringPending = 0;
}

void ZL_SamplerVoice::endNote() noexcept
{
    clearCurrentNote();

    for (auto& slot : slots)
        slot.resetSound();
}

#undef LUMENARA_VOICE_SSE2
