#include "GlidingBiquadCascade.h"
#include "framework/Tolerance.h"

GlidingBiquadCascade::GlidingBiquadCascade()
{
    for (auto& stage : stages)
        for (auto& filter : stage.filters)
            filter.reset();
}

void GlidingBiquadCascade::setGlideLength (int numSteps) noexcept
{
    for (auto& stage : stages)
    {
        for (auto& glide : stage.glides)
        {
            const auto current = (double) (float) glide.getCurrentValue();
            const auto target = (double) (float) glide.getTargetValue();

            glide.reset (numSteps);
            glide.setCurrentAndTargetValue (current);
            glide.setTargetValue (target);
        }
    }
}

void GlidingBiquadCascade::setTargets (const Coefficients& targets) noexcept
{
    for (auto& stage : stages)
        for (size_t k = 0; k < targets.size(); ++k)
            setTargetTolerant (stage.glides[k], targets[k]);
}

GlidingBiquadCascade::Coefficients GlidingBiquadCascade::getCurrentCoefficients (int stage) const noexcept
{
    const auto* raw = stages[(size_t) stage].coefficients->getRawCoefficients();
    return { raw[0], raw[1], raw[2], raw[3], raw[4] };
}

void GlidingBiquadCascade::process (juce::AudioBuffer<double>& buffer, int numSamples, int numStages,
                                    bool left, bool right) noexcept
{
    numStages = juce::jlimit (0, maxStages, numStages);

    for (int s = activeStages; s < numStages; ++s)
        for (auto& filter : stages[(size_t) s].filters)
            filter.reset();

    activeStages = numStages;

    for (int s = 0; s < numStages; ++s)
    {
        processStage (stages[(size_t) s], buffer, numSamples, left, right);
        restartIfRunAway (stages[(size_t) s], buffer, numSamples, left, right);
    }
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

        stage.filters[channel].reset();
        juce::FloatVectorOperations::clear (samples, numSamples);
    }
}

void GlidingBiquadCascade::processStage (Stage& stage, juce::AudioBuffer<double>& buffer, int numSamples,
                                         bool left, bool right) noexcept
{
    auto* coefficients = stage.coefficients->getRawCoefficients();

    auto filterRun = [&] (int start, int length)
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            if (channel == 0 ? ! left : ! right)
                continue;

            auto* samples = buffer.getWritePointer (channel);
            juce::dsp::AudioBlock<double> block (&samples, 1, (size_t) start, (size_t) length);
            stage.filters[channel].process (juce::dsp::ProcessContextReplacing<double> (block));
        }
    };

    int runStart = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        bool changed = false, moving = false;

        for (size_t k = 0; k < stage.glides.size(); ++k)
        {
            auto& glide = stage.glides[k];

            if (glide.isSmoothing())
            {
                coefficients[k] = glide.getNextValue();
                changed = true;
                moving = moving || glide.isSmoothing();
            }
            else if (coefficients[k] != glide.getTargetValue())
            {
                coefficients[k] = glide.getTargetValue();
                changed = true;
            }
        }

        if (! moving)
        {
            // Settled: nothing changes for the rest of the block.
            filterRun (runStart, numSamples - runStart);
            return;
        }

        if (changed && i + 1 - runStart >= runLength)
        {
            filterRun (runStart, i + 1 - runStart);
            runStart = i + 1;
        }
    }

    if (runStart < numSamples)
        filterRun (runStart, numSamples - runStart);
}
