#include "synth/PlayingSound.h"
#include "SynthTestFiles.h"

#include <gtest/gtest.h>

using synthtest::makeBuffer;
using synthtest::makeRegion;

namespace
{
    /** Frame values that tell frames and channels apart exactly in float. */
    float frameValue (int ch, int i) { return static_cast<float> (i) / 1024.0f + (ch == 0 ? 0.0f : 100.0f); }

    ZL_SamplerSound::Ptr makeSound (const juce::String& pairs, int numFrames, synthtest::FrameValue value = frameValue)
    {
        auto audio = makeBuffer (numFrames, value);
        auto region = makeRegion (pairs);
        ZL_SamplerSound::Ptr sound (new ZL_SamplerSound());
        sound->buildSound (region, &audio, 0, 0, 1.0f);
        return sound;
    }

    juce::Array<float> steady (int numFrames, float step = 1.0f)
    {
        juce::Array<float> steps;
        steps.insertMultiple (0, step, numFrames);
        return steps;
    }

    juce::AudioBuffer<float> play (PlayingSound& slot, const juce::Array<float>& steps)
    {
        juce::AudioBuffer<float> out (2, steps.size());
        out.clear();
        slot.buildNextBlock (steps, out);
        return out;
    }

    /** A slot with plain linear interpolation, so its output can be checked frame by frame. */
    struct ExactSlot : PlayingSound
    {
        ExactSlot() { setUseAntiAliasFilters (false); }
    };
}

TEST (PlayingSound, PitchRatioFromRootKeyAndTranspose)
{
    const struct { const char* pairs; int note; double ratio; } cases[] = {
        { "pitch_keycenter=60",                 72, 2.0 },
        { "pitch_keycenter=60 transpose=-12",   72, 1.0 },
        { "pitch_keycenter=60",                 48, 0.5 },
        { "pitch_keycenter=60 transpose=7",     60, std::pow (2.0, 7.0 / 12.0) },
        // Values from the file that would ask a block for unbounded frames are held to six octaves.
        { "pitch_keycenter=-1000",              60, 64.0 },
        { "transpose=2000000000",               60, 64.0 },
        { "pitch_keycenter=60 transpose=-500",  60, 1.0 / 64.0 },
    };

    for (const auto& c : cases)
    {
        PlayingSound slot;
        slot.startSound (makeSound (c.pairs, 1000), c.note);
        EXPECT_TRUE (slot.isActive()) << c.pairs;
        EXPECT_DOUBLE_EQ (slot.getPitchRatio(), c.ratio) << c.pairs;
    }
}

TEST (PlayingSound, PlaysTheRegionsFramesAtItsPitch)
{
    const auto sound = makeSound ("pitch_keycenter=60", 4000);
    const auto& audio = sound->getAudio();

    ExactSlot atRoot;
    atRoot.startSound (sound, 60);

    for (int block = 0; block < 2; ++block)
    {
        const auto out = play (atRoot, steady (512));

        for (int i = 0; i < 512; ++i)
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ (out.getSample (ch, i), audio.getSample (ch, block * 512 + i)) << block << " " << i;
    }

    ExactSlot octaveUp;
    octaveUp.startSound (sound, 72);
    const auto out = play (octaveUp, steady (512));

    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (out.getSample (1, i), audio.getSample (1, 2 * i)) << i;

    EXPECT_FLOAT_EQ (octaveUp.getPosition(), 1024.0f);
}

TEST (PlayingSound, SlowPlaybackFollowsThePositionAcrossBlocks)
{
    // Blocks that advance less than a frame each: the region window moves under the resampler.
    const auto sound = makeSound ("pitch_keycenter=60", 1000);
    const auto& audio = sound->getAudio();

    ExactSlot slot;
    slot.startSound (sound, 60);

    for (int block = 0; block < 12; ++block)
    {
        const auto out = play (slot, steady (2, 0.25f));

        for (int i = 0; i < 2; ++i)
        {
            const auto p = 0.25 * (block * 2 + i);
            const auto frame = (int) p;
            const auto weight = (float) (p - frame);
            const auto expected = audio.getSample (1, frame) + weight * (audio.getSample (1, frame + 1) - audio.getSample (1, frame));
            ASSERT_FLOAT_EQ (out.getSample (1, i), expected) << "position " << p;
        }
    }
}

TEST (PlayingSound, BlocksJoinAsOneLongBlock)
{
    const auto sound = makeSound ("pitch_keycenter=60", 20000, [] (int ch, int i)
                                  { return static_cast<float> (std::sin (0.01 * i * (ch + 1)) + 0.3 * std::sin (1.3 * i)); });

    for (const auto note : { 60, 67, 72, 53 })
    {
        for (const auto filtered : { true, false })
        {
            PlayingSound whole, split;
            whole.setUseAntiAliasFilters (filtered);
            split.setUseAntiAliasFilters (filtered);
            whole.startSound (sound, note);
            split.startSound (sound, note);

            const auto reference = play (whole, steady (4000));

            for (int block = 0; block < 8; ++block)
            {
                const auto out = play (split, steady (500));

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 500; ++i)
                        ASSERT_NEAR (out.getSample (ch, i), reference.getSample (ch, block * 500 + i), 1.0e-3f)
                            << "note " << note << (filtered ? " filtered" : " plain") << " frame " << block * 500 + i;
            }
        }
    }
}

TEST (PlayingSound, EqualStepsTakeTheConstantRatePath)
{
    juce::Array<float> nearlyEqual, unequal;

    for (int i = 0; i < 100; ++i)
    {
        nearlyEqual.add (i % 2 == 0 ? 1.0f : 1.00005f);
        unequal.add (i % 2 == 0 ? 1.0f : 1.0002f);
    }

    const auto sound = makeSound ("pitch_keycenter=60", 1000);

    // The constant-rate read advances by the first step for every frame.
    PlayingSound constant;
    constant.startSound (sound, 60);
    play (constant, nearlyEqual);
    EXPECT_EQ (constant.getPosition(), 100.0f);

    PlayingSound perFrame;
    perFrame.startSound (sound, 60);
    play (perFrame, unequal);
    EXPECT_NEAR (perFrame.getPosition(), 100.01f, 1.0e-4f);
}

TEST (PlayingSound, LoopsContinueAtTheLoopStartPlusTheOvershoot)
{
    const struct { const char* pairs; int loopStart, loopEnd; } loops[] = {
        { "loop_start=200 loop_end=300", 200, 300 },
        // shorter than a block: gathered again and again within one block
        { "loop_start=200 loop_end=210", 200, 210 },
    };

    for (const auto& loop : loops)
    {
        const auto sound = makeSound (juce::String ("pitch_keycenter=60 ") + loop.pairs, 1000);
        const auto& audio = sound->getAudio();
        const auto length = loop.loopEnd - loop.loopStart;

        ExactSlot slot;
        slot.startSound (sound, 60);
        ASSERT_TRUE (slot.isLooping());

        for (int block = 0; block < 3; ++block)
        {
            const auto out = play (slot, steady (256));

            for (int i = 0; i < 256; ++i)
            {
                const auto p = block * 256 + i;
                const auto frame = p < loop.loopEnd ? p : loop.loopStart + (p - loop.loopEnd) % length;
                ASSERT_EQ (out.getSample (0, i), audio.getSample (0, frame)) << loop.pairs << " frame " << p;
            }
        }

        EXPECT_FLOAT_EQ (slot.getPosition(), static_cast<float> (loop.loopStart + (768 - loop.loopEnd) % length)) << loop.pairs;
    }
}

TEST (PlayingSound, SustainLoopPlaysOnToTheEndOnceReleased)
{
    const auto sound = makeSound ("pitch_keycenter=60 loop_start=100 loop_end=200 loop_mode=loop_sustain", 400);
    const auto& audio = sound->getAudio();

    ExactSlot slot;
    slot.startSound (sound, 60);
    play (slot, steady (250));          // wrapped once: position 150
    slot.stopLooping();

    const auto out = play (slot, steady (300));

    for (int i = 0; i < 250; ++i)
        ASSERT_EQ (out.getSample (0, i), audio.getSample (0, 150 + i)) << i;

    for (int i = 250; i < 300; ++i)
        ASSERT_EQ (out.getSample (0, i), 0.0f) << i;
}

TEST (PlayingSound, RegionWithoutLoopEndsButKeepsItsSlot)
{
    const auto sound = makeSound ("pitch_keycenter=60", 300);
    const auto& audio = sound->getAudio();

    ExactSlot slot;
    slot.startSound (sound, 60);
    auto out = play (slot, steady (512));

    for (int i = 0; i < 300; ++i)
        ASSERT_EQ (out.getSample (0, i), audio.getSample (0, i)) << i;

    for (int i = 300; i < 512; ++i)
        ASSERT_EQ (out.getSample (0, i), 0.0f) << i;

    out = play (slot, steady (512));
    EXPECT_EQ (out.getMagnitude (0, 512), 0.0f);
    EXPECT_TRUE (slot.holdsSound());
    EXPECT_TRUE (slot.isActive());

    slot.resetSound();
    EXPECT_FALSE (slot.holdsSound());
    EXPECT_FALSE (slot.isActive());
}

TEST (PlayingSound, SlotsAddUpWithTheirCrossfadeGains)
{
    const auto full = makeSound ("pitch_keycenter=61", 1000);
    const auto faded = makeSound ("pitch_keycenter=61 xfout_lokey=60 xfout_hikey=62", 1000);

    ExactSlot a, b;
    a.startSound (full, 61);
    b.startSound (faded, 61);

    juce::AudioBuffer<float> out (2, 256);
    out.clear();
    a.buildNextBlock (steady (256), out);
    b.buildNextBlock (steady (256), out);

    for (int i = 0; i < 256; ++i)
        ASSERT_FLOAT_EQ (out.getSample (1, i), 1.5f * full->getAudio().getSample (1, i)) << i;
}

TEST (PlayingSound, IgnoresWhatItCannotPlay)
{
    PlayingSound slot;
    slot.startSound (nullptr, 60);
    EXPECT_FALSE (slot.isActive());

    slot.startSound (ZL_SamplerSound::Ptr (new ZL_SamplerSound()), 60);
    EXPECT_FALSE (slot.isActive());

    // A free slot adds nothing; more steps than the output holds play only what fits.
    juce::AudioBuffer<float> out (2, 64);
    out.clear();
    slot.buildNextBlock (steady (512), out);
    EXPECT_EQ (out.getMagnitude (0, 64), 0.0f);

    slot.startSound (makeSound ("pitch_keycenter=60", 1000), 60);
    slot.buildNextBlock (steady (512), out);
    EXPECT_EQ (slot.getPosition(), 64.0f);
}

TEST (PlayingSound, AntiAliasFilteringKeepsALowToneAtItsLevel)
{
    const auto period = 96000.0 / 441.0;
    const auto sound = makeSound ("pitch_keycenter=60", 96000, [period] (int, int i)
                                  { return static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * i / period)); });

    for (const auto note : { 60, 67 })
    {
        PlayingSound slot;
        slot.startSound (sound, note);
        play (slot, steady (4096));
        const auto out = play (slot, steady (4096));

        EXPECT_NEAR (out.getRMSLevel (0, 0, 4096), std::sqrt (0.5f), 0.03f) << note;
    }
}

TEST (PlayingSound, ExtremeStepsStayBounded)
{
    PlayingSound slot;
    slot.startSound (makeSound ("transpose=2000000000", 1000), 60);

    play (slot, steady (512, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ (slot.getPosition(), 0.0f);

    play (slot, steady (512, 1000.0f));
    EXPECT_EQ (slot.getPosition(), 512.0f * PlayingSound::maxStep);
}

TEST (PlayingSound, PreparedSlotReadsFastBlocksInPiecesThatJoin)
{
    // Four octaves up over 2048 frames reads more region frames than a prepared slot holds
    // at once: it gathers them piece by piece, and the pieces join as one read does.
    const auto sound = makeSound ("pitch_keycenter=36", 400000, [] (int ch, int i)
                                  { return static_cast<float> (std::sin (0.001 * i * (ch + 1)) + 0.2 * std::sin (0.05 * i)); });

    ExactSlot prepared, unprepared;
    prepared.prepare (2048, 48000.0);
    prepared.startSound (sound, 84);
    unprepared.startSound (sound, 84);

    for (int block = 0; block < 3; ++block)
    {
        const auto expected = play (unprepared, steady (2048, 2.0f));
        const auto pieces = play (prepared, steady (2048, 2.0f));

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 2048; ++i)
                ASSERT_NEAR (pieces.getSample (ch, i), expected.getSample (ch, i), 1.0e-4f) << "block " << block << " frame " << i;
    }

    EXPECT_EQ (prepared.getPosition(), unprepared.getPosition());
}
