#include "ModTestSupport.h"

#include "modulation/WaveGenMod.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace waveGenModTest
{
using namespace lumenara::test;

namespace
{
    constexpr auto pi = juce::MathConstants<float>::pi;

    class WaveGenModTest : public ModulatorTest
    {
    protected:
        void SetUp() override
        {
            setRate (48000.0);
            lfo->generator->waveType = WaveGenerator::sine;
            lfo->generator->triggerRefresh();
            ASSERT_TRUE (waitUntilRendered (*lfo->generator));
        }

        juce::ReferenceCountedObjectPtr<WaveGenMod> lfo { new WaveGenMod() };
        AutoMod::ModState::Ptr state { new AutoMod::ModState() };
    };
}

TEST_F (WaveGenModTest, UnipolarSineStartsHalfWayAndSpansTheAmplitude)
{
    lfo->rangeParam.setParamValue (0.0f);
    lfo->ampParam.setParamValue (100.0f);
    ASSERT_FLOAT_EQ (lfo->freqParam.getParamValue(), 1.0f);

    const auto cycle = run (*lfo, *state, 48000);  // one second: one cycle at 1 Hz
    EXPECT_NEAR (cycle[0], 0.5f, 1e-4);
    EXPECT_GT (cycle[100], cycle[0]);
    EXPECT_NEAR (*std::max_element (cycle.begin(), cycle.end()), 1.0f, 1e-3);
    EXPECT_NEAR (*std::min_element (cycle.begin(), cycle.end()), 0.0f, 1e-3);
}

TEST_F (WaveGenModTest, BipolarOutputSpansHalfTheAmplitudeEachWay)
{
    ASSERT_EQ (lfo->rangeParam.getParamValue(), 1.0f);
    ASSERT_EQ (lfo->ampParam.getParamValue(), 50.0f);

    const auto cycle = run (*lfo, *state, 48000);
    const auto [lo, hi] = std::minmax_element (cycle.begin(), cycle.end());
    EXPECT_GE (*lo, -0.25f - 1e-6f);
    EXPECT_LE (*hi, 0.25f + 1e-6f);
    EXPECT_NEAR (*lo, -0.25f, 1e-3);
    EXPECT_NEAR (*hi, 0.25f, 1e-3);
}

TEST_F (WaveGenModTest, TheRangeSwitchTakesEffectInTheVeryNextBlockOfEveryState)
{
    // Every voice asks for its block in every span, so the switch is not read for each of
    // them: a switch between two voices' blocks must still move the second one up by half the
    // amplitude (or back down), from a state at the same phase as the first.
    AutoMod::ModState::Ptr twin (new AutoMod::ModState());

    for (int i = 0; i < 4; ++i)
    {
        const auto wasUnipolar = lfo->rangeParam.getParamValue() == 0.0f;
        const auto first = run (*lfo, *state, 32);
        lfo->rangeParam.setParamValue (wasUnipolar ? 1.0f : 0.0f);
        const auto second = run (*lfo, *twin, 32);

        // Amp 50 %: the unipolar form lies a quarter above the bipolar one.
        const auto shift = wasUnipolar ? -0.25f : 0.25f;
        for (size_t k = 0; k < 32; ++k)
            ASSERT_NEAR (second[k], first[k] + shift, 1.0e-6f) << "block " << i << " frame " << k;
    }
}

TEST_F (WaveGenModTest, ASettingChangedBetweenTwoVoicesBlocksShowsInTheSecond)
{
    // The settings are converted once for all the voices that ask in a row: a change between
    // two voices' blocks must show in the second exactly as in a modulator set that way from
    // the start.
    struct Change { const char* name; void (*apply) (WaveGenMod&); };
    const Change changes[] {
        { "amount", [] (WaveGenMod& m) { m.ampParam.setParamValue (80.0f); } },
        { "phase", [] (WaveGenMod& m) { m.phaseParam.setParamValue (-135.0f); } },
        { "rate", [] (WaveGenMod& m) { m.freqParam.setParamValue (7.0f); } },
    };

    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.name);
        juce::ReferenceCountedObjectPtr<WaveGenMod> setLater (new WaveGenMod()), setFirst (new WaveGenMod());

        for (auto* m : { setLater.get(), setFirst.get() })
        {
            m->generator->waveType = WaveGenerator::sine;
            m->generator->triggerRefresh();
            ASSERT_TRUE (waitUntilRendered (*m->generator));
        }

        AutoMod::ModState::Ptr earlier (new AutoMod::ModState()), later (new AutoMod::ModState()), reference (new AutoMod::ModState());
        const auto before = run (*setLater, *earlier, 32);
        change.apply (*setLater);
        change.apply (*setFirst);

        const auto changed = run (*setLater, *later, 32);
        const auto expected = run (*setFirst, *reference, 32);
        EXPECT_EQ (std::memcmp (changed.data(), expected.data(), 32 * sizeof (float)), 0);
        EXPECT_NE (changed, before);   // from the same phase: the change moved the output
    }
}

TEST_F (WaveGenModTest, EachStateKeepsItsOwnPhaseAcrossBlocks)
{
    AutoMod::ModState::Ptr whole (new AutoMod::ModState());
    const auto reference = run (*lfo, *whole, 768);

    run (*lfo, *state, 512);
    const auto second = run (*lfo, *state, 256);

    ASSERT_EQ (second.size(), 256u);
    for (int i = 0; i < 256; ++i)
        ASSERT_NEAR (second[(size_t) i], reference[(size_t) (512 + i)], 1e-5) << i;

    EXPECT_EQ (state->getLastOutput(), second.back());
    EXPECT_EQ (state->sampleCount, 768u);
}

TEST_F (WaveGenModTest, AnOwnerOfTheLastOutputOnlyGetsTheSameLastValueAndPhase)
{
    // A skewed wave at an odd rate, in blocks of 1, 64 and an odd length: the last value and
    // the phase left for the next block are those of the whole evaluation, bit for bit.
    lfo->freqParam.setParamValue (7.3f);
    lfo->generator->skew.store (0.4f);

    AutoMod::ModState::Ptr whole (new AutoMod::ModState());
    state->lastOutputOnly = true;

    for (const auto n : { 1, 64, 333, 64, 1, 512 })
    {
        const auto reference = run (*lfo, *whole, n);
        const auto last = run (*lfo, *state, n);

        ASSERT_EQ (last.size(), (size_t) n);
        ASSERT_EQ (last.back(), reference.back()) << n;
        ASSERT_EQ (state->kindValue, whole->kindValue) << n;
    }

    EXPECT_EQ (state->sampleCount, whole->sampleCount);
}

TEST_F (WaveGenModTest, AnOwnerThatReadsNoOutputsOnlyMovesThePhaseOnAsRenderingWould)
{
    // Blocks nobody reads, then read ones: every read block gives what an LFO that rendered
    // all along gives, bit for bit.
    lfo->freqParam.setParamValue (7.3f);
    lfo->generator->skew.store (0.4f);

    AutoMod::ModState::Ptr whole (new AutoMod::ModState());

    for (const auto [n, unread] : { std::pair { 32, true }, { 333, true }, { 1, true }, { 64, false },
                                    { 4096, true }, { 7, false }, { 32, false } })
    {
        state->outputsUnread = unread;
        const auto reference = run (*lfo, *whole, n);
        const auto outputs = run (*lfo, *state, n);

        ASSERT_EQ (state->kindValue, whole->kindValue) << n;
        if (! unread)
            ASSERT_EQ (outputs, reference) << n;
    }

    EXPECT_EQ (state->sampleCount, whole->sampleCount);

    // A state a view follows renders its outputs whatever its owner reads.
    state->isPrimary = true;
    whole->isPrimary = true;
    state->outputsUnread = true;
    EXPECT_EQ (run (*lfo, *state, 48), run (*lfo, *whole, 48));
}

TEST_F (WaveGenModTest, SyncTakesThePhaseFromTheSongPosition)
{
    lfo->syncParam.setParamValue (1.0f);
    lfo->freqParam.setParamValue (0.5f);  // four beats per cycle at 120 bpm

    setTransport (120.0, 6.0);
    run (*lfo, *state, 0);
    EXPECT_NEAR (state->kindValue, pi, 1e-5);

    // Every block starts again from the song position, not from where the last one ended.
    run (*lfo, *state, 1000);
    run (*lfo, *state, 0);
    EXPECT_NEAR (state->kindValue, pi, 1e-5);

    setTransport (120.0, 0.0);
    lfo->phaseParam.setParamValue (90.0f);
    const auto out = run (*lfo, *state, 1);
    EXPECT_NEAR (out[0], 0.25f, 1e-4);  // sine a quarter cycle on, at half amplitude
}

TEST_F (WaveGenModTest, RateInMeasuresFollowsTempoAndMetre)
{
    lfo->freqParam.setBeatQuant (BeatQuantizations::straight);
    lfo->freqParam.setParamValue (1.0f);
    ASSERT_EQ (lfo->freqParam.getUnits(), "meas");

    setTransport (120.0, 0.0, 4);
    EXPECT_NEAR (lfo->getRateHz(), 0.5f, 1e-6);

    setTransport (90.0, 0.0, 3);
    EXPECT_NEAR (lfo->getRateHz(), 0.5f, 1e-6);

    lfo->freqParam.setParamValue (0.25f);
    EXPECT_NEAR (lfo->getRateHz(), 2.0f, 1e-6);
}

TEST_F (WaveGenModTest, WithoutASampleRateNothingIsRendered)
{
    state->isPrimary = true;
    lfo->addState (state);
    run (*lfo, *state, 64);
    const auto before = state->outputs;
    ASSERT_EQ (lfo->displayQueue->getNumReady(), 1);

    setRate (0.0);
    run (*lfo, *state, 128);
    EXPECT_EQ (state->outputs, before);
    EXPECT_EQ (lfo->displayQueue->getNumReady(), 1);
    lfo->removeState (state);
}

TEST_F (WaveGenModTest, SceneKeepsParametersAndWave)
{
    lfo->freqParam.setParamValue (3.0f);
    lfo->ampParam.setParamValue (80.0f);
    lfo->phaseParam.setParamValue (-45.0f);
    lfo->skewParam.setParamValue (20.0f);
    lfo->rangeParam.setParamValue (0.0f);

    juce::ValueTree scene ("mod0");
    lfo->saveScene (scene);

    for (auto* key : { "Freq", "Amp", "Skew", "Phase", "Offset", "Range", "Sync" })
        EXPECT_TRUE (scene.getChildWithName (key).isValid()) << key;
    EXPECT_EQ ((int) scene["waveType"], (int) WaveGenerator::sine);

    WaveGenMod copy;
    copy.loadScene (scene);
    EXPECT_NEAR (copy.freqParam.getParamValue(), 3.0f, 1e-4);
    EXPECT_NEAR (copy.ampParam.getParamValue(), 80.0f, 1e-4);
    EXPECT_NEAR (copy.phaseParam.getParamValue(), -45.0f, 1e-4);
    EXPECT_NEAR (copy.skewParam.getParamValue(), 20.0f, 1e-4);
    EXPECT_EQ (copy.rangeParam.getParamValue(), 0.0f);
    EXPECT_EQ (copy.generator->waveType.load(), (int) WaveGenerator::sine);

    // The audio-rate LFO's layout: the wave settings come from its child, not the flat keys.
    juce::ValueTree child ("WaveGenProcessor");
    child.setProperty ("waveType", (int) WaveGenerator::triangle, nullptr);
    scene.appendChild (child, nullptr);
    copy.loadScene (scene);
    EXPECT_EQ (copy.generator->waveType.load(), (int) WaveGenerator::triangle);
}

// A state whose last output alone is read steps its phase a block at a time; it must land
// exactly where frame-by-frame stepping in float would, or notes drift apart from renders made
// before. Binade edges, the wrap, increments halfway between two steps of the phase's spacing
// and increments too small to move it are the places where a jump could differ.
TEST (WaveGenModPhase, SteppingABlockAtOnceLandsWhereFrameByFrameSteppingDoes)
{
    constexpr auto twoPi = juce::MathConstants<float>::twoPi;

    auto oneByOne = [] (float phase, float increment, int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            phase = increment + phase;
            if (phase >= twoPi)
                phase -= twoPi;
            else if (phase < 0.0f)
                phase += twoPi;
        }

        return phase;
    };

    struct Case { float phase, increment; int frames; };
    std::vector<Case> cases {
        { 0.0f, 1.0e-4f, 512 },                          // from zero
        { 0.99999f, 3.0e-6f, 512 },                      // across 1
        { 1.9999f, 1.0e-5f, 2048 },                      // across 2
        { 6.28f, 1.0e-4f, 512 },                         // across the wrap
        { 3.0f, 1.5f * std::ldexp (1.0f, -22), 512 },    // halfway between two steps of [2, 4)
        { 3.0f, 0.25f * std::ldexp (1.0f, -22), 512 },   // too small to move the phase
        { 5.0f, 2.5f, 100 },                             // a wrap every few frames
        { 1.0e-20f, 1.0e-3f, 512 },                      // from a tiny phase
        { 2.0f, -1.0e-4f, 512 },                         // backwards
        { 4.0f, 0.0f, 64 },
        { 1.0f, std::ldexp (1.0f, -20), 1048575 },       // landing one step short of 2, and
        { 1.0f, std::ldexp (1.0f, -20), 1048576 },       // one past: the most one run may take
    };

    std::mt19937 random (7);
    std::uniform_real_distribution<float> anyPhase (0.0f, twoPi);
    std::uniform_real_distribution<float> exponent (-30.0f, 2.0f);
    std::uniform_int_distribution<int> anyFrames (0, 3000);

    for (int i = 0; i < 3000; ++i)
    {
        const auto phase = anyPhase (random);
        cases.push_back ({ phase, std::exp2 (exponent (random)), anyFrames (random) });

        // An increment exactly halfway between two multiples of the phase's spacing.
        int e = 0;
        std::frexp (phase, &e);
        cases.push_back ({ phase, (float) ((double) (i % 50) + 0.5) * std::ldexp (1.0f, e - 24), anyFrames (random) });
    }

    auto bits = [] (float f)
    {
        std::uint32_t b;
        std::memcpy (&b, &f, sizeof (b));
        return b;
    };

    for (const auto& c : cases)
    {
        const auto expected = oneByOne (c.phase, c.increment, c.frames);
        const auto stepped = WaveGenMod::stepPhase (c.phase, c.increment, c.frames);
        ASSERT_EQ (bits (stepped), bits (expected))
            << "phase " << c.phase << " increment " << c.increment << " frames " << c.frames;
    }
}

} // namespace waveGenModTest
