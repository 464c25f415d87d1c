// Samples that are not audio (NaN, infinities, absurd levels) where they enter the system and
// where they would leave a processor: they count as silence, and no filter, meter or host
// ever gets them.

#include "FrameworkTestProcessors.h"

#include "framework/AudioSanity.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <numeric>

namespace audioSanityTest
{
using namespace lumenara::test;

namespace
{
    constexpr auto notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr auto infinity = std::numeric_limits<float>::infinity();

    /** The scaler with a fault in its own arithmetic for one block. */
    class FaultyProcessor : public ScaleProcessor
    {
    public:
        using ScaleProcessor::ScaleProcessor;

        void processBlock_internal (juce::AudioBuffer<float>& b, juce::MidiBuffer& m) override
        {
            ScaleProcessor::processBlock_internal (b, m);

            if (std::exchange (faultNextBlock, false))
            {
                b.setSample (0, 7, notANumber);
                b.setSample (1, 9, -infinity);
            }
        }

        bool faultNextBlock = false;
    };

    /** One block of 0.4 with the given values at positions 10, 20, 30 … of both channels. */
    juce::AudioBuffer<float> blockWith (std::initializer_list<float> values)
    {
        auto b = constantBuffer (2, 441, 0.4f);
        int position = 10;
        for (const auto v : values)
        {
            b.setSample (0, position, v);
            b.setSample (1, position, v);
            position += 10;
        }
        return b;
    }
}

TEST (AudioSanity, WhatCountsAsSilenceWhereAudioEntersAndInside)
{
    // Where audio enters the system anything not finite or beyond +60 dBFS is silenced; inside,
    // between processors, only what is not finite.
    const struct { float value, entering, inside; } cases[] = {
        { notANumber, 0.0f, 0.0f },  { infinity, 0.0f, 0.0f },     { -infinity, 0.0f, 0.0f },
        { 1.0e38f, 0.0f, 1.0e38f },  { -1001.0f, 0.0f, -1001.0f }, { 1000.0f, 1000.0f, 1000.0f },
        { -0.25f, -0.25f, -0.25f },  { 0.0f, 0.0f, 0.0f },         { 1.0e-40f, 1.0e-40f, 1.0e-40f },
    };

    const auto n = (int) std::size (cases);
    juce::AudioBuffer<float> entering (2, n), inside (2, n);
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 2; ++c)
        {
            entering.setSample (c, c == 0 ? i : n - 1 - i, cases[i].value);
            inside.setSample (c, c == 0 ? i : n - 1 - i, cases[i].value);
        }

    EXPECT_EQ (AudioSanity::silenceNonAudio (entering, n), 2 * 5);
    EXPECT_EQ (AudioSanity::silenceNonFinite (inside, n), 2 * 3);

    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 2; ++c)
        {
            const auto at = c == 0 ? i : n - 1 - i;
            EXPECT_EQ (entering.getSample (c, at), cases[i].entering) << cases[i].value;
            EXPECT_EQ (inside.getSample (c, at), cases[i].inside) << cases[i].value;
        }

    EXPECT_EQ (AudioSanity::describeReplaced (0), "");
    EXPECT_EQ (AudioSanity::describeReplaced (1), "1 sample that is not a number, infinite or far beyond full scale, read as silence");
}

TEST (AudioSanity, WhereverOneSampleThatIsNotAudioLiesItAloneIsSilenced)
{
    // The entering pass looks at several samples at once: one bad sample at any place of a
    // run (first, last, inside a group, after whole groups) is found, and nothing else moves.
    constexpr int n = 37;

    for (const auto bad : { notANumber, -infinity, 1.0e38f, -1000.5f })
        for (int at = 0; at < n; ++at)
        {
            std::array<float, n> run;
            for (int i = 0; i < n; ++i)
                run[(size_t) i] = i % 2 == 0 ? -1000.0f : 0.5f - 0.01f * (float) i;
            run[(size_t) at] = bad;
            auto expected = run;
            expected[(size_t) at] = 0.0f;

            EXPECT_EQ (AudioSanity::silenceNonAudio (run.data(), n), 1) << bad << " at " << at;
            EXPECT_EQ (run, expected) << bad << " at " << at;
        }
}

TEST (AudioSanity, AProcessorHearsSilenceWhereWhatArrivesIsNotAudio)
{
    // The master takes the host's input: absurd levels are no audio either. An effect inside
    // the system keeps a loud signal that another effect made on purpose.
    for (const auto master : { true, false })
    {
        ScaleProcessor p;
        p.setAsMasterProcessor (master);
        p.prepareToPlay (44100.0, 441);
        ASSERT_TRUE (waitUntilLoaded (p));
        runBlocks (p, 20, 441, 0.4f);   // the stages have faded in

        auto b = blockWith ({ notANumber, infinity, -infinity, 1.0e38f, 2000.0f });
        juce::MidiBuffer midi;
        p.processBlock (b, midi);

        const float expected[] { 0.0f, 0.0f, 0.0f, master ? 0.0f : 0.5e38f, master ? 0.0f : 1000.0f };
        for (int c = 0; c < 2; ++c)
        {
            for (int k = 0; k < 5; ++k)
                EXPECT_EQ (b.getSample (c, 10 + 10 * k), expected[k]) << (master ? "master" : "effect") << ", value " << k;

            EXPECT_NEAR (b.getSample (c, 5), 0.2f, 1.0e-6f);
            EXPECT_NEAR (b.getSample (c, 440), 0.2f, 1.0e-6f);
        }
    }
}

TEST (AudioSanity, NothingThatIsNotFiniteLeavesAProcessor)
{
    FaultyProcessor p;
    p.prepareToPlay (44100.0, 441);
    ASSERT_TRUE (waitUntilLoaded (p));
    runBlocks (p, 20, 441, 0.4f);

    p.faultNextBlock = true;
    const auto faulty = runBlocks (p, 1, 441, 0.4f);
    EXPECT_EQ (faulty.getSample (0, 7), 0.0f);
    EXPECT_EQ (faulty.getSample (1, 9), 0.0f);
    EXPECT_NEAR (faulty.getSample (0, 8), 0.2f, 1.0e-6f);

    const auto next = runBlocks (p, 1, 441, 0.4f);
    EXPECT_NEAR (next.getSample (0, 7), 0.2f, 1.0e-6f);
}

//==============================================================================
/** Every internal effect as a host runs it (the master of its instance), one type per test. */
class EveryEffectsInput : public ::testing::TestWithParam<int>
{
protected:
    static constexpr double rate = 48000.0;
    static constexpr int blockSize = 512, length = 72000;

    /** A second and a half of a chord; damaged, with a NaN, infinities and a huge sample in it
        (positions 0.2, 0.4 and 0.6 s), otherwise with silence in their place. */
    static juce::AudioBuffer<float> chord (bool damaged)
    {
        juce::AudioBuffer<float> b (2, length);
        for (int i = 0; i < length; ++i)
            for (int c = 0; c < 2; ++c)
            {
                float v = 0.0f;
                for (const auto hz : { 261.63, 329.63, 392.0 })
                    v += 0.2f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / rate);
                b.setSample (c, i, v);
            }

        const float bad[][2] { { notANumber, notANumber }, { infinity, -infinity }, { 1.0e38f, -1.0e38f } };
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 2; ++c)
                b.setSample (c, 9600 * (k + 1), damaged ? bad[k][c] : 0.0f);
        return b;
    }

    /** A fresh instance's saved state: it holds whatever the instance drew at random (noise
        and phase seeds), so instances restored from it render one input alike. */
    static juce::MemoryBlock freshState()
    {
        juce::MemoryBlock state;
        InternalPlugin::CreatePluginInstance (GetParam())->getStateInformation (state);
        return state;
    }

    /** A fresh instance restored from `state`, switched on (some effects start off), through its
        framework block. */
    static juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, const juce::MemoryBlock& state)
    {
        auto p = InternalPlugin::CreatePluginInstance (GetParam());
        p->setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_TRUE (waitUntilLoaded (*p)); // applied before the settings below, not over them
        p->setAsMasterProcessor (true);
        p->enabledParam.setParamValue (1.0f);

        // Settings under which these effects once turned a NaN into a lasting output.
        for (int i = 0; i < p->getNumParams(); ++i)
        {
            auto* param = p->getControlParameter (i);
            const auto name = param->getName();
            if ((p->getName() == "Ruveziriz 5" && name.startsWith ("Dist")) || (p->getName() == "AutoFilter" && name == "Res"))
                param->setValue (name == "Res" ? 0.0f : 1.0f);
        }

        p->prepareToPlay (rate, blockSize);
        EXPECT_TRUE (waitUntilLoaded (*p));

        juce::AudioBuffer<float> out (input), block (2, blockSize);
        juce::MidiBuffer midi;
        for (int start = 0; start < length; start += blockSize)
        {
            const auto n = juce::jmin (blockSize, length - start);
            block.setSize (2, n, false, false, true);
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, input, c, start, n);

            midi.clear();
            {
                const juce::ScopedLock sl (p->getCallbackLock());
                p->processBlock (block, midi);
            }

            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, start, block, c, 0, n);
        }

        return out;
    }

    static double rmsOf (const juce::AudioBuffer<float>& b, int c, int start, int n)
    {
        double sum = 0.0;
        for (int i = start; i < start + n; ++i)
            sum += (double) b.getSample (c, i) * b.getSample (c, i);
        return std::sqrt (sum / n);
    }
};

TEST_P (EveryEffectsInput, HearsSilenceForSamplesThatAreNotAudio)
{
    const auto state = freshState();
    const auto heard = render (chord (true), state);
    const auto reference = render (chord (false), state);
    const auto again = render (chord (false), state);
    const auto name = InternalPlugin::CreatePluginInstance (GetParam())->getName();

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            ASSERT_TRUE (std::isfinite (heard.getSample (c, i))) << name << ", channel " << c << " sample " << i;

    // An effect that renders the same input the same way renders the damaged input as if those
    // samples had been silence. One that does not even from one saved state (free-running noise)
    // ends near the level of the undamaged render, with no constant added.
    bool repeatable = true;
    for (int c = 0; c < 2 && repeatable; ++c)
        for (int i = 0; i < length && repeatable; ++i)
            repeatable = again.getSample (c, i) == reference.getSample (c, i);

    for (int c = 0; c < 2; ++c)
    {
        if (repeatable)
        {
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (heard.getSample (c, i), reference.getSample (c, i)) << name << ", channel " << c << " sample " << i;
            continue;
        }

        const auto tail = 12000;
        const auto mean = std::accumulate (heard.getReadPointer (c, length - tail), heard.getReadPointer (c, length), 0.0) / tail;
        EXPECT_NEAR (juce::Decibels::gainToDecibels (rmsOf (heard, c, length - tail, tail) / rmsOf (reference, c, length - tail, tail)), 0.0, 6.0) << name;
        EXPECT_LT (std::abs (mean), 0.01) << name;
    }
}

INSTANTIATE_TEST_SUITE_P (AllTypes, EveryEffectsInput, ::testing::ValuesIn (InternalPlugin::getBuildableTypes()));
} // namespace audioSanityTest
