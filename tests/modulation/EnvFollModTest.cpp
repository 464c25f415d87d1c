/*
 * Checks how an envelope follower turns input level into an output between 0 and 1, covering
 * timing, decibel range, stored scenes and a missing sample rate. The fixture pairs one follower
 * with one state; the level reached lives in that state, so successive runs continue it and a new
 * state starts from rest.
 */
#include "ModTestSupport.h"

#include "modulation/EnvFollMod.h"

#include <cmath>
#include <limits>

namespace envFollModTest
{
using namespace lumenara::test;

namespace
{
    class EnvFollModTest : public ModulatorTest
    {
    protected:
        void SetUp() override { setRate (48000.0); }

        juce::ReferenceCountedObjectPtr<EnvFollMod> follower { new EnvFollMod() };
        AutoMod::ModState::Ptr state { new AutoMod::ModState() };
    };
}

TEST_F (EnvFollModTest, FollowsTheLevelWithinItsDecibelRange)
{
    EXPECT_EQ (follower->rangeMinDb.load(), -60.0f);
    EXPECT_EQ (follower->rangeMaxDb.load(), 0.0f);

    // One attack time constant of full level: 1 - 1/e of the way up.
    const auto constant = (int) std::lround (follower->attackParam.getParamValue() * 48.0f);
    const auto out = run (*follower, *state, constant, 1.0f);
    EXPECT_NEAR (out.back(), 1.0f - std::exp (-1.0f), 0.01f);
    EXPECT_EQ (state->peakLevel, 1.0f);

    // 0.001 is -60 dB, the bottom of the range; zero has no finite decibel value, and NaN has to
    // read as silence. Each gets its own state because the first one still carries the peak.
    for (auto silent : { 0.001f, 0.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        AutoMod::ModState::Ptr fresh (new AutoMod::ModState());
        EXPECT_NEAR (run (*follower, *fresh, 480, silent).back(), 0.0f, 1e-6) << silent;
    }
}

TEST_F (EnvFollModTest, HoldKeepsAPeakBeforeTheReleaseFollows)
{
    follower->holdParam.setParamValue (10.0f);  // 480 samples at 48 kHz
    run (*follower, *state, 480, 1.0f);

    const auto quiet = run (*follower, *state, 1000, 0.001f);
    // The attack is unfinished after 480 loud samples and the hold covers about 480 more, so index
    // 470 lies inside it and 490 just past it.
    EXPECT_GT (quiet[470], quiet[0]);    // still rising to the held peak
    EXPECT_LT (quiet[600], quiet[490]);  // then falling with the input
}

TEST_F (EnvFollModTest, RangeWithMeetingEndsIsAThreshold)
{
    follower->rangeMinDb = -20.0f;
    follower->rangeMaxDb = -20.0f;

    // The span between the ends is zero here, so scaling by it would divide by zero.
    EXPECT_EQ (follower->normalise (-20.0f), 1.0f);
    EXPECT_EQ (follower->normalise (-20.5f), 0.0f);
    EXPECT_EQ (follower->normalise (-100.0f), 0.0f);

    for (auto input : { 0.1f, 0.01f, 1.0f, 0.0f })
        for (auto v : run (*follower, *state, 64, input))
            ASSERT_TRUE (v >= 0.0f && v <= 1.0f) << input;
}

TEST_F (EnvFollModTest, SceneRepairsItsRange)
{
    juce::ValueTree scene ("mod0");
    follower->rangeMinDb = -30.0f;
    follower->saveScene (scene);
    for (auto* key : { "Attack", "Release", "AttackSlope", "ReleaseSlope", "Hold", "Range", "Sync" })
        EXPECT_TRUE (scene.getChildWithName (key).isValid()) << key;
    EXPECT_EQ ((float) scene["envRange_min"], -30.0f);
    EXPECT_EQ ((float) scene["envRange_max"], 0.0f);

    struct Case { double min; float expectedMin, expectedMax; };
    // A minimum of 10 dB is pulled down to 0, where it meets the absent maximum's default; the
    // short run then shows that this zero-wide range gives no NaN.
    for (auto c : { Case { -20.0, -20.0f, 0.0f }, Case { 10.0, 0.0f, 0.0f } })
    {
        EnvFollMod loaded;
        juce::ValueTree older ("mod0");
        older.setProperty ("envRange_min", c.min, nullptr);
        loaded.loadScene (older);
        EXPECT_EQ (loaded.rangeMinDb.load(), c.expectedMin) << c.min;
        EXPECT_EQ (loaded.rangeMaxDb.load(), c.expectedMax) << c.min;

        AutoMod::ModState::Ptr s (new AutoMod::ModState());
        EXPECT_FALSE (std::isnan (run (loaded, *s, 16, 1.0f).back())) << c.min;
    }
}

TEST_F (EnvFollModTest, WithoutASampleRateTheValueStays)
{
    run (*follower, *state, 480, 1.0f);
    const auto before = state->outputs;
    const auto level = state->kindValue;

    setRate (0.0);
    run (*follower, *state, 128, 0.0f);
    // Length is compared too: the 480 earlier outputs remain although 128 samples were asked for.
    EXPECT_EQ (state->outputs, before);
    EXPECT_EQ (state->kindValue, level);
}

} // namespace envFollModTest
