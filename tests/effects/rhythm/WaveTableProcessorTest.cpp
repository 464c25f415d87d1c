// The wavetable reader: frames cut from real WAV files, transients found beside them, and the
// interpolated unison rendering.

#include "effects/rhythm/WaveTableProcessor.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

namespace waveTableProcessorTest
{
namespace
{
    constexpr int L = WaveTableProcessor::frameLength;

    /** Sample i of the test files: a value that names its index. */
    float valueAt (int i) { return (float) ((i % 997) - 498) / 1000.0f; }

    // Channels after the first hold 0.9, outside valueAt's range of -0.498 to 0.498, so a reader
    // that took or mixed in another channel would be noticed.
    juce::File writeWav (const juce::File& file, int numSamples, int channels = 1, float (*value) (int) = valueAt)
    {
        juce::AudioBuffer<float> audio (channels, numSamples);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < numSamples; ++i)
                audio.setSample (c, i, c == 0 ? value (i) : 0.9f);

        // A FileOutputStream on an existing file writes on from its end, so an old file has to go
        // first.
        file.deleteFile();
        juce::WavAudioFormat wav;
        // The writer takes over the stream. Its destructor completes the file as this function
        // returns, before the caller can open it.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0,
                                                                              (unsigned int) channels, 32, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, numSamples);
        return file;
    }
}

TEST (WaveTableReader, AFileIsCutIntoWholeFramesOfItsFirstChannel)
{
    const auto folder = lumenara::test::makeTempFolder ("wavetable-frames");

    WaveTableProcessor table;
    // The file holds 300 frames, of which the table keeps the first 256.
    ASSERT_TRUE (table.loadFromFile (writeWav (folder.getChildFile ("long.wav"), L * 300, 2)));
    EXPECT_EQ (table.getNumFrames(), 256);
    for (int k : { 0, 17, 255 })
        for (int i : { 0, 1000, L - 1 })
            ASSERT_FLOAT_EQ (table.getFrame (k)[i], valueAt (k * L + i)) << k << " " << i;

    // 5000 samples: frames 0 and 1, the last 904 samples ignored, the rest kept as it was.
    ASSERT_TRUE (table.loadFromFile (writeWav (folder.getChildFile ("short.wav"), 5000, 1, [] (int i) { return i < 4096 ? 0.25f : 0.75f; })));
    EXPECT_EQ (table.getNumFrames(), 2);
    // The file changes to 0.75 at sample 4096, so the last sample of frame 1, number 4095, must
    // still be 0.25.
    EXPECT_FLOAT_EQ (table.getFrame (1)[L - 1], 0.25f);
    // Frame 2 lies beyond the new count but still holds what the longer file left there.
    EXPECT_FLOAT_EQ (table.getFrame (2)[5], valueAt (2 * L + 5));

    // Shorter than a frame, empty or not audio at all: nothing changes, nothing is reported.
    EXPECT_FALSE (table.loadFromFile (writeWav (folder.getChildFile ("tiny.wav"), 1000)));
    const auto junk = folder.getChildFile ("junk.wav");
    junk.replaceWithText ("not audio");
    EXPECT_FALSE (table.loadFromFile (junk));
    EXPECT_FALSE (table.loadFromFile (folder.getChildFile ("missing.wav")));
    // The three failed loads leave both the count and the samples of the last good file.
    EXPECT_EQ (table.getNumFrames(), 2);
    EXPECT_FLOAT_EQ (table.getFrame (0)[0], 0.25f);
}

TEST (WaveTableReader, TransientsComeFromTheSameFolder)
{
    const auto folder = lumenara::test::makeTempFolder ("wavetable-transients");
    writeWav (folder.getChildFile ("Kick Transient.wav"), 300, 1, [] (int) { return 0.5f; });

    WaveTableProcessor table;
    // A transient lies ready in the folder, so its absence afterwards shows that the table is
    // checked before transients are loaded.
    EXPECT_FALSE (table.loadFromFile (writeWav (folder.getChildFile ("tiny.wav"), 100)));
    EXPECT_TRUE (table.getTransient (0).isEmpty()) << "a file too short loads no transients either";

    // Exactly one frame, the shortest file that is accepted.
    ASSERT_TRUE (table.loadFromFile (writeWav (folder.getChildFile ("table.wav"), L)));
    EXPECT_EQ (table.getTransient (0).size(), 300);
    EXPECT_EQ (table.getTransientSampleRate(), 48000.0);

    writeWav (folder.getChildFile ("Transient_2.wav"), 40, 1, [] (int) { return -0.5f; });
    // The argument is the table's file, whose folder is searched. The number in a transient's file
    // name gives its slot.
    table.loadTransient (folder.getChildFile ("table.wav"));
    EXPECT_EQ (table.getTransient (2).size(), 40);
    EXPECT_EQ (table.getTransient (0).size(), 300) << "a missing Transient_0.wav leaves transient 0 alone";
}

TEST (WaveTableReader, ReadsInterpolateWithinAndBetweenFramesAndWrapAnyPhase)
{
    const auto folder = lumenara::test::makeTempFolder ("wavetable-reads");
    WaveTableProcessor table;
    ASSERT_TRUE (table.loadFromFile (writeWav (folder.getChildFile ("three.wav"), 3 * L)));

    const auto twoPi = juce::MathConstants<float>::twoPi;
    // One frame is one cycle, so a place in samples becomes radians by dividing by L and
    // multiplying by 2 pi.
    const auto phaseOf = [twoPi] (double samples) { return (float) (samples / L * twoPi); };

    // Position 0..1 spans the distance from the first frame to the last: with three frames, 0.5 is
    // frame 1 and 1.0 is frame 2.
    EXPECT_FLOAT_EQ (table.getSample (phaseOf (100.0), 0.5f), valueAt (L + 100)) << "position 0.5 of three frames is frame 1";
    EXPECT_FLOAT_EQ (table.getSample (phaseOf (100.0), 1.0f), valueAt (2 * L + 100));
    EXPECT_NEAR (table.getSample (phaseOf (100.5), 0.0f), 0.5f * (valueAt (100) + valueAt (101)), 1.0e-4f);
    // Position 0.25 lies halfway between frames 0 and 1: -0.398 and -0.344 give -0.371.
    EXPECT_NEAR (table.getSample (phaseOf (100.0), 0.25f), 0.5f * (valueAt (100) + valueAt (L + 100)), 1.0e-6f);

    // Just below one cycle: between the frame's last sample and its first.
    EXPECT_NEAR (table.getSample (phaseOf (L - 0.5), 0.0f), 0.5f * (valueAt (L - 1) + valueAt (0)), 1.0e-3f);
    // A negative phase or a position out of range still reads inside the table.
    EXPECT_NEAR (table.getSample (phaseOf (-1.0), 0.0f), valueAt (L - 1), 1.0e-3f);
    // A position below 0 reads as 0, so this is sample 7 of frame 0.
    EXPECT_FLOAT_EQ (table.getSample (phaseOf (7.0), -3.0f), valueAt (7));

    // The end point has to come out exactly, hence the strict comparison.
    EXPECT_EQ (WaveTableProcessor::lerp (2.0f, 5.0f, 1.0f), 5.0f);
    EXPECT_EQ (WaveTableProcessor::lerp (-1.0f, 3.0f, 0.25f), 0.0f);
}

TEST (WaveTableReader, UnisonVoicesAndTransientsAddToChannelZero)
{
    const auto folder = lumenara::test::makeTempFolder ("wavetable-render");
    writeWav (folder.getChildFile ("Transient.wav"), 1, 1, [] (int) { return 1.0f; });
    WaveTableProcessor table;
    ASSERT_TRUE (table.loadFromFile (writeWav (folder.getChildFile ("table.wav"), L)));

    // At ratio 1 all the voices read the same samples in step, so their sum is a plain multiple of
    // the table.
    const double ratios[] { 1.0, 1.0, 1.0, 1.0 };
    // The pans differ on purpose: they must neither change the sum in channel 0 nor put anything
    // in channel 1.
    const float pans[] { -1.0f, 1.0f, 0.3f, 0.0f };

    for (const auto voices : { 1, 4 })
    {
        UnisonRenderContext context;
        context.numVoices = voices;
        context.voiceRatios = ratios;
        context.voicePans = pans;
        context.transientStart = 0.0;   // a transient of one sample is never played

        juce::AudioBuffer<float> block (2, L);
        // Rendering adds to what the block holds, so it is cleared before each use.
        block.clear();
        table.getNextBlock (block, context);

        // Four equal voices add up to 2, not 4, so each one counts half.
        const auto expectedGain = voices == 1 ? 1.0f : 2.0f;
        for (int i = 0; i < L; i += 7)
            ASSERT_NEAR (block.getSample (0, i), expectedGain * valueAt (i), 1.0e-4f) << voices << " voices, sample " << i;
        EXPECT_EQ (block.getMagnitude (1, 0, L), 0.0f);
    }

    // A ramp of 0.1 per sample, so that an output value tells the place it was read from.
    writeWav (folder.getChildFile ("Transient_1.wav"), 10, 1, [] (int i) { return (float) i / 10.0f; });
    table.loadTransient (folder.getChildFile ("table.wav"));

    UnisonRenderContext context;
    context.transientIndex = 1;
    context.transientStart = 2.0;
    context.transientIncrement = 0.5;
    juce::AudioBuffer<float> block (1, 32);
    block.clear();
    table.getNextBlock (block, context);
    // The transient is mixed in at half level. Output sample i reads place 2 + i / 2: sample 1
    // reads 2.5, giving 0.25, and sample 15 reads 9.5, halfway from 0.9 to 0. Sample 16 reaches
    // place 10, the end.
    EXPECT_FLOAT_EQ (block.getSample (0, 0), 0.5f * 0.2f);
    EXPECT_FLOAT_EQ (block.getSample (0, 1), 0.5f * 0.25f);
    EXPECT_FLOAT_EQ (block.getSample (0, 15), 0.5f * 0.45f) << "past the last sample it fades to 0";
    EXPECT_EQ (block.getSample (0, 16), 0.0f);

    // A negative start plays no transient at all.
    context.transientStart = -1.0;
    block.clear();
    table.getNextBlock (block, context);
    EXPECT_EQ (block.getMagnitude (0, 0, 32), 0.0f);
}

} // namespace waveTableProcessorTest
