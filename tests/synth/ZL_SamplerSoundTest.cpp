#include "synth/ZL_SamplerSound.h"
#include "SynthTestFiles.h"
#include "dsp/CubicHermiteReader.h"
#include "support/VectorWidths.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace zL_SamplerSoundTest
{
using synthtest::makeRegion;

namespace
{
    /** A sound over a sample of numFrames internal frames, from a file whose rate is
        ratio x 96 kHz. */
    ZL_SamplerSound::Ptr build (const juce::String& pairs, int numFrames = 1000, float ratio = 1.0f)
    {
        const auto sample = synthtest::makeSample (juce::roundToInt (numFrames * ratio), [] (int, int) { return 1.0f; }, 96000.0 * ratio);
        return synthtest::makeSound (pairs, sample);
    }

    juce::String keyRange (const ZL_SamplerSound& s)
    {
        const auto& keys = s.getKeys();

        if (keys.isZero())
            return "none";

        return juce::String (keys.findNextSetBit (0)) + "-" + juce::String (keys.getHighestBit())
             + " (" + juce::String (keys.countNumberOfSetBits()) + ")";
    }
}

TEST (ZL_SamplerSound, KeyRangeAndRootKey)
{
    const struct { const char* pairs; const char* keys; int root; } cases[] = {
        // No key opcode at all: the sample plays at its own pitch on middle C.
        { "",                              "0-127 (128)", 60 },
        { "hikey=80",                      "0-80 (81)",   60 },
        { "lokey=0",                       "0-127 (128)", 0 },
        { "lokey=C4",                      "60-127 (68)", 60 },
        { "lokey=c4 hikey=e4",             "60-64 (5)",   60 },
        { "lokey=64 hikey=60",             "none",        64 },
        // "key" is the range and the root at once; the others each win over it.
        { "key=36",                        "36-36 (1)",   36 },
        { "key=c2",                        "36-36 (1)",   36 },
        { "lokey=30 key=36",               "30-36 (7)",   36 },
        { "key=36 hikey=40 pitch_keycenter=Bb3", "36-40 (5)", 58 },
        // Keys from the file are limited to MIDI notes, however large or small.
        { "hikey=2000000000",              "0-127 (128)", 60 },
        { "lokey=-5 hikey=3",              "0-3 (4)",     -5 },
        { "lokey=200 hikey=300",           "none",        200 },
    };

    for (const auto& c : cases)
    {
        const auto sound = build (c.pairs);
        EXPECT_EQ (keyRange (*sound), juce::String (c.keys)) << c.pairs;
        EXPECT_EQ (sound->getRootKey(), c.root) << c.pairs;
    }
}

TEST (ZL_SamplerSound, VelocityVolumeAndTranspose)
{
    const struct { const char* pairs; float low, high, gain; int transpose; } cases[] = {
        { "",                     0.0f,          1.0f,          1.0f,    0 },
        { "lovel=64 hivel=126",   64.0f / 127.0f, 1.0f,         1.0f,    0 },
        { "hivel=127",            0.0f,          1.0f,          1.0f,    0 },
        { "hivel=63",             0.0f,          64.0f / 127.0f, 1.0f,   0 },
        { "volume=-100",          0.0f,          1.0f,          0.0f,    0 },
        { "volume=-6",            0.0f,          1.0f,          0.50119f, 0 },
        { "volume=6 transpose=-12", 0.0f,        1.0f,          1.99526f, -12 },
        // A gain no float holds would turn every frame into infinities.
        { "volume=1000",          0.0f,          1.0f,          251.18864f, 0 },
    };

    for (const auto& c : cases)
    {
        const auto sound = build (c.pairs);
        EXPECT_FLOAT_EQ (sound->getLowVelocity(), c.low) << c.pairs;
        EXPECT_FLOAT_EQ (sound->getHighVelocity(), c.high) << c.pairs;
        EXPECT_NEAR (sound->getVolumeGain(), c.gain, 1.0e-4f) << c.pairs;
        EXPECT_EQ (sound->getTranspose(), c.transpose) << c.pairs;
    }
}

TEST (ZL_SamplerSound, LoopPointsMoveIntoTheSoundsFrames)
{
    const struct { const char* pairs; float ratio; int mode, start, end, frames; } cases[] = {
        // 48 kHz source: file frames double; the region's offset is taken off.
        { "offset=1000 loop_start=3000 loop_end=5000",                       0.5f, 1, 4000, 8000, 8000 },
        { "offset=1000 loop_start=3000 loop_end=5000 loop_mode=loop_sustain", 0.5f, 2, 4000, 8000, 20000 },
        { "offset=1000 loop_start=3000 loop_end=5000 loop_mode=one_shot",    0.5f, 0, 4000, 8000, 20000 },
        // a point before the offset is left unshifted
        { "offset=3000 loop_start=1000 loop_end=9000",                       0.5f, 1, 2000, 12000, 12000 },
        { "loopstart=10 loop_start=20 loopend=30 loop_end=40",               1.0f, 1, 10,   30,   30 },
        { "loop_start=100",                                                  1.0f, 1, 100,  20000, 20000 },
        { "loop_end=300 loop_mode=loop_continuous",                          1.0f, 0, 0,    0,    20000 },
        { "loop_start=500 loop_end=500 loop_mode=loop_sustain",              1.0f, 0, 0,    0,    20000 },
        // a dropped continuous loop still shortens the audio to its end
        { "loop_start=500 loop_end=400",                                     1.0f, 0, 0,    0,    400 },
        { "loop_start=10 loop_end=20 loop_mode=anything",                    1.0f, 1, 10,   20,   20 },
        // never a loop point before the audio
        { "loop_start=-300 loop_end=200 loop_mode=loop_sustain",             1.0f, 2, 0,    200,  20000 },
    };

    for (const auto& c : cases)
    {
        const auto sound = build (c.pairs, 20000, c.ratio);
        EXPECT_EQ (sound->getLoopMode(), c.mode) << c.pairs;
        EXPECT_EQ (sound->getLoopStart(), c.start) << c.pairs;
        EXPECT_EQ (sound->getLoopEnd(), c.end) << c.pairs;
        EXPECT_EQ (sound->getLength(), c.frames) << c.pairs;
    }
}

TEST (ZL_SamplerSound, CutsItsStretchWithShortEdgeFades)
{
    const auto source = synthtest::makeSample (1000, [] (int ch, int) { return ch == 0 ? 1.0f : -1.0f; });
    auto region = makeRegion ("");
    ZL_SamplerSound sound;
    sound.buildSound (region, source, 100, 600);

    // The sound refers to the sample rather than copying it.
    EXPECT_EQ (sound.getSample(), source.get());
    EXPECT_EQ (sound.getStart(), 100);
    ASSERT_EQ (sound.getLength(), 500);
    EXPECT_EQ (sound.getEdgeGain (0), 0.0f);
    EXPECT_EQ (sound.getEdgeGain (64), 0.5f);
    EXPECT_EQ (sound.getEdgeGain (128), 1.0f);
    EXPECT_EQ (sound.getEdgeGain (499), 1.0f / 128.0f);
    EXPECT_EQ (sound.getEdgeGain (372), 1.0f);

    const auto played = sound.renderAtRate (96000.0);
    ASSERT_EQ (played.getNumSamples(), 500);
    EXPECT_EQ (played.getSample (0, 64), 0.5f);
    EXPECT_EQ (played.getSample (1, 250), -1.0f);

    // 128 frames or fewer keep their edges.
    ZL_SamplerSound shortSound;
    shortSound.buildSound (region, source, 0, 128);
    EXPECT_EQ (shortSound.getEdgeGain (0), 1.0f);
    EXPECT_EQ (shortSound.getEdgeGain (127), 1.0f);

    // Reads that fade as they are made (CubicHermiteReader::FadedEnds over the cut length):
    // the gain times each fade gain, bit for bit, in both fades, the middle, at and past the
    // ends, for a count that leaves a remainder. Every read lands on a frame of ones, so a
    // read is its gain.
    const std::vector<double> positions { 0.0, 0.37, 1.0, 63.9, 64.0, 127.99, 128.0, 250.5, 371.0, 372.0,
                                          372.01, 450.3, 499.0, 499.999, 500.0, 512.0, -3.0 };
    const std::vector<float> ones (8, 1.0f);

    // Looped into either fade, the sound leaves that one off (see NoFrameALoopPlaysAgainIsFaded).
    auto loopedIn = makeRegion ("loop_start=10 loop_end=300 loop_mode=loop_sustain"), loopedOut = makeRegion ("loop_start=200 loop_end=450");
    ZL_SamplerSound noFadeIn, noFadeOut;
    noFadeIn.buildSound (loopedIn, source, 100, 600);
    noFadeOut.buildSound (loopedOut, source, 100, 600);
    ASSERT_TRUE (! noFadeIn.fadesIn() && noFadeIn.fadesOut() && noFadeOut.fadesIn() && ! noFadeOut.fadesOut());

    for (const auto* s : { &sound, &shortSound, &noFadeIn, &noFadeOut })
    {
        if (! s->hasEdgeFades())
            continue;

        testsupport::withEachVectorWidth ([&]
        {
            std::vector<float> left (positions.size() + 1, -1.0f), right = left;
            const auto& edges = s->getEdgeFades();
            const CubicHermiteReader::FadedEnds fades { 0.7f, (double) ZL_SamplerSound::edgeFadeFrames, edges.fadeOutEnd, edges.fadeInStart };
            CubicHermiteReader::read (positions.data(), (int) positions.size(), 0.0, 0.0, -2.0, ones.data(), ones.data(), fades,
                                      left.data(), right.data());

            for (size_t j = 0; j < positions.size(); ++j)
            {
                ASSERT_EQ (left[j], 0.7f * s->getEdgeGain (positions[j])) << positions[j];
                ASSERT_EQ (right[j], left[j]) << positions[j];
            }

            EXPECT_EQ (left.back(), -1.0f) << "nothing written past the run";
        });
    }

    // Positions beyond the sample are held inside it.
    ZL_SamplerSound clipped;
    clipped.buildSound (region, source, 900, 5000);
    EXPECT_EQ (clipped.getLength(), 100);
    EXPECT_TRUE (clipped.isBuilt());
}

TEST (ZL_SamplerSound, NoFrameALoopPlaysAgainIsFaded)
{
    // A stretch of 20000 frames: the fade in over frames 0 to 127, the fade out over the last
    // 128. A loop that reaches into either leaves it off; one clear of both keeps both.
    const struct { const char* pairs; bool in, out; } cases[] = {
        { "",                                                 true,  true },
        { "loop_start=1000 loop_end=19000",                   true,  true },
        { "loop_start=128 loop_end=19872 loop_mode=loop_sustain", true, true },
        { "loop_start=1000",                                  true,  false },   // to the last frame
        { "loop_start=1000 loop_end=19873",                   true,  false },
        { "loop_start=1000 loop_end=30000 loop_mode=loop_sustain", true, false },   // past the end
        { "loop_start=0 loop_end=100",                        false, true },    // a single cycle from the first frame
        { "loop_start=127 loop_end=5000 loop_mode=loop_sustain", false, true },
        { "loop_start=0 loop_end=20000 loop_mode=loop_sustain", false, false },
        { "loop_start=0 loop_end=20000 loop_mode=one_shot",   true,  true },    // no loop plays
        { "loop_start=500 loop_end=400",                      true,  true },    // dropped
    };

    for (const auto& c : cases)
    {
        const auto sound = build (c.pairs, 20000);
        EXPECT_EQ (sound->fadesIn(), c.in) << c.pairs;
        EXPECT_EQ (sound->fadesOut(), c.out) << c.pairs;
        EXPECT_EQ (sound->getEdgeGain (0.0), c.in ? 0.0f : 1.0f) << c.pairs;
        EXPECT_EQ (sound->getEdgeGain (64.0), c.in ? 0.5f : 1.0f) << c.pairs;
        EXPECT_EQ (sound->getEdgeGain (19999.0), c.out ? 1.0f / 128.0f : 1.0f) << c.pairs;
        EXPECT_EQ (sound->getEdgeGain (10000.0), 1.0f) << c.pairs;
    }
}

TEST (ZL_SamplerSound, VelocityRangeIncludesBothEnds)
{
    // A note of velocity v plays exactly the regions whose lovel <= v <= hivel.
    const struct { const char* pairs; std::vector<int> plays, silent; } cases[] = {
        { "",                    { 1, 64, 127 },  {} },
        { "lovel=1 hivel=31",    { 1, 31 },       { 32, 127 } },
        { "lovel=32 hivel=63",   { 32, 63 },      { 31, 64 } },
        { "lovel=96 hivel=127",  { 96, 127 },     { 95 } },
        { "hivel=126",           { 1, 126 },      { 127 } },
        { "lovel=127",           { 127 },         { 126 } },
        { "lovel=64 hivel=60",   {},              { 60, 62, 64 } },
    };

    for (const auto& c : cases)
    {
        const auto sound = build (c.pairs);
        for (const auto v : c.plays)
            EXPECT_TRUE (sound->appliesToVelocity (v)) << c.pairs << " at " << v;
        for (const auto v : c.silent)
            EXPECT_FALSE (sound->appliesToVelocity (v)) << c.pairs << " at " << v;
    }
}

TEST (ZL_SamplerSound, PanGivesEachChannelItsGain)
{
    // Equal power from the left channel alone to the right one alone; the centre, and a region
    // without "pan", leave both channels whole. The value is kept as written.
    const auto quarter = std::sqrt (2.0f) * std::cos (juce::MathConstants<float>::pi / 8.0f);
    const struct { const char* pairs; float stored, left, right; } cases[] = {
        { "",          0.5f,    1.0f,                     1.0f },
        { "pan=0",     0.0f,    1.0f,                     1.0f },
        { "pan=-100",  -100.0f, std::sqrt (2.0f),         0.0f },
        { "pan=100",   100.0f,  0.0f,                     std::sqrt (2.0f) },
        { "pan=-50",   -50.0f,  quarter,                  std::sqrt (2.0f - quarter * quarter) },
        { "pan=50",    50.0f,   std::sqrt (2.0f - quarter * quarter), quarter },
        { "pan=-400",  -400.0f, std::sqrt (2.0f),         0.0f },
        { "pan=nan",   std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f },   // no number: the centre
    };

    for (const auto& c : cases)
    {
        const auto sound = build (c.pairs);
        if (std::isfinite (c.stored))
            EXPECT_FLOAT_EQ (sound->getPan(), c.stored) << c.pairs;
        EXPECT_NEAR (sound->getPanGain (0), c.left, 1.0e-6f) << c.pairs;
        EXPECT_NEAR (sound->getPanGain (1), c.right, 1.0e-6f) << c.pairs;
        EXPECT_NEAR (std::pow (sound->getPanGain (0), 2.0f) + std::pow (sound->getPanGain (1), 2.0f), 2.0f, 1.0e-5f) << c.pairs;
    }
}

TEST (ZL_SamplerSound, MonoSamplePlaysOnBothChannels)
{
    juce::AudioBuffer<float> mono (1, 10);
    mono.clear();
    mono.setSample (0, 5, 0.25f);
    auto region = makeRegion ("");
    ZL_SamplerSound sound;
    sound.buildSound (region, new SampleData (std::move (mono), 96000.0), 0, 0);
    EXPECT_EQ (sound.renderAtRate (96000.0).getSample (1, 5), 0.25f);
}

TEST (ZL_SamplerSound, RendersAtTheBankRateFromAnySample)
{
    // A 1 kHz tone from files of 44.1, 48 and 96 kHz comes out at 48 kHz as the same tone.
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto source = synthtest::makeSample ((int) rate, [rate] (int, int i)
                                                   { return (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / rate); }, rate);
        auto region = makeRegion ("");
        ZL_SamplerSound sound;
        sound.buildSound (region, source, 0, 0);

        const auto at48k = sound.renderAtRate (48000.0);
        ASSERT_EQ (at48k.getNumSamples(), 48000) << rate;

        for (int i = 1000; i < 47000; i += 997)
            ASSERT_NEAR (at48k.getSample (0, i), std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / 48000.0), 0.01) << rate << " at " << i;
    }
}

TEST (ZL_SamplerSound, NotesAndDistances)
{
    const auto sound = build ("lokey=60 hikey=72");

    EXPECT_TRUE (sound->appliesToNote (60));
    EXPECT_TRUE (sound->appliesToNote (72));
    EXPECT_FALSE (sound->appliesToNote (59));
    EXPECT_FALSE (sound->appliesToNote (-1));
    EXPECT_FALSE (sound->appliesToNote (128));

    EXPECT_EQ (sound->getDistanceFromViableNote (58), -2);
    EXPECT_EQ (sound->getDistanceFromViableNote (75), -3);
    EXPECT_EQ (sound->getDistanceFromViableNote (66), 0);

    ZL_SamplerSound unbuilt;
    EXPECT_FALSE (unbuilt.appliesToNote (60));
    EXPECT_EQ (unbuilt.getDistanceFromViableNote (10), 0);
}

TEST (ZL_SamplerSound, KeyCrossfadeGains)
{
    const auto fadeIn = build ("xfin_lokey=60 xfin_hikey=62");
    const auto fadeOut = build ("xfout_lokey=60 xfout_hikey=62");

    const struct { int note; float in, out; } cases[] = {
        { 59, 1.0f, 1.0f }, { 60, 0.25f, 0.75f }, { 61, 0.5f, 0.5f }, { 62, 0.75f, 0.25f }, { 63, 1.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (fadeIn->getVolumeForNote (c.note), c.in) << c.note;
        EXPECT_FLOAT_EQ (fadeOut->getVolumeForNote (c.note), c.out) << c.note;
    }

    // Crossfade keys straight from a file must not overflow.
    const auto extreme = build ("xfin_lokey=-2147483648 xfin_hikey=2147483647");
    EXPECT_GE (extreme->getVolumeForNote (60), 0.0f);
    EXPECT_LE (extreme->getVolumeForNote (60), 1.0f);
}

TEST (ZL_SamplerSound, StopRequestLeavesABuiltSoundWithoutKeys)
{
    struct Builder : juce::Thread
    {
        Builder() : juce::Thread ("stopping builder") {}

        void run() override
        {
            signalThreadShouldExit();
            auto region = makeRegion ("lokey=60 hikey=72 loop_start=10 loop_end=20");
            sound->buildSound (region, synthtest::makeSample (500, [] (int, int) { return 1.0f; }), 0, 0);
        }

        ZL_SamplerSound::Ptr sound { new ZL_SamplerSound() };
    } builder;

    builder.startThread();
    ASSERT_TRUE (builder.waitForThreadToExit (10000));

    EXPECT_TRUE (builder.sound->isBuilt());
    EXPECT_TRUE (builder.sound->getKeys().isZero());
    EXPECT_EQ (builder.sound->getLoopMode(), ZL_SamplerSound::noLoop);
    EXPECT_FALSE (builder.sound->appliesToNote (60));
}

TEST (ZL_SamplerSound, SavesItsRegionTree)
{
    auto region = makeRegion ("sample=a.wav lokey=60 my_opcode=7");
    region.appendChild (juce::ValueTree ("extra"), nullptr);

    ZL_SamplerSound sound;
    sound.buildSound (region, synthtest::makeSample (10, [] (int, int) { return 0.0f; }), 0, 0);
    EXPECT_EQ (sound.getRegionTree(), region);

    juce::ValueTree saved ("region");
    sound.saveSFZRegion (saved);
    EXPECT_TRUE (saved.isEquivalentTo (region));
}

} // namespace zL_SamplerSoundTest
