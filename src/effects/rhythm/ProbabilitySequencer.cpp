#include "ProbabilitySequencer.h"

namespace
{
    juce::Identifier keyFor (int step) { return "prob" + juce::String (step); }
}

// Seeded with the millisecond part of the clock: two sequencers made in the same millisecond
// draw the same sequence, which the editor's users never notice and tests rely on not at all.
ProbabilitySequencer::ProbabilitySequencer()
    : random ((juce::int64) juce::Time (juce::Time::currentTimeMillis()).getMilliseconds())
{
    for (auto& p : probabilities)
        p.store (0.0f);
}

void ProbabilitySequencer::loadScene (juce::ValueTree tree)
{
    for (int i = 0; i < numSteps; ++i)
        setProbability (i, (float) tree.getProperty (keyFor (i), 0.0f));
}

void ProbabilitySequencer::saveScene (juce::ValueTree tree) const
{
    for (int i = 0; i < numSteps; ++i)
        tree.setProperty (keyFor (i), getProbability (i), nullptr);
}

float ProbabilitySequencer::getProbability (int step) const noexcept
{
    return juce::isPositiveAndBelow (step, numSteps) ? probabilities[(size_t) step].load (std::memory_order_relaxed) : 0.0f;
}

void ProbabilitySequencer::setProbability (int step, float chance) noexcept
{
    if (juce::isPositiveAndBelow (step, numSteps))
        probabilities[(size_t) step].store (std::isfinite (chance) ? juce::jlimit (0.0f, 1.0f, chance) : 0.0f,
                                            std::memory_order_relaxed);
}

bool ProbabilitySequencer::stepFires (int step) noexcept
{
    const auto index = step % numSteps;
    const auto chance = getProbability (index);

    if (! (random.nextFloat() < chance))
        return false;

    lastStep.store (index, std::memory_order_relaxed);
    return true;
}
