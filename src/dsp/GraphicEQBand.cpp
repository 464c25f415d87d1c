/*
 * Filters a signal through a low-pass and then a high-pass section and adds the result, scaled by
 * a ramped gain, to a running sum. The gain ramp is moved on once per block and applied as a
 * straight line, while the filter memories stay in the two sections between blocks.
 */
#include "GraphicEQBand.h"

#include <juce_dsp/juce_dsp.h>

void GraphicEQBand::Section::setNormalised (const std::array<double, 6>& raw) noexcept
{
    // The raw order is b0, b1, b2, a0, a1, a2; dividing by a0 here spares the sample loop a
    // division.
    const auto a0 = raw[3];
    b0 = raw[0] / a0;
    b1 = raw[1] / a0;
    b2 = raw[2] / a0;
    a1 = raw[4] / a0;
    a2 = raw[5] / a0;
}

void GraphicEQBand::design (double sampleRate, double lowerEdge, double upperEdge, double q) noexcept
{
    using Maker = juce::dsp::IIR::ArrayCoefficients<double>;

    // Above Nyquist a design folds over; below 0 there is none.
    const auto usable = [sampleRate] (double f) { return f > 0.0 && f < 0.5 * sampleRate; };

    if (usable (upperEdge))
        lowPass.setNormalised (Maker::makeLowPass (sampleRate, upperEdge, q));

    if (usable (lowerEdge))
        highPass.setNormalised (Maker::makeHighPass (sampleRate, lowerEdge, q));
}

void GraphicEQBand::setRampLength (int numSteps) noexcept
{
    gain.reset (numSteps);
}

void GraphicEQBand::setTargetDecibels (float dB) noexcept
{
    // 0 dB gives 1 and 20 dB gives 10; from -100 dB down the gain is exactly 0, which addTo()
    // tests for to skip the band.
    const auto target = dB > -100.0f ? std::pow (10.0f, dB * 0.05f) : 0.0f;

    if (target != gain.getTargetValue())
        gain.setTargetValue (target);
}

void GraphicEQBand::addTo (const float* const* input, float* const* sum, int numChannels, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    // Read before skip() moves the ramp to the block's end: from 0 to 1 over 4 samples the gains
    // are 0, 0.25, 0.5 and 0.75, and the next block starts at 1.
    const auto g0 = gain.getCurrentValue();
    const auto g1 = gain.skip (numSamples);

    if (g0 == 0.0f && g1 == 0.0f)
        return;

    const auto step = (g1 - g0) / (float) numSamples;

    if (numChannels >= 2)
        run<2> (input, sum, numSamples, g0, step);
    else if (numChannels == 1)
        run<1> (input, sum, numSamples, g0, step);
}

template <int numChannels>
void GraphicEQBand::run (const float* const* input, float* const* sum, int numSamples, float g0, float step) noexcept
{
    // Locals, so the states stay in registers; both channels and both sections in one pass
    // keep four independent recursions in flight.
    const auto lp = lowPass, hp = highPass;
    auto lp1 = lp.s1, lp2 = lp.s2, hp1 = hp.s1, hp2 = hp.s2;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto g = (double) (g0 + step * (float) i);

        for (int c = 0; c < numChannels; ++c)
        {
            const auto x = (double) input[c][i];

            const auto y = lp.b0 * x + lp1[c];
            // Takes in the old second memory, so it must come before the line that replaces it.
            lp1[c] = lp.b1 * x - lp.a1 * y + lp2[c];
            lp2[c] = lp.b2 * x - lp.a2 * y;

            const auto z = hp.b0 * y + hp1[c];
            hp1[c] = hp.b1 * y - hp.a1 * z + hp2[c];
            hp2[c] = hp.b2 * y - hp.a2 * z;

            sum[c][i] += (float) (z * g);
        }
    }

    lowPass.s1 = lp1;
    lowPass.s2 = lp2;
    highPass.s1 = hp1;
    highPass.s2 = hp2;
}
