/*
 * Drives the stereoizer as a complete processor and checks both its settings and its sound. The
 * tests that render or move parameters first put a 48 kHz device setup in the shared transport,
 * then create the processor and, where audio is measured, set the width before preparing it.
 * Longer signals go through a helper that cuts them into host blocks, processes those in place and
 * joins the results, so the output can be compared sample by sample with an untouched input. The
 * delay at zero width, the correlation of the two sides, the coupling of the frequency bounds and
 * the goniometer queue counts are the measured results.
 */
#include "effects/modulation/StereoizerProcessor.h"
#include "framework/InternalPluginType.h"

#include "dsp/EffectTestSupport.h"
#include "dsp/FFTTestSupport.h"
#include "support/AllocationCount.h"

#include <gtest/gtest.h>

namespace stereoizerTest
{
TEST (Stereoizer, ParametersAreTheOnesItsEmbeddersAddressByIndex)
{
    StereoizerProcessor stereoizer;

    // Starting value and default are separate columns because they differ for the bounds: Min Freq
    // starts at 20 Hz while its default is 200 Hz, and Max Freq starts at 20000 Hz with a default
    // of 8000 Hz.
    const struct { const char* name; float value, lowest, highest, defaultValue; const char* units; } expected[] = {
        { "Mix", 100.0f, 0.0f, 100.0f, 100.0f, "%" },
        { "Width", 0.5f, 0.0f, 1.0f, 0.5f, "" },
        { "Min Freq", 20.0f, 20.0f, 20000.0f, 200.0f, "Hz" },
        { "Max Freq", 20000.0f, 20.0f, 20000.0f, 8000.0f, "Hz" },
    };

    // Fatal checks, since the loop below asks for parameters by index and dereferences what it
    // gets.
    ASSERT_EQ (stereoizer.getNumParams(), 4);
    ASSERT_EQ (stereoizer.getParameters().size(), 4);

    for (int i = 0; i < 4; ++i)
    {
        auto* p = stereoizer.getControlParameter (i);
        const auto& e = expected[i];
        EXPECT_EQ (p->getName(), e.name);
        // The tolerance scales with the top of the range: 1 for Mix, 0.01 for Width and 200 Hz for
        // the two bounds.
        EXPECT_NEAR (p->getParamValue(), e.value, 0.01f * e.highest) << e.name;
        EXPECT_NEAR (p->getCurrentRange().start, e.lowest, 1e-3f) << e.name;
        EXPECT_NEAR (p->getCurrentRange().end, e.highest, 1e-3f) << e.name;
        // The default is kept as a proportion of the widest range, so it is turned back into units
        // linearly. Min Freq's 200 Hz is 20 + p * 19980 with p about 0.009.
        EXPECT_NEAR (p->getMaxRange().start + p->getDefaultProportion() * (p->getMaxRange().end - p->getMaxRange().start),
                     e.defaultValue, 1e-3f * e.highest) << e.name;
        EXPECT_EQ (p->getUnits(), e.units) << e.name;
    }

    // The index and the public member must lead to the same underlying parameter, or a change made
    // by index would miss the one the member refers to.
    EXPECT_EQ (stereoizer.getControlParameter (StereoizerProcessor::mixIndex)->getParam(), stereoizer.mixParam.getParam());
    EXPECT_EQ (stereoizer.getName(), "Stereoizer");
    EXPECT_EQ (stereoizer.pluginId, STEREOIZER_TYPE);
}

namespace
{
    constexpr double rate = 48000.0;

    // The transport member is built before the constructor body runs, so the body can already use
    // it. Tests declare this object first, which makes it outlive the processors declared after
    // it.
    struct DeviceAt48k
    {
        DeviceAt48k()  { transport.shared->setDeviceSetup (rate, 512); }
        ffttest::SharedTransport transport;
    };

    /** Two unlike channels of noise and tones. */
    juce::AudioBuffer<float> stereoInput (int numSamples, int seed = 3)
    {
        // A fixed seed makes the noise repeatable: two calls with the same length and seed return
        // the same samples.
        juce::Random random (seed);
        auto b = effecttest::tones ({ 330.0, 2900.0 }, 0.2, numSamples, rate);
        for (int i = 0; i < numSamples; ++i)
        {
            b.addSample (0, i, 0.2f * (random.nextFloat() - 0.5f));
            // The product starts with the double 0.001, so i * i is never formed as an int and
            // cannot overflow. The sweep is slow, reaching 0.002 radians per sample at the end,
            // about 15 Hz.
            b.addSample (1, i, 0.3f * (float) std::sin (0.001 * i * i / numSamples));
        }
        return b;
    }

    /** The block's own processing, in blocks of the given lengths in turn. */
    juce::AudioBuffer<float> stereoize (StereoizerProcessor& s, const juce::AudioBuffer<float>& input, std::vector<int> lengths)
    {
        juce::AudioBuffer<float> out (input.getNumChannels(), input.getNumSamples());
        juce::MidiBuffer midi;
        // Cycles through the lengths by remainder, so the list must not be empty and must hold
        // positive lengths, or the loop would not advance.
        size_t which = 0;

        for (int start = 0; start < input.getNumSamples();)
        {
            // The last block shrinks to what is left. With lengths 480, 480, 100, 480 and 12288
            // samples, seven rounds cover 10780, then 480, 480 and 100 leave a final block of 448.
            const auto n = juce::jmin (lengths[which++ % lengths.size()], input.getNumSamples() - start);
            juce::AudioBuffer<float> block (input.getNumChannels(), n);
            for (int c = 0; c < input.getNumChannels(); ++c)
                block.copyFrom (c, 0, input, c, start, n);
            // Processing overwrites the block, which is a copy, so the caller's input stays intact
            // for comparison.
            s.processBlock_internal (block, midi);
            for (int c = 0; c < input.getNumChannels(); ++c)
                out.copyFrom (c, start, block, c, 0, n);
            start += n;
        }
        return out;
    }

    // Averages the first two channels; a single channel is returned at full level, which is what
    // the one-channel case relies on.
    float monoOf (const juce::AudioBuffer<float>& b, int i)
    {
        return b.getNumChannels() > 1 ? 0.5f * (b.getSample (0, i) + b.getSample (1, i)) : b.getSample (0, i);
    }
}

TEST (Stereoizer, WithoutWidthBothSidesAreTheMonoFoldLouderAndLate)
{
    DeviceAt48k device;

    struct Case { int prepared; std::vector<int> lengths; int channels; int latency; };
    const Case cases[] {
        { 512, { 512 }, 2, 511 },             // one sample short of a frame, at any block size
        { 512, { 512 }, 1, 511 },             // one channel: taken as it is, not halved
        { 480, { 480, 480, 100, 480 }, 2, 511 }, // off the hop grid alike
    };

    for (const auto& c : cases)
    {
        StereoizerProcessor s;
        s.getControlParameter (StereoizerProcessor::widthIndex)->setParamValue (0.0f);
        s.prepareToPlay (rate, c.prepared);
        // The frame stays at 512 for the prepared size of 480 as well, so the latency does not
        // depend on the host's block size in these cases.
        EXPECT_EQ (s.getFrameSize(), 512);
        EXPECT_EQ (s.getLatency(), c.latency);

        // Tones and a sweep: nothing near the Nyquist bin, which the resynthesis leaves out.
        auto input = effecttest::tones ({ 330.0, 2900.0 }, 0.2, 24 * 512, rate);
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.addSample (1, i, 0.3f * (float) std::sin (0.001 * i * i / 12288.0));
        // Asking for the content to be kept preserves the left channel; the sweep, added only to
        // the right, is dropped with it.
        if (c.channels == 1)
            input.setSize (1, input.getNumSamples(), true);

        const auto out = stereoize (s, input, c.lengths);
        // Starting two frames in keeps i - latency at 513 or more, so the input is never read at a
        // negative index and the start-up is left out.
        for (int i = 2 * 512; i < input.getNumSamples(); ++i)
            for (int ch = 0; ch < c.channels; ++ch)
                ASSERT_NEAR (out.getSample (ch, i), 1.5f * monoOf (input, i - c.latency), 1.0e-4f)
                    << "prepared " << c.prepared << " channel " << ch << " sample " << i;
    }
}

TEST (Stereoizer, WidthDecorrelatesOnlyTheBandBetweenTheBounds)
{
    DeviceAt48k device;
    juce::Random random (11);
    juce::AudioBuffer<float> noise (2, 48000);
    // Both channels get the same values, so the input's correlation is exactly 1 and a lower
    // figure at the output comes from the processor.
    for (int i = 0; i < noise.getNumSamples(); ++i)
    {
        const auto x = random.nextFloat() - 0.5f;
        noise.setSample (0, i, x);
        noise.setSample (1, i, x);
    }

    // Returns the normalised cross product of the sides and their energy ratio in decibels. Equal
    // channels give 1 and 0 dB; twice the energy on the left gives about 3 dB. The first 4096
    // samples are skipped as start-up, and neither side may be silent, since their energies are
    // divisors.
    const auto correlation = [] (const juce::AudioBuffer<float>& b)
    {
        double lr = 0.0, ll = 0.0, rr = 0.0;
        for (int i = 4096; i < b.getNumSamples(); ++i)
        {
            const double l = b.getSample (0, i), r = b.getSample (1, i);
            lr += l * r; ll += l * l; rr += r * r;
        }
        return std::make_pair (lr / std::sqrt (ll * rr), 10.0 * std::log10 (ll / rr));
    };

    // The bounds are left as constructed, 20 Hz to 20 kHz, so nearly the whole spectrum is open to
    // the spread.
    StereoizerProcessor wide;
    wide.getControlParameter (StereoizerProcessor::widthIndex)->setParamValue (1.0f);
    wide.prepareToPlay (rate, 512);
    const auto [spread, balance] = correlation (stereoize (wide, noise, { 512 }));
    // Every instance draws its own phases, so the figure varies from run to run: around 0.23,
    // seldom above 0.35 (mono noise stays at 1).
    EXPECT_LT (std::abs (spread), 0.5);
    EXPECT_LT (std::abs (balance), 4.0);   // the right side loses a little to the spread over its frames

    // With the band above every bin nothing moves.
    StereoizerProcessor aboveAll;
    aboveAll.getControlParameter (StereoizerProcessor::widthIndex)->setParamValue (1.0f);
    aboveAll.getControlParameter (StereoizerProcessor::maxFreqIndex)->setParamValue (20000.0f);
    // Bins are 93.75 Hz apart with a 512 frame. Bin 213 lies at 19968.75 Hz and bin 214 at 20062.5
    // Hz, so neither falls between 19990 and 20000 Hz and full width has nothing to act on.
    aboveAll.getControlParameter (StereoizerProcessor::minFreqIndex)->setParamValue (19990.0f);
    aboveAll.prepareToPlay (rate, 512);
    EXPECT_NEAR (correlation (stereoize (aboveAll, noise, { 512 })).first, 1.0, 1.0e-6);
}

TEST (Stereoizer, MovingABoundPushesTheOther)
{
    DeviceAt48k device;
    StereoizerProcessor s;
    auto* lo = s.getControlParameter (StereoizerProcessor::minFreqIndex);
    auto* hi = s.getControlParameter (StereoizerProcessor::maxFreqIndex);

    // These are normalised positions, not hertz. The bounds keep 0.1 of travel between them:
    // moving the lower one to 0.45 leaves too little room below 0.5, so the upper one goes to
    // 0.55.
    hi->setValueNotifyingHost (0.5f);
    lo->setValueNotifyingHost (0.45f);
    EXPECT_NEAR (hi->getValue(), 0.55f, 1.0e-5f);
    // 0.95 + 0.1 would be 1.05, so the upper bound stops at the end of its travel, and the
    // comparison can be exact.
    lo->setValueNotifyingHost (0.95f);
    EXPECT_EQ (hi->getValue(), 1.0f);

    // The same rule downwards: 0.3 pushes the lower bound to 0.2, and 0.02 pushes it against 0.
    hi->setValueNotifyingHost (0.3f);
    EXPECT_NEAR (lo->getValue(), 0.2f, 1.0e-5f);
    hi->setValueNotifyingHost (0.02f);
    EXPECT_EQ (lo->getValue(), 0.0f);
}

TEST (Stereoizer, GoniometerFeedAndSwitchingOff)
{
    DeviceAt48k device;
    StereoizerProcessor s;
    s.prepareToPlay (rate, 512);

    // The counts equal the whole tens in 512 less the counter: 512 and 510 give 51, while 508, 506
    // and 504 give 50.
    const int expected[] { 51, 51, 50, 50, 50, 51, 51 };   // the counter runs 0, 2, 4, 6, 8, 0, 2
    juce::MidiBuffer midi;
    for (const auto count : expected)
    {
        auto block = stereoInput (512);
        // Nothing in this test reads the queues, so their fill keeps growing and a block's share
        // has to be taken as a difference.
        const auto before = s.leftQueue->getNumReady();
        s.processBlock_internal (block, midi);
        EXPECT_EQ (s.leftQueue->getNumReady() - before, count);
        EXPECT_EQ (s.rightQueue->getNumReady(), s.leftQueue->getNumReady());
    }

    // Switched off, the processor must neither feed the queues nor touch the block. The comparison
    // is exact and at the same index, so the latency must not appear either.
    s.enabledParam.setParamValue (0.0f);
    const auto input = stereoInput (512);
    auto block = input;
    const auto before = s.leftQueue->getNumReady();
    s.processBlock_internal (block, midi);
    EXPECT_EQ (s.leftQueue->getNumReady(), before);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (block.getSample (c, i), input.getSample (c, i));
}

TEST (Stereoizer, ScenesKeepItsSettingsAndBlocksNeverAllocate)
{
    DeviceAt48k device;
    // The factory's result is checked fatally because the rest of the test dereferences it.
    auto effect = InternalPlugin::CreatePluginInstance (STEREOIZER_TYPE);
    ASSERT_NE (effect, nullptr);

    // Each instance draws phases of its own; a copy restored from a scene takes the saved ones
    // and widens alike.
    effect->getControlParameter (StereoizerProcessor::widthIndex)->setParamValue (0.8f);
    effect->getControlParameter (StereoizerProcessor::minFreqIndex)->setParamValue (300.0f);
    effect->getControlParameter (StereoizerProcessor::maxFreqIndex)->setParamValue (5000.0f);
    effecttest::checkRoundTripAndRendering (*effect, STEREOIZER_TYPE);

    // Without allocation counting only the scene half of the test can run.
    if (! lumenara::test::ScopedAllocationCount::isAvailable())
        return;

    effect->getControlParameter (StereoizerProcessor::widthIndex)->setParamValue (0.8f);
    // Preparation comes before the counters exist, so what it allocates is not held against the
    // blocks.
    effect->prepareToPlay (rate, 512);
    juce::MidiBuffer midi;
    int allocations = 0;
    for (int block = 0; block < 30; ++block)
    {
        // Blocks 3, 7, 11 and so on are 200 samples long, so block lengths change during the run.
        // The buffer is built before the counter starts, which keeps its own allocation out of the
        // count.
        auto buffer = stereoInput (block % 4 == 3 ? 200 : 512, block);
        const lumenara::test::ScopedAllocationCount counter;
        effect->processBlock (buffer, midi);
        allocations += counter.get();
    }
    EXPECT_EQ (allocations, 0);
}

} // namespace stereoizerTest
