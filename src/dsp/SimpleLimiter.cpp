/*
 * Computes one gain per frame in a single pass: level in dB, peak hold, wanted gain, ramp,
 * multiplication. process() copies the settings once per block, so a change from another thread is
 * heard from the next block on. The held level, the ramp and the last gain carry over, so the gain
 * continues across block boundaries.
 */
#include "SimpleLimiter.h"
#include "framework/Tolerance.h"

namespace
{
    const juce::Identifier useLimiterKey ("useLimiter");
    const juce::Identifier thresholdKey ("limThreshold");
    const juce::Identifier attackKey ("limAtt");
    const juce::Identifier releaseKey ("limRel");

    float levelInDecibels (float level) noexcept
    {
        return level > 1.0e-7f ? 20.0f * std::log10 (level) : -100.0f;
    }
}

void SimpleLimiter::setAttack (float samples) noexcept
{
    attack = samples;
    holdLength = (int) (samples * 0.5f);
}

void SimpleLimiter::startRamp (float lengthInSamples, float fromGain) noexcept
{
    // reset() sets the ramp length but also jumps to the old target, so the starting gain has to
    // be put in after it.
    gainRamp.reset ((int) lengthInSamples);
    gainRamp.setCurrentAndTargetValue (fromGain);
}

void SimpleLimiter::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();

    if (! useLimiter || numSamples == 0 || buffer.getNumChannels() == 0)
        return;

    const auto thresholdDb = threshold.load (std::memory_order_relaxed);
    const auto attackLength = attack.load (std::memory_order_relaxed);
    const auto releaseLength = release.load (std::memory_order_relaxed);
    const auto hold = holdLength.load (std::memory_order_relaxed);

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;
    auto gain = appliedGain.load (std::memory_order_relaxed);

    for (int i = 0; i < numSamples; ++i)
    {
        // With two channels a peak in only one counts half: 1.0 against 0.0 measures 0.5, about -6
        // dB.
        const auto level = right != nullptr ? 0.5f * std::abs (left[i]) + 0.5f * std::abs (right[i])
                                            : std::abs (left[i]);
        const auto levelDb = levelInDecibels (level);

        if (levelDb > heldLevel)
        {
            heldLevel = levelDb;
            holdCounter = 0;
        }
        else if (++holdCounter >= hold)
        {
            // After hold frames in a row without a louder one, the level falls straight to the
            // current frame's.
            heldLevel = levelDb;
            holdCounter = 0;
        }

        // 6.0206 dB is a factor of two, so a level 6 dB over the threshold gives about 0.5.
        const auto wanted = heldLevel > thresholdDb ? std::pow (2.0f, (thresholdDb - heldLevel) / 6.0206f)
                                                    : 1.0f;

        // Ramps restart only when the direction turns; a restart on every frame would never let
        // the ramp length run out.
        if (wanted < gain && ! attacking)
        {
            attacking = true;
            startRamp (attackLength, gain);
        }
        else if (wanted >= gain && attacking)
        {
            attacking = false;
            startRamp (releaseLength, gain);
        }

        setTargetTolerant (gainRamp, wanted);
        gain = gainRamp.getNextValue();

        left[i] *= gain;

        if (right != nullptr)
            right[i] *= gain;
    }

    appliedGain.store (gain, std::memory_order_relaxed);
    buffer.setNotClear();
}

void SimpleLimiter::loadScene (juce::ValueTree tree)
{
    useLimiter = (bool) tree.getProperty (useLimiterKey, true);
    threshold = (float) tree.getProperty (thresholdKey, -6.0f);
    attack = (float) tree.getProperty (attackKey, 250.0f);
    release = (float) tree.getProperty (releaseKey, 10000.0f);
    sendChangeMessage();
}

void SimpleLimiter::saveScene (juce::ValueTree tree) const
{
    // A ValueTree is a handle to shared data, so writing through this by-value copy changes the
    // caller's tree.
    tree.setProperty (useLimiterKey, useLimiter.load(), nullptr);
    tree.setProperty (thresholdKey, threshold.load(), nullptr);
    tree.setProperty (attackKey, attack.load(), nullptr);
    tree.setProperty (releaseKey, release.load(), nullptr);
}
