/*
 * Reads measure figures out of a host position and guesses tempo and measures from a clip's
 * length. Phase and measure length share beatsPerMeasureOf, so they agree on the beats. Both
 * guesses start from 240 divided by the seconds, the tempo at which the clip lasts four beats.
 */
#include "ClipTempo.h"

namespace ClipTempo
{

double bpmOf (const Position& p) noexcept
{
    return p.getBpm().orFallback (120.0);
}

int beatsPerMeasureOf (const Position& p) noexcept
{
    if (const auto sig = p.getTimeSignature())
        return juce::jlimit (2, 20, sig->numerator);
    return 2;
}

double measurePhaseOf (const Position& p) noexcept
{
    if (const auto bpm = p.getBpm(); bpm.hasValue() && *bpm == 0.0)
        return 0.0;

    const auto beats = (double) beatsPerMeasureOf (p);
    auto phase = juce::jlimit (0.0, 1.0, std::fmod (p.getPpqPosition().orFallback (0.0), beats) / beats);
    return phase >= 1.0 ? 0.0 : phase;
}

double measureLength (double rate, const Position& p) noexcept
{
    if (rate <= 0.0 || ! p.getTimeSignature().hasValue())
        return 44100.0;

    // A tempo of 0 is no tempo: a measure of it would never end.
    const auto bpm = p.getBpm();
    const auto beat = bpm.hasValue() && *bpm > 0.0 ? 60.0 / *bpm : 0.5;
    return rate * beat * beatsPerMeasureOf (p);
}

float estimateBpm (double length, int rate) noexcept
{
    if (rate == 0 || length <= 0.0)
        return 120.0f;

    auto b = (float) (240.0 / (length / rate));
    if (b == 0.0f)
        return 120.0f;

    // The step limit ends the loop for values that no doubling brings into range, such as the
    // negative tempo of a negative rate.
    for (int steps = 0; steps < 20 && (b < 80.0f || b > 200.0f); ++steps)
        b = b < 80.0f ? b * 2.0f : b / 2.0f;

    return b >= 80.0f && b <= 200.0f ? b : 120.0f;
}

double likelyMeasures (double length, int rate) noexcept
{
    if (length <= 0.0 || rate <= 0)
        return 0.0;

    const auto seconds = length / rate;
    if (seconds <= 0.0)
        return 0.0;

    auto b = 240.0 / seconds;
    double k = 1.0;

    // 8 seconds go from 30 to 120 with k at 4; half a second goes from 480 to 120 with k at 0.25.
    while (b < 80.0)  { b *= 2.0; k *= 2.0; }
    while (b > 180.0) { b /= 2.0; k /= 2.0; }

    return std::pow (2.0, std::round (std::log2 (std::abs (k))));
}

int loopRepeats (double c, double m) noexcept
{
    int k = 1;
    if (m <= 0.0)
        return k;

    // A clip of 3 measures is halved to 1.5 and counts 2; the next ratio, 1.5, is under 1.7 and
    // ends the loop.
    while (c > m)
    {
        const auto r = c / m;
        c /= 2.0;
        if (r < 1.7)
            break;
        k *= 2;
    }

    return k;
}

} // namespace ClipTempo
