#include "GlidingBiquadCascade.h"
#include "framework/Tolerance.h"

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 #define LUMENARA_BIQUAD_SSE2 1
#else
 #define LUMENARA_BIQUAD_SSE2 0
#endif

GlidingBiquadCascade::GlidingBiquadCascade() = default;

void GlidingBiquadCascade::setGlideLength (int numSteps) noexcept
{
    for (auto& stage : stages)
    {
        takeUpTargets (stage);

        for (auto& glide : stage.glides)
        {
            const auto current = (double) (float) glide.getCurrentValue();
            const auto target = (double) (float) glide.getTargetValue();

            glide.reset (numSteps);
            glide.setCurrentAndTargetValue (current);
            glide.setTargetValue (target);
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
            stage.glides[k].setTargetValue (newTargets[k]);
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
        glide.setTargetValue (targets[k] != 0.0 ? -targets[k] : 1.0);
        glide.setTargetValue (targets[k]);
        stage.targetsTaken[k] = targetChanges[k];
    }
}

void GlidingBiquadCascade::jumpTo (const Coefficients& coefficients) noexcept
{
    for (auto& stage : stages)
    {
        for (size_t k = 0; k < coefficients.size(); ++k)
            stage.glides[k].setCurrentAndTargetValue (coefficients[k]);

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

void GlidingBiquadCascade::process (juce::AudioBuffer<double>& buffer, int numSamples, int numStages,
                                    bool left, bool right) noexcept
{
    numStages = juce::jlimit (0, maxStages, numStages);

    for (int s = activeStages; s < numStages; ++s)
    {
        takeUpTargets (stages[(size_t) s]);

        for (auto& memory : stages[(size_t) s].memories)
            memory = {};
    }

    activeStages = numStages;

    for (int s = 0; s < numStages; ++s)
    {
        processStage (stages[(size_t) s], buffer, numSamples, left, right);
        restartIfRunAway (stages[(size_t) s], buffer, numSamples, left, right);
    }

    if (numSamples > 0)
        framePhase = (int) ((framePhase + (juce::int64) numSamples) % restPeriod);
}

void GlidingBiquadCascade::restartIfRunAway (Stage& stage, juce::AudioBuffer<double>& buffer, int numSamples,
                                             bool left, bool right) noexcept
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

        auto* samples = buffer.getWritePointer (channel);
        if (std::isfinite (samples[numSamples - 1]))
            continue;

        stage.memories[channel] = {};
        juce::FloatVectorOperations::clear (samples, numSamples);
    }
}

void GlidingBiquadCascade::processStage (Stage& stage, juce::AudioBuffer<double>& buffer, int numSamples,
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
            for (size_t k = 0; k < stage.glides.size(); ++k)
            {
                auto& glide = stage.glides[k];
                for (int step = 0; step < runLength && glide.isSmoothing(); ++step)
                    glide.getNextValue();

                coefficients[k] = glide.getCurrentValue();
            }
        }

        bool settled = true;
        for (size_t k = 0; k < stage.glides.size(); ++k)
            settled = settled && ! stage.glides[k].isSmoothing() && coefficients[k] == stage.glides[k].getTargetValue();

        // Settled: nothing changes up to the next rest.
        const auto length = juce::jmin (numSamples - i, settled ? restPeriod - counted : runLength - intoRun);
        filterRun (stage, buffer, i, length, left, right);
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

void GlidingBiquadCascade::filterRun (Stage& stage, juce::AudioBuffer<double>& buffer, int start, int length,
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
        auto* samplesL = buffer.getWritePointer (0, start);
        auto* samplesR = buffer.getWritePointer (1, start);
        const auto b0 = _mm_set1_pd (c[0]), b1 = _mm_set1_pd (c[1]), b2 = _mm_set1_pd (c[2]);
        const auto a1 = _mm_set1_pd (c[3]), a2 = _mm_set1_pd (c[4]);
        auto m1 = _mm_set_pd (r[0], l[0]);
        auto m2 = _mm_set_pd (r[1], l[1]);

        for (int i = 0; i < length; ++i)
        {
            const auto input = _mm_loadh_pd (_mm_load_sd (samplesL + i), samplesR + i);
            const auto output = _mm_add_pd (_mm_mul_pd (input, b0), m1);
            _mm_storel_pd (samplesL + i, output);
            _mm_storeh_pd (samplesR + i, output);

            m1 = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (input, b1), _mm_mul_pd (output, a1)), m2);
            m2 = _mm_sub_pd (_mm_mul_pd (input, b2), _mm_mul_pd (output, a2));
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
            filterChannel (c, l, buffer.getWritePointer (0, start), length);
        if (right)
            filterChannel (c, r, buffer.getWritePointer (1, start), length);
    }
}

void GlidingBiquadCascade::filterChannel (const Coefficients& c, Memory& memory, double* samples, int length) noexcept
{
    const auto b0 = c[0], b1 = c[1], b2 = c[2], a1 = c[3], a2 = c[4];
    auto m1 = memory[0], m2 = memory[1];

    for (int i = 0; i < length; ++i)
    {
        const auto input = samples[i];
        const auto output = (input * b0) + m1;
        samples[i] = output;

        m1 = (input * b1) - (output * a1) + m2;
        m2 = (input * b2) - (output * a2);
    }

    memory = { m1, m2 };
}

#undef LUMENARA_BIQUAD_SSE2
