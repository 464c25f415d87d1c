#include "synth/PlayingSound.h"
#include "SynthTestFiles.h"
#include "support/TestFolders.h"
#include "support/VectorWidths.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

namespace playingSoundTest
{
using synthtest::makeSample;

namespace
{
    /** Frame values that tell frames and channels apart exactly in float. */
    float frameValue (int ch, int i) { return static_cast<float> (i) / 1024.0f + (ch == 0 ? 0.0f : 100.0f); }

    /** A sound over a 96 kHz sample, whose frames are the internal frames one to one. */
    ZL_SamplerSound::Ptr makeSound (const juce::String& pairs, int numFrames, synthtest::FrameValue value = frameValue)
    {
        return synthtest::makeSound (pairs, makeSample (numFrames, value));
    }

    /** What a sound plays at an internal frame: the sample's frame under the region's fades. */
    float frameOf (const ZL_SamplerSound& sound, int ch, int frame)
    {
        return sound.getSample()->getFrame (ch, sound.getStart() + frame) * sound.getEdgeGain (frame);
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

    /** A slot that reads the sample's own frames once per output frame, by linear
        interpolation, so its output can be checked frame by frame. */
    struct ExactSlot : PlayingSound
    {
        ExactSlot() { setUseAntiAliasFilters (false); }
    };

    double sineSample (double hz, double rate, int i) { return std::sin (juce::MathConstants<double>::twoPi * hz * i / rate); }

    /** The share of the audible band's energy (up to 20 kHz, at 48 kHz) that lies away from the
        frequencies expected in it, in dB; measured through a Blackman-Harris window, whose own
        leakage lies below -90 dB. */
    double energyAwayFromDb (const float* x, int n, const std::vector<double>& expected)
    {
        constexpr double rate = 48000.0, audible = 20000.0;
        const auto order = juce::roundToInt (std::log2 (n));
        std::vector<float> spectrum ((size_t) (2 * n), 0.0f);

        for (int i = 0; i < n; ++i)
        {
            const auto t = juce::MathConstants<double>::twoPi * i / (n - 1);
            spectrum[(size_t) i] = x[i] * (float) (0.35875 - 0.48829 * std::cos (t) + 0.14128 * std::cos (2 * t) - 0.01168 * std::cos (3 * t));
        }

        juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (spectrum.data());

        const auto top = (int) (audible / rate * n);
        double total = 0.0, near = 0.0;
        for (int k = 1; k < top; ++k)
            total += (double) spectrum[(size_t) k] * spectrum[(size_t) k];

        for (const auto f : expected)
        {
            const auto centre = juce::roundToInt (f / rate * n);
            for (int k = juce::jmax (1, centre - 6); k <= juce::jmin (top - 1, centre + 6); ++k)
                near += (double) spectrum[(size_t) k] * spectrum[(size_t) k];
        }

        return 10.0 * std::log10 ((total - near) / total + 1.0e-30);
    }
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

TEST (PlayingSound, PlaysTheRegionsFramesAtItsPitchUnderItsFades)
{
    const auto sound = makeSound ("pitch_keycenter=60", 4000);

    ExactSlot atRoot;
    atRoot.startSound (sound, 60);

    for (int block = 0; block < 2; ++block)
    {
        const auto out = play (atRoot, steady (512));

        for (int i = 0; i < 512; ++i)
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ (out.getSample (ch, i), frameOf (*sound, ch, block * 512 + i)) << block << " " << i;
    }

    // The first frame is silent and the fade in over after 128; the last fades out.
    EXPECT_EQ (frameOf (*sound, 1, 0), 0.0f);
    EXPECT_FLOAT_EQ (frameOf (*sound, 1, 64), 0.5f * sound->getSample()->getFrame (1, 64));
    EXPECT_FLOAT_EQ (frameOf (*sound, 1, 3999), sound->getSample()->getFrame (1, 3999) / 128.0f);

    ExactSlot octaveUp;
    octaveUp.startSound (sound, 72);
    const auto out = play (octaveUp, steady (512));

    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (out.getSample (1, i), frameOf (*sound, 1, 2 * i)) << i;

    EXPECT_EQ (octaveUp.getPosition(), 1024.0);
}

TEST (PlayingSound, SlowPlaybackFollowsThePositionAcrossBlocks)
{
    // Blocks that advance less than a frame each.
    const auto sound = makeSound ("pitch_keycenter=60", 1000);
    const auto* sample = sound->getSample();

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
            const auto expected = (sample->getFrame (1, frame) + weight * (sample->getFrame (1, frame + 1) - sample->getFrame (1, frame)))
                                * sound->getEdgeGain (p);
            ASSERT_FLOAT_EQ (out.getSample (1, i), expected) << "position " << p;
        }
    }
}

TEST (PlayingSound, BlocksJoinAsOneLongBlock)
{
    const auto wave = [] (int ch, int i) { return static_cast<float> (std::sin (0.01 * i * (ch + 1)) + 0.3 * std::sin (1.3 * i)); };

    // A whole region, and a short loop that lies inside the region's fade in, turning back
    // many times in a block.
    for (const auto* pairs : { "pitch_keycenter=60", "pitch_keycenter=60 loop_start=20 loop_end=260" })
    for (const auto note : { 60, 67, 72, 53, 96 })
    {
        const auto sound = makeSound (pairs, 20000, wave);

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
                        ASSERT_NEAR (out.getSample (ch, i), reference.getSample (ch, block * 500 + i), 1.0e-5f)
                            << pairs << ", note " << note << (filtered ? " filtered" : " plain") << " frame " << block * 500 + i;
            }
        }
    }
}

TEST (PlayingSound, SlotsSummedForOneRunOfTheFilterSoundAsEachFilteredAlone)
{
    // A voice's slots hand their reads to one sum that the half-band filter brings down once:
    // the same sound as a run of the filter per slot, to the last bit with one slot. Blocks of
    // many lengths, longer than the slots' room too, a bent pitch, a region that ends and
    // one restarted on the way.
    const auto wave = [] (int ch, int i) { return static_cast<float> (0.5 * std::sin (0.02 * i * (ch + 1)) + 0.2 * std::sin (2.1 * i)); };
    const ZL_SamplerSound::Ptr sounds[] { makeSound ("pitch_keycenter=60", 30000, wave),
                                          makeSound ("pitch_keycenter=55 loop_start=20 loop_end=260", 30000, wave),
                                          makeSound ("pitch_keycenter=48", 3000, wave) };
    const int notes[] { 64, 60, 84 };

    for (const int used : { 1, 3 })
    {
        PlayingSound alone[3], summed[3];
        OversampledSum sum;
        sum.prepare (64);

        for (int s = 0; s < used; ++s)
        {
            alone[s].prepare (64);
            summed[s].prepare (64);
            alone[s].startSound (sounds[s], notes[s]);
            summed[s].startSound (sounds[s], notes[s]);
        }

        int block = 0;
        for (const auto frames : { 32, 64, 17, 512, 1, 100, 32, 32, 300, 64 })
        {
            juce::Array<float> steps;
            for (int i = 0; i < frames; ++i)
                steps.add (2.0f + 0.1f * (float) std::sin (0.01 * (block * 97 + i)));

            if (block++ == 5)
                for (auto* slots : { alone, summed })
                    slots[0].startSound (sounds[0], 66);

            juce::AudioBuffer<float> each (2, frames), once (2, frames);
            each.clear();
            once.clear();
            sum.begin (frames);

            for (int s = 0; s < used; ++s)
            {
                alone[s].buildNextBlock (steps, each);
                summed[s].buildNextBlock (steps, once, sum);
            }

            sum.decimateAdding (once);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < frames; ++i)
                {
                    if (used == 1)
                        ASSERT_EQ (once.getSample (ch, i), each.getSample (ch, i)) << "block " << block << " frame " << i;
                    else
                        ASSERT_NEAR (once.getSample (ch, i), each.getSample (ch, i), 2.0e-6f) << "block " << block << " frame " << i;
                }
        }
    }
}

TEST (PlayingSound, ThePositionMovesByEveryStep)
{
    juce::Array<float> unequal;
    for (int i = 0; i < 100; ++i)
        unequal.add (i % 2 == 0 ? 1.0f : 1.0002f);

    PlayingSound slot;
    slot.startSound (makeSound ("pitch_keycenter=60", 1000), 60);
    play (slot, unequal);
    EXPECT_NEAR (slot.getPosition(), 100.01, 1.0e-5);
}

TEST (PlayingSound, EvenStepsReadWhereTheRunningSumOfTheStepsLies)
{
    // A held pitch steps evenly; its positions must be the running sum of its steps, bit for
    // bit, whatever position the block starts from (a whole number of steps from the start,
    // or one left between two steps by an earlier bend).
    const struct { std::vector<float> leadIn; float step; } cases[] = {
        { {}, 1.37f },
        { {}, 0.75f },
        { { 0.1f, 0.3f, 0.7f }, 1.37f },
        { { 2.0f / 3.0f }, 3.1f },
    };

    // The ramps of either vector width.
    testsupport::withEachVectorWidth ([&]
    {
    for (const auto& c : cases)
    {
        const auto sound = makeSound ("pitch_keycenter=60", 4000);
        const auto* sample = sound->getSample();

        ExactSlot slot;
        slot.startSound (sound, 60);
        auto p = 0.0;

        if (! c.leadIn.empty())
        {
            play (slot, juce::Array<float> (c.leadIn.data(), (int) c.leadIn.size()));

            for (const auto step : c.leadIn)
                p += step;
        }

        const auto out = play (slot, steady (203, c.step));

        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            const auto frame = (int) p;
            const auto weight = (float) (p - frame);
            const auto expected = (sample->getFrame (0, frame) + weight * (sample->getFrame (0, frame + 1) - sample->getFrame (0, frame)))
                                * sound->getEdgeGain (p);
            ASSERT_FLOAT_EQ (out.getSample (0, i), expected) << "step " << c.step << " frame " << i;
            p += c.step;
        }

        EXPECT_EQ (slot.getPosition(), p) << "step " << c.step;
    }
    });
}

TEST (PlayingSound, AHeldPitchReadAheadGoesBackToTheFirstFrameNotPlayedWhenTheStepChanges)
{
    // Pieces at a held step, then a bend of one piece, then the held step again: every frame
    // is read where the running sum of the steps lies, whatever was read ahead before the bend.
    const auto sound = makeSound ("pitch_keycenter=60", 4000);
    const auto* sample = sound->getSample();
    const std::pair<int, float> pieces[] { { 8, 1.5f }, { 8, 1.5f }, { 5, 1.5f }, { 8, 0.5f }, { 8, 1.5f }, { 3, 1.5f }, { 40, 1.5f },
                                           { 1, 0.75f }, { 30, 0.75f } };

    ExactSlot slot;
    slot.startSound (sound, 60);
    auto p = 0.0;

    for (const auto& [frames, step] : pieces)
    {
        const auto out = play (slot, steady (frames, step));

        for (int i = 0; i < frames; ++i, p += step)
        {
            const auto frame = (int) p;
            const auto weight = (float) (p - frame);
            const auto expected = (sample->getFrame (0, frame) + weight * (sample->getFrame (0, frame + 1) - sample->getFrame (0, frame)))
                                * sound->getEdgeGain (p);
            ASSERT_EQ (out.getSample (0, i), expected) << "step " << step << " frame " << i;
        }

        ASSERT_EQ (slot.getPosition(), p) << "after " << frames << " at " << step;
    }
}

TEST (PlayingSound, ReadingAheadSoundsTheSameHoweverTheBlocksFall)
{
    // A held pitch cut into blocks of any length, with what changes the next frames on the
    // way: a bend, a restart, a sustain loop released, the filtering switched. Every cut must
    // give the very same values and positions as blocks of one frame.
    const auto wave = [] (int ch, int i) { return static_cast<float> (0.5 * std::sin (0.02 * i * (ch + 1)) + 0.2 * std::sin (2.1 * i)); };
    const auto sound = makeSound ("pitch_keycenter=60 loop_start=300 loop_end=700 loop_mode=loop_sustain", 30000, wave);
    constexpr int total = 3000, bendFrom = 500, bendTo = 530, restartAt = 900, releaseAt = 2100, switchAt = 2600;

    const auto render = [&] (int cut, std::vector<double>& positions)
    {
        PlayingSound slot;
        slot.prepare (32);
        slot.startSound (sound, 58);
        juce::AudioBuffer<float> out (2, total);
        out.clear();

        for (int done = 0; done < total;)
        {
            // Events fall on block starts; a block ends before the next event.
            auto frames = juce::jmin (cut, total - done);
            for (const auto at : { bendFrom, bendTo, restartAt, releaseAt, switchAt })
                if (done < at && done + frames > at)
                    frames = at - done;

            if (done == restartAt)
                slot.startSound (sound, 63);
            if (done == releaseAt)
                slot.stopLooping();
            if (done == switchAt)
                slot.setUseAntiAliasFilters (false);

            juce::Array<float> steps;
            for (int i = done; i < done + frames; ++i)
                steps.add (i >= bendFrom && i < bendTo ? 1.0f + 0.01f * (float) (i - bendFrom) : 1.0f);

            juce::AudioBuffer<float> piece (out.getArrayOfWritePointers(), 2, done, frames);
            slot.buildNextBlock (steps, piece);
            positions.push_back (slot.getPosition());
            done += frames;
        }

        return out;
    };

    std::vector<double> framewise;
    const auto reference = render (1, framewise);

    for (const auto cut : { 7, 32, 100, 513 })
    {
        std::vector<double> positions;
        const auto out = render (cut, positions);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < total; ++i)
                ASSERT_EQ (out.getSample (ch, i), reference.getSample (ch, i)) << "blocks of " << cut << ", frame " << i;

        // Where each block ended, the position of blocks of one frame.
        for (int done = 0, k = 0; k < (int) positions.size(); ++k)
        {
            int frames = juce::jmin (cut, total - done);
            for (const auto at : { bendFrom, bendTo, restartAt, releaseAt, switchAt })
                if (done < at && done + frames > at)
                    frames = at - done;

            done += frames;
            ASSERT_EQ (positions[(size_t) k], framewise[(size_t) done - 1]) << "blocks of " << cut << ", frame " << done;
        }
    }
}

TEST (PlayingSound, ASpanPlayedInPiecesReadsAsOnePlayedWhole)
{
    // A voice tells its slots where each 32-frame span begins and its largest step; a host
    // may cut a span into pieces of any length. A glide across the pitches at which the reads
    // change copies, and a region played off its end, must read the same in any pieces.
    const auto wave = [] (int ch, int i) { return static_cast<float> (0.5 * std::sin (0.05 * i * (ch + 1)) + 0.3 * std::sin (2.9 * i)); };
    const auto sound = makeSound ("pitch_keycenter=60", 4000, wave);
    constexpr int span = 32, total = 4800;   // the region ends at about frame 4180

    // Steps glide down from 3.1 to 0.7 over frames 300 to 1700, then hold.
    const auto stepAt = [] (int i) { return i < 300 ? 3.1f : i < 1700 ? 3.1f - 2.4f * (float) (i - 300) / 1400.0f : 0.7f; };

    const auto render = [&] (int cut)
    {
        PlayingSound slot;
        slot.prepare (span);
        slot.startSound (sound, 60);
        juce::AudioBuffer<float> out (2, total);
        out.clear();

        for (int done = 0; done < total;)
        {
            if (done % span == 0)
            {
                auto largest = 0.0f;
                for (int i = done; i < done + span; ++i)
                    largest = juce::jmax (largest, stepAt (i));

                slot.beginSpan (largest);
            }

            const auto frames = juce::jmin (cut, total - done, span - done % span);
            juce::Array<float> steps;
            for (int i = done; i < done + frames; ++i)
                steps.add (stepAt (i));

            juce::AudioBuffer<float> piece (out.getArrayOfWritePointers(), 2, done, frames);
            slot.buildNextBlock (steps, piece);
            done += frames;
        }

        return out;
    };

    const auto whole = render (span);
    ASSERT_GT (whole.getMagnitude (0, total), 0.1f);

    for (const auto cut : { 1, 7, 13 })
    {
        const auto out = render (cut);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < total; ++i)
                ASSERT_EQ (out.getSample (ch, i), whole.getSample (ch, i)) << "pieces of " << cut << ", frame " << i;
    }
}

TEST (PlayingSound, ASlotTakingWhatTheSlotBeforeDoubledOrReadSoundsAsOneReadingAlone)
{
    // Regions of one voice over one sample often read the same frames: the second slot takes
    // what the first doubled where that holds all it reads, and the values the first read
    // where it read the same positions the same way, and must sound exactly as a slot that
    // does all its own work. Regions reading alike (slowly, and fast enough to read the sample
    // itself or a band-limited copy), ones that part (unlooped beside looped, offset, a short
    // loop, another root, a loop that leaves a fade off), one at another gain, volume or pan,
    // another sample (read slowly, and from its
    // copies, which are not the copies the slot before reads), and the slot before restarting
    // on another sample.
    const auto wave = [] (int ch, int i) { return static_cast<float> (0.5 * std::sin (0.03 * i * (ch + 1)) + 0.3 * std::sin (2.7 * i)); };
    const auto sample = makeSample (20000, wave, 44100.0);
    const auto other = makeSample (20000, [&wave] (int ch, int i) { return 0.5f * wave (ch, i + 11); }, 44100.0);
    const auto before = synthtest::makeSound ("pitch_keycenter=60", sample);
    const auto cutShort = [&sample]
    {
        auto region = synthtest::makeRegion ("pitch_keycenter=60");
        ZL_SamplerSound::Ptr sound (new ZL_SamplerSound());
        sound->buildSound (region, sample, 0, 4000);
        return sound;
    };

    const struct { const char* name; ZL_SamplerSound::Ptr sound; int note; } cases[] = {
        { "the same region", synthtest::makeSound ("pitch_keycenter=60", sample), 57 },
        { "the same region, faster", synthtest::makeSound ("pitch_keycenter=60", sample), 70 },
        { "the same region, far faster", synthtest::makeSound ("pitch_keycenter=60", sample), 84 },
        { "unlooped beside looped", synthtest::makeSound ("pitch_keycenter=60 loop_mode=no_loop", sample), 57 },
        { "a key crossfade", synthtest::makeSound ("pitch_keycenter=60 xfin_lokey=50 xfin_hikey=70", sample), 57 },
        { "a short loop", synthtest::makeSound ("pitch_keycenter=60 loop_start=4 loop_end=124", sample), 57 },
        { "an offset", synthtest::makeSound ("pitch_keycenter=60 offset=37", sample), 57 },
        { "another root", synthtest::makeSound ("pitch_keycenter=62", sample), 57 },
        { "another sample", synthtest::makeSound ("pitch_keycenter=60", other), 57 },
        { "an offset, far faster", synthtest::makeSound ("pitch_keycenter=60 offset=37", sample), 84 },
        { "another sample, far faster", synthtest::makeSound ("pitch_keycenter=60", other), 84 },
        // Loops that leave a fade off read as the region before only where neither fades.
        { "looped from its first frame", synthtest::makeSound ("pitch_keycenter=60 loop_start=0 loop_end=15000", sample), 57 },
        { "looped to its last frame, far faster", synthtest::makeSound ("pitch_keycenter=60 loop_start=1000", sample), 84 },
        { "cut short, fading out where the region before does not", cutShort(), 57 },
        { "panned", synthtest::makeSound ("pitch_keycenter=60 pan=-30", sample), 57 },
        { "at another volume", synthtest::makeSound ("pitch_keycenter=60 volume=-6", sample), 57 },
    };

    for (const auto& c : cases)
    {
        PlayingSound first, shared, own;

        for (auto* slot : { &first, &shared, &own })
            slot->prepare (32);

        shared.readDoubledFramesOf (&first);
        first.startSound (before, c.note);
        shared.startSound (c.sound, c.note);
        own.startSound (c.sound, c.note);

        juce::AudioBuffer<float> scratch (2, 32), withShared (2, 32), withOwn (2, 32);
        auto loudest = 0.0f;

        for (int block = 0; block < 400; ++block)
        {
            if (block == 250)
                first.startSound (synthtest::makeSound ("pitch_keycenter=60", other), c.note);

            // A held pitch with a bend on the way (the reads ahead dropped and begun again).
            const auto step = block >= 100 && block < 110 ? 1.7f + 0.01f * (float) block : 2.0f;
            const auto steps = steady (32, step);

            for (auto* buffer : { &scratch, &withShared, &withOwn })
                buffer->clear();

            for (auto* slot : { &first, &shared, &own })
                slot->beginSpan (step);

            first.buildNextBlock (steps, scratch);
            shared.buildNextBlock (steps, withShared);
            own.buildNextBlock (steps, withOwn);
            loudest = juce::jmax (loudest, withOwn.getMagnitude (0, 32));

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 32; ++i)
                    ASSERT_EQ (withShared.getSample (ch, i), withOwn.getSample (ch, i)) << c.name << ", block " << block << ", frame " << i;
        }

        EXPECT_GT (loudest, 0.1f) << c.name;
    }
}

TEST (PlayingSound, LoopsContinueAtTheLoopStartPlusTheOvershoot)
{
    const struct { const char* pairs; int loopStart, loopEnd; } loops[] = {
        { "loop_start=200 loop_end=300", 200, 300 },
        // shorter than a block: wrapped again and again within one block
        { "loop_start=200 loop_end=210", 200, 210 },
    };

    for (const auto& loop : loops)
    {
        const auto sound = makeSound (juce::String ("pitch_keycenter=60 ") + loop.pairs, 1000);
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
                ASSERT_EQ (out.getSample (0, i), frameOf (*sound, 0, frame)) << loop.pairs << " frame " << p;
            }
        }

        EXPECT_EQ (slot.getPosition(), (double) (loop.loopStart + (768 - loop.loopEnd) % length)) << loop.pairs;
    }
}

TEST (PlayingSound, SustainLoopPlaysOnToTheEndOnceReleased)
{
    const auto sound = makeSound ("pitch_keycenter=60 loop_start=100 loop_end=200 loop_mode=loop_sustain", 400);

    ExactSlot slot;
    slot.startSound (sound, 60);
    play (slot, steady (250));          // wrapped once: position 150
    slot.stopLooping();

    const auto out = play (slot, steady (300));

    for (int i = 0; i < 250; ++i)
        ASSERT_EQ (out.getSample (0, i), frameOf (*sound, 0, 150 + i)) << i;

    for (int i = 250; i < 300; ++i)
        ASSERT_EQ (out.getSample (0, i), 0.0f) << i;
}

TEST (PlayingSound, RegionWithoutLoopEndsButKeepsItsSlot)
{
    const auto sound = makeSound ("pitch_keycenter=60", 300);

    for (const auto filtered : { false, true })
    {
        PlayingSound slot;
        slot.setUseAntiAliasFilters (filtered);
        slot.startSound (sound, 60);
        auto out = play (slot, steady (512));

        if (! filtered)
        {
            for (int i = 0; i < 300; ++i)
                ASSERT_EQ (out.getSample (0, i), frameOf (*sound, 0, i)) << i;
        }

        // Past the end (and the filter's reach) nothing more.
        for (int i = 330; i < 512; ++i)
            ASSERT_EQ (out.getSample (0, i), 0.0f) << i;

        out = play (slot, steady (512));
        EXPECT_EQ (out.getMagnitude (0, 512), 0.0f);
        EXPECT_TRUE (slot.holdsSound());
        EXPECT_TRUE (slot.isActive());

        slot.resetSound();
        EXPECT_FALSE (slot.holdsSound());
        EXPECT_FALSE (slot.isActive());
    }
}

TEST (PlayingSound, SlotsAddUpWithTheirCrossfadeGains)
{
    const auto sample = makeSample (1000, frameValue);
    const auto full = synthtest::makeSound ("pitch_keycenter=61", sample);
    const auto faded = synthtest::makeSound ("pitch_keycenter=61 xfout_lokey=60 xfout_hikey=62", sample);

    ExactSlot a, b;
    a.startSound (full, 61);
    b.startSound (faded, 61);

    juce::AudioBuffer<float> out (2, 256);
    out.clear();
    a.buildNextBlock (steady (256), out);
    b.buildNextBlock (steady (256), out);

    for (int i = 0; i < 256; ++i)
        ASSERT_FLOAT_EQ (out.getSample (1, i), 1.5f * frameOf (*full, 1, i)) << i;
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
    EXPECT_EQ (slot.getPosition(), 64.0);
}

TEST (PlayingSound, SamplesOfAnyRatePlayAtTheirPitch)
{
    // A 441 Hz tone in files of 44.1, 48 and 96 kHz, played at its root by a voice at 48 kHz
    // (two internal frames per output frame) and an octave up.
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto sample = makeSample ((int) rate * 2, [rate] (int, int i) { return (float) sineSample (441.0, rate, i); }, rate);
        const auto sound = synthtest::makeSound ("pitch_keycenter=60", sample);

        for (const auto [note, hz] : { std::pair { 60, 441.0 }, std::pair { 72, 882.0 }, std::pair { 84, 1764.0 }, std::pair { 48, 220.5 } })
        {
            PlayingSound slot;
            slot.startSound (sound, note);
            play (slot, steady (2048, 2.0f));
            const auto out = play (slot, steady (16384, 2.0f));

            EXPECT_LT (energyAwayFromDb (out.getReadPointer (0), 16384, { hz }), -70.0) << rate << " Hz file, note " << note;
            EXPECT_NEAR (out.getRMSLevel (0, 0, 16384), std::sqrt (0.5f), 0.02f) << rate << " Hz file, note " << note;
        }
    }
}

TEST (PlayingSound, HighTonesKeepTheirLevel)
{
    // A 48 kHz file played at 48 kHz at its root, a little above and below: tones up to
    // 18 kHz come out within half a decibel of their level (short interpolators alone dull
    // them by several decibels near the top).
    for (const auto [semitones, hz] : { std::pair { 0, 15000.0 }, std::pair { 0, 18000.0 }, std::pair { 2, 18000.0 },
                                        std::pair { -5, 15000.0 }, std::pair { 7, 15000.0 } })
    {
        const auto sourceHz = hz / std::pow (2.0, semitones / 12.0);
        const auto sample = makeSample (96000, [sourceHz] (int, int i) { return (float) sineSample (sourceHz, 48000.0, i); }, 48000.0);

        PlayingSound slot;
        slot.prepare (512);
        slot.startSound (synthtest::makeSound ("pitch_keycenter=60", sample), 60 + semitones);
        play (slot, steady (4096, 2.0f));
        const auto out = play (slot, steady (16384, 2.0f));

        EXPECT_NEAR (juce::Decibels::gainToDecibels (out.getRMSLevel (0, 0, 16384) / std::sqrt (0.5f)), 0.0f, 0.5f)
            << hz << " Hz at " << semitones << " semitones";
    }
}

TEST (PlayingSound, NotesFarAboveTheirRootFoldNothingBack)
{
    // Tones up to 22 kHz, as a file at 48 kHz holds them, played an octave and more above their
    // root at 48 kHz: what rises past 24 kHz must vanish rather than fold back into the audible
    // band. The reader before this one left what folded back 13.6, 13.8 and 16.3 dB below the
    // rest at 12, 19 and 24 semitones up (14.9 dB at 7): this one keeps it more than 20 dB lower.
    const double tones[] = { 3000.0, 7000.0, 11000.0, 15000.0, 19000.0, 22000.0 };
    const auto sample = makeSample (4 * 48000, [&tones] (int, int i)
                                    {
                                        double v = 0.0;
                                        for (auto f : tones)
                                            v += 0.15 * sineSample (f, 48000.0, i);
                                        return (float) v;
                                    }, 48000.0);
    const auto sound = synthtest::makeSound ("pitch_keycenter=60", sample);

    for (const auto [semitones, mostFolded] : { std::pair { 12, -35.0 }, std::pair { 19, -35.0 }, std::pair { 24, -35.0 }, std::pair { 7, -35.0 } })
    {
        const auto pitch = std::pow (2.0, semitones / 12.0);
        std::vector<double> kept;
        for (auto f : tones)
            if (f * pitch < 20000.0)
                kept.push_back (f * pitch);

        PlayingSound slot;
        slot.prepare (512);
        slot.startSound (sound, 60 + semitones);
        play (slot, steady (4096, 2.0f));

        juce::AudioBuffer<float> out (2, 32768);
        for (int done = 0; done < 32768; done += 512)
        {
            const auto block = play (slot, steady (512, 2.0f));
            out.copyFrom (0, done, block, 0, 0, 512);
        }

        EXPECT_LT (energyAwayFromDb (out.getReadPointer (0), 32768, kept), mostFolded) << "+" << semitones << " semitones";
    }
}

TEST (PlayingSound, ExtremeStepsStayBounded)
{
    PlayingSound slot;
    slot.startSound (makeSound ("transpose=2000000000", 1000), 60);

    play (slot, steady (512, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ (slot.getPosition(), 0.0);

    play (slot, steady (512, 1000.0f));
    EXPECT_EQ (slot.getPosition(), 512.0 * PlayingSound::maxStep);
}

TEST (PlayingSound, PreparedSlotPlaysLongBlocksInPiecesThatJoin)
{
    const auto sound = makeSound ("pitch_keycenter=36", 400000, [] (int ch, int i)
                                  { return static_cast<float> (std::sin (0.001 * i * (ch + 1)) + 0.2 * std::sin (0.05 * i)); });

    PlayingSound prepared, unprepared;
    prepared.prepare (300);
    prepared.startSound (sound, 84);
    unprepared.startSound (sound, 84);

    for (int block = 0; block < 3; ++block)
    {
        const auto expected = play (unprepared, steady (2048, 2.0f));
        const auto pieces = play (prepared, steady (2048, 2.0f));

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 2048; ++i)
                ASSERT_NEAR (pieces.getSample (ch, i), expected.getSample (ch, i), 1.0e-5f) << "block " << block << " frame " << i;
    }

    EXPECT_EQ (prepared.getPosition(), unprepared.getPosition());
}

TEST (PlayingSound, ANoteWaitsInSilenceForFramesNotDecodedYetThenPlaysOnFromThere)
{
    const auto flac = synthtest::writeFlac (lumenara::test::makeTempFolder ("playing-on-demand").getChildFile ("bank.flac"), 40000,
                                            [] (int ch, int i) { return 0.4f * (float) std::sin (0.013 * i * (ch + 1)); });
    const auto whole = synthtest::decodeOnDemand (flac);
    whole->fill (0, 40000);
    const auto partial = synthtest::decodeOnDemand (flac);
    partial->fill (0, SampleData::framesPerPage);

    // Below the root, where the region needs no band-limited copy (whose making would
    // decode the frames it is made from).
    PlayingSound reference, waiting;
    reference.startSound (synthtest::makeSound ("pitch_keycenter=60 lokey=48 hikey=50", whole), 50);
    waiting.startSound (synthtest::makeSound ("pitch_keycenter=60 lokey=48 hikey=50", partial), 50);
    ASSERT_FALSE (partial->holdsAllFrames());

    int waits = 0;

    for (int block = 0; block < 60; ++block)
    {
        const auto before = waiting.getPosition();
        const auto out = play (waiting, steady (256));

        if (waiting.getPosition() == before)
        {
            // Waiting: nothing read, nothing heard, and only near the end of what is in.
            ++waits;
            EXPECT_EQ (out.getMagnitude (0, 256), 0.0f);
            EXPECT_GT (before, SampleData::framesPerPage - 3 * 512);

            if (waits == 3)
                partial->fill (0, 40000);

            continue;
        }

        const auto expected = play (reference, steady (256));

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (out.getSample (ch, i), expected.getSample (ch, i)) << "block " << block << " frame " << i;
    }

    EXPECT_EQ (waits, 3);
    EXPECT_EQ (waiting.getPosition(), reference.getPosition());
}

} // namespace playingSoundTest
