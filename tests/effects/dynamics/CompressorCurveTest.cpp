#include "effects/dynamics/CompressorCurve.h"

#include <gtest/gtest.h>

#include <cmath>

namespace compressorCurveTest
{
TEST (CompressorCurve, ChangesLevelsAsEachModeShould)
{
    // Worked by hand: "Ratio" is the fraction of the distance from the threshold removed; the
    // knee's half-width is 24 dB x "Knee", and at the threshold a knee gives R x W / 4.
    const struct { int mode; float threshold, ratio, knee, level, change; } cases[] {
        { CompressorCurve::downwardCompression, -12.0f, 0.5f, 0.0f,  -6.0f,   3.0f },
        { CompressorCurve::downwardCompression, -12.0f, 0.5f, 0.0f, -20.0f,   0.0f },
        { CompressorCurve::downwardCompression, -12.0f, 1.0f, 0.0f,  -3.0f,   9.0f },   // held at the threshold
        { CompressorCurve::downwardCompression, -12.0f, 0.5f, 0.5f, -12.0f,   1.5f },
        { CompressorCurve::downwardCompression, -12.0f, 0.5f, 0.5f, -24.0f,   0.0f },   // the knee's ends: hard curve
        { CompressorCurve::downwardCompression, -12.0f, 0.5f, 0.5f,   0.0f,   6.0f },
        { CompressorCurve::upwardCompression,   -20.0f, 0.5f, 0.0f, -40.0f, -10.0f },
        { CompressorCurve::upwardCompression,   -20.0f, 0.5f, 0.0f, -10.0f,   0.0f },
        { CompressorCurve::downwardExpansion,   -20.0f, 0.5f, 0.0f, -40.0f,  10.0f },
        { CompressorCurve::downwardExpansion,   -20.0f, 0.5f, 0.0f, -10.0f,   0.0f },
        { CompressorCurve::upwardExpansion,     -20.0f, 0.5f, 0.0f, -10.0f,  -5.0f },
        { CompressorCurve::upwardExpansion,     -20.0f, 0.5f, 0.0f, -30.0f,   0.0f },
        { 7,                                    -20.0f, 1.0f, 0.5f,   0.0f,   0.0f },
    };

    for (const auto& c : cases)
    {
        const CompressorCurve curve (c.mode, c.threshold, c.ratio, c.knee);
        EXPECT_NEAR (curve.gainChange (c.level), c.change, 1.0e-4f) << "mode " << c.mode << " at " << c.level << " dB";
        EXPECT_NEAR (curve.gainFor (std::pow (10.0f, c.level / 20.0f)), std::pow (10.0f, -c.change / 20.0f), 1.0e-4f);
    }

    EXPECT_NEAR (CompressorCurve (0, -12.0f, 0.5f, 0.0f).gainFor (0.5f), 0.708f, 0.001f);
}

TEST (CompressorCurve, TheLinearGainAgreesWithTheCurveEverywhere)
{
    // gainFor() skips the logarithm where a curve leaves levels alone: it must never skip one
    // that it changes, on either side of any threshold and knee.
    for (int mode = 0; mode < 4; ++mode)
    {
        for (const auto knee : { 0.0f, 0.003f, 0.5f, 1.0f })
        {
            const CompressorCurve curve (mode, -30.0f, 0.7f, knee);

            for (float dB = -110.0f; dB <= 20.0f; dB += 0.05f)
            {
                const auto envelope = std::pow (10.0f, dB / 20.0f);
                const auto t = envelope > 0.00001f ? 20.0f * std::log10 (envelope) : -100.0f;
                const auto expected = std::pow (10.0f, -curve.gainChange (t) / 20.0f);
                ASSERT_NEAR (curve.gainFor (envelope), expected, 1.0e-4f * expected)
                    << "mode " << mode << " knee " << knee << " at " << dB << " dB";
            }
        }
    }
}

} // namespace compressorCurveTest
