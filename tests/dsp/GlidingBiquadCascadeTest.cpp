#include "dsp/GlidingBiquadCascade.h"
#include "support/VectorWidths.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace glidingBiquadCascadeTest
{
namespace
{
    // A resonant low-pass at 1 kHz and one at 5 kHz, for 48 kHz (RBJ, normalised by a0).
    GlidingBiquadCascade::Coefficients lowPass (double frequency)
    {
        auto c = juce::dsp::IIR::Coefficients<double>::makeLowPass (48000.0, frequency, 4.0);
        const auto* raw = c->getRawCoefficients();
        return { raw[0], raw[1], raw[2], raw[3], raw[4] };
    }

    // A peak at 2 kHz, +9 dB: b2 differs from b0, unlike a low-pass's.
    GlidingBiquadCascade::Coefficients peak (double frequency)
    {
        auto c = juce::dsp::IIR::Coefficients<double>::makePeakFilter (48000.0, frequency, 2.0, 2.8);
        const auto* raw = c->getRawCoefficients();
        return { raw[0], raw[1], raw[2], raw[3], raw[4] };
    }

    // A high-pass, Q 1, at 48 kHz.
    GlidingBiquadCascade::Coefficients highPass (double frequency)
    {
        auto c = juce::dsp::IIR::Coefficients<double>::makeHighPass (48000.0, frequency, 1.0);
        const auto* raw = c->getRawCoefficients();
        return { raw[0], raw[1], raw[2], raw[3], raw[4] };
    }

    juce::AudioBuffer<double> noise (int length, unsigned seed)
    {
        juce::AudioBuffer<double> buffer (2, length);
        std::mt19937 random (seed);
        std::uniform_real_distribution<double> value (-1.0, 1.0);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                buffer.setSample (ch, i, value (random));

        return buffer;
    }

    /** JUCE's own biquad, one channel, over the same runs of a glide the cascade makes. */
    struct Reference
    {
        juce::dsp::IIR::Coefficients<double>::Ptr coefficients { new juce::dsp::IIR::Coefficients<double>() };
        juce::dsp::IIR::Filter<double> filter { coefficients };

        void run (const GlidingBiquadCascade::Coefficients& c, double* samples, int length)
        {
            std::copy (c.begin(), c.end(), coefficients->getRawCoefficients());
            juce::dsp::AudioBlock<double> block (&samples, 1, (size_t) length);
            filter.process (juce::dsp::ProcessContextReplacing<double> (block));
        }
    };

    TEST (GlidingBiquadCascade, BothChannelsTogetherGiveWhatJuceGivesForEachAlone)
    {
        // Settled coefficients: every block is one run, so JUCE's filter over the block is
        // the reference, whichever channels run. The cascade regroups the recurrence for a
        // shorter chain from one output to the next, so it rounds otherwise: each sample must
        // be within 1e-12 of the signal's peak, far closer than any change to the filter
        // could come; a channel left out must be left as it came, bit for bit.
        // A peak's b2 is not its b0, and a low-pass far below the rate carries terms that
        // nearly cancel.
        struct Case { const char* what; GlidingBiquadCascade::Coefficients design; bool left, right; };
        const Case cases[] = {
            { "both", lowPass (1000.0), true, true },
            { "left alone", lowPass (1000.0), true, false },
            { "right alone", lowPass (1000.0), false, true },
            { "a peak, both", peak (2000.0), true, true },
            { "a low-pass at 20 Hz, both", lowPass (20.0), true, true },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            GlidingBiquadCascade cascade;
            cascade.setGlideLength (0);
            cascade.setTargets (c.design);

            Reference reference[2];
            const auto input = noise (300, 7);
            auto expected = input;

            for (int start = 0; start < input.getNumSamples(); start += 100)
            {
                juce::AudioBuffer<double> block (2, 100);
                for (int ch = 0; ch < 2; ++ch)
                    block.copyFrom (ch, 0, input, ch, start, 100);

                cascade.process (block, 100, 1, c.left, c.right);

                for (int ch = 0; ch < 2; ++ch)
                {
                    const auto runs = ch == 0 ? c.left : c.right;
                    if (runs)
                        reference[ch].run (c.design, expected.getWritePointer (ch, start), 100);

                    const auto tolerance = runs ? 1.0e-12 * expected.getMagnitude (ch, 0, start + 100) : 0.0;
                    for (int i = 0; i < 100; ++i)
                        ASSERT_NEAR (block.getSample (ch, i), expected.getSample (ch, start + i), tolerance) << "channel " << ch << " sample " << start + i;
                }
            }
        }
    }

    TEST (GlidingBiquadCascade, AGlideFiltersBothChannelsAsEachWouldBeFilteredAlone)
    {
        // A glide from 1 kHz to 5 kHz over 64 steps, two stages: the channels must not leak
        // into each other, and the one-register form must equal the one-channel form.
        auto run = [] (bool left, bool right)
        {
            GlidingBiquadCascade cascade;
            cascade.setGlideLength (0);
            cascade.setTargets (lowPass (1000.0));
            cascade.setGlideLength (64);
            cascade.setTargets (lowPass (5000.0));

            auto buffer = noise (256, 11);
            cascade.process (buffer, 256, 2, left, right);
            return buffer;
        };

        const auto both = run (true, true);
        const auto leftAlone = run (true, false);
        const auto rightAlone = run (false, true);

        for (int i = 0; i < 256; ++i)
        {
            ASSERT_EQ (both.getSample (0, i), leftAlone.getSample (0, i)) << i;
            ASSERT_EQ (both.getSample (1, i), rightAlone.getSample (1, i)) << i;
        }

        // The channel left out is left as it came.
        EXPECT_EQ (leftAlone.getSample (1, 100), noise (256, 11).getSample (1, 100));
    }

    TEST (GlidingBiquadCascade, AStreamCutIntoCallsOfAnyLengthsFiltersAsOneCallDoes)
    {
        // A glide of 480 steps from 1 kHz to 5 kHz and a tail into silence, through two
        // stages: its runs and rests fall on the same samples however the calls cut it.
        auto run = [] (std::initializer_list<int> pattern)
        {
            GlidingBiquadCascade cascade;
            cascade.setGlideLength (0);
            cascade.setTargets (lowPass (1000.0));
            cascade.setGlideLength (480);
            cascade.setTargets (lowPass (5000.0));

            auto stream = noise (2048, 5);
            for (int i = 1024; i < 2048; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    stream.setSample (ch, i, 0.0);

            auto lengths = std::vector<int> (pattern);
            for (int start = 0, k = 0; start < stream.getNumSamples(); ++k)
            {
                const auto n = juce::jmin (lengths[(size_t) k % lengths.size()], stream.getNumSamples() - start);
                juce::AudioBuffer<double> piece (stream.getArrayOfWritePointers(), 2, start, n);
                cascade.process (piece, n, 2, true, true);
                start += n;
            }

            return stream;
        };

        const auto whole = run ({ 2048 });
        for (const auto pattern : { std::initializer_list<int> { 1 }, { 7 }, { 32 }, { 100, 3, 41 } })
        {
            const auto cut = run (pattern);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < whole.getNumSamples(); ++i)
                    ASSERT_EQ (cut.getSample (ch, i), whole.getSample (ch, i)) << "first call " << *pattern.begin() << ", channel " << ch << ", sample " << i;
        }
    }

    TEST (GlidingBiquadCascade, AGlideAfterAJumpFiltersTheSameWhateverWentThroughBefore)
    {
        // A filter that settled on silence before (any number of samples) and one that did
        // not: from the same jump on, the same glide gives the same samples.
        auto run = [] (int silenceBefore)
        {
            GlidingBiquadCascade cascade;
            cascade.setGlideLength (480);

            juce::AudioBuffer<double> silence (2, juce::jmax (1, silenceBefore));
            silence.clear();
            cascade.process (silence, silenceBefore, 2, true, true);

            cascade.jumpTo (lowPass (1000.0));
            cascade.setTargets (lowPass (5000.0));

            auto stream = noise (1024, 9);
            cascade.process (stream, stream.getNumSamples(), 2, true, true);
            return stream;
        };

        const auto fresh = run (0);
        for (const auto before : { 1, 37, 402, 480 })
        {
            const auto after = run (before);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < fresh.getNumSamples(); ++i)
                    ASSERT_EQ (after.getSample (ch, i), fresh.getSample (ch, i)) << before << " samples before, channel " << ch << ", sample " << i;
        }
    }

    TEST (GlidingBiquadCascade, AStageThatWasInactiveTakesUpTheTargetsItMissedAsIfItHadTakenEachAtOnce)
    {
        // The second stage glides part-way, sits out while the targets change, and comes back:
        // it must filter as a stage that took each change while standing still (here made
        // active for calls of no samples, which move no glide).
        struct Case { const char* what; int glideLength; std::vector<double> targetsWhileOut; };
        const Case cases[] = {
            { "a new target", 480, { 2000.0 } },
            { "away and back to the target it had", 480, { 2000.0, 5000.0 } },
            { "several, the last one new", 480, { 2000.0, 5000.0, 3000.0 } },
            { "none", 480, {} },
            { "without glides", 0, { 2000.0, 5000.0 } },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);

            auto run = [&c] (bool takeEachAtOnce)
            {
                GlidingBiquadCascade cascade;
                cascade.setGlideLength (c.glideLength);
                cascade.jumpTo (lowPass (1000.0));
                cascade.setTargets (lowPass (5000.0));

                auto first = noise (130, 3);
                cascade.process (first, first.getNumSamples(), 2, true, true);

                auto alone = noise (70, 4);
                cascade.process (alone, alone.getNumSamples(), 1, true, true);

                juce::AudioBuffer<double> none (2, 1);
                for (const auto frequency : c.targetsWhileOut)
                {
                    if (takeEachAtOnce)
                        cascade.process (none, 0, 2, true, true);

                    cascade.setTargets (lowPass (frequency));

                    if (takeEachAtOnce)
                        cascade.process (none, 0, 1, true, true);
                }

                auto after = noise (600, 5);
                cascade.process (after, after.getNumSamples(), 2, true, true);
                return std::make_pair (after, cascade.getCurrentCoefficients (1));
            };

            const auto [lazy, lazyCoefficients] = run (false);
            const auto [eager, eagerCoefficients] = run (true);
            EXPECT_EQ (lazyCoefficients, eagerCoefficients);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < eager.getNumSamples(); ++i)
                    ASSERT_EQ (lazy.getSample (ch, i), eager.getSample (ch, i)) << "channel " << ch << ", sample " << i;
        }
    }

    TEST (GlidingBiquadCascade, AFadingTailSettlesToExactZeroRatherThanDenormals)
    {
        // Silence in: the ringing decays, and once below 1e-8 the memories hold exact zeros.
        // A high-pass far below the rate carries terms that partly cancel: settling only
        // some of them would leave a memory larger than before, which eight stages keep
        // feeding from rest to rest instead of letting it die.
        struct Case { const char* what; GlidingBiquadCascade::Coefficients design; int stages; };
        const Case cases[] = {
            { "a low-pass, two stages", lowPass (1000.0), 2 },
            { "a high-pass at 150 Hz, eight stages", highPass (150.0), 8 },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            GlidingBiquadCascade cascade;
            cascade.setGlideLength (0);
            cascade.setTargets (c.design);

            auto buffer = noise (64, 3);
            cascade.process (buffer, 64, c.stages, true, true);

            for (int block = 0; block < 200; ++block)
            {
                buffer.clear();
                cascade.process (buffer, 64, c.stages, true, true);
            }

            EXPECT_EQ (buffer.getMagnitude (0, 0, 64), 0.0);
            EXPECT_EQ (buffer.getMagnitude (1, 0, 64), 0.0);
        }
    }

    TEST (GlidingBiquadCascade, FloatChannelsFilterAsADoubleBufferRoundedOnceAtTheEnd)
    {
        // Glides, settled stretches and a rest through one, two and eight stages, in calls of
        // uneven lengths, with each channel alone and both: the float form must give the
        // double form's output rounded to float, bit for bit.
        struct Case { int stages; bool left, right; };
        const Case cases[] = { { 1, true, true }, { 2, true, true }, { 8, true, true }, { 1, true, false }, { 2, false, true } };

        testsupport::withEachVectorWidth ([&]
        {
            for (const auto& c : cases)
            {
                SCOPED_TRACE (testing::Message() << c.stages << " stages, left " << c.left << ", right " << c.right);

                GlidingBiquadCascade viaDouble, viaFloat;
                for (auto* cascade : { &viaDouble, &viaFloat })
                {
                    cascade->setGlideLength (0);
                    cascade->setTargets (lowPass (1000.0));
                    cascade->setGlideLength (300);
                    cascade->setTargets (lowPass (5000.0));
                }

                const auto input = noise (1500, 13);
                juce::AudioBuffer<float> floats (2, input.getNumSamples());
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < input.getNumSamples(); ++i)
                        floats.setSample (ch, i, (float) input.getSample (ch, i));

                const int lengths[] = { 37, 480, 1, 256, 91 };
                for (int start = 0, k = 0; start < input.getNumSamples(); ++k)
                {
                    const auto n = juce::jmin (lengths[k % 5], input.getNumSamples() - start);

                    juce::AudioBuffer<double> piece (2, n);
                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < n; ++i)
                            piece.setSample (ch, i, (double) floats.getSample (ch, start + i));

                    viaDouble.process (piece, n, c.stages, c.left, c.right);
                    float* const channels[] { floats.getWritePointer (0, start), floats.getWritePointer (1, start) };
                    viaFloat.process (channels, n, c.stages, c.left, c.right);

                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < n; ++i)
                            ASSERT_EQ (floats.getSample (ch, start + i), (float) piece.getSample (ch, i)) << "channel " << ch << ", sample " << start + i;

                    start += n;
                }
            }
        });
    }

    TEST (GlidingBiquadCascade, GlidesStepAsJuceSmoothedValuesDoOverEachRun)
    {
        // Each coefficient glides as a juce::SmoothedValue<double> stepped sample by sample,
        // filtering each run of 10 with the values reached at its end: retargets mid-glide,
        // a glide retimed while it moves and one ending inside a run, in calls of uneven lengths.
        // Coefficients retargeted alone leave their neighbours' glides at other stages, so
        // glides stepped two at a time meet partners that end sooner or later than they do.
        struct Case { const char* what; int glideLength; int retimeAt; int retimeLength; bool someAlone; };
        const Case cases[] = {
            { "a glide longer than the calls", 300, -1, 0, false },
            { "a glide ending inside a run", 27, -1, 0, false },
            { "retimed while it moves", 300, 140, 45, false },
            { "retimed to a jump", 300, 140, 0, false },
            { "some coefficients retargeted alone", 300, -1, 0, true },
            { "some retargeted alone, ending inside runs", 47, -1, 0, true },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);

            GlidingBiquadCascade cascade;
            std::array<juce::SmoothedValue<double>, 5> reference;

            auto retime = [&] (int length)
            {
                cascade.setGlideLength (length);
                for (auto& glide : reference)
                {
                    const auto current = (double) (float) glide.getCurrentValue();
                    const auto target = (double) (float) glide.getTargetValue();
                    glide.reset (length);
                    glide.setCurrentAndTargetValue (current);
                    glide.setTargetValue (target);
                }
            };

            GlidingBiquadCascade::Coefficients lastTargets {};

            auto retargetTo = [&] (const GlidingBiquadCascade::Coefficients& targets)
            {
                cascade.setTargets (targets);
                for (size_t k = 0; k < 5; ++k)
                    reference[k].setTargetValue (targets[k]);
                lastTargets = targets;
            };

            auto retarget = [&] (double frequency) { retargetTo (lowPass (frequency)); };

            retime (0);
            retarget (1000.0);
            retime (c.glideLength);
            retarget (5000.0);

            juce::AudioBuffer<double> buffer (2, 64);
            buffer.clear();
            GlidingBiquadCascade::Coefficients expected {};
            const int lengths[] = { 7, 33, 10, 64, 1, 25 };
            auto retimed = false;

            for (int done = 0, call = 0; done < 700; ++call)
            {
                if (call == 4)
                    retarget (2000.0);   // within the first glide

                if (c.someAlone && (call == 6 || call == 9))
                {
                    auto targets = lastTargets;
                    targets[call == 6 ? 1 : 2] *= 0.75;
                    targets[4] *= call == 6 ? 0.5 : 0.9;
                    retargetTo (targets);
                }

                if (c.retimeAt >= 0 && ! retimed && done >= c.retimeAt)
                {
                    retime (c.retimeLength);
                    retimed = true;
                }

                const auto n = lengths[call % 6];
                cascade.process (buffer, n, 1, true, true);

                for (int i = done; i < done + n; ++i)
                    if (i % 10 == 0)
                        for (size_t k = 0; k < 5; ++k)
                        {
                            for (int step = 0; step < 10; ++step)
                                reference[k].getNextValue();
                            expected[k] = reference[k].getCurrentValue();
                        }

                done += n;
                ASSERT_EQ (cascade.getCurrentCoefficients (0), expected) << "after sample " << done;
            }
        }
    }

    TEST (GlidingBiquadCascade, FloatChannelsTogetherGiveWhatEachGivesAlone)
    {
        // Both float channels go through the stages four frames at a time, then two and one
        // where a run leaves fewer: through one stage (float to float) and three (float to
        // double, double to double, double to float), over glides and settled stretches in
        // calls of uneven lengths, each channel must be what it is when filtered alone, in
        // either vector width, for a low-pass (whose b2 is its b0) and a peak (whose is not).
        using Design = GlidingBiquadCascade::Coefficients (*) (double);
        struct Case { const char* what; Design design; int stages; };
        const Case cases[] = { { "low-pass", lowPass, 1 }, { "low-pass", lowPass, 3 }, { "peak", peak, 1 }, { "peak", peak, 3 } };

        testsupport::withEachVectorWidth ([&]
        {
            for (const auto& c : cases)
            {
                SCOPED_TRACE (testing::Message() << c.what << ", " << c.stages << " stages");

                auto run = [&c] (bool left, bool right)
                {
                    const auto stages = c.stages;
                    GlidingBiquadCascade cascade;
                    cascade.setGlideLength (0);
                    cascade.setTargets (c.design (1000.0));
                    cascade.setGlideLength (250);
                    cascade.setTargets (c.design (5000.0));

                    const auto input = noise (1200, 17);
                    juce::AudioBuffer<float> floats (2, input.getNumSamples());
                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < input.getNumSamples(); ++i)
                            floats.setSample (ch, i, (float) input.getSample (ch, i));

                    const int lengths[] = { 37, 3, 480, 13, 64, 9 };
                    for (int start = 0, k = 0; start < floats.getNumSamples(); ++k)
                    {
                        const auto n = juce::jmin (lengths[k % 6], floats.getNumSamples() - start);
                        if (k == 3)
                            cascade.setTargets (c.design (300.0));

                        float* const channels[] { floats.getWritePointer (0, start), floats.getWritePointer (1, start) };
                        cascade.process (channels, n, stages, left, right);
                        start += n;
                    }

                    return floats;
                };

                const auto both = run (true, true);
                const auto leftAlone = run (true, false);
                const auto rightAlone = run (false, true);

                for (int i = 0; i < both.getNumSamples(); ++i)
                {
                    ASSERT_EQ (both.getSample (0, i), leftAlone.getSample (0, i)) << i;
                    ASSERT_EQ (both.getSample (1, i), rightAlone.getSample (1, i)) << i;
                }
            }
        });
    }
}
} // namespace glidingBiquadCascadeTest
