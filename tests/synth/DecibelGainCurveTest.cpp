#include "support/VectorWidths.h"
#include "synth/DecibelGainCurve.h"

#include <gtest/gtest.h>

#include <cstring>

#include <cmath>
#include <vector>

namespace decibelGainCurveTest
{
namespace
{
    /** Every position from 0 to 1 in fine steps, with extra ones crowded near 0 (where the
        skewed conversion is steepest) and a few outside the range. */
    std::vector<float> sweep()
    {
        std::vector<float> positions { -0.5f, 1.5f };

        for (int i = 0; i <= 20000; ++i)
            positions.push_back ((float) i / 20000.0f);

        for (int i = 1; i <= 200; ++i)
            positions.push_back (std::pow (10.0f, -(float) i / 20.0f));

        return positions;
    }

    float largestDifference (const DecibelGainCurve& curve, const std::vector<float>& positions)
    {
        std::vector<float> gains (positions.size());
        curve.gains (positions.data(), gains.data(), (int) positions.size());

        float largest = 0.0f;
        for (size_t i = 0; i < positions.size(); ++i)
            largest = std::max (largest, std::abs (gains[i] - curve.exactGain (positions[i])));

        return largest;
    }
}

TEST (DecibelGainCurveTest, SkewedDecibelRangesGiveTheirOwnGainsWithinAHundredDecibels)
{
    struct Case { const char* name; float start, end, midPoint; };

    const Case cases[] {
        { "the synthesizer's Voice Gain", -100.0f, 6.0f, -24.0f },
        { "a voice's own Volume", -100.0f, 0.0f, -30.0f },
        { "straight", -100.0f, 0.0f, -50.0f },
        { "steep near silence", -100.0f, 12.0f, -90.0f },
        { "a range above silence", -60.0f, 12.0f, -20.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::NormalisableRange<float> range (c.start, c.end);
        range.setSkewForCentre (c.midPoint);

        DecibelGainCurve curve;
        curve.follow (range);
        EXPECT_TRUE (curve.isFast());

        // -100 dBFS, at gains up to +12 dB.
        EXPECT_LT (largestDifference (curve, sweep()), 1.0e-5f);

        // Silence stays silence and the top of the range its own level, in any place of a run.
        const float ends[] { 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f };
        float gains[7];
        curve.gains (ends, gains, 7);

        for (int i = 0; i < 7; ++i)
        {
            if (ends[i] == 0.0f && c.start <= DecibelGainCurve::silentDb)
                EXPECT_EQ (gains[i], 0.0f);
            else if (ends[i] == 0.0f)
                EXPECT_NEAR (gains[i], std::pow (10.0f, c.start / 20.0f), 1.0e-6f * std::pow (10.0f, c.start / 20.0f));
            else
                EXPECT_NEAR (gains[i], std::pow (10.0f, c.end / 20.0f), 1.0e-6f * std::pow (10.0f, c.end / 20.0f));
        }
    }
}

TEST (DecibelGainCurveTest, EightLanesGiveTheGainsFourLanesGiveBitForBit)
{
    juce::NormalisableRange<float> range (-100.0f, 6.0f);
    range.setSkewForCentre (-24.0f);

    DecibelGainCurve curve;
    curve.follow (range);
    ASSERT_TRUE (curve.isFast());

    // Runs of every length a span's tail can leave, so a position lands in every lane, and
    // runs taken as four, two and one chains of eight side by side.
    const auto positions = sweep();

    for (const auto length : { 1, 3, 4, 7, 8, 13, 29, 32, 61, (int) positions.size() })
    {
        SCOPED_TRACE (length);
        std::vector<std::vector<float>> forms;

        testsupport::withEachVectorWidth ([&]
        {
            std::vector<float> gains ((size_t) length);
            curve.gains (positions.data() + positions.size() - (size_t) length, gains.data(), length);
            forms.push_back (std::move (gains));
        });

        for (const auto& form : forms)
            EXPECT_EQ (std::memcmp (form.data(), forms.front().data(), form.size() * sizeof (float)), 0);
    }
}

TEST (DecibelGainCurveTest, RangesOfAnotherFormAreConvertedExactly)
{
    auto custom = juce::NormalisableRange<float> (-100.0f, 0.0f,
                                                  [] (float s, float e, float x) { return s + (e - s) * x * x * x; },
                                                  [] (float s, float e, float v) { return std::cbrt ((v - s) / (e - s)); });
    auto symmetric = juce::NormalisableRange<float> (-100.0f, 6.0f, 0.0f, 0.4f, true);
    auto stepped = juce::NormalisableRange<float> (-100.0f, 6.0f, 0.5f, 0.4f);

    for (auto* range : { &custom, &symmetric, &stepped })
    {
        DecibelGainCurve curve;
        curve.follow (*range);
        EXPECT_FALSE (curve.isFast());

        const auto positions = sweep();
        EXPECT_EQ (largestDifference (curve, positions), 0.0f);
    }
}

TEST (DecibelGainCurveTest, FollowsARangeThatChangesItsShape)
{
    juce::NormalisableRange<float> range (-100.0f, 6.0f);
    range.setSkewForCentre (-24.0f);

    DecibelGainCurve curve;
    curve.follow (range);
    const auto heldBefore = curve.heldGain (0.5f);
    EXPECT_EQ (heldBefore, curve.exactGain (0.5f));

    // A scene gives the same range another top and skew: a held position's gain follows.
    range.end = 0.0f;
    range.setSkewForCentre (-40.0f);
    curve.follow (range);
    EXPECT_EQ (curve.heldGain (0.5f), curve.exactGain (0.5f));
    EXPECT_NE (curve.heldGain (0.5f), heldBefore);

    const float half = 0.5f;
    float gain = 0.0f;
    curve.gains (&half, &gain, 1);
    EXPECT_NEAR (gain, std::pow (10.0f, -40.0f / 20.0f), 1.0e-6f);

    // Now through functions of its own: exact again.
    range = juce::NormalisableRange<float> (-100.0f, 0.0f,
                                            [] (float s, float e, float x) { return s + (e - s) * x * x * x; },
                                            [] (float s, float e, float v) { return std::cbrt ((v - s) / (e - s)); });
    range.skew = 2.0f;   // looks like a plain skew, converts otherwise
    curve.follow (range);
    EXPECT_FALSE (curve.isFast());
    EXPECT_NEAR (curve.heldGain (0.5f), std::pow (10.0f, -87.5f / 20.0f), 1.0e-9f);
}
}
