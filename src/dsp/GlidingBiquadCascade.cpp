#include "GlidingBiquadCascade.h"
#include "framework/Tolerance.h"

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 #define LUMENARA_BIQUAD_SSE2 1
#else
 #define LUMENARA_BIQUAD_SSE2 0
#endif

#if LUMENARA_BIQUAD_SSE2
namespace
{
    /** Four frames of a left and a right channel as four (left, right) pairs in double, and
        back; every conversion is the one a frame on its own gets. */
    template <typename T>
    struct Lanes;

    template <>
    struct Lanes<float>
    {
        static void read (const float* left, const float* right, __m128d* pairs) noexcept
        {
            const auto l = _mm_loadu_ps (left), r = _mm_loadu_ps (right);
            const auto first = _mm_unpacklo_ps (l, r), second = _mm_unpackhi_ps (l, r);
            pairs[0] = _mm_cvtps_pd (first);
            pairs[1] = _mm_cvtps_pd (_mm_movehl_ps (first, first));
            pairs[2] = _mm_cvtps_pd (second);
            pairs[3] = _mm_cvtps_pd (_mm_movehl_ps (second, second));
        }

        static void write (const __m128d* pairs, float* left, float* right) noexcept
        {
            const auto first = _mm_movelh_ps (_mm_cvtpd_ps (pairs[0]), _mm_cvtpd_ps (pairs[1]));
            const auto second = _mm_movelh_ps (_mm_cvtpd_ps (pairs[2]), _mm_cvtpd_ps (pairs[3]));
            _mm_storeu_ps (left, _mm_shuffle_ps (first, second, _MM_SHUFFLE (2, 0, 2, 0)));
            _mm_storeu_ps (right, _mm_shuffle_ps (first, second, _MM_SHUFFLE (3, 1, 3, 1)));
        }
    };

    template <>
    struct Lanes<double>
    {
        static void read (const double* left, const double* right, __m128d* pairs) noexcept
        {
            const auto l01 = _mm_loadu_pd (left), l23 = _mm_loadu_pd (left + 2);
            const auto r01 = _mm_loadu_pd (right), r23 = _mm_loadu_pd (right + 2);
            pairs[0] = _mm_unpacklo_pd (l01, r01);
            pairs[1] = _mm_unpackhi_pd (l01, r01);
            pairs[2] = _mm_unpacklo_pd (l23, r23);
            pairs[3] = _mm_unpackhi_pd (l23, r23);
        }

        static void write (const __m128d* pairs, double* left, double* right) noexcept
        {
            _mm_storeu_pd (left, _mm_unpacklo_pd (pairs[0], pairs[1]));
            _mm_storeu_pd (left + 2, _mm_unpacklo_pd (pairs[2], pairs[3]));
            _mm_storeu_pd (right, _mm_unpackhi_pd (pairs[0], pairs[1]));
            _mm_storeu_pd (right + 2, _mm_unpackhi_pd (pairs[2], pairs[3]));
        }
    };
}
#endif

GlidingBiquadCascade::GlidingBiquadCascade() = default;

void GlidingBiquadCascade::setGlideLength (int numSteps) noexcept
{
    for (auto& stage : stages)
    {
        takeUpTargets (stage);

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
    if (numSamples > 0)
        framePhase = (int) ((framePhase + (juce::int64) numSamples) % restPeriod);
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

    // Between stages the samples stay double, on the stack: a cascade keeps no work buffer
    // of its own (a synthesizer instance has one in every voice).
    double between[2][maxFloatFrames];
    double* const inBetween[2] { between[0], between[1] };

    for (int s = 0; s < numStages; ++s)
    {
        auto& stage = stages[(size_t) s];
        const auto first = s == 0, last = s == numStages - 1;

        if (first && last)
            runStage<float, float> (stage, channels, channels, numSamples, left, right);
        else if (first)
            runStage<float, double> (stage, channels, inBetween, numSamples, left, right);
        else if (last)
            runStage<double, float> (stage, inBetween, channels, numSamples, left, right);
        else
            runStage<double, double> (stage, inBetween, inBetween, numSamples, left, right);
    }

    advanceFrames (numSamples);
}

template <typename In, typename Out>
void GlidingBiquadCascade::runStage (Stage& stage, const In* const* in, Out* const* out, int numSamples,
                                     bool left, bool right) noexcept
{
    processStage (stage, in, out, numSamples, left, right);
    restartIfRunAway (stage, out, numSamples, left, right);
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
void GlidingBiquadCascade::processStage (Stage& stage, const In* const* in, Out* const* out, int numSamples,
                                         bool left, bool right) noexcept
{
    auto& coefficients = stage.coefficients;

    // Runs and rests fall on frames counted across calls, so a glide filters the same however
    // the stream is cut into calls.
    for (int i = 0; i < numSamples;)
    {
        const auto counted = (framePhase + i) % restPeriod;
        const auto intoRun = counted % runLength;

        // A run filters with the values its glides reach at its end: they step over the whole
        // run where it starts.
        if (intoRun == 0)
        {
            advanceRun (stage.glides);

            for (size_t k = 0; k < stage.glides.size(); ++k)
                coefficients[k] = stage.glides[k].current;
        }

        bool settled = true;
        for (size_t k = 0; k < stage.glides.size(); ++k)
            settled = settled && ! stage.glides[k].isSmoothing() && coefficients[k] == stage.glides[k].target;

        // Settled: nothing changes up to the next rest.
        const auto length = juce::jmin (numSamples - i, settled ? restPeriod - counted : runLength - intoRun);
        filterRun (stage, in, out, i, length, left, right);
        i += length;

        // At each rest a memory that has sunk below 1e-8 is set to 0, so quiet tails never turn
        // into denormals. (One that is not a number stays, for the call's end to find.)
        if (counted + length == restPeriod)
        {
            for (int channel = 0; channel < 2; ++channel)
                if (channel == 0 ? left : right)
                    for (auto& m : stage.memories[channel])
                        if (m > -1.0e-8 && m < 1.0e-8)
                            m = 0.0;
        }
    }
}

void GlidingBiquadCascade::advanceRun (std::array<Glide, 5>& glides) noexcept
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

template <typename In, typename Out>
void GlidingBiquadCascade::filterRun (Stage& stage, const In* const* in, Out* const* out, int start, int length,
                                      bool left, bool right) noexcept
{
    if (length <= 0)
        return;

    const auto& c = stage.coefficients;
    auto& l = stage.memories[0];
    auto& r = stage.memories[1];

   #if LUMENARA_BIQUAD_SSE2
    if (left && right)
    {
        const auto* inL = in[0] + start;
        const auto* inR = in[1] + start;
        auto* outL = out[0] + start;
        auto* outR = out[1] + start;
        const auto b0 = _mm_set1_pd (c[0]), b1 = _mm_set1_pd (c[1]), b2 = _mm_set1_pd (c[2]);
        const auto a1 = _mm_set1_pd (c[3]), a2 = _mm_set1_pd (c[4]);
        auto m1 = _mm_set_pd (r[0], l[0]);
        auto m2 = _mm_set_pd (r[1], l[1]);

        // One frame of both channels, the left in the low lane.
        const auto frame = [&] (__m128d input) noexcept
        {
            const auto output = _mm_add_pd (_mm_mul_pd (input, b0), m1);
            m1 = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (input, b1), _mm_mul_pd (output, a1)), m2);
            m2 = _mm_sub_pd (_mm_mul_pd (input, b2), _mm_mul_pd (output, a2));
            return output;
        };

        int i = 0;

        // Four frames at a time, their inputs read and their outputs written together: the
        // filtering is the same frame by frame, only the conversions are gathered.
        for (; i + 4 <= length; i += 4)
        {
            __m128d x[4], y[4];
            Lanes<In>::read (inL + i, inR + i, x);

            for (int k = 0; k < 4; ++k)
                y[k] = frame (x[k]);

            Lanes<Out>::write (y, outL + i, outR + i);
        }

        for (; i < length; ++i)
        {
            const auto output = frame (_mm_set_pd ((double) inR[i], (double) inL[i]));
            outL[i] = (Out) _mm_cvtsd_f64 (output);
            outR[i] = (Out) _mm_cvtsd_f64 (_mm_unpackhi_pd (output, output));
        }

        _mm_storel_pd (&l[0], m1);
        _mm_storeh_pd (&r[0], m1);
        _mm_storel_pd (&l[1], m2);
        _mm_storeh_pd (&r[1], m2);
    }
    else
   #endif
    {
        if (left)
            filterChannel (c, l, in[0] + start, out[0] + start, length);
        if (right)
            filterChannel (c, r, in[1] + start, out[1] + start, length);
    }
}

template <typename In, typename Out>
void GlidingBiquadCascade::filterChannel (const Coefficients& c, Memory& memory, const In* in, Out* out, int length) noexcept
{
    const auto b0 = c[0], b1 = c[1], b2 = c[2], a1 = c[3], a2 = c[4];
    auto m1 = memory[0], m2 = memory[1];

    for (int i = 0; i < length; ++i)
    {
        const auto input = (double) in[i];
        const auto output = (input * b0) + m1;
        out[i] = (Out) output;

        m1 = (input * b1) - (output * a1) + m2;
        m2 = (input * b2) - (output * a2);
    }

    memory = { m1, m2 };
}

#undef LUMENARA_BIQUAD_SSE2
