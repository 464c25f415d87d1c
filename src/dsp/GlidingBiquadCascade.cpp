#include "GlidingBiquadCascade.h"
#include "VectorUnits.h"
#include "framework/Tolerance.h"

#include <cstdint>
#include <cstring>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 #define LUMENARA_BIQUAD_SSE2 1
#else
 #define LUMENARA_BIQUAD_SSE2 0
#endif

#if LUMENARA_BIQUAD_SSE2
 #if LUMENARA_HAS_AVX2_FORMS
  #include <immintrin.h>
 #endif

namespace
{
    /** One stage's coefficients, each in both lanes. */
    struct Taps
    {
        explicit Taps (const GlidingBiquadCascade::Coefficients& c) noexcept
            : b0 (_mm_set1_pd (c[0])), b1 (_mm_set1_pd (c[1])), b2 (_mm_set1_pd (c[2])),
              a1 (_mm_set1_pd (c[3])), a2 (_mm_set1_pd (c[4]))
        {
        }

        __m128d b0, b1, b2, a1, a2;
    };

    /** What both channels carry from sample to sample (see GlidingBiquadCascade), the left in
        the low lanes. */
    struct Pair
    {
        __m128d carried, fedBack, twoAhead;

        /** One frame of both channels, in the operations and the order of one channel alone.
            Where b2 is b0 to the bit (a low- or high-pass), input * b2 is the product
            input * b0 already made, so that one is not made twice. */
        template <bool b2IsB0>
        forcedinline __m128d frame (__m128d input, const Taps& t) noexcept
        {
            const auto first = _mm_mul_pd (input, t.b0);
            const auto output = _mm_sub_pd (_mm_add_pd (first, carried), fedBack);
            fedBack = _mm_mul_pd (output, t.a1);
            carried = _mm_add_pd (_mm_mul_pd (input, t.b1), twoAhead);
            twoAhead = _mm_sub_pd (b2IsB0 ? first : _mm_mul_pd (input, t.b2), _mm_mul_pd (output, t.a2));
            return output;
        }

        /** What settling a channel's memories at a rest does, in both lanes. */
        forcedinline void settle() noexcept
        {
            const auto below = _mm_set1_pd (-1.0e-8), above = _mm_set1_pd (1.0e-8);
            const auto small = [&] (__m128d m) { return _mm_and_pd (_mm_cmpgt_pd (m, below), _mm_cmplt_pd (m, above)); };
            const auto firstSmall = small (_mm_sub_pd (carried, fedBack));
            carried = _mm_andnot_pd (firstSmall, carried);
            fedBack = _mm_andnot_pd (firstSmall, fedBack);
            twoAhead = _mm_andnot_pd (small (twoAhead), twoAhead);
        }

        static Pair load (const std::array<double, 3>& left, const std::array<double, 3>& right) noexcept
        {
            return { _mm_set_pd (right[0], left[0]), _mm_set_pd (right[1], left[1]), _mm_set_pd (right[2], left[2]) };
        }

        void store (std::array<double, 3>& left, std::array<double, 3>& right) const noexcept
        {
            _mm_storel_pd (&left[0], carried);
            _mm_storeh_pd (&right[0], carried);
            _mm_storel_pd (&left[1], fedBack);
            _mm_storeh_pd (&right[1], fedBack);
            _mm_storel_pd (&left[2], twoAhead);
            _mm_storeh_pd (&right[2], twoAhead);
        }
    };

    template <typename T>
    forcedinline void writeOne (__m128d pair, T* left, T* right) noexcept
    {
        *left = (T) _mm_cvtsd_f64 (pair);
        *right = (T) _mm_cvtsd_f64 (_mm_unpackhi_pd (pair, pair));
    }

    /** Four or two frames of a left and a right channel as (left, right) pairs in double, and
        back; every conversion is the one a frame on its own gets. */
    template <typename T>
    struct Lanes;

    template <>
    struct Lanes<float>
    {
        static forcedinline void read (const float* left, const float* right, __m128d* pairs) noexcept
        {
            const auto l = _mm_loadu_ps (left), r = _mm_loadu_ps (right);
            const auto first = _mm_unpacklo_ps (l, r), second = _mm_unpackhi_ps (l, r);
            pairs[0] = _mm_cvtps_pd (first);
            pairs[1] = _mm_cvtps_pd (_mm_movehl_ps (first, first));
            pairs[2] = _mm_cvtps_pd (second);
            pairs[3] = _mm_cvtps_pd (_mm_movehl_ps (second, second));
        }

        static forcedinline void write (const __m128d* pairs, float* left, float* right) noexcept
        {
            const auto first = _mm_movelh_ps (_mm_cvtpd_ps (pairs[0]), _mm_cvtpd_ps (pairs[1]));
            const auto second = _mm_movelh_ps (_mm_cvtpd_ps (pairs[2]), _mm_cvtpd_ps (pairs[3]));
            _mm_storeu_ps (left, _mm_shuffle_ps (first, second, _MM_SHUFFLE (2, 0, 2, 0)));
            _mm_storeu_ps (right, _mm_shuffle_ps (first, second, _MM_SHUFFLE (3, 1, 3, 1)));
        }

        static forcedinline __m128 loadTwo (const float* p) noexcept
        {
            return _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (p)));
        }

        static forcedinline void readTwo (const float* left, const float* right, __m128d* pairs) noexcept
        {
            const auto both = _mm_unpacklo_ps (loadTwo (left), loadTwo (right));   // l0 r0 l1 r1
            pairs[0] = _mm_cvtps_pd (both);
            pairs[1] = _mm_cvtps_pd (_mm_movehl_ps (both, both));
        }

        static forcedinline void writeTwo (const __m128d* pairs, float* left, float* right) noexcept
        {
            const auto both = _mm_movelh_ps (_mm_cvtpd_ps (pairs[0]), _mm_cvtpd_ps (pairs[1]));   // l0 r0 l1 r1
            const auto split = _mm_castps_si128 (_mm_shuffle_ps (both, both, _MM_SHUFFLE (3, 1, 2, 0)));
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (left), split);
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (right), _mm_unpackhi_epi64 (split, split));
        }
    };

    template <>
    struct Lanes<double>
    {
        static forcedinline void read (const double* left, const double* right, __m128d* pairs) noexcept
        {
            readTwo (left, right, pairs);
            readTwo (left + 2, right + 2, pairs + 2);
        }

        static forcedinline void write (const __m128d* pairs, double* left, double* right) noexcept
        {
            writeTwo (pairs, left, right);
            writeTwo (pairs + 2, left + 2, right + 2);
        }

        static forcedinline void readTwo (const double* left, const double* right, __m128d* pairs) noexcept
        {
            const auto l = _mm_loadu_pd (left), r = _mm_loadu_pd (right);
            pairs[0] = _mm_unpacklo_pd (l, r);
            pairs[1] = _mm_unpackhi_pd (l, r);
        }

        static forcedinline void writeTwo (const __m128d* pairs, double* left, double* right) noexcept
        {
            _mm_storeu_pd (left, _mm_unpacklo_pd (pairs[0], pairs[1]));
            _mm_storeu_pd (right, _mm_unpackhi_pd (pairs[0], pairs[1]));
        }
    };

   #if LUMENARA_HAS_AVX2_FORMS
    /** The same with AVX2: a channel's four frames widen or narrow in one register, and the
        pairs are taken apart and put together in the wide lanes. */
    LUMENARA_AVX2_TARGET forcedinline void splitPairs (__m256d l, __m256d r, __m128d* pairs) noexcept
    {
        const auto even = _mm256_unpacklo_pd (l, r), odd = _mm256_unpackhi_pd (l, r);   // frames 0 2, 1 3
        pairs[0] = _mm256_castpd256_pd128 (even);
        pairs[1] = _mm256_castpd256_pd128 (odd);
        pairs[2] = _mm256_extractf128_pd (even, 1);
        pairs[3] = _mm256_extractf128_pd (odd, 1);
    }

    LUMENARA_AVX2_TARGET forcedinline void joinPairs (const __m128d* pairs, __m256d& l, __m256d& r) noexcept
    {
        const auto even = _mm256_insertf128_pd (_mm256_castpd128_pd256 (pairs[0]), pairs[2], 1);
        const auto odd = _mm256_insertf128_pd (_mm256_castpd128_pd256 (pairs[1]), pairs[3], 1);
        l = _mm256_unpacklo_pd (even, odd);
        r = _mm256_unpackhi_pd (even, odd);
    }

    template <typename T>
    struct WideLanes;

    template <>
    struct WideLanes<float>
    {
        LUMENARA_AVX2_TARGET static forcedinline void read (const float* left, const float* right, __m128d* pairs) noexcept
        {
            // Paired while still float, then widened two frames to a register.
            const auto l = _mm_loadu_ps (left), r = _mm_loadu_ps (right);
            const auto first = _mm256_cvtps_pd (_mm_unpacklo_ps (l, r)), second = _mm256_cvtps_pd (_mm_unpackhi_ps (l, r));
            pairs[0] = _mm256_castpd256_pd128 (first);
            pairs[1] = _mm256_extractf128_pd (first, 1);
            pairs[2] = _mm256_castpd256_pd128 (second);
            pairs[3] = _mm256_extractf128_pd (second, 1);
        }

        LUMENARA_AVX2_TARGET static forcedinline void write (const __m128d* pairs, float* left, float* right) noexcept
        {
            __m256d l, r;
            joinPairs (pairs, l, r);
            _mm_storeu_ps (left, _mm256_cvtpd_ps (l));
            _mm_storeu_ps (right, _mm256_cvtpd_ps (r));
        }

        LUMENARA_AVX2_TARGET static forcedinline void readTwo (const float* left, const float* right, __m128d* pairs) noexcept
        {
            const auto both = _mm256_cvtps_pd (_mm_unpacklo_ps (Lanes<float>::loadTwo (left), Lanes<float>::loadTwo (right)));
            pairs[0] = _mm256_castpd256_pd128 (both);
            pairs[1] = _mm256_extractf128_pd (both, 1);
        }

        LUMENARA_AVX2_TARGET static forcedinline void writeTwo (const __m128d* pairs, float* left, float* right) noexcept
        {
            const auto both = _mm256_cvtpd_ps (_mm256_insertf128_pd (_mm256_castpd128_pd256 (pairs[0]), pairs[1], 1));
            const auto split = _mm_castps_si128 (_mm_shuffle_ps (both, both, _MM_SHUFFLE (3, 1, 2, 0)));
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (left), split);
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (right), _mm_unpackhi_epi64 (split, split));
        }
    };

    template <>
    struct WideLanes<double>
    {
        LUMENARA_AVX2_TARGET static forcedinline void read (const double* left, const double* right, __m128d* pairs) noexcept
        {
            splitPairs (_mm256_loadu_pd (left), _mm256_loadu_pd (right), pairs);
        }

        LUMENARA_AVX2_TARGET static forcedinline void write (const __m128d* pairs, double* left, double* right) noexcept
        {
            __m256d l, r;
            joinPairs (pairs, l, r);
            _mm256_storeu_pd (left, l);
            _mm256_storeu_pd (right, r);
        }

        LUMENARA_AVX2_TARGET static forcedinline void readTwo (const double* left, const double* right, __m128d* pairs) noexcept
        {
            Lanes<double>::readTwo (left, right, pairs);
        }

        LUMENARA_AVX2_TARGET static forcedinline void writeTwo (const __m128d* pairs, double* left, double* right) noexcept
        {
            Lanes<double>::writeTwo (pairs, left, right);
        }
    };
   #endif

    /** One span of both channels with SSE2: four frames at a time, their inputs read and their
        outputs written together (the filtering is the same frame by frame, only the
        conversions are gathered), then two, then one. */
    template <bool b2IsB0, typename In, typename Out>
    forcedinline void filterPairSpan (Pair& pair, const Taps& taps, const In* inL, const In* inR, Out* outL, Out* outR, int length) noexcept
    {
        int i = 0;

        for (; i + 4 <= length; i += 4)
        {
            __m128d x[4], y[4];
            Lanes<In>::read (inL + i, inR + i, x);

            for (int k = 0; k < 4; ++k)
                y[k] = pair.frame<b2IsB0> (x[k], taps);

            Lanes<Out>::write (y, outL + i, outR + i);
        }

        if (i + 2 <= length)
        {
            __m128d x[2], y[2];
            Lanes<In>::readTwo (inL + i, inR + i, x);
            y[0] = pair.frame<b2IsB0> (x[0], taps);
            y[1] = pair.frame<b2IsB0> (x[1], taps);
            Lanes<Out>::writeTwo (y, outL + i, outR + i);
            i += 2;
        }

        if (i < length)
            writeOne (pair.frame<b2IsB0> (_mm_set_pd ((double) inR[i], (double) inL[i]), taps), outL + i, outR + i);
    }

   #if LUMENARA_HAS_AVX2_FORMS
    /** The same with AVX2. */
    template <bool b2IsB0, typename In, typename Out>
    LUMENARA_AVX2_TARGET forcedinline void filterPairSpanWide (Pair& pair, const Taps& taps, const In* inL, const In* inR,
                                                               Out* outL, Out* outR, int length) noexcept
    {
        int i = 0;

        for (; i + 4 <= length; i += 4)
        {
            __m128d x[4], y[4];
            WideLanes<In>::read (inL + i, inR + i, x);

            for (int k = 0; k < 4; ++k)
                y[k] = pair.frame<b2IsB0> (x[k], taps);

            WideLanes<Out>::write (y, outL + i, outR + i);
        }

        if (i + 2 <= length)
        {
            __m128d x[2], y[2];
            WideLanes<In>::readTwo (inL + i, inR + i, x);
            y[0] = pair.frame<b2IsB0> (x[0], taps);
            y[1] = pair.frame<b2IsB0> (x[1], taps);
            WideLanes<Out>::writeTwo (y, outL + i, outR + i);
            i += 2;
        }

        if (i < length)
            writeOne (pair.frame<b2IsB0> (_mm_set_pd ((double) inR[i], (double) inL[i]), taps), outL + i, outR + i);
    }
   #endif
}
#endif

namespace
{
    bool sameBits (double a, double b) noexcept
    {
        std::uint64_t x, y;
        std::memcpy (&x, &a, sizeof (x));
        std::memcpy (&y, &b, sizeof (y));
        return x == y;
    }
}

GlidingBiquadCascade::GlidingBiquadCascade() = default;

void GlidingBiquadCascade::setGlideLength (int numSteps) noexcept
{
    for (auto& stage : stages)
    {
        takeUpTargets (stage);
        stage.moving = true;

        for (auto& glide : stage.glides)
        {
            const auto current = (double) (float) glide.current;
            const auto target = (double) (float) glide.target;

            glide.reset (numSteps);
            glide.setCurrentAndTarget (current);
            glide.setTarget (target);
        }
    }

    for (auto& t : targets)
        t = (double) (float) t;
}

void GlidingBiquadCascade::setTargets (const Coefficients& newTargets) noexcept
{
    for (size_t k = 0; k < newTargets.size(); ++k)
    {
        // The tolerance rule, once for every stage: they all hold the same target.
        if (approxEqual (targets[k], newTargets[k]))
            continue;

        targets[k] = newTargets[k];
        ++targetChanges[k];

        for (int s = 0; s < activeStages; ++s)
        {
            auto& stage = stages[(size_t) s];
            stage.glides[k].setTarget (newTargets[k]);
            stage.targetsTaken[k] = targetChanges[k];
            stage.moving = true;
        }
    }
}

void GlidingBiquadCascade::takeUpTargets (Stage& stage) noexcept
{
    for (size_t k = 0; k < targets.size(); ++k)
    {
        if (stage.targetsTaken[k] == targetChanges[k])
            continue;

        // Standing still, the glide would have ended its retargets where the last one leaves
        // it: heading for the last target over a whole glide from where it stands. A first
        // step to another value makes sure the last one restarts the glide even when it
        // returns to the target the glide already had.
        auto& glide = stage.glides[k];
        glide.setTarget (targets[k] != 0.0 ? -targets[k] : 1.0);
        glide.setTarget (targets[k]);
        stage.targetsTaken[k] = targetChanges[k];
        stage.moving = true;
    }
}

void GlidingBiquadCascade::jumpTo (const Coefficients& coefficients) noexcept
{
    for (auto& stage : stages)
    {
        for (size_t k = 0; k < coefficients.size(); ++k)
            stage.glides[k].setCurrentAndTarget (coefficients[k]);

        stage.coefficients = coefficients;
        stage.targetsTaken = targetChanges;
        stage.moving = true;
    }

    targets = coefficients;

    // Runs and rests count from the jump: what is filtered after it does not depend on how
    // many samples went through before (a settling at another rate, an earlier note).
    framePhase = 0;
}

GlidingBiquadCascade::Coefficients GlidingBiquadCascade::getCurrentCoefficients (int stage) const noexcept
{
    return stages[(size_t) stage].coefficients;
}

int GlidingBiquadCascade::activate (int numStages) noexcept
{
    numStages = juce::jlimit (0, maxStages, numStages);

    if (numStages == activeStages)
        return numStages;

    for (int s = activeStages; s < numStages; ++s)
    {
        takeUpTargets (stages[(size_t) s]);

        for (auto& memory : stages[(size_t) s].memories)
            memory = {};
    }

    activeStages = numStages;
    return numStages;
}

void GlidingBiquadCascade::advanceFrames (int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    if (numSamples < restPeriod)
    {
        framePhase += numSamples;
        if (framePhase >= restPeriod)
            framePhase -= restPeriod;
    }
    else
    {
        framePhase = (int) ((framePhase + (juce::int64) numSamples) % restPeriod);
    }
}

void GlidingBiquadCascade::process (juce::AudioBuffer<double>& buffer, int numSamples, int numStages,
                                    bool left, bool right) noexcept
{
    numStages = activate (numStages);
    auto* const* channels = buffer.getArrayOfWritePointers();

    for (int s = 0; s < numStages; ++s)
        runStage<double, double> (stages[(size_t) s], channels, channels, numSamples, left, right);

    advanceFrames (numSamples);
}

void GlidingBiquadCascade::process (float* const* channels, int numSamples, int numStages, bool left, bool right) noexcept
{
    jassert (numSamples <= maxFloatFrames);
    numSamples = juce::jmin (numSamples, maxFloatFrames);
    numStages = activate (numStages);

    // One stage (every voice's filter unless set steeper) goes from float to float.
    if (numStages == 1)
        runStage<float, float> (stages[0], channels, channels, numSamples, left, right);
    else if (numStages > 1)
        processStages (channels, numSamples, numStages, left, right);

    advanceFrames (numSamples);
}

void GlidingBiquadCascade::processStages (float* const* channels, int numSamples, int numStages, bool left, bool right) noexcept
{
    // Between stages the samples stay double, on the stack: a cascade keeps no work buffer
    // of its own (a synthesizer instance has one in every voice).
    double between[2][maxFloatFrames];
    double* const inBetween[2] { between[0], between[1] };

    for (int s = 0; s < numStages; ++s)
    {
        auto& stage = stages[(size_t) s];
        const auto first = s == 0, last = s == numStages - 1;

        if (first)
            runStage<float, double> (stage, channels, inBetween, numSamples, left, right);
        else if (last)
            runStage<double, float> (stage, inBetween, channels, numSamples, left, right);
        else
            runStage<double, double> (stage, inBetween, inBetween, numSamples, left, right);
    }
}

template <typename Out>
void GlidingBiquadCascade::restartIfRunAway (Stage& stage, Out* const* out, int numSamples, bool left, bool right) noexcept
{
    if (numSamples <= 0)
        return;

    // A memory that holds a value that is not finite never lets go of it, so the stage's last
    // output of the block tells: such a stage starts again from rest, and what it gave this
    // block is dropped before the next stage hears it.
    for (int channel = 0; channel < 2; ++channel)
    {
        if (channel == 0 ? ! left : ! right)
            continue;

        auto* samples = out[channel];
        if (std::isfinite (samples[numSamples - 1]))
            continue;

        stage.memories[channel] = {};
        std::fill (samples, samples + numSamples, Out {});
    }
}

template <typename In, typename Out>
void GlidingBiquadCascade::runStage (Stage& stage, const In* const* in, Out* const* out, int numSamples,
                                     bool left, bool right) noexcept
{
   #if LUMENARA_BIQUAD_SSE2
    if (left && right)
    {
       #if LUMENARA_HAS_AVX2_FORMS
        if (VectorUnits::useAvx2())
            filterPairsWide (stage, framePhase, in, out, numSamples);
        else
       #endif
            filterPairs (stage, framePhase, in, out, numSamples);
    }
    else
   #endif
    {
        filterChannels (stage, framePhase, in, out, numSamples, left, right);
    }

    restartIfRunAway (stage, out, numSamples, left, right);
}

// Inlined into each filtering loop, so that in the AVX2 form its additions are encoded as
// AVX2 instructions too: called out of line, its SSE2 ones keep the upper halves of their
// registers and so wait on the wide conversions the loop left there, which made every run of
// a glide wait for the filtering before it (over 40 % of a gliding stage's time).
forcedinline void GlidingBiquadCascade::advanceRun (std::array<Glide, 5>& glides) noexcept
{
    size_t k = 0;

   #if LUMENARA_BIQUAD_SSE2
    // Two glides that both go on past the run step side by side, each lane adding its own
    // step as Glide::advance does, in the same order.
    for (; k + 2 <= glides.size(); k += 2)
    {
        auto& a = glides[k];
        auto& b = glides[k + 1];

        if (a.countdown <= runLength || b.countdown <= runLength)
        {
            for (auto* glide : { &a, &b })
                if (glide->isSmoothing())
                    glide->advance (runLength);

            continue;
        }

        auto current = _mm_set_pd (b.current, a.current);
        const auto step = _mm_set_pd (b.step, a.step);

        for (int i = 0; i < runLength; ++i)
            current = _mm_add_pd (current, step);

        _mm_storel_pd (&a.current, current);
        _mm_storeh_pd (&b.current, current);
        a.countdown -= runLength;
        b.countdown -= runLength;
    }
   #endif

    for (; k < glides.size(); ++k)
        if (glides[k].isSmoothing())
            glides[k].advance (runLength);
}

inline GlidingBiquadCascade::Span GlidingBiquadCascade::nextSpan (Stage& stage, int& counted, int remaining) noexcept
{
    // Runs and rests fall on frames counted across calls, so a glide filters the same however
    // the stream is cut into calls.
    auto length = restPeriod - counted;

    if (stage.moving)
    {
        auto& coefficients = stage.coefficients;
        const auto intoRun = counted % runLength;

        // A run filters with the values its glides reach at its end: they step over the whole
        // run where it starts.
        if (intoRun == 0)
        {
            advanceRun (stage.glides);

            for (size_t k = 0; k < stage.glides.size(); ++k)
                coefficients[k] = stage.glides[k].current;
        }

        bool settled = true, copied = true;
        for (size_t k = 0; k < stage.glides.size(); ++k)
        {
            const auto& glide = stage.glides[k];
            settled = settled && ! glide.isSmoothing() && coefficients[k] == glide.target;
            copied = copied && sameBits (coefficients[k], glide.current);
        }

        // Settled: nothing changes up to the next rest.
        if (! settled)
            length = runLength - intoRun;
        else if (copied)
            stage.moving = false;
    }

    length = juce::jmin (remaining, length);
    counted += length;

    const auto endsOnRest = counted == restPeriod;
    if (endsOnRest)
        counted = 0;

    return { length, endsOnRest };
}

template <typename In, typename Out>
void GlidingBiquadCascade::filterChannels (Stage& stage, int counted, const In* const* in, Out* const* out, int numSamples,
                                           bool left, bool right) noexcept
{
    for (int i = 0; i < numSamples;)
    {
        const auto span = nextSpan (stage, counted, numSamples - i);

        for (int channel = 0; channel < 2; ++channel)
        {
            if (channel == 0 ? ! left : ! right)
                continue;

            auto& memory = stage.memories[channel];
            filterChannel (stage.coefficients, memory, in[channel] + i, out[channel] + i, span.length);

            if (span.endsOnRest)
                settleChannel (memory);
        }

        i += span.length;
    }
}

void GlidingBiquadCascade::settleChannel (Memory& memory) noexcept
{
    // At each rest a memory that has sunk below 1e-8 is set to 0, so quiet tails never turn
    // into denormals. (One that is not a number stays, for the call's end to find.) The first
    // memory is carried - fedBack, and the two go together: the two terms partly cancel, so
    // clearing one alone would leave the memory larger than it was, and a cascade would feed
    // on that from rest to rest.
    const auto isSmall = [] (double m) { return m > -1.0e-8 && m < 1.0e-8; };
    auto& [carried, fedBack, twoAhead] = memory;

    if (isSmall (carried - fedBack))
        carried = fedBack = 0.0;

    if (isSmall (twoAhead))
        twoAhead = 0.0;
}

#if LUMENARA_BIQUAD_SSE2
template <typename In, typename Out>
void GlidingBiquadCascade::filterPairs (Stage& stage, int counted, const In* const* in, Out* const* out, int numSamples) noexcept
{
    auto& l = stage.memories[0];
    auto& r = stage.memories[1];
    auto pair = Pair::load (l, r);
    const auto* const inL = in[0];
    const auto* const inR = in[1];
    auto* const outL = out[0];
    auto* const outR = out[1];

    for (int i = 0; i < numSamples;)
    {
        const auto span = nextSpan (stage, counted, numSamples - i);
        const auto& c = stage.coefficients;
        const Taps taps (c);

        if (sameBits (c[2], c[0]))
            filterPairSpan<true> (pair, taps, inL + i, inR + i, outL + i, outR + i, span.length);
        else
            filterPairSpan<false> (pair, taps, inL + i, inR + i, outL + i, outR + i, span.length);

        if (span.endsOnRest)
            pair.settle();

        i += span.length;
    }

    pair.store (l, r);
}

 #if LUMENARA_HAS_AVX2_FORMS
template <typename In, typename Out>
LUMENARA_AVX2_TARGET void GlidingBiquadCascade::filterPairsWide (Stage& stage, int counted, const In* const* in, Out* const* out,
                                                                 int numSamples) noexcept
{
    auto& l = stage.memories[0];
    auto& r = stage.memories[1];
    auto pair = Pair::load (l, r);
    const auto* const inL = in[0];
    const auto* const inR = in[1];
    auto* const outL = out[0];
    auto* const outR = out[1];

    for (int i = 0; i < numSamples;)
    {
        const auto span = nextSpan (stage, counted, numSamples - i);
        const auto& c = stage.coefficients;
        const Taps taps (c);

        if (sameBits (c[2], c[0]))
            filterPairSpanWide<true> (pair, taps, inL + i, inR + i, outL + i, outR + i, span.length);
        else
            filterPairSpanWide<false> (pair, taps, inL + i, inR + i, outL + i, outR + i, span.length);

        if (span.endsOnRest)
            pair.settle();

        i += span.length;
    }

    pair.store (l, r);
}
 #endif
#endif

template <typename In, typename Out>
void GlidingBiquadCascade::filterChannel (const Coefficients& c, Memory& memory, const In* in, Out* out, int length) noexcept
{
    const auto b0 = c[0], b1 = c[1], b2 = c[2], a1 = c[3], a2 = c[4];
    auto [carried, fedBack, twoAhead] = memory;

    for (int i = 0; i < length; ++i)
    {
        const auto input = (double) in[i];
        const auto first = input * b0;
        const auto output = (first + carried) - fedBack;
        out[i] = (Out) output;

        fedBack = output * a1;
        carried = (input * b1) + twoAhead;
        twoAhead = (input * b2) - (output * a2);
    }

    memory = { carried, fedBack, twoAhead };
}

#undef LUMENARA_BIQUAD_SSE2
