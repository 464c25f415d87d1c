// A 32-bit float WAV with a NaN, infinities and a huge sample in it, rendered through every
// internal effect and the synthesizer by the real lumenara-render, as a user would: the output
// is what the same render gives with silence in their place.

#include "RenderCli.h"

#include "framework/InternalPlugin.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <limits>
#include <numeric>
#include <utility>

namespace renderNonFiniteInputCliTest
{
using rendercli::readWav;
using rendercli::render;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int length = 48000;

    /** A second of a chord, with the bad samples at 0.2, 0.4 and 0.6 s, or with
        silence in their place. */
    juce::File writeChord (const juce::File& f, bool damaged)
    {
        juce::AudioBuffer<float> chord (2, length);
        for (int i = 0; i < length; ++i)
        {
            float v = 0.0f;
            for (auto hz : { 261.63, 329.63, 392.0 })
                v += 0.2f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / rate);
            chord.setSample (0, i, v);
            chord.setSample (1, i, v);
        }

        constexpr auto infinity = std::numeric_limits<float>::infinity();
        const float bad[][2] { { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN() }, { infinity, -infinity }, { 1.0e38f, -1.0e38f } };
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 2; ++c)
                chord.setSample (c, 9600 * (k + 1), damaged ? bad[k][c] : 0.0f);

        f.deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (f), rate, 2, 32, {}, 0));
        writer->writeFromAudioSampleBuffer (chord, 0, length);
        return f;
    }

    /** Three notes of the default instrument, one after another, within the first half second. */
    juce::File writePhrase (const juce::File& f)
    {
        juce::MidiMessageSequence track;
        for (const auto [note, start] : { std::pair { 60, 0.0 }, std::pair { 64, 0.15 }, std::pair { 67, 0.3 } })
        {
            track.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), start * 960.0);
            track.addEvent (juce::MidiMessage::noteOff (1, note), (start + 0.4) * 960.0);
        }

        track.updateMatchedPairs();
        return rendercli::writeMidi (f, track);
    }

    double rmsOf (const juce::AudioBuffer<float>& b, int c, int start, int n)
    {
        double sum = 0.0;
        for (int i = start; i < start + n; ++i)
            sum += (double) b.getSample (c, i) * b.getSample (c, i);
        return std::sqrt (sum / n);
    }

    /** The renders of the damaged input and of the undamaged one (twice): equal when the
        processor renders the same input the same way; otherwise the damaged one ends near the
        undamaged one's level, with no constant added. */
    void expectSameAsWithSilence (const juce::String& name, const juce::AudioBuffer<float>& heard,
                                  const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& again)
    {
        ASSERT_EQ (heard.getNumSamples(), reference.getNumSamples()) << name;

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < heard.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (heard.getSample (c, i))) << name << ", channel " << c << " sample " << i;

        bool repeatable = again.getNumSamples() == reference.getNumSamples();
        for (int c = 0; c < 2 && repeatable; ++c)
            for (int i = 0; i < reference.getNumSamples() && repeatable; ++i)
                repeatable = again.getSample (c, i) == reference.getSample (c, i);

        for (int c = 0; c < 2; ++c)
        {
            if (repeatable)
            {
                for (int i = 0; i < heard.getNumSamples(); ++i)
                    ASSERT_EQ (heard.getSample (c, i), reference.getSample (c, i)) << name << ", channel " << c << " sample " << i;
                continue;
            }

            const auto tail = 12000, end = heard.getNumSamples();
            const auto mean = std::accumulate (heard.getReadPointer (c, end - tail), heard.getReadPointer (c, end), 0.0) / tail;
            EXPECT_NEAR (juce::Decibels::gainToDecibels (rmsOf (heard, c, end - tail, tail) / rmsOf (reference, c, end - tail, tail)), 0.0, 6.0) << name;
            EXPECT_LT (std::abs (mean), 0.01) << name;
        }
    }
}

/** One effect type per test, so that the renders of all of them run side by side. */
class RenderNonFiniteInput : public ::testing::TestWithParam<int> {};

TEST_P (RenderNonFiniteInput, EveryEffectHearsSilenceInstead)
{
    const auto processor = InternalPlugin::CreatePluginInstance (GetParam());
    ASSERT_NE (processor, nullptr);
    const auto name = processor->getName();
    const auto folder = lumenara::test::makeTempFolder ("render-non-finite-" + juce::String (GetParam()));
    const auto damaged = writeChord (folder.getChildFile ("damaged.wav"), true);
    const auto clean = writeChord (folder.getChildFile ("clean.wav"), false);

    // Switched on where the user can (some effects start off, and would only pass the input).
    bool hasSwitch = false;
    for (int i = 0; i < processor->getNumParams(); ++i)
        hasSwitch = hasSwitch || processor->getControlParameter (i)->getTreeId().toString() == "intPlugEnabled";

    // One state for the three renders, so that what an effect draws at random per instance
    // (the stereoizer's phases) is drawn the same in each.
    const auto stateFile = folder.getChildFile ("effect.state");
    {
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        ASSERT_TRUE (stateFile.replaceWithData (state.getData(), state.getSize()));
    }

    const auto renderOf = [&] (const juce::File& input, const juce::String& output)
    {
        const auto out = folder.getChildFile (output);
        juce::StringArray args { "--processor", name, "--no-midi", "--input", input.getFullPathName(), "--seconds", "1",
                                 "--load-state", stateFile.getFullPathName(), "--bits", "32", "-o", out.getFullPathName() };
        if (hasSwitch)
            args.addArray ({ "--param", "intPlugEnabled=1" });

        const auto run = render (args);
        EXPECT_EQ (run.exitCode, 0) << name << ": " << run.output;
        return readWav (out);
    };

    expectSameAsWithSilence (name, renderOf (damaged, "damaged-out.wav"), renderOf (clean, "clean-out.wav"), renderOf (clean, "again-out.wav"));
}

INSTANTIATE_TEST_SUITE_P (EveryType, RenderNonFiniteInput, ::testing::ValuesIn (InternalPlugin::getBuildableTypes()));

TEST (RenderNonFiniteInputCli, TheSynthesizerPlaysOnAsIfTheInputWereSilent)
{
    const auto folder = lumenara::test::makeTempFolder ("render-non-finite-synth");
    const auto damaged = writeChord (folder.getChildFile ("damaged.wav"), true);
    const auto clean = writeChord (folder.getChildFile ("clean.wav"), false);

    // A phrase on the default instrument, with the input beside it.
    const auto phrase = writePhrase (folder.getChildFile ("phrase.mid"));
    const auto renderOf = [&] (const juce::File& input, const juce::String& output)
    {
        const auto out = folder.getChildFile (output);
        const auto run = render ({ "--midi", phrase.getFullPathName(), "--input", input.getFullPathName(), "--seconds", "1",
                                   "--bits", "32", "-o", out.getFullPathName() }, true, true);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        return readWav (out);
    };

    const auto heard = renderOf (damaged, "damaged-out.wav");
    ASSERT_GT (rmsOf (heard, 0, 0, heard.getNumSamples()), 0.001);   // the phrase plays
    expectSameAsWithSilence ("Lumenara Synth", heard, renderOf (clean, "clean-out.wav"), renderOf (clean, "again-out.wav"));
}
TEST (RenderNonFiniteInputCli, AnInputDeclaringFloatingPointSamplesOfAnotherSizeThan32BitsIsRefused)
{
    // JUCE's reader would take such data for integers: noise, not the file's sound.
    const auto folder = lumenara::test::makeTempFolder ("render-float16-input");
    const auto input = folder.getChildFile ("float16.wav");
    {
        constexpr int frames = 4800, dataBytes = frames * 2 * 2;
        juce::FileOutputStream out (input);
        out.write ("RIFF", 4);
        out.writeInt (36 + dataBytes);
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (3);   // floating point
        out.writeShort (2);
        out.writeInt ((int) rate);
        out.writeInt ((int) rate * 4);
        out.writeShort (4);
        out.writeShort (16);
        out.write ("data", 4);
        out.writeInt (dataBytes);
        for (int i = 0; i < frames * 2; ++i)
            out.writeShort ((short) (i * 977));
    }

    const auto output = folder.getChildFile ("out.wav");
    const auto run = render ({ "--processor", "Delay", "--no-midi", "--input", input.getFullPathName(), "-o", output.getFullPathName() });
    EXPECT_EQ (run.exitCode, 1) << run.output;
    EXPECT_TRUE (run.output.contains ("16-bit floating-point samples")) << run.output;
    EXPECT_FALSE (output.existsAsFile());
}
} // namespace renderNonFiniteInputCliTest
