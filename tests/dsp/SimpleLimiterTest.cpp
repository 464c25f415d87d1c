/*
 * Checks the gain that SimpleLimiter applies over time, the channels it touches and the settings
 * it saves and loads. Most tests feed constant levels or sines and read the gain back from the
 * output. A new limiter starts out reducing the level, so tests that need unity gain first run
 * quiet samples through it until that has worn off. The limiter keeps its state between process
 * calls, which makes the order of the calls part of each test.
 */
#include "dsp/SimpleLimiter.h"
#include "DspTestSignals.h"

#include <gtest/gtest.h>

namespace simpleLimiterTest
{
namespace
{
    /** The gain applied to each sample of a constant quiet signal (output over input). */
    std::vector<float> gainsOnConstant (SimpleLimiter& limiter, int numSamples, float level = 0.01f)
    {
        // The default level is about -40 dB, far below the threshold, so any gain other than 1
        // comes from the limiter's earlier state and not from this signal. level must not be 0, as
        // the output is divided by it. Callers that ignore the result use the call only to let the
        // limiter settle.
        juce::AudioBuffer<float> buffer (1, numSamples);
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), level, numSamples);
        limiter.process (buffer);

        std::vector<float> gains ((size_t) numSamples);

        for (int i = 0; i < numSamples; ++i)
            gains[(size_t) i] = buffer.getSample (0, i) / level;

        return gains;
    }
}

TEST (SimpleLimiter, FullScaleSineSettlesAtHalfGainUnderMinusSixDecibels)
{
    SimpleLimiter limiter;
    const auto input = dsptest::sine (44100 * 2, 1000.0, 44100.0);

    juce::AudioBuffer<float> buffer (2, (int) input.size());

    for (int c = 0; c < 2; ++c)
        buffer.copyFrom (c, 0, input.data(), (int) input.size());

    for (int start = 0; start < buffer.getNumSamples(); start += 512)
    {
        // This buffer refers to the samples of the large one, so the limiter writes its result
        // straight into it. 88200 samples are 172 blocks of 512 and a last one of 136, hence the
        // minimum.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, std::min (512, buffer.getNumSamples() - start));
        limiter.process (block);
    }

    // Over the last half second the output's peak tells the gain the sine met there.
    const auto lastHalfSecond = buffer.getNumSamples() - 22050;
    const auto peak = buffer.getMagnitude (0, lastHalfSecond, 22050);
    EXPECT_NEAR (peak, 0.5f, 0.03f);
    EXPECT_NEAR (limiter.getAppliedGain(), 0.5f, 0.03f);
}

TEST (SimpleLimiter, SwitchedOffPassesTheBlockBitForBit)
{
    SimpleLimiter limiter;
    limiter.useLimiter = false;

    juce::AudioBuffer<float> buffer (2, 1024);
    juce::Random random (3);

    // Values from -2 to 2 go well beyond the threshold, so a limiter that was still working would
    // change them.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1024; ++i)
            buffer.setSample (c, i, random.nextFloat() * 4.0f - 2.0f);

    const auto copy = buffer;
    limiter.process (buffer);

    for (int c = 0; c < 2; ++c)
        EXPECT_TRUE (std::equal (copy.getReadPointer (c), copy.getReadPointer (c) + 1024, buffer.getReadPointer (c)));
}

TEST (SimpleLimiter, FreshLimiterHalvesUntilItsFirstHoldRunsOutThenReleases)
{
    SimpleLimiter limiter;
    const auto gains = gainsOnConstant (limiter, 12000);

    // 2^(-6 / 6.0206): -6 dB is a factor of about 0.501.
    for (int i = 0; i < 49; ++i)
        EXPECT_NEAR (gains[(size_t) i], 0.5012f, 1.0e-4f) << i;

    // A later sample must be louder than an earlier one, 5000 must still be on the way up, and
    // 11000 lies past the hold and the whole release.
    EXPECT_GT (gains[1000], gains[100]);
    EXPECT_LT (gains[5000], 0.95f) << "the release ramp is 10000 samples long";
    EXPECT_NEAR (gains[11000], 1.0f, 1.0e-5f);
}

TEST (SimpleLimiter, SignalBelowThresholdIsLeftAloneOnceReleased)
{
    SimpleLimiter limiter;
    // Without these 12000 samples the new limiter would still scale the sine, although its peak of
    // 0.3 is below the threshold of about 0.501.
    gainsOnConstant (limiter, 12000);

    juce::AudioBuffer<float> buffer (2, 512);
    const auto quiet = dsptest::sine (512, 300.0, 44100.0, 0.3);
    buffer.copyFrom (0, 0, quiet.data(), 512);
    buffer.copyFrom (1, 0, quiet.data(), 512);
    const auto copy = buffer;

    limiter.process (buffer);
    EXPECT_TRUE (std::equal (copy.getReadPointer (0), copy.getReadPointer (0) + 512, buffer.getReadPointer (0)));
}

TEST (SimpleLimiter, MeasuresAndScalesOnlyTheFirstTwoChannels)
{
    SimpleLimiter limiter;
    gainsOnConstant (limiter, 12000);

    // Loud only in channels 2 and 3: nothing to limit.
    juce::AudioBuffer<float> four (4, 256);
    four.clear();

    for (int c = 0; c < 4; ++c)
        juce::FloatVectorOperations::fill (four.getWritePointer (c), c < 2 ? 0.1f : 1.0f, 256);

    limiter.process (four);
    // Exact equality holds only if the gain is exactly 1 here, not merely close to it.
    EXPECT_EQ (four.getSample (0, 255), 0.1f);
    EXPECT_EQ (four.getSample (3, 255), 1.0f);

    // Loud in the first two: they are scaled, the others not.
    for (int c = 0; c < 4; ++c)
        juce::FloatVectorOperations::fill (four.getWritePointer (c), 1.0f, 256);

    limiter.process (four);
    EXPECT_LT (four.getSample (0, 255), 0.9f);
    EXPECT_EQ (four.getSample (0, 255), four.getSample (1, 255));
    EXPECT_EQ (four.getSample (2, 255), 1.0f);
    EXPECT_EQ (four.getSample (3, 255), 1.0f);
}

TEST (SimpleLimiter, PeakIsHeldForHalfTheAttack)
{
    SimpleLimiter limiter;
    // The hold is half the attack in whole samples: 441 / 2 gives 220. The short release lets the
    // gain return to 1 well within the 600 samples read afterwards.
    limiter.setAttack (441.0f);
    limiter.setRelease (10.0f);
    gainsOnConstant (limiter, 2000);

    const float peak = 1.0f;
    juce::AudioBuffer<float> spike (1, 1);
    spike.setSample (0, 0, peak);
    limiter.process (spike);

    const auto gains = gainsOnConstant (limiter, 600);
    // min_element gives the first of equal minima. Index 0 is the first sample after the spike, so
    // the 220th held sample has index 219.
    const auto lowest = std::min_element (gains.begin(), gains.end()) - gains.begin();

    // Falling along the attack ramp while the peak is held (220 samples after the spike),
    // rising at once afterwards.
    EXPECT_NEAR ((double) lowest, 219.0, 1.0);
    EXPECT_NEAR (gains.back(), 1.0f, 1.0e-5f);
}

TEST (SimpleLimiter, SceneKeysWithDefaultsAndChangeMessage)
{
    struct Listener : juce::ChangeListener
    {
        int changes = 0;
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
    } listener;

    SimpleLimiter limiter;
    limiter.addChangeListener (&listener);
    limiter.useLimiter = false;
    limiter.setThreshold (-9.0f);
    limiter.setAttack (77.0f);
    limiter.setRelease (123.0f);

    juce::ValueTree scene ("Scene");
    scene.setProperty ("ownKey", 1, nullptr);
    limiter.saveScene (scene);

    // The scene's own key stays at index 0 and the limiter's four keys follow at 1 to 4, so saving
    // must add to the tree without clearing it.
    EXPECT_EQ (scene.getNumProperties(), 5);
    EXPECT_EQ (scene.getPropertyName (1).toString(), "useLimiter");
    EXPECT_EQ (scene.getPropertyName (4).toString(), "limRel");

    SimpleLimiter restored;
    restored.loadScene (scene);
    EXPECT_FALSE (restored.useLimiter);
    EXPECT_EQ (restored.threshold, -9.0f);
    EXPECT_EQ (restored.attack, 77.0f);
    EXPECT_EQ (restored.release, 123.0f);

    // Missing keys must bring back the defaults, not keep the values set above.
    limiter.loadScene (juce::ValueTree ("Empty"));
    EXPECT_TRUE (limiter.useLimiter);
    EXPECT_EQ (limiter.threshold, -6.0f);
    EXPECT_EQ (limiter.attack, 250.0f);
    EXPECT_EQ (limiter.release, 10000.0f);
    // setAttack (77) made the hold 77 / 2 = 38; deriving it again from the loaded 250 would give
    // 125.
    EXPECT_EQ (limiter.holdLength, 38) << "a loaded attack leaves the hold as it was";

    // Delivers the pending change message at once, so the test needs no running message loop.
    // Several changes before this point arrive as a single callback.
    limiter.dispatchPendingMessages();
    EXPECT_EQ (listener.changes, 1);
    limiter.removeChangeListener (&listener);
}

} // namespace simpleLimiterTest
