/*
 * Drives an envelope follower with blocks of constant level and watches its envelope's phase and
 * value. The level of a block in dB is held against the threshold: strictly above starts the
 * envelope, strictly below releases it, and equality changes nothing. The fixture prepares a new
 * processor for each test, and the order of the blocks fed matters, since the envelope's state
 * carries over from one to the next. Other tests check that audio passes exactly, that parameters
 * are shared with the envelope and that they return from saved state.
 */
#include "effects/dynamics/EnvFollowerProcessor.h"
#include "framework/InternalPluginType.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace envFollowerTest
{
namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    /** An envelope follower from the factory, prepared as an effect slot would. */
    class EnvFollower : public ::testing::Test
    {
    protected:
        // Also called by hand inside loops to get a fresh follower: assigning processor destroys
        // the one before, so follower has to be fetched again and the new instance prepared before
        // a block is fed.
        void SetUp() override
        {
            processor = InternalPlugin::CreatePluginInstance (ENVELOPE_FOLLOWER_TYPE);
            follower = dynamic_cast<EnvFollowerProcessor*> (processor.get());
            ASSERT_NE (follower, nullptr);
            follower->prepareToPlay (rate, blockSize);
        }

        void setThreshold (float db) { follower->getControlParameter (EnvFollowerProcessor::thresholdIndex)->setParamValue (db); }

        /** One block of a constant level on every channel, through the effect's own block. */
        void feed (float level, int channels = 2)
        {
            juce::AudioBuffer<float> b (channels, blockSize);
            for (int c = 0; c < channels; ++c)
                juce::FloatVectorOperations::fill (b.getWritePointer (c), level, blockSize);
            follower->processBlock_internal (b, midi);
        }

        // The phase after the last block fed; one entered and left within the same 512 samples
        // goes unseen.
        int phase() { return follower->getEnvelope().getCurrentState()->phase; }

        std::unique_ptr<InternalPlugin> processor;
        EnvFollowerProcessor* follower = nullptr;
        juce::MidiBuffer midi;
    };
}

TEST_F (EnvFollower, ParametersStartWithModeAndShareTheEnvelopesValues)
{
    const struct { const char* shown; const char* id; } expected[] = {
        { "Mode", "Mode" }, { "Threshold", "Threshold" }, { "A", "Attack" }, { "D", "Decay" }, { "S", "Sustain" },
        { "R", "Release" }, { "A Slope", "AttackSlope" }, { "R Slope", "ReleaseSlope" },
    };

    ASSERT_EQ (follower->getNumParams(), 8);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (follower->getControlParameter (i)->getName(), expected[i].shown) << i;
        EXPECT_EQ (follower->getControlParameter (i)->getId().toString(), expected[i].id) << i;
    }

    auto& envelope = follower->getEnvelope();
    EXPECT_EQ (follower->getControlParameter (EnvFollowerProcessor::attackIndex)->getParam(), envelope.attackParam.getParam());
    EXPECT_EQ (follower->getControlParameter (EnvFollowerProcessor::releaseSlopeIndex)->getParam(), envelope.releaseSlopeParam.getParam());
    EXPECT_FLOAT_EQ (follower->getControlParameter (EnvFollowerProcessor::thresholdIndex)->getParamValue(), -40.0f);
    EXPECT_FLOAT_EQ (follower->getControlParameter (EnvFollowerProcessor::releaseIndex)->getParamValue(), 500.0f);
    EXPECT_EQ (follower->enabledParam.getParamValue(), 0.0f);
    EXPECT_EQ (follower->pluginId, -1);
    EXPECT_EQ (follower->getName(), "Envelope Follower");
    EXPECT_EQ (envelope.getSampleRate(), (float) rate);
}

TEST_F (EnvFollower, AudioPassesUnchanged)
{
    setThreshold (-60.0f);

    for (int block = 0; block < 4; ++block)
    {
        juce::AudioBuffer<float> b (2, blockSize), original (2, blockSize);
        // The sine runs on from block to block, and the channel number shifts its phase by one
        // radian, so swapped channels would fail.
        for (int i = 0; i < blockSize; ++i)
            for (int c = 0; c < 2; ++c)
                original.setSample (c, i, 0.5f * (float) std::sin (0.01 * (i + block * blockSize) + c));
        b.makeCopyOf (original);

        follower->processBlock_internal (b, midi);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (b.getSample (c, i), original.getSample (c, i)) << block;
    }

    // The sine peaks at 0.5, about -6 dB and far above the -60 dB threshold. Without a running
    // envelope the comparison would say nothing about audio passing while the effect is at work.
    EXPECT_TRUE (follower->getEnvelope().isPlaying());
}

TEST_F (EnvFollower, TheBlockLevelAgainstTheThresholdStartsAndReleasesTheEnvelope)
{
    // A constant 0.1 is -20 dB; silence counts as -100 dB.
    const struct { float level, threshold; bool starts; } cases[] = {
        { 0.1f, -40.0f, true },
        { 0.1f, -19.0f, false },
        { 0.0f, -100.0f, false },   // silence is not above the lowest threshold
        { 1e-4f, -100.0f, true },
    };

    for (const auto& c : cases)
    {
        // An envelope started by one row would still be playing in the next, so each row gets a
        // new follower. In the last row 1e-4 is -80 dB, above -100.
        SetUp();
        setThreshold (c.threshold);
        feed (c.level);
        EXPECT_EQ (follower->getEnvelope().isPlaying(), c.starts) << c.level << " against " << c.threshold;
    }
}

TEST_F (EnvFollower, ALevelAtTheThresholdNeitherStartsNorReleases)
{
    setThreshold (-6.0f);
    // Read back because the search below has to hit the value the parameter holds, even if that is
    // not exactly -6.
    const auto threshold = follower->getControlParameter (EnvFollowerProcessor::thresholdIndex)->getParamValue();

    // The constant whose level in dB is exactly the threshold.
    auto atThreshold = std::pow (10.0f, threshold / 20.0f);
    // pow rounds, so its result near 0.501 can miss the threshold by a few floats. Each step moves
    // to the next float, up when the level is too low and down otherwise; the limit ends a search
    // that would hop between two neighbours, and the assertion then fails.
    for (int step = 0; step < 1000 && 20.0f * std::log10 (atThreshold) != threshold; ++step)
        atThreshold = std::nextafter (atThreshold, 20.0f * std::log10 (atThreshold) < threshold ? 1.0f : 0.0f);
    ASSERT_EQ (20.0f * std::log10 (atThreshold), threshold);

    feed (atThreshold);
    EXPECT_FALSE (follower->getEnvelope().isPlaying());

    feed (0.9f);
    ASSERT_TRUE (follower->getEnvelope().isPlaying());
    // The same level as before, now with the envelope running: release needs a level strictly
    // below the threshold.
    feed (atThreshold);
    EXPECT_NE (phase(), ADSRMod::release);
}

TEST_F (EnvFollower, ASteadyLevelRunsThroughDecayToSustainWithoutRestarting)
{
    follower->getControlParameter (EnvFollowerProcessor::attackIndex)->setParamValue (20.0f);
    follower->getControlParameter (EnvFollowerProcessor::decayIndex)->setParamValue (20.0f);
    follower->getControlParameter (EnvFollowerProcessor::sustainIndex)->setParamValue (50.0f);
    follower->getEnvelope().refreshAllParams();

    feed (0.5f);
    // One block is 512 samples, a little over half of the 20 ms attack (960 samples).
    EXPECT_EQ (phase(), ADSRMod::attack);

    // 20 ms of attack and 20 ms of decay (1920 samples) are over within five blocks.
    for (int block = 0; block < 4; ++block)
        feed (0.5f);

    EXPECT_EQ (phase(), ADSRMod::sustain);
    EXPECT_NEAR (follower->getEnvelope().getCurrentEnvelopValue(), 0.5f, 1e-6f);

    // The default release of 500 ms is 24000 samples, so one silent block cannot finish it.
    feed (0.0f);
    EXPECT_EQ (phase(), ADSRMod::release);

    // Back above during the release: the attack starts over from zero.
    feed (0.5f);
    EXPECT_EQ (phase(), ADSRMod::attack);
    EXPECT_LT (follower->getEnvelope().getCurrentEnvelopValue(), 1.0f);
}

TEST_F (EnvFollower, AMonoBlockTakesHalfItsLevelPlusHalfTheLastRightLevel)
{
    // Mono 0.1 after a silent stereo block: (0.1 + 0) / 2 = 0.05, that is -26.02 dB.
    const struct { float threshold; bool starts; } cases[] = { { -27.0f, true }, { -25.0f, false } };

    for (const auto& c : cases)
    {
        SetUp();
        setThreshold (c.threshold);
        // Sets the right level to 0 and, being below both thresholds, starts nothing. The mono
        // block then updates only the left level.
        feed (0.0f, 2);
        feed (0.1f, 1);
        EXPECT_NEAR (follower->getInputLevelL(), 0.1f, 1e-6f);
        EXPECT_EQ (follower->getInputLevelR(), 0.0f);
        EXPECT_EQ (follower->getEnvelope().isPlaying(), c.starts) << c.threshold;
    }
}

TEST_F (EnvFollower, ParametersComeBackFromAScene)
{
    setThreshold (-12.5f);
    follower->getControlParameter (EnvFollowerProcessor::attackIndex)->setParamValue (20.0f);
    follower->getControlParameter (EnvFollowerProcessor::modeIndex)->setParamValue (1.0f);

    juce::MemoryBlock state;
    follower->getStateInformation (state);

    auto other = InternalPlugin::CreatePluginInstance (ENVELOPE_FOLLOWER_TYPE);
    other->setStateInformation (state.getData(), (int) state.getSize());
    // Loading may end after setStateInformation returns, so messages are pumped until the instance
    // is ready and its first parameter, Mode, shows the 1 set above.
    ASSERT_TRUE (lumenara::test::pumpUntil ([&other] { return ! other->isLoading()
                                                           && other->getControlParameter (0)->getParamValue() == 1.0f; }, 10000));

    for (int i = 0; i < follower->getNumParams(); ++i)
        EXPECT_NEAR (other->getControlParameter (i)->getParamValue(), follower->getControlParameter (i)->getParamValue(), 1e-3f) << i;
}

} // namespace envFollowerTest
