/*
 * Checks the tables that a WaveGenerator renders and the ways of reading them, from wave formulas,
 * skew and band limiting to scenes, sharing and threads. Rendering runs in the background: a test
 * sets fields, asks for a render with triggerRefresh or a scene load, and has to pass
 * waitUntilRendered before it reads, or it may see an earlier render. renderer.getWaveTable gives
 * the table of one wave type, while getValueAt and its relatives read the live table of the
 * selected type. Angles are in radians, and at the usual 1024 entries the square and the saws jump
 * at entry 512.
 */
#include "ModTestSupport.h"

#include "framework/globals.h"
#include "modulation/WaveGenerator.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

namespace waveGeneratorTest
{
namespace
{
    constexpr auto twoPi = juce::MathConstants<float>::twoPi;
    // The table length the expected values below are worked out for; the first test checks that a
    // new generator's tables have it.
    constexpr int resolution = 1024;

    /** The angle at the start of table entry i. */
    float angleOf (double entry)
    {
        // Worked out in double and rounded to float once, at the end. Fractional entries are
        // allowed: 256 gives pi / 2, and 10.5 lies halfway between entries 10 and 11.
        return static_cast<float> (entry / resolution * juce::MathConstants<double>::twoPi);
    }

    WaveGenerator::Ptr makeGenerator (int waveType, bool bandLimited)
    {
        // The fields are set before triggerRefresh, so the render it asks for sees them. The
        // generator comes back without waiting: callers have to wait before they read a table.
        WaveGenerator::Ptr generator (new WaveGenerator());
        generator->waveType = waveType;
        generator->bandLimited = bandLimited;
        generator->triggerRefresh();
        return generator;
    }
}

TEST (WaveGenerator, NewGeneratorPublishesTheSquare)
{
    // Nothing is set and no refresh is asked for: construction alone has to lead to a published
    // table.
    WaveGenerator generator;
    ASSERT_TRUE (lumenara::test::waitUntilRendered (generator));

    EXPECT_EQ (generator.waveType.load(), WaveGenerator::square);
    EXPECT_FLOAT_EQ (generator.getValueAt (angleOf (256)), 1.0f);
    EXPECT_FLOAT_EQ (generator.getValueAt (angleOf (768)), -1.0f);

    // The tables of all wave types are rendered, not just the selected one, which is what lets
    // later tests read any type from one generator.
    for (int type = 0; type < WaveGenerator::numWaveTypes; ++type)
        EXPECT_EQ (generator.renderer.getWaveTable (type).size(), (size_t) resolution);
}

TEST (WaveGenerator, WaveFormulasWithoutBandLimiting)
{
    const auto generator = makeGenerator (WaveGenerator::sine, false);
    ASSERT_TRUE (lumenara::test::waitUntilRendered (*generator));

    const auto square = generator->renderer.getWaveTable (WaveGenerator::square);

    // Without band limiting the step is sharp: entry 511 is still 1 and entry 512 already -1, with
    // no value in between.
    for (int i = 0; i < resolution; ++i)
        ASSERT_EQ (square[(size_t) i], i < 512 ? 1.0f : -1.0f) << "index " << i;

    struct Case
    {
        int type;
        int index;
        float expected;
    };

    // Both saws start at 0 and jump half a cycle in. The falling one is -i / 512 up to entry 511,
    // which gives -511 / 512, then restarts from 1 at entry 512. The rising one is its mirror
    // image: 256 / 512 = 0.5, then -1 after the jump.
    const Case cases[] = {
        { WaveGenerator::sine, 256, 1.0f },
        { WaveGenerator::sawDown, 0, 0.0f },
        { WaveGenerator::sawDown, 511, -1.0f + 1.0f / 512.0f }, // falling toward -1 before the jump
        { WaveGenerator::sawDown, 512, 1.0f },
        { WaveGenerator::sawUp, 256, 0.5f },
        { WaveGenerator::sawUp, 512, -1.0f },
        { WaveGenerator::triangle, 0, 0.0f },
        { WaveGenerator::triangle, 256, 1.0f },
        { WaveGenerator::triangle, 768, -1.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (generator->renderer.getWaveTable (c.type)[(size_t) c.index], c.expected, 1.0e-5f)
            << "type " << c.type << " index " << c.index;

    // The range is half open: -1 may occur, 1 may not.
    for (auto v : generator->renderer.getWaveTable (WaveGenerator::noise))
        ASSERT_TRUE (v >= -1.0f && v < 1.0f);
}

TEST (WaveGenerator, QueriesInterpolateAndWrapAroundTheTable)
{
    // Neighbouring noise entries are unrelated, so a read from a wrong entry or with a wrong
    // weight shows up, where a smooth wave could hide it.
    const auto generator = makeGenerator (WaveGenerator::noise, false);
    ASSERT_TRUE (lumenara::test::waitUntilRendered (*generator));
    const auto table = generator->renderer.getWaveTable (WaveGenerator::noise);

    EXPECT_NEAR (generator->getValueAt (angleOf (10.5)), 0.5f * (table[10] + table[11]), 1.0e-4f);
    // The last entry's right-hand neighbour is entry 0: position 1023.5 is half of each.
    EXPECT_NEAR (generator->getValueAt (angleOf (1023.5)), 0.5f * (table[1023] + table[0]), 1.0e-4f);

    // Angles outside one cycle wrap; nonsense angles still give a table value.
    EXPECT_NEAR (generator->getValueAt (angleOf (10.5) - twoPi), 0.5f * (table[10] + table[11]), 1.0e-3f);
    // No position in the cycle is right for NaN, and at 1e30 neighbouring floats lie far more than
    // a cycle apart, so a finite result is all that is asked.
    EXPECT_TRUE (std::isfinite (generator->getValueAt (std::nanf (""))));
    EXPECT_TRUE (std::isfinite (generator->getValueAt (1.0e30f)));
}

// A modulator reads through its own copy of the table, one angle when only its last value is
// read and a run otherwise: every way must give what a run from the live table gives, bit for
// bit, in the table's last entry, at the cycle's ends and for angles outside it alike, and
// again after the next publication.
TEST (WaveGenerator, ReadsThroughACopyGiveWhatTheLiveTableGives)
{
    const auto generator = makeGenerator (WaveGenerator::noise, false);
    ASSERT_TRUE (lumenara::test::waitUntilRendered (*generator));

    // The first row stays within the cycle and ends at the largest float below two pi; the second
    // holds two pi itself, angles just outside the cycle, NaN and infinity.
    std::vector<float> angles { 0.0f, angleOf (10.5), angleOf (1023.25), angleOf (1023.999), std::nextafter (twoPi, 0.0f),
                                twoPi, -1.0e-6f, 7.0f, std::nanf (""), std::numeric_limits<float>::infinity() };
    // 997 shares no factor with 1024, so apart from k = 0 these angles fall between entries, each
    // at a different fraction: one step is 1024 / 997, about 1.027 entries.
    for (int k = 0; k < 997; ++k)
        angles.push_back (twoPi * (float) k / 997.0f);

    // Made once, outside the loop, so the second pass reads through a copy already filled from the
    // noise table and has to pick up the saw published since.
    LiveWaveTable::Copy copy (resolution);
    const auto count = (int) angles.size();

    for (const auto type : { WaveGenerator::noise, WaveGenerator::sawUp })
    {
        generator->waveType = type;
        generator->triggerRefresh();
        ASSERT_TRUE (lumenara::test::waitUntilRendered (*generator));

        std::vector<float> live ((size_t) count), copied ((size_t) count);
        // The run from the live table is the reference for both ways of reading through the copy.
        generator->getValuesAt (angles.data(), live.data(), count);
        generator->getValuesAt (angles.data(), copied.data(), count, copy);
        // Comparing bytes is stricter than comparing floats: it tells 0 from -0, and equal NaN
        // patterns would match.
        EXPECT_EQ (std::memcmp (live.data(), copied.data(), live.size() * sizeof (float)), 0);

        for (size_t k = 0; k < angles.size(); ++k)
        {
            const auto one = generator->getValueInCycleAt (angles[k], copy);
            EXPECT_EQ (std::memcmp (&one, &live[k], sizeof (float)), 0) << "angle " << angles[k];
        }
    }
}

TEST (WaveGenerator, ToneOffsetPacksMoreCyclesIntoTheTable)
{
    const auto generator = makeGenerator (WaveGenerator::sine, false);

    juce::ValueTree scene ("LFO");
    // Twelve semitones double the tone ratio, exp2 (12 / 12) = 2, so the table holds two sine
    // cycles and first peaks at entry 128 instead of 256. No triggerRefresh follows: the load
    // itself has to bring about the new render.
    scene.setProperty ("toneOffset", 12.0f, nullptr);
    generator->loadScene (scene);
    ASSERT_TRUE (lumenara::test::waitUntilRendered (*generator));

    const auto sine = generator->renderer.getWaveTable (WaveGenerator::sine);

    for (int i = 0; i < resolution; ++i)
        ASSERT_NEAR (sine[(size_t) i], std::sin (2.0 * i / resolution * juce::MathConstants<double>::twoPi), 1.0e-4) << i;
}

TEST (WaveGenerator, SkewWarpsThePhaseBeforeTheFormula)
{
    const auto generator = makeGenerator (WaveGenerator::sine, false);
    // The render started by makeGenerator may already have read the old skew, so the change needs
    // a refresh of its own.
    generator->skew = 0.5f;
    generator->triggerRefresh();
    ASSERT_TRUE (lumenara::test::waitUntilRendered (*generator));

    const auto sine = generator->renderer.getWaveTable (WaveGenerator::sine);

    // The expected value goes through skewAngle itself, which ties the table to that function; the
    // two checks after the loop pin the function down.
    for (int i : { 0, 100, 700 })
        EXPECT_NEAR (sine[(size_t) i], std::sin (generator->skewAngle (angleOf (i))), 1.0e-5f);

    // A skew of 0.5 moves the angle forward by 0.5 at the start of the cycle and back by 0.5 at
    // its middle.
    EXPECT_NEAR (generator->skewAngle (0.0f), 0.5f, 1.0e-6f);
    EXPECT_NEAR (generator->skewAngle (juce::MathConstants<float>::pi), juce::MathConstants<float>::pi - 0.5f, 1.0e-6f);
}

TEST (WaveGenerator, BandLimitingCorrectsTheSawJumpButNotItsSmallWrap)
{
    // The two generators differ in band limiting alone, so any difference between their tables is
    // the correction.
    const auto plain = makeGenerator (WaveGenerator::sawDown, false);
    const auto limited = makeGenerator (WaveGenerator::sawDown, true);
    ASSERT_TRUE (lumenara::test::waitUntilRendered (*plain));
    ASSERT_TRUE (lumenara::test::waitUntilRendered (*limited));

    const auto a = plain->renderer.getWaveTable (WaveGenerator::sawDown);
    const auto b = limited->renderer.getWaveTable (WaveGenerator::sawDown);

    // Compared exactly: the first half must be untouched. The wrap from entry 1023, at 1 / 512, to
    // entry 0, at 0, is too small a step to be corrected, and the correction of the jump at 512
    // must not reach back before it.
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (a[(size_t) i], b[(size_t) i]) << "index " << i;

    // The jump at entry 512 goes from about -1 to 1. The bounds below ask for a correction that is
    // clearly there but not much larger than that step of 2.
    float largestCorrection = 0.0f;

    for (int i = 512; i < resolution; ++i)
        largestCorrection = std::max (largestCorrection, std::abs (a[(size_t) i] - b[(size_t) i]));

    EXPECT_GT (largestCorrection, 0.1f);
    EXPECT_LT (largestCorrection, 2.5f);

    // The live table is the selected, corrected one.
    EXPECT_FLOAT_EQ (limited->getValueAt (angleOf (512)), b[512]);
}

TEST (WaveGenerator, InterpolationMixesTheTablesOfBothGenerators)
{
    const auto a = makeGenerator (WaveGenerator::square, false);
    const auto b = makeGenerator (WaveGenerator::sine, false);
    // Starts as a sine, so that ending up as a square proves the type was taken over from a.
    const auto morph = makeGenerator (WaveGenerator::sine, false);
    a->volume = 0.2f;
    b->volume = 0.6f;

    // At 0.25 the result is a quarter of the way from a to b: the volume is 0.2 + 0.25 * (0.6 -
    // 0.2) = 0.3. At entry 128 the square is 1 and the sine 0.7071, which mix to about 0.927. The
    // wave type cannot be mixed and is a's here.
    morph->interpolateFrom (*a, *b, 0.25f);
    ASSERT_TRUE (lumenara::test::waitUntilRendered (*morph));

    EXPECT_FLOAT_EQ (morph->volume, 0.3f);
    EXPECT_EQ (morph->waveType.load(), WaveGenerator::square);
    EXPECT_NEAR (morph->getValueAt (angleOf (128)), 1.0f + 0.25f * (std::sin (juce::MathConstants<float>::pi / 4.0f) - 1.0f), 1.0e-5f);
}

//==============================================================================
TEST (WaveGeneratorScene, SaveThenLoadKeepsEveryKey)
{
    WaveGenerator source;
    source.waveType = WaveGenerator::triangle;
    source.masterPitchOffset = 2.0f;
    // The ratio contains the master pitch factor of 2 as well as seven semitones: 2 * 1.4983 =
    // 2.9966. Saving has to divide the factor out again, 12 * log2 (2.9966 / 2) = 7.
    source.toneRatio = 2.0f * std::exp2 (7.0f / 12.0f);
    source.volume = 0.25f;
    source.pan = 0.3f;
    source.skew = -0.4f;
    source.blepOvertoneDepth = 100.0f;
    // The phase is a smoothed value, so it is the target that is set here and compared after
    // loading.
    source.phaseAngle.setTargetValue (1.5f);
    source.stereo = true;
    source.hardSync = false;

    juce::ValueTree scene ("LFO");
    source.saveScene (scene);

    EXPECT_NEAR ((float) scene["toneOffset"], 7.0f, 1.0e-4f);
    EXPECT_FALSE ((bool) scene["hardSync"]);

    WaveGenerator loaded;
    loaded.loadScene (scene);

    EXPECT_EQ (loaded.waveType.load(), WaveGenerator::triangle);
    EXPECT_FLOAT_EQ (loaded.masterPitchOffset, 2.0f);
    EXPECT_FLOAT_EQ (loaded.volume, 0.25f);
    EXPECT_FLOAT_EQ (loaded.pan, 0.3f);
    EXPECT_FLOAT_EQ (loaded.skew, -0.4f);
    EXPECT_FLOAT_EQ (loaded.blepOvertoneDepth, 100.0f);
    EXPECT_FLOAT_EQ (loaded.phaseAngle.getTargetValue(), 1.5f);
    EXPECT_TRUE (loaded.stereo);
    EXPECT_TRUE (loaded.hardSync); // never read: every load turns it on

    // The second save shows that loading put the master factor back into the ratio. Had it been
    // left out, the offset would come back as 12 * log2 (1.4983 / 2) = -5.
    juce::ValueTree again ("LFO");
    loaded.saveScene (again);
    EXPECT_NEAR ((float) again["toneOffset"], 7.0f, 1.0e-4f);
    EXPECT_TRUE ((bool) again["hardSync"]);
}

TEST (WaveGeneratorScene, MissingKeysTakeTheirDefaults)
{
    // These fields are first moved away from their defaults, so that a value kept and a default
    // restored can be told apart.
    WaveGenerator generator;
    generator.volume = 0.5f;
    generator.blepOvertoneDepth = 10.0f;
    generator.masterPitchOffset = 3.0f;
    generator.stereo = true;

    generator.loadScene (juce::ValueTree ("LFO"));

    // A scene without a wave type gives a sine, although a newly made generator is a square.
    EXPECT_EQ (generator.waveType.load(), WaveGenerator::sine);
    EXPECT_FLOAT_EQ (generator.volume, 0.5f);              // the current value
    EXPECT_FLOAT_EQ (generator.blepOvertoneDepth, 64.0f);  // not the current value
    EXPECT_FLOAT_EQ (generator.masterPitchOffset, 1.0f);
    EXPECT_FLOAT_EQ (generator.toneRatio, 1.0f);
    EXPECT_FALSE (generator.stereo);
}

TEST (WaveGeneratorScene, UnusableValuesFallBackInsteadOfReachingTheTables)
{
    // The types are outside the range, too large for an int, or not whole. As for the offsets, NaN
    // would spread into the ratio, and a million semitones either way, exp2 (±83333), would
    // overflow to infinity or vanish to zero. The last offset is valid, so there the ratio of 1
    // depends on the zero master pitch being replaced.
    const std::pair<juce::var, double> cases[] = { { 6, std::nan ("") }, { -1, 1.0e6 }, { 1.0e12, -1.0e6 }, { 2.5, 0.0 } };

    for (const auto& [type, toneOffset] : cases)
    {
        WaveGenerator generator;
        juce::ValueTree scene ("LFO");
        scene.setProperty ("waveType", type, nullptr);
        scene.setProperty ("masterPitchOffset", 0.0, nullptr);
        scene.setProperty ("toneOffset", toneOffset, nullptr);
        scene.setProperty ("blepOvertoneDepth", std::numeric_limits<double>::infinity(), nullptr);
        generator.loadScene (scene);

        EXPECT_EQ (generator.waveType.load(), WaveGenerator::defaultWaveType) << type.toString();
        EXPECT_FLOAT_EQ (generator.masterPitchOffset, 1.0f);
        EXPECT_FLOAT_EQ (generator.toneRatio, 1.0f);
        EXPECT_FLOAT_EQ (generator.blepOvertoneDepth, 64.0f);

        // The fallbacks also have to be good enough to render from: the wait must end, and the
        // live wave must reach its full height a quarter cycle in.
        ASSERT_TRUE (lumenara::test::waitUntilRendered (generator));
        EXPECT_FLOAT_EQ (generator.getValueAt (angleOf (256)), 1.0f);
    }
}

TEST (WaveGeneratorScene, AudioRateLfoChildWinsOverFlatKeys)
{
    juce::ValueTree scene ("LFO");
    scene.setProperty ("waveType", (int) WaveGenerator::sawUp, nullptr);
    scene.setProperty ("volume", 0.9f, nullptr);

    juce::ValueTree child ("WaveGenProcessor");
    // Both levels carry the same two keys with different values, so each check shows which level
    // was read.
    child.setProperty ("waveType", (int) WaveGenerator::triangle, nullptr);
    child.setProperty ("volume", 0.2f, nullptr);
    scene.appendChild (child, nullptr);

    WaveGenerator generator;
    generator.loadScene (scene);

    EXPECT_EQ (generator.waveType.load(), WaveGenerator::triangle);
    EXPECT_FLOAT_EQ (generator.volume, 0.2f);
}

//==============================================================================
// Renders that take long enough for changes to land while they run.
class WaveGeneratorRefresh : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // 262144 entries, 256 times the usual table. Waiting for them here means that each test
        // starts with no render under way.
        generator->renderer.setResolution (1 << 18);
        ASSERT_TRUE (lumenara::test::waitUntilRendered (*generator));
    }

    // Held by pointer, so that a test can let go of the generator in the middle of a render.
    WaveGenerator::Ptr generator { new WaveGenerator() };
};

TEST_F (WaveGeneratorRefresh, RequestDuringARenderLeadsToAnotherRender)
{
    generator->skew = 0.3f;
    generator->triggerRefresh();
    // Gives the worker time to begin. The outcome must be the same if the render has not started
    // or is already over, so the test does not depend on the timing.
    juce::Thread::sleep (5);

    // Both fields are written before the refresh, so the render it leads to sees the final pair,
    // whatever the running one picked up.
    generator->waveType = WaveGenerator::sine;
    generator->skew = 0.0f;
    generator->triggerRefresh();
    ASSERT_TRUE (lumenara::test::waitUntilRendered (*generator));

    EXPECT_NEAR (generator->getValueAt (juce::MathConstants<float>::halfPi), 1.0f, 1.0e-6f);
    // A table left from the first request would show here: with a skew of 0.3 the sine starts at
    // sin (0.3), about 0.296, instead of 0.
    EXPECT_NEAR (generator->getValueAt (0.0f), 0.0f, 1.0e-6f);
}

TEST_F (WaveGeneratorRefresh, SceneLoadDuringARenderIsRenderedWithEveryLoadedValue)
{
    generator->triggerRefresh();
    juce::Thread::sleep (5);

    // The load writes its values while a render may be reading them, so the last render has to
    // begin after all of them are in place. A sine without the tone offset would give sin (pi / 4)
    // = 0.707 at the angle checked below, not 1.
    juce::ValueTree scene ("LFO");
    scene.setProperty ("waveType", (int) WaveGenerator::sine, nullptr);
    scene.setProperty ("skew", 0.0f, nullptr);
    scene.setProperty ("toneOffset", 12.0f, nullptr);
    generator->loadScene (scene);
    ASSERT_TRUE (lumenara::test::waitUntilRendered (*generator));

    EXPECT_NEAR (generator->getValueAt (juce::MathConstants<float>::halfPi / 2.0f), 1.0f, 1.0e-6f); // two cycles
}

TEST_F (WaveGeneratorRefresh, DestructionDuringARenderStopsIt)
{
    generator->triggerRefresh();
    juce::Thread::sleep (5);
    // Drops the fixture's reference while the worker may still be rendering for it. Getting past
    // this line without a hang or crash is the test.
    generator = nullptr;
    SUCCEED();
}

namespace
{
    /** The threads of this process, as the kernel counts them. */
    int threadCount()
    {
        // The leading newline ties the match to the start of a line. trim drops the tab before the
        // number, and getIntValue stops at the first character after its digits. Where the file
        // cannot be read the result is 0.
        const auto status = juce::File ("/proc/self/status").loadFileAsString();
        return status.fromFirstOccurrenceOf ("\nThreads:", false, false).trim().getIntValue();
    }
}

// An instance's sixteen LFOs render on one shared worker: no thread each. Generators that go
// while their renders wait or run hold up none of the others.
TEST (WaveGeneratorSharing, ManyGeneratorsRenderOnOneWorkerAndLeavingOnesHoldNoneUp)
{
    // Brings the shared worker up before the first count and, as it stays alive throughout, keeps
    // it there for the second.
    WaveGenerator::Ptr first (new WaveGenerator());
    ASSERT_TRUE (lumenara::test::waitUntilRendered (*first));
    const auto threadsWithOne = threadCount();

    std::vector<WaveGenerator::Ptr> generators;
    for (int i = 0; i < 16; ++i)
    {
        generators.emplace_back (new WaveGenerator());
        generators.back()->waveType = i % WaveGenerator::numWaveTypes;
        // 32768 entries make each render long enough for many to be waiting when the even-numbered
        // generators go.
        generators.back()->renderer.setResolution (1 << 15);
    }

    EXPECT_EQ (threadCount(), threadsWithOne);

    for (size_t i = 0; i < generators.size(); i += 2)
        generators[i] = nullptr;   // queued or rendering: either way it leaves at once

    for (size_t i = 1; i < generators.size(); i += 2)
    {
        ASSERT_TRUE (lumenara::test::waitUntilRendered (*generators[i])) << "generator " << i;
        // The size shows that the render asked for by setResolution arrived, and not just the one
        // from construction.
        EXPECT_EQ (generators[i]->renderer.getWaveTable (WaveGenerator::sine).size(), (size_t) (1 << 15));
    }
}

// Generators of one shape take their tables from one render; a shape that differs only in the
// band limit of its steps is rendered anew, and every generator draws its own noise.
TEST (WaveGeneratorSharing, GeneratorsOfOneShapeShareTheirTablesButNotTheirNoise)
{
    auto makeLimited = [] (float depth)
    {
        WaveGenerator::Ptr generator (new WaveGenerator());
        generator->bandLimited = true;
        generator->setBlepOvertoneDepth (depth);
        return generator;
    };

    // Waited for before b is made, so that finished tables of the same shape exist by the time b
    // needs them.
    const auto a = makeLimited (64.0f);
    ASSERT_TRUE (lumenara::test::waitUntilRendered (*a));
    const auto b = makeLimited (64.0f);
    const auto narrower = makeLimited (16.0f);
    ASSERT_TRUE (lumenara::test::waitUntilRendered (*b));
    ASSERT_TRUE (lumenara::test::waitUntilRendered (*narrower));

    // Compares contents, not addresses: tables that were rendered twice but came out equal would
    // pass as well.
    for (int type = 0; type < WaveGenerator::numWaveTypes; ++type)
    {
        if (type != WaveGenerator::noise)
            EXPECT_EQ (a->renderer.getWaveTable (type), b->renderer.getWaveTable (type)) << "type " << type;
    }

    EXPECT_NE (a->renderer.getWaveTable (WaveGenerator::noise), b->renderer.getWaveTable (WaveGenerator::noise));

    // The narrower band limit spreads the saw's step wider: its table is its own render.
    const auto wide = a->renderer.getWaveTable (WaveGenerator::sawDown);
    const auto narrow = narrower->renderer.getWaveTable (WaveGenerator::sawDown);
    EXPECT_NE (wide, narrow);
    // Entry 520 lies eight entries after the jump, far enough that the wider step still differs
    // there from the narrower one.
    EXPECT_GT (std::abs (narrow[520] - wide[520]), 1.0e-3f);
}

// The audio thread queries while the renderer publishes tables of other shapes and sizes.
TEST (WaveGeneratorConcurrency, QueriesStayWithinTheWaveWhileTablesArePublished)
{
    const auto generator = makeGenerator (WaveGenerator::sine, true);
    std::atomic<bool> done { false };
    // The audio thread counts bad values instead of asserting, and the main thread checks the
    // total once it has joined.
    std::atomic<int> bad { 0 };

    std::thread audio ([&]
    {
        float angle = 0.0f;
        LiveWaveTable::Copy copy (512);   // the audio thread's own: the smaller tables through it, the others live

        while (! done)
        {
            // Band-limited jumps overshoot by less than a third; noise is left out as its
            // overlapping corrections may reach further.
            if (! (std::abs (generator->getValueAt (angle)) <= 1.35f))
                ++bad;

            // The per-block path reads a run of angles from one table.
            float block[32];
            // The run covers 31 * 0.2 = 6.2 radians, almost a whole cycle, so each block meets the
            // wave's jumps; fmod keeps the angles inside the cycle.
            for (int k = 0; k < 32; ++k)
                block[k] = std::fmod (angle + 0.2f * (float) k, twoPi);

            // Input and output are the same array: getValuesAt has to read an angle before it
            // overwrites it.
            generator->getValuesAt (block, block, 32);
            // Written as a negated "within bounds", because any comparison with NaN is false: this
            // way NaN counts as bad, which a plain "greater than" would miss.
            bad += (int) std::count_if (block, block + 32, [] (float v) { return ! (std::abs (v) <= 1.35f); });

            if (! (std::abs (generator->getValueInCycleAt (angle, copy)) <= 1.35f))
                ++bad;

            angle = std::fmod (angle + 0.01f, twoPi);
        }
    });

    for (int i = 0; i < 200; ++i)
    {
        // The remainder keeps to the types numbered below noise. Type, skew and size repeat after
        // different numbers of rounds, so the tables are published in many combinations.
        generator->waveType = i % WaveGenerator::noise;
        generator->skew = (float) (i % 7) / 7.0f - 0.5f;
        generator->renderer.setResolution (i % 3 == 0 ? 256 : resolution);
        generator->triggerRefresh();
        juce::Thread::sleep (1);
    }

    ASSERT_TRUE (lumenara::test::waitUntilRendered (*generator));
    // Set after the last table is out, so the queries run through all the publications. The join
    // has to come before bad is checked and before the locals that the thread uses by reference go
    // away.
    done = true;
    audio.join();

    EXPECT_EQ (bad.load(), 0);
}

//==============================================================================
TEST (WaveGeneratorAudio, RenderWaveFollowsThePanLawAndTheStereoFlag)
{
    struct Case
    {
        float pan;
        bool stereo;
        float leftGain, rightGain, panAfter;
    };

    // The gains fit 6 - 3 / x decibels, with x = 1 - pan on the left and x = pan on the right. At
    // the centre that is 6 - 3 / 0.5 = 0 dB, a gain of 1. Pan 0 is limited to 0.01: the left gets
    // 6 - 3 / 0.99 = 2.97 dB, a gain of about 1.41, and the right -294 dB, which decibelsToGain
    // turns into 0. The stereo flag inverts the right channel.
    const Case cases[] = {
        { 0.5f, false, 1.0f, 1.0f, 0.5f },
        { 0.5f, true, 1.0f, -1.0f, 0.5f },
        { 0.0f, false, juce::Decibels::decibelsToGain (6.0f - 3.0f / 0.99f), 0.0f, 0.01f }, // limited, and written back
    };

    for (const auto& c : cases)
    {
        const auto generator = makeGenerator (WaveGenerator::square, false);
        ASSERT_TRUE (lumenara::test::waitUntilRendered (*generator));
        generator->pan = c.pan;
        generator->stereo = c.stereo;
        // The frequency is in radians per sample: one table entry per sample, so that sample i
        // reads entry i and the buffer holds exactly one cycle.
        generator->setCurrentFreq (twoPi / resolution);

        juce::AudioBuffer<float> buffer (2, resolution);
        generator->renderWave (buffer);

        EXPECT_FLOAT_EQ (generator->pan, c.panAfter);

        // Kept away from the jumps at 0 and 512, where a slight rounding drift of the running
        // angle would mix the two levels.
        for (int i : { 3, 300, 600, 1000 })
        {
            const auto v = i < 512 ? 1.0f : -1.0f;
            EXPECT_NEAR (buffer.getSample (0, i), v * c.leftGain, 1.0e-5f) << "pan " << c.pan << " sample " << i;
            EXPECT_NEAR (buffer.getSample (1, i), v * c.rightGain, 1.0e-5f) << "pan " << c.pan << " sample " << i;
        }

        const auto angle = generator->currentAngle.load(); // one whole cycle later
        // Rounding may leave the angle just above 0 or just below two pi, so the distance to the
        // nearer end is what counts.
        EXPECT_LT (std::min (angle, twoPi - angle), 1.0e-3f);
    }
}

TEST (WaveGeneratorAudio, ExportWritesTheSineTableToTheDesktop)
{
    const auto generator = makeGenerator (WaveGenerator::sine, false);
    ASSERT_TRUE (lumenara::test::waitUntilRendered (*generator));
    ASSERT_TRUE (generator->renderer.exportWave());

    juce::WavAudioFormat format;
    // release hands the stream over to createReaderFor; the final true has it deleted if no reader
    // can be made, and otherwise the reader owns it.
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (SharedFolders::getDesktop().getChildFile ("out.wav").createInputStream().release(), true));

    // Has to stop the test on failure, since the lines below use the reader.
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->bitsPerSample, 16u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->lengthInSamples, resolution);

    juce::AudioBuffer<float> read (1, resolution);
    // The two flags ask for the left channel without the right, as the buffer has one channel.
    reader->read (&read, 0, resolution, 0, true, false);
    // Entry 256 is the sine's peak. The tolerance leaves room for 16-bit storage, whose steps are
    // about 0.00003.
    EXPECT_NEAR (read.getSample (0, 256), 1.0f, 1.0e-3f);
}

} // namespace waveGeneratorTest
