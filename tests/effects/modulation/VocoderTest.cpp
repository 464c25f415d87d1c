/*
 * Checks a frame-based pitch shifter through its audio: an unshifted signal must return delayed by
 * the reported latency, and a shifted sine must move to the expected frequency. A shared helper
 * feeds long buffers through the processor in host blocks and joins the output, while a frequency
 * scan finds the strongest tone in the result. Further tests vary the channel count and block
 * length, restart the processor by preparing it again, and confirm that blocks do not allocate
 * once it is prepared.
 */
#include "effects/modulation/Vocoder.h"
#include "framework/InternalPluginType.h"

#include "dsp/EffectTestSupport.h"
#include "support/AllocationCount.h"

namespace vocoderTest
{
namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    // In numbers, 512 - 128 = 384 and 128 - 1 = 127, together 511, or one sample less than the
    // frame.
    constexpr int latency = 511;     // N 512 at 48 kHz, hop 128: N - hop, and a lead of a hop less one
    // 93.75 Hz. The block size can stand in for the frame size only because both are 512 here.
    constexpr double binWidth = rate / blockSize;

    // Works on copies, so the input remains available as the reference. The last block is cut to
    // the remaining samples, and a length equal to the whole input gives a single call.
    juce::AudioBuffer<float> run (Vocoder& v, const juce::AudioBuffer<float>& input, int length = blockSize)
    {
        juce::AudioBuffer<float> out (input.getNumChannels(), input.getNumSamples());
        juce::MidiBuffer midi;
        for (int start = 0; start < input.getNumSamples(); start += length)
        {
            const auto n = juce::jmin (length, input.getNumSamples() - start);
            juce::AudioBuffer<float> block (input.getNumChannels(), n);
            for (int c = 0; c < input.getNumChannels(); ++c)
                block.copyFrom (c, 0, input, c, start, n);
            v.processBlock_internal (block, midi);
            for (int c = 0; c < input.getNumChannels(); ++c)
                out.copyFrom (c, start, block, c, 0, n);
        }
        return out;
    }

    /** The strongest frequency of channel 0 over the last window samples, searched on a fine
        grid around the bins. */
    double peakFrequency (const juce::AudioBuffer<float>& b, int window)
    {
        double best = 0.0, bestAmplitude = 0.0;
        // Steps of 2 Hz are fine enough for the 1 % tolerance used below, which is 7.5 Hz at the
        // lowest target of 750 Hz. Only a strictly larger amplitude replaces the best, so silence
        // returns 0 and a tie keeps the lower frequency.
        for (double f = 50.0; f < 10000.0; f += 2.0)
            if (const auto a = effecttest::amplitudeAt (b, 0, f, rate, window); a > bestAmplitude)
                bestAmplitude = a, best = f;
        return best;
    }
}

TEST (Vocoder, AtZeroSemitonesTheInputComesOutLateByTheReportedLatency)
{
    auto effect = InternalPlugin::CreatePluginInstance (VOCODER_TYPE);
    ASSERT_NE (effect, nullptr);
    EXPECT_EQ (effect->getName(), "Vocoder");
    ASSERT_EQ (effect->getParameters().size(), 3);
    EXPECT_EQ (effect->getControlParameter (Vocoder::pitchShiftIndex)->getUnits(), "semis");

    // A reference cast throws if the factory returned another type. The effect pointer keeps
    // ownership.
    auto& v = dynamic_cast<Vocoder&> (*effect);
    v.prepareToPlay (rate, blockSize);
    EXPECT_EQ (v.getFrameSize(), 512);
    EXPECT_EQ (v.getLatencySamples(), latency);

    auto input = effecttest::tones ({ 440.0, 3100.0 }, 0.3, 40 * blockSize, rate);
    // The extra slow sine on the right makes the channels differ, so a swap or a mix of the two
    // would fail the comparison.
    for (int i = 0; i < input.getNumSamples(); ++i)
        input.addSample (1, i, 0.2f * (float) std::sin (0.0007 * i));

    // "Pitch Shift 2" changes nothing.
    v.getControlParameter (Vocoder::pitchShift2Index)->setParamValue (7.0f);

    const auto out = run (v, input);
    for (int c = 0; c < 2; ++c)
    {
        // Before the latency has passed, the output must be practically silent. The exact
        // comparison waits until sample 1024, two frames in.
        EXPECT_LT (out.getMagnitude (c, 0, latency), 1.0e-4f);
        for (int i = 1024; i < input.getNumSamples(); ++i)
            ASSERT_NEAR (out.getSample (c, i), input.getSample (c, i - latency), 2.0e-4f) << "channel " << c << " sample " << i;
    }
}

TEST (Vocoder, AnOctaveUpOrDownMovesASine)
{
    // The expected frequency is the input times 2 to the power of semitones / 12. Twelve semitones
    // turn 750 Hz into 1500 Hz, and seven turn 937.5 Hz into about 1404.7 Hz.
    const struct { float semitones; double in, out; } cases[] {
        { 12.0f, 8 * binWidth, 16 * binWidth },
        { -12.0f, 16 * binWidth, 8 * binWidth },
        { 12.0f, 11.3 * binWidth, 22.6 * binWidth },   // between bins: the true frequency is tracked
        { 7.0f, 10 * binWidth, 10 * binWidth * std::pow (2.0, 7.0 / 12.0) },
    };

    for (const auto& c : cases)
    {
        Vocoder v;
        v.getControlParameter (Vocoder::pitchShiftIndex)->setParamValue (c.semitones);
        v.prepareToPlay (rate, blockSize);

        const auto out = run (v, effecttest::tones ({ c.in }, 0.4, 60 * blockSize, rate));
        // Only the last 16384 of 30720 samples are analysed, so the start-up is outside the
        // window.
        EXPECT_NEAR (peakFrequency (out, 16384), c.out, 0.01 * c.out) << c.semitones << " from " << c.in;

        // What is left at the input frequency is far below the shifted tone.
        EXPECT_LT (effecttest::dB (effecttest::amplitudeAt (out, 0, c.in, rate, 16384) / effecttest::amplitudeAt (out, 0, c.out, rate, 16384)), -20.0);
    }
}

TEST (Vocoder, ChannelsBlockLengthsAndPreparation)
{
    Vocoder v;
    v.prepareToPlay (rate, blockSize);

    // One channel is processed alone; channels from the third on come out silent.
    juce::AudioBuffer<float> three (3, blockSize);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < blockSize; ++i)
            three.setSample (c, i, 0.5f);
    juce::MidiBuffer midi;
    // The third channel goes in at 0.5, so the exact zero afterwards shows that it was cleared,
    // not merely left alone.
    v.processBlock_internal (three, midi);
    EXPECT_EQ (three.getMagnitude (2, 0, blockSize), 0.0f);

    const auto mono = effecttest::tones ({ 600.0 }, 0.3, 20 * blockSize, rate);
    // Takes channel 0 alone, giving a true one-channel buffer with the same signal as the
    // reference.
    juce::AudioBuffer<float> oneChannel (1, mono.getNumSamples());
    oneChannel.copyFrom (0, 0, mono, 0, 0, mono.getNumSamples());
    v.prepareToPlay (rate, blockSize);   // restarts from silence
    const auto out = run (v, oneChannel);
    EXPECT_LT (out.getMagnitude (0, 0, latency), 1.0e-4f);
    EXPECT_NEAR (out.getSample (0, 5000), mono.getSample (0, 5000 - latency), 2.0e-4f);

    // Host blocks of any length give the same frames and the same delay.
    for (const auto length : { 500, 100 })
    {
        // A fresh instance for each length, prepared with that length. The latency is taken from
        // the instance as its frame size less one, so the check holds whatever frame size it
        // chose.
        Vocoder uneven;
        uneven.prepareToPlay (rate, length);
        EXPECT_EQ (uneven.getLatencySamples(), uneven.getFrameSize() - 1);
        const auto later = run (uneven, mono, length);
        for (int i = 2 * uneven.getFrameSize(); i < later.getNumSamples(); ++i)
            ASSERT_NEAR (later.getSample (0, i), mono.getSample (0, i - uneven.getLatencySamples()), 2.0e-4f) << length << " " << i;
    }

    // A block size too small for a hop still gives one.
    Vocoder tiny;
    // The smallest block size. The hop must not round down to zero, and feeding one sample per
    // call must still give finite output.
    tiny.prepareToPlay (rate, 1);
    EXPECT_GE (tiny.getHop(), 1);
    const auto tinyOut = run (tiny, mono, 1);
    EXPECT_TRUE (effecttest::allFinite (tinyOut));

    // A host block far beyond the rings is processed in pieces.
    Vocoder huge;
    // Prepared for 512 but given 70000 samples in one call. Sample 60000 must match input sample
    // 59489, so the delay has to hold deep inside the long block.
    huge.prepareToPlay (rate, blockSize);
    const auto longInput = effecttest::tones ({ 600.0 }, 0.3, 70000, rate);
    const auto longOut = run (huge, longInput, 70000);
    EXPECT_NEAR (longOut.getSample (0, 60000), longInput.getSample (0, 60000 - latency), 2.0e-4f);
}

TEST (Vocoder, ScenesKeepItsSettingsAndBlocksNeverAllocate)
{
    auto effect = InternalPlugin::CreatePluginInstance (VOCODER_TYPE);
    effect->getControlParameter (Vocoder::pitchShiftIndex)->setParamValue (-5.0f);
    effecttest::checkRoundTripAndRendering (*effect, VOCODER_TYPE);

    if (! lumenara::test::ScopedAllocationCount::isAvailable())
        return;

    // Prepares again before counting, so that the 30 blocks run on buffers already in place.
    effect->prepareToPlay (rate, blockSize);
    juce::MidiBuffer midi;
    int allocations = 0;
    for (int block = 0; block < 30; ++block)
    {
        // The tone rises by 1 Hz per block, and every fourth block has 200 samples instead of 512.
        // The buffer exists before the counter starts, so only processBlock is counted.
        auto buffer = effecttest::tones ({ 300.0 + block }, 0.3, block % 4 == 3 ? 200 : blockSize, rate);
        const lumenara::test::ScopedAllocationCount counter;
        effect->processBlock (buffer, midi);
        allocations += counter.get();
    }
    EXPECT_EQ (allocations, 0);
}

} // namespace vocoderTest
