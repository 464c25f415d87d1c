/*
 * Turns an input signal into a smoothed 0 to 1 level. Each sample goes through decibels,
 * normalise, a peak hold and a one-pole smoother, in that order, so hold and smoothing work on the
 * scaled value and not on the raw amplitude. The smoother's level, the held target and its
 * countdown live in the ModState and carry over from block to block.
 */
#include "EnvFollMod.h"


#include "ModulatorSetup.h"

#include <cmath>

namespace
{
    constexpr float floorDb = -100.0f;

    /** The one-pole smoothing coefficient of a time in ms; instant at 0.01 ms and below. */
    float coefficientFor (float ms, float sampleRate) noexcept
    {
        // After the given time about 63 % of the gap is closed: 10 ms at 48000 Hz is 480 samples,
        // so each sample closes about 0.0021 of what remains.
        return ms <= 0.01f ? 1.0f : 1.0f - std::exp (-1.0f / (ms * sampleRate * 0.001f));
    }
}

EnvFollMod::EnvFollMod()
{
    modType = ENV_FOLLOWER;

    setUpModParam (attackParam, 0.1f, 6000.0f, "ms", 0.3);
    attackParam.setDefaultValue (0.05f, true);
    attackParam.setValue (0.3f);
    attackParam.setName ("A");

    setUpModParam (releaseParam, 1.0f, 5000.0f, "ms", 0.3);
    releaseParam.setDefaultValue (0.3f, true);
    releaseParam.setParamValue (500.0f);
    releaseParam.setName ("R");

    for (auto [slope, defaultProportion] : { std::pair { &attackSlopeParam, 0.3f }, std::pair { &releaseSlopeParam, 0.7f } })
    {
        setUpModParam (*slope, -100.0f, 100.0f, "%");
        slope->setDefaultValue (defaultProportion, true);
        slope->setValue (0.5f);
        slope->setName ("slope");
    }

    setUpModParam (holdParam, 0.1f, 100.0f, "ms", 0.3);
    holdParam.setDefaultValue (0.05f, true);
    holdParam.setValue (0.3f);
    holdParam.setName ("hold");
}

EnvFollMod::~EnvFollMod() = default;

std::array<MidiParam*, 7> EnvFollMod::sceneParams() noexcept
{
    return { &attackParam, &releaseParam, &attackSlopeParam, &releaseSlopeParam, &holdParam, &rangeParam, &syncParam };
}

float EnvFollMod::normalise (float db) const noexcept
{
    // Each end is loaded once, so the test and the division below use the same pair even if the
    // editor writes meanwhile.
    const auto lo = rangeMinDb.load(), hi = rangeMaxDb.load();
    const auto span = hi - lo;

    // Scenes may leave both ends equal, and the editor writes them one at a time.
    if (! (span > 0.0f))
        return db >= hi ? 1.0f : 0.0f;

    // With the range -60 to 0, -30 dB gives (-30 + 60) / 60 = 0.5.
    return juce::jlimit (0.0f, 1.0f, (db - lo) / span);
}

void EnvFollMod::processAutomation (const ModState::Ptr& state)
{
    if (state == nullptr || ! shouldRun())
        return;

    const auto sampleRate = (float) sharedData->getSampleRate();
    if (sampleRate <= 0.0f)
        return;

    const auto attackCoeff = coefficientFor (attackParam.getParamValue(), sampleRate);
    const auto releaseCoeff = coefficientFor (releaseParam.getParamValue(), sampleRate);
    // Cut to whole samples, since the countdown takes off one per sample: 0.1 ms at 44100 Hz is
    // 4.41, held as 4.
    const auto holdLength = (float) (int) (holdParam.getParamValue() * sampleRate * 0.001f);

    auto& s = *state;
    const auto numSamples = juce::jmax (0, s.numSamples);
    s.setNumOutputs (numSamples);

    auto level = s.kindValue;
    auto peak = s.peakLevel;
    auto held = s.holdTarget;
    auto holdCount = std::trunc (s.holdCount);

    const auto numInputs = (int) s.inputSamples.size();
    auto* out = s.outputs.data();

    for (int i = 0; i < numSamples; ++i)
    {
        // When the state has fewer input samples than the block, the rest use its single
        // inputValue.
        const auto x = i < numInputs ? s.inputSamples[(size_t) i] : s.inputValue;
        const auto magnitude = std::abs (x);
        // Zero has no finite logarithm and a NaN would stay in the smoother for good, so both
        // count as the floor.
        const auto db = (x == 0.0f || std::isnan (x)) ? floorDb : juce::jmax (20.0f * std::log10 (magnitude), floorDb);
        const auto n = normalise (db);

        // A lower value must wait out the countdown, and an equal or higher one is taken at once
        // and restarts it. With a hold of 4, four lower samples keep the old target and the fifth
        // replaces it.
        if (n < held)
        {
            if (holdCount > 0.0f)
                holdCount -= 1.0f;
            else
                held = n;
        }
        else
        {
            held = n;
            holdCount = holdLength;
        }

        level = juce::jlimit (0.0f, 1.0f, level + (held > level ? attackCoeff : releaseCoeff) * (held - level));
        out[i] = level;

        if (! std::isnan (magnitude))
            peak = juce::jmax (peak, magnitude);
    }

    s.kindValue = level;
    s.peakLevel = peak;
    s.holdTarget = held;
    s.holdCount = holdCount;

    updateQueue (state);
}

void EnvFollMod::saveScene (juce::ValueTree tree)
{
    for (auto* p : sceneParams())
        p->saveScene (tree);

    tree.setProperty ("envRange_min", rangeMinDb.load(), nullptr);
    tree.setProperty ("envRange_max", rangeMaxDb.load(), nullptr);
}

void EnvFollMod::loadScene (juce::ValueTree tree)
{
    for (auto* p : sceneParams())
        p->loadScene (tree);

    // A stored value that is NaN or infinite would spoil every later normalise, so it gives way to
    // the fallback.
    auto readDb = [&tree] (const char* key, float fallback)
    {
        const auto v = (float) (double) tree.getProperty (key, (double) fallback);
        return std::isfinite (v) ? v : fallback;
    };

    // Whichever end is set pushes the other along, so the minimum does not end up above the
    // maximum. A stored pair of -20 and -40 loads as -40 for both.
    rangeMinDb = readDb ("envRange_min", -60.0f);
    if (rangeMinDb > rangeMaxDb)
        rangeMaxDb = rangeMinDb.load();

    rangeMaxDb = readDb ("envRange_max", 0.0f);
    if (rangeMaxDb < rangeMinDb)
        rangeMinDb = rangeMaxDb.load();
}
