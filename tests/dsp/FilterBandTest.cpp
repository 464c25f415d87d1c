/*
 * Checks a filter band against textbook biquad formulas and against a second band that should
 * sound the same. The tests pick shape and order, call rebuildFilterCascades to make a design,
 * then run audio in place through process or process_phaseOnly. A new design is reached by a glide
 * of about ten milliseconds (441 samples at 44.1 kHz), so a measurement of the settled filter
 * first sends silence through. Bit-exact comparisons rely on seeded noise that repeats and on both
 * bands getting the same block boundaries. Further tests cover unusable settings, values that are
 * not finite, stages switched off and on, and designs made on another thread while audio runs.
 */
#include "dsp/FilterBand.h"
#include "DspTestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>

namespace filterBandTest
{
namespace
{
    constexpr double rate = 44100.0;

    /** The textbook biquads ("Audio EQ Cookbook"), written from the formulas in terms of w0
        and alpha, independent of the code under test. */
    std::complex<double> cookbookResponse (int shape, double f0, double q, double gain, double f)
    {
        const auto w0 = juce::MathConstants<double>::twoPi * f0 / rate;
        const auto cosW = std::cos (w0), sinW = std::sin (w0);
        const auto alpha = sinW / (2.0 * q);
        // The gain is a linear amplitude ratio and A its square root. A peak reaches A * A at its
        // centre, so gain 4 gives A = 2 and a centre gain of 4.
        const auto A = std::sqrt (gain);
        const auto twoSqrtAAlpha = 2.0 * std::sqrt (A) * alpha;

        double b0, b1, b2, a0, a1, a2;

        // Numbers follow the band's filterType: 1 low-pass, 2 high-pass, 3 band-pass with unity
        // gain at its centre, 4 notch, 5 low shelf, 6 high shelf. Shapes 7 and 8 both land in the
        // default branch, the peak. Case 0 serves as the reference for the phase-only path.
        switch (shape)
        {
            case 1:  b0 = (1 - cosW) / 2; b1 = 1 - cosW; b2 = b0; a0 = 1 + alpha; a1 = -2 * cosW; a2 = 1 - alpha; break;
            case 2:  b0 = (1 + cosW) / 2; b1 = -(1 + cosW); b2 = b0; a0 = 1 + alpha; a1 = -2 * cosW; a2 = 1 - alpha; break;
            case 3:  b0 = alpha; b1 = 0; b2 = -alpha; a0 = 1 + alpha; a1 = -2 * cosW; a2 = 1 - alpha; break;
            case 4:  b0 = 1; b1 = -2 * cosW; b2 = 1; a0 = 1 + alpha; a1 = -2 * cosW; a2 = 1 - alpha; break;
            case 5:
                b0 = A * ((A + 1) - (A - 1) * cosW + twoSqrtAAlpha);
                b1 = 2 * A * ((A - 1) - (A + 1) * cosW);
                b2 = A * ((A + 1) - (A - 1) * cosW - twoSqrtAAlpha);
                a0 = (A + 1) + (A - 1) * cosW + twoSqrtAAlpha;
                a1 = -2 * ((A - 1) + (A + 1) * cosW);
                a2 = (A + 1) + (A - 1) * cosW - twoSqrtAAlpha;
                break;
            case 6:
                b0 = A * ((A + 1) + (A - 1) * cosW + twoSqrtAAlpha);
                b1 = -2 * A * ((A - 1) + (A + 1) * cosW);
                b2 = A * ((A + 1) + (A - 1) * cosW - twoSqrtAAlpha);
                a0 = (A + 1) - (A - 1) * cosW + twoSqrtAAlpha;
                a1 = 2 * ((A - 1) - (A + 1) * cosW);
                a2 = (A + 1) - (A - 1) * cosW - twoSqrtAAlpha;
                break;
            case 0:  b0 = 1 - alpha; b1 = -2 * cosW; b2 = 1 + alpha; a0 = 1 + alpha; a1 = -2 * cosW; a2 = 1 - alpha; break;  // all-pass
            default: b0 = 1 + alpha * A; b1 = -2 * cosW; b2 = 1 - alpha * A; a0 = 1 + alpha / A; a1 = -2 * cosW; a2 = 1 - alpha / A; break;
        }

        // Here z stands for one sample of delay, e^(-jw), so the nested products evaluate b0 + b1
        // z + b2 z^2 over the same form in a. Dividing by a0 beforehand is unnecessary because it
        // cancels in the ratio.
        const auto z = std::polar (1.0, -juce::MathConstants<double>::twoPi * f / rate);
        return (b0 + z * (b1 + z * b2)) / (a0 + z * (a1 + z * a2));
    }

    void processInBlocks (FilterBand& band, juce::AudioBuffer<float>& buffer, int blockSize, bool phaseOnly = false)
    {
        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            // The last block may be shorter: 2048 samples in blocks of 200 make ten full blocks
            // and one of 48.
            const auto n = std::min (blockSize, buffer.getNumSamples() - start);
            // This buffer refers to the caller's memory instead of copying it, so the band's
            // output lands directly in the buffer passed in.
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);

            if (phaseOnly)
                band.process_phaseOnly (block);
            else
                band.process (block);
        }
    }

    /** Lets the first design's glide settle on silence (which leaves the states at zero), then
        records the impulse response of channel 0. */
    juce::AudioBuffer<float> settledImpulseResponse (FilterBand& band, int length = 32768, bool phaseOnly = false)
    {
        // 1024 samples outlast the 441 samples of the glide at 44.1 kHz. The impulse that follows
        // therefore meets constant coefficients and empty states, which a transfer function
        // measurement needs.
        juce::AudioBuffer<float> silence (2, 1024);
        silence.clear();
        processInBlocks (band, silence, 512, phaseOnly);

        juce::AudioBuffer<float> impulse (2, length);
        impulse.clear();
        impulse.setSample (0, 0, 1.0f);
        impulse.setSample (1, 0, 1.0f);
        processInBlocks (band, impulse, 512, phaseOnly);
        return impulse;
    }

    // The same seed and size give the same samples, which callers use to build equal inputs for
    // two bands. Values run from -1 up to just below 1.
    juce::AudioBuffer<float> noise (int channels, int length, int seed = 1)
    {
        juce::Random random (seed);
        juce::AudioBuffer<float> buffer (channels, length);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);

        return buffer;
    }

    // Runs over the length of a, so b must be at least as long.
    float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
    {
        float largest = 0.0f;

        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));

        return largest;
    }

    // Exact comparison without tolerance. The length check comes first and keeps std::equal from
    // reading past the end of b; a NaN in either buffer makes the result false.
    bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
    {
        return a.getNumSamples() == b.getNumSamples()
            && std::equal (a.getReadPointer (channel), a.getReadPointer (channel) + a.getNumSamples(), b.getReadPointer (channel));
    }
}

// Compares three routes to the same magnitude with the formulas: the measured impulse response,
// getMagnitudeForFrequency and getMagnitudes.
TEST (FilterBand, EveryShapeAndOrderMatchesTheTextbookBiquadCascade)
{
    const double f0 = 1000.0, q = 0.9, gain = 2.0;

    for (int shape = 1; shape <= 8; ++shape)
    {
        for (int order : { 1, 2, 4, 8 })
        {
            // A fresh band for each combination keeps the states and the glide of the previous one
            // out of the measurement.
            FilterBand band;
            band.filterType = shape;
            band.order = order;
            band.rebuildFilterCascades ((float) rate, (float) f0, (float) q, (float) gain);

            const auto response = settledImpulseResponse (band);
            // The stages share the gain as equal factors. With gain 2 and order 4 each stage gets
            // 2^(1/4), about 1.189, and four of them multiply back to 2.
            const auto perStageGain = std::pow (gain, 1.0 / order);

            for (double f : { 100.0, 700.0, 1000.0, 1500.0, 6000.0 })
            {
                // Stages in series multiply their magnitudes, hence the single-stage response
                // raised to the order.
                const auto expected = std::pow (std::abs (cookbookResponse (shape, f0, q, perStageGain, f)), order);
                const auto measured = std::abs (dsptest::dftAt (response.getReadPointer (0), response.getNumSamples(), f, rate));

                // The tolerance is 0.2 percent of the expected value plus a small absolute part.
                // Without the latter the notch could not pass at its centre of 1000 Hz, where the
                // expected value is practically zero.
                EXPECT_NEAR (measured, expected, 2.0e-3 * expected + 1.0e-5)
                    << "shape " << shape << " order " << order << " at " << f << " Hz";
                EXPECT_NEAR (band.getMagnitudeForFrequency (f, rate), expected, 2.0e-3 * expected + 1.0e-5);

                // The squared magnitude of a biquad depends on frequency only through cos w and
                // cos 2w, so getMagnitudes takes these as prepared arrays. Here the arrays hold
                // one frequency.
                const auto w = juce::MathConstants<double>::twoPi * f / rate;
                const double cosW = std::cos (w), cos2W = std::cos (2.0 * w);
                double fromSeries = 0.0;
                band.getMagnitudes (&cosW, &cos2W, &fromSeries, 1);
                EXPECT_NEAR (fromSeries, expected, 2.0e-3 * expected + 1.0e-5);
            }
        }
    }
}

TEST (FilterBand, PeakGainIsSharedEquallyBetweenStages)
{
    FilterBand band;
    band.filterType = FilterBand::peak;
    band.order = 4;
    band.rebuildFilterCascades ((float) rate, 1000.0f, 1.0f, 4.0f);

    // Read before audio has run, so this is the design the band is heading for and not a point on
    // its glide.
    const auto c = band.getDesignedCoefficients();
    const auto z = std::polar (1.0, -juce::MathConstants<double>::twoPi * 1000.0 / rate);
    // The five values are b0, b1, b2, a1, a2, scaled so that a0 is 1. A gain of 4 over four stages
    // leaves 4^(1/4) = 1.414 for one stage, which is 3.01 dB; the whole cascade gives 12.04 dB.
    const auto stageGain = std::abs ((c[0] + z * (c[1] + z * c[2])) / (1.0 + z * (c[3] + z * c[4])));
    EXPECT_NEAR (dsptest::toDecibels (stageGain), 3.0103, 0.001);

    const auto response = settledImpulseResponse (band);
    const auto centre = std::abs (dsptest::dftAt (response.getReadPointer (0), response.getNumSamples(), 1000.0, rate));
    EXPECT_NEAR (dsptest::toDecibels (centre), 12.0412, 0.01);
}

TEST (FilterBand, BothPeakShapesFilterIdentically)
{
    // Both calls use the default seed, so the two shapes start from equal noise.
    juce::AudioBuffer<float> outputs[2] = { noise (2, 4096), noise (2, 4096) };

    for (int i = 0; i < 2; ++i)
    {
        FilterBand band;
        band.filterType = i == 0 ? FilterBand::peak : FilterBand::peakAlt;
        band.order = 2;
        band.rebuildFilterCascades ((float) rate, 2500.0f, 3.0f, 0.3f);
        processInBlocks (band, outputs[i], 256);
    }

    EXPECT_TRUE (identical (outputs[0], outputs[1], 0));
    EXPECT_TRUE (identical (outputs[0], outputs[1], 1));
}

TEST (FilterBand, ADesignWithItsAllPassGivesBothSetsAsDesignedApart)
{
    // Whatever the shape, the pair must be the two designs made one by one, bit for bit (a
    // low-pass reads its all-pass from its own terms), in either precision; an unusable
    // design leaves both unusable.
    const auto bitsOf = [] (const FilterBand::Coefficients& c)
    {
        // Comparing bits is stricter than comparing doubles: it tells 0.0 from -0.0 and lets two
        // NaNs with the same pattern match, which == would reject.
        std::array<std::uint64_t, 5> bits {};
        std::memcpy (bits.data(), c.data(), sizeof (bits));
        return bits;
    };

    // The argument type selects the precision, so one lambda tests the float and the double
    // designs. Frequency, Q and gain have to be passed in the same type.
    const auto check = [&] (auto frequency, auto q, auto gain, double sampleRate)
    {
        using T = decltype (frequency);

        for (int type = FilterBand::lowPass; type <= FilterBand::peakAlt + 1; ++type)
        {
            SCOPED_TRACE (testing::Message() << "shape " << type << " at " << frequency << " Hz, Q " << q << ", " << sampleRate << " Hz");
            FilterBand::Coefficients filter, allPass;
            FilterBand::designStageAndAllPass<T> (type, sampleRate, frequency, q, gain, filter, allPass);

            EXPECT_EQ (bitsOf (filter), bitsOf (FilterBand::designStage<T> (type, sampleRate, frequency, q, gain)));

            // The separate all-pass decides which rule applies. A finite one must be matched bit
            // for bit, while for an unusable one it is enough that the first coefficient is not
            // finite, since the patterns of such values may differ.
            const auto apart = FilterBand::designAllPass<T> (sampleRate, frequency, q);
            if (std::isfinite (apart[0]))
                EXPECT_EQ (bitsOf (allPass), bitsOf (apart));
            else
                EXPECT_FALSE (std::isfinite (allPass[0]));
        }
    };

    // The last frequency lies just below half the sample rate, 22005.9 Hz at 44.1 kHz, close to
    // where the design formulas break down.
    for (const auto sampleRate : { 44100.0, 48000.0, 96000.0 })
        for (const auto frequency : { 20.0, 440.0, 1234.5, 8000.1, 19999.0, 0.499 * sampleRate })
            for (const auto q : { 0.1, 0.70710678, 1.0, 3.3, 12.0 })
            {
                check (frequency, q, 2.0, sampleRate);
                // A value such as 8000.1 is rounded when cast to float, so this designs for a
                // slightly different frequency. That does no harm, because the designs compared
                // share the same rounded input.
                check ((float) frequency, (float) q, 2.0f, sampleRate);
            }

    // 30000 Hz lies above half of the 48 kHz sample rate.
    for (const auto unusable : { 0.0, -5.0, 30000.0 })
        check (unusable, 1.0, 2.0, 48000.0);

    check (1000.0, 0.0, 2.0, 48000.0);
    check (1000.0, 1.0, 2.0, 0.0);
}

TEST (FilterBand, DesignsOutsideTheAudioRangeAreMadeAtItsEdges)
{
    struct Case { float asked, madeAt; };

    for (auto c : { Case { 15.0f, 20.0f }, Case { 30000.0f, 20000.0f } })
    {
        auto outside = noise (2, 8192), edge = noise (2, 8192);

        FilterBand a, b;
        a.filterType = b.filterType = FilterBand::lowShelf;
        a.rebuildFilterCascades ((float) rate, c.asked, 0.7f, 0.25f);
        b.rebuildFilterCascades ((float) rate, c.madeAt, 0.7f, 0.25f);

        // The limit applies to the design, not to the stored setting: the smoother still aims at
        // the 15 or 30000 Hz that was asked for.
        EXPECT_EQ (a.freqSmoother.getTargetValue(), c.asked);
        processInBlocks (a, outside, 512);
        processInBlocks (b, edge, 512);
        EXPECT_TRUE (identical (outside, edge, 0)) << c.asked;
    }
}

TEST (FilterBand, DesignWithoutRateFrequencyOrQ)
{
    FilterBand band;
    // Without a sample rate the call leaves the band off and does not store the frequency.
    band.rebuildFilterCascades (0.0f, 1000.0f, 1.0f, 1.0f);
    EXPECT_FALSE (band.enabled);
    EXPECT_FALSE (band.set);
    EXPECT_EQ (band.freqSmoother.getTargetValue(), 0.0f);

    // With a rate but no frequency the band counts as set and switched on and keeps Q and gain,
    // yet no coefficients are made.
    band.rebuildFilterCascades ((float) rate, 0.0f, 2.0f, 3.0f);
    EXPECT_TRUE (band.enabled);
    EXPECT_TRUE (band.set);
    EXPECT_EQ (band.qSmoother.getTargetValue(), 2.0f);
    EXPECT_EQ (band.gainSmoother.getTargetValue(), 3.0f);

    // Never designed: the zero coefficients give silence.
    auto block = noise (2, 2048);
    processInBlocks (band, block, 512);
    EXPECT_EQ (block.getMagnitude (0, 2048), 0.0f);
}

// An unusable request must leave the last good design in place. Negative Q is the subtler case: at
// 1000 Hz with Q -1 and gain 2 the formulas give finite coefficients, but a2 / a0 is about 1.11,
// above 1, so the filter would grow without bound. A check for finite values alone would accept
// it.
TEST (FilterBand, UnusableDesignsKeepThePreviousOne)
{
    FilterBand band;
    band.filterType = FilterBand::peak;
    band.rebuildFilterCascades ((float) rate, 1000.0f, 1.0f, 2.0f);
    const auto before = band.getDesignedCoefficients();

    band.rebuildFilterCascades ((float) rate, 1000.0f, 1.0f, 0.0f);   // a peak of gain 0 divides by zero
    band.rebuildFilterCascades ((float) rate, 1000.0f, -1.0f, 2.0f);  // negative damping
    EXPECT_EQ (band.getDesignedCoefficients(), before);

    auto block = noise (2, 4096);
    processInBlocks (band, block, 512);
    EXPECT_TRUE (std::isfinite (block.getMagnitude (0, 4096)));
}

TEST (FilterBand, FirstDesignGlidesInOverTenMilliseconds)
{
    // Silence keeps the states at zero whatever the coefficients are, so an impulse placed
    // after the glide must meet exactly the settled filter, and one placed before must not.
    for (double sampleRate : { 44100.0, 48000.0 })
    {
        // Ten milliseconds in samples: 441 at 44.1 kHz, 480 at 48 kHz.
        const auto glideLength = (int) (sampleRate / 100.0);

        // Builds a new band on every call, so the impulse index is also the position within the
        // glide. Returns the 256 samples starting at the impulse.
        auto impulseResponseAt = [sampleRate] (int impulseIndex)
        {
            FilterBand band;
            band.reset ((float) sampleRate);
            band.filterType = FilterBand::lowPass;
            band.rebuildFilterCascades ((float) sampleRate, 3000.0f, 0.7f, 1.0f);

            juce::AudioBuffer<float> buffer (1, impulseIndex + 256);
            buffer.clear();
            buffer.setSample (0, impulseIndex, 1.0f);
            processInBlocks (band, buffer, 1024);

            juce::AudioBuffer<float> response (1, 256);
            response.copyFrom (0, 0, buffer, 0, impulseIndex, 256);
            return response;
        };

        // (Block boundaries differ, where the filter flushes tiny states to zero: hence a
        // tolerance far below what a coefficient short of its target makes.)
        const auto settled = impulseResponseAt (4000);
        // The coefficients move once per run of 10 samples. At 44.1 kHz an impulse at 440 opens
        // the run that completes the glide, while one at 421 falls in the run from 420 to 429,
        // which uses step 430 of 441 and is still short of the target.
        EXPECT_LT (maxDifference (impulseResponseAt (glideLength - 1), settled, 0), 1.0e-7f) << sampleRate;
        EXPECT_GT (maxDifference (impulseResponseAt (glideLength - 20), settled, 0), 1.0e-4f) << sampleRate;

        // The first run of 10 samples filters with the coefficients of the tenth step.
        const auto early = impulseResponseAt (0);
        // With empty states the first output sample is b0 alone. Ten of 441 even steps up from
        // zero make it 10 / 441, about 2.3 percent, of its settled value.
        EXPECT_NEAR (early.getSample (0, 0), settled.getSample (0, 0) * 10.0f / (float) glideLength, 1.0e-6f)
            << "the first design starts from silence";
    }
}

// An owner may ask for the same design before every block. The calls at samples 200 and 400 fall
// inside the 441-sample glide, so a restart there would change the output.
TEST (FilterBand, RepeatingADesignLeavesItsGlideUndisturbed)
{
    auto once = noise (2, 2048), twice = once;

    FilterBand a, b;
    a.rebuildFilterCascades ((float) rate, 500.0f, 2.0f, 3.0f);
    b.rebuildFilterCascades ((float) rate, 500.0f, 2.0f, 3.0f);

    processInBlocks (a, once, 200);

    for (int start = 0; start < 2048; start += 200)
    {
        b.rebuildFilterCascades ((float) rate, 500.0f, 2.0f, 3.0f);
        // Cuts the signal just as processInBlocks does for the other band. Different boundaries
        // could cost the bit-exact match, because tiny states are flushed to zero there.
        juce::AudioBuffer<float> block (twice.getArrayOfWritePointers(), 2, start, std::min (200, 2048 - start));
        b.process (block);
    }

    EXPECT_TRUE (identical (once, twice, 0));
}

TEST (FilterBand, ChannelSwitchesChooseWhatIsFiltered)
{
    FilterBand band;
    band.use_L = false;
    band.rebuildFilterCascades ((float) rate, 800.0f, 1.0f, 4.0f);

    const auto input = noise (2, 2048);
    auto stereo = input;
    processInBlocks (band, stereo, 512);

    EXPECT_TRUE (identical (stereo, input, 0));
    EXPECT_FALSE (identical (stereo, input, 1));

    // A mono buffer counts as the left channel, so use_L switches it off as well.
    const auto monoInput = noise (1, 2048, 7);
    auto mono = monoInput;
    processInBlocks (band, mono, 512);
    EXPECT_TRUE (identical (mono, monoInput, 0));

    // A third channel passes unfiltered.
    band.use_L = true;
    const auto threeInput = noise (3, 1024, 3);
    auto three = threeInput;
    band.process (three);
    EXPECT_FALSE (identical (three, threeInput, 0));
    EXPECT_TRUE (identical (three, threeInput, 2));
}

TEST (FilterBand, PhaseOnlyShiftsPhaseEvenWhileTheBandIsOff)
{
    FilterBand band;
    band.rebuildFilterCascades ((float) rate, 1000.0f, 2.0f, 4.0f);
    // This has to follow the rebuild, since a rebuild with a valid sample rate switches the band
    // on.
    band.enabled = false;
    // Changing the order without a new design works here because an all-pass has no gain to share
    // out between stages.
    band.order = 2;

    const auto response = settledImpulseResponse (band, 32768, true);

    for (double f : { 200.0, 1000.0, 5000.0 })
    {
        const auto h = dsptest::dftAt (response.getReadPointer (0), response.getNumSamples(), f, rate);
        EXPECT_NEAR (std::abs (h), 1.0, 1.0e-3) << f;
        // Comparing complex values checks the phase too, which the magnitude of 1 says nothing
        // about. The reference is squared for the two stages.
        EXPECT_LT (std::abs (h - std::pow (cookbookResponse (0, 1000.0, 2.0, 1.0, f), 2)), 2.0e-3) << f;
    }

    auto untouched = noise (2, 512);
    const auto copy = untouched;
    band.process (untouched);
    EXPECT_TRUE (identical (untouched, copy, 0)) << "the filtering cascade stays off";
}

TEST (FilterBand, OrdersAndShapesFromOutsideFallBackToDefaults)
{
    // Values as a damaged or hostile preset might hold them: they must never index past the
    // eight stages, and they filter as the default order (one stage) and shape (peak).
    for (int badOrder : { 0, 3, 9, 16, -4, 1 << 20 })
    {
        auto bad = noise (2, 4096), good = bad;

        // The second band keeps its default order and so serves as the reference.
        FilterBand a, b;
        a.order = badOrder;
        a.rebuildFilterCascades ((float) rate, 1200.0f, 1.0f, 2.0f);
        b.rebuildFilterCascades ((float) rate, 1200.0f, 1.0f, 2.0f);

        processInBlocks (a, bad, 512);
        processInBlocks (b, good, 512);
        EXPECT_TRUE (identical (bad, good, 0)) << badOrder;
    }

    // Shape 0 is the all-pass in cookbookResponse, but as a band's filterType it counts as invalid
    // and filters as a peak.
    for (int badShape : { 0, 9, -1, 1000 })
    {
        auto bad = noise (2, 4096), good = bad;

        FilterBand a, b;
        a.filterType = badShape;
        b.filterType = FilterBand::peak;
        a.rebuildFilterCascades ((float) rate, 1200.0f, 1.0f, 2.0f);
        b.rebuildFilterCascades ((float) rate, 1200.0f, 1.0f, 2.0f);

        processInBlocks (a, bad, 512);
        processInBlocks (b, good, 512);
        EXPECT_TRUE (identical (bad, good, 0)) << badShape;
    }

    EXPECT_EQ (FilterBand::validOrder (4), 4);
    // Invalid values go to the default and not to the nearest valid one: 5 becomes 1, not 4.
    EXPECT_EQ (FilterBand::validOrder (5), 1);
    EXPECT_EQ (FilterBand::validFilterType (3), 3);
    EXPECT_EQ (FilterBand::validFilterType (12), 8);
}

TEST (FilterBand, StagesSwitchedBackOnDoNotReplayOldSignal)
{
    FilterBand band;
    band.filterType = FilterBand::lowPass;
    band.order = 8;
    band.rebuildFilterCascades ((float) rate, 1000.0f, 2.0f, 1.0f);

    // Loud noise at order 8 leaves signal in the states of all eight stages.
    auto loud = noise (2, 8192);
    processInBlocks (band, loud, 512);

    // One stage left running on silence until its own state has died away.
    band.order = 1;
    juce::AudioBuffer<float> silence (2, 44100);
    silence.clear();
    processInBlocks (band, silence, 512);
    // Exact zero shows that the first stage has emptied. Sound after the switch back to order 8
    // could then only come from the stages that were idle.
    ASSERT_EQ (silence.getMagnitude (0, 512, 44100 - 512), 0.0f);

    band.order = 8;
    silence.clear();
    processInBlocks (band, silence, 512);
    EXPECT_EQ (silence.getMagnitude (0, 44100), 0.0f) << "stages 2 to 8 held state from the loud signal";
}

TEST (FilterBand, AMemoryThatIsNoLongerFiniteStartsAgainFromRest)
{
    // Owners run bands on signals of their own, behind the framework's checks: a value that is
    // not finite may still reach one. The band drops what the stage it hit gave that block and
    // carries on from rest, so once its memory has passed it sounds as if the block had been
    // silence.
    for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        FilterBand hit, clean;
        for (auto* band : { &hit, &clean })
        {
            band->filterType = FilterBand::lowPass;
            band->order = 4;
            band->rebuildFilterCascades ((float) rate, 2000.0f, 0.7f, 1.0f);
        }

        auto signal = noise (2, 512 * 12), copy = signal;
        // Both values fall in the second block, samples 512 to 1023, after the glide has ended
        // within the first. Channel 1 is hit on the block's last sample, which leaves no later
        // sample in that block to reveal the damage.
        signal.setSample (0, 512 + 100, bad);
        signal.setSample (1, 512 + 511, bad);
        copy.clear (0, 512, 512);
        copy.clear (1, 512, 512);   // the clean band hears silence in that block

        processInBlocks (hit, signal, 512);
        processInBlocks (clean, copy, 512);

        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < signal.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (signal.getSample (c, i))) << bad << ", channel " << c << " sample " << i;

            // Its memory (a few ms at 2 kHz) has passed after a few blocks.
            for (int i = 512 * 8; i < signal.getNumSamples(); ++i)
                ASSERT_NEAR (signal.getSample (c, i), copy.getSample (c, i), 1.0e-5f) << bad << ", channel " << c << " sample " << i;
        }
    }
}

// The comparison starts right after the rebuild and so covers the glide as well. It allows a
// tolerance because tiny states are flushed at block boundaries, and these differ between one call
// of 10000 samples and twenty of 500.
TEST (FilterBand, LongBlocksFilterLikeShortOnes)
{
    auto whole = noise (2, 10000), pieces = whole;

    FilterBand a, b;
    a.rebuildFilterCascades ((float) rate, 300.0f, 0.8f, 0.5f);
    b.rebuildFilterCascades ((float) rate, 300.0f, 0.8f, 0.5f);

    a.process (whole);
    processInBlocks (b, pieces, 500);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 10000; ++i)
            ASSERT_NEAR (whole.getSample (c, i), pieces.getSample (c, i), 1.0e-6f) << i;
}

// For the low-pass and high-pass the upper limit is 12 divided by the order: 12 / 4 = 3 and 12 / 8
// = 1.5. Shapes 6 and 7 keep 12 at the higher orders tested.
TEST (FilterBand, QRangeFollowsShapeAndOrder)
{
    struct Case { int shape, order; float maxQ; };

    for (auto c : { Case { 2, 4, 3.0f }, Case { 1, 1, 12.0f }, Case { 1, 8, 1.5f }, Case { 6, 4, 12.0f }, Case { 7, 8, 12.0f } })
    {
        FilterBand band;
        band.filterType = c.shape;
        band.order = c.order;
        EXPECT_EQ (band.getMaxQRange(), juce::Range<float> (0.1f, c.maxQ)) << c.shape << " " << c.order;
    }
}

TEST (FilterBand, DesignsFromAnotherThreadNeverCorruptTheAudio)
{
    FilterBand band;
    band.filterType = FilterBand::peak;
    band.order = 4;
    // Made before the thread starts, so the first audio block already has a usable design.
    band.rebuildFilterCascades ((float) rate, 1000.0f, 1.0f, 2.0f);

    std::atomic<bool> stop { false };
    std::thread designer ([&]
    {
        // Frequency and gain alternate together while Q follows a cycle of three, so the designs
        // repeat after six passes. Far apart as they are, a mix of two would be likely to show in
        // the output.
        for (int i = 0; ! stop; ++i)
            band.rebuildFilterCascades ((float) rate, i % 2 == 0 ? 200.0f : 9000.0f, i % 3 == 0 ? 0.5f : 4.0f, i % 2 == 0 ? 0.25f : 4.0f);
    });

    bool finite = true;

    // Failure ends the loop through a flag instead of an ASSERT, which would return from the test
    // and destroy a thread that is still joinable, ending the process.
    for (int block = 0; block < 400 && finite; ++block)
    {
        auto buffer = noise (2, 256, block);
        band.process (buffer);
        // Noise within 1 and a peak gain of at most 4 stay far below 1000, so reaching that limit
        // means the filter has become unstable.
        finite = std::isfinite (buffer.getMagnitude (0, 256)) && buffer.getMagnitude (0, 256) < 1000.0f;
    }

    // Must come before join, as the designer loops until it sees the flag.
    stop = true;
    designer.join();
    EXPECT_TRUE (finite);
}

} // namespace filterBandTest
