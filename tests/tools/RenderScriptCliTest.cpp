// lumenara-render as a script drives it: the real binary, its exit codes and messages, and the
// files it leaves (or does not leave) behind.

#include "EffectHosting.h"
#include "RenderCli.h"

#include "framework/InternalPlugin.h"
#include "framework/globals.h"
#include "support/HostileAudioFiles.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace renderScriptCliTest
{
using rendercli::openWav;
using rendercli::readWav;
using rendercli::render;
namespace hostile = lumenara::test::hostile;

namespace RenderScriptCliTestDetail
{
    juce::File writeWav (const juce::File& f, const juce::AudioBuffer<float>& audio, int bits)
    {
        f.deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (f), 48000.0,
                                                                              (unsigned int) audio.getNumChannels(), bits, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        return f;
    }

    juce::AudioBuffer<float> sine (int channels, int frames, double hz)
    {
        juce::AudioBuffer<float> audio (channels, frames);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                audio.setSample (c, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / 48000.0));
        return audio;
    }

    /** A one-region instrument that sounds a sine, so the synthesizer has something to play. */
    juce::File writeSineInstrument (const juce::File& folder)
    {
        writeWav (folder.getChildFile ("c4.wav"), sine (1, 96000, 261.6256), 24);
        const auto sfz = folder.getChildFile ("sine.sfz");
        sfz.replaceWithText ("<region> sample=c4.wav pitch_keycenter=60");
        return sfz;
    }

    bool sameAudio (const juce::File& a, const juce::File& b)
    {
        const auto x = readWav (a), y = readWav (b);
        if (x.getNumSamples() == 0 || x.getNumSamples() != y.getNumSamples())
            return false;

        for (int c = 0; c < 2; ++c)
            if (std::memcmp (x.getReadPointer (c), y.getReadPointer (c), sizeof (float) * (size_t) x.getNumSamples()) != 0)
                return false;
        return true;
    }

    void writeState (const juce::File& f, juce::AudioProcessor& processor, size_t keepBytes)
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        f.replaceWithData (state.getData(), juce::jmin (keepBytes, state.getSize()));
    }
}

TEST (RenderScriptCli, ACommandRendersTheSameAudioEveryTimeAndAStateOrPresetAsItWasSaved)
{
    // Effects that came in at a moment that varied from run to run, and effects that a
    // restored preset once brought in late.
    const auto folder = lumenara::test::makeTempFolder ("repeatable");
    const auto sfz = RenderScriptCliTestDetail::writeSineInstrument (folder).getFullPathName();
    const auto state = folder.getChildFile ("chain.state");
    const juce::StringArray effects { "--effect", "Delay", "--effect", "Ombrel EQ", "--effect", "Multiband Compressor", "--effect", "AudioVisual" };
    auto wav = [&folder] (const char* name) { return folder.getChildFile (name).getFullPathName(); };

    auto first = effects;
    first.addArray ({ "--sfz", sfz, "--seconds", "1.5", "--bits", "32", "--save-state", state.getFullPathName(), "--save-preset", "Chain", "-o", wav ("first.wav") });
    ASSERT_EQ (render (first).exitCode, 0);

    auto again = effects;
    again.addArray ({ "--sfz", sfz, "--seconds", "1.5", "--bits", "32", "-o", wav ("again.wav") });
    ASSERT_EQ (render (again).exitCode, 0);

    ASSERT_EQ (render ({ "--preset", "Chain", "--sfz", sfz, "--seconds", "1.5", "--bits", "32", "-o", wav ("preset.wav") }).exitCode, 0);
    ASSERT_EQ (render ({ "--load-state", state.getFullPathName(), "--sfz", sfz, "--seconds", "1.5", "--bits", "32", "-o", wav ("state.wav") }).exitCode, 0);

    // The state and the preset name the SFZ file they were saved with.
    ASSERT_EQ (render ({ "--preset", "Chain", "--seconds", "1.5", "--bits", "32", "-o", wav ("preset-alone.wav") }).exitCode, 0);
    ASSERT_EQ (render ({ "--load-state", state.getFullPathName(), "--seconds", "1.5", "--bits", "32", "-o", wav ("state-alone.wav") }).exitCode, 0);

    EXPECT_GT (readWav (folder.getChildFile ("first.wav")).getMagnitude (0, 72000), 0.01f);
    for (auto* name : { "again.wav", "preset.wav", "state.wav", "preset-alone.wav", "state-alone.wav" })
        EXPECT_TRUE (RenderScriptCliTestDetail::sameAudio (folder.getChildFile ("first.wav"), folder.getChildFile (name))) << name;

    // Without the file there is no render of what was saved.
    ASSERT_TRUE (juce::File (sfz).moveFileTo (folder.getChildFile ("moved.sfz")));
    const auto missing = render ({ "--load-state", state.getFullPathName(), "--seconds", "1.5", "-o", wav ("missing.wav") });
    EXPECT_EQ (missing.exitCode, 1);
    EXPECT_TRUE (missing.output.contains ("lumenara-render: the instrument the state names was not loaded")
                 && missing.output.contains (sfz)) << missing.output;
    EXPECT_FALSE (folder.getChildFile ("missing.wav").exists());
}

TEST (RenderScriptCli, AJobThatCannotBeDoneExitsNonZeroAndWritesNothing)
{
    const auto folder = lumenara::test::makeTempFolder ("refused");
    const auto out = folder.getChildFile ("out.wav");

    {
        std::unique_ptr<juce::AudioProcessor> synth (createPluginFilter());
        RenderScriptCliTestDetail::writeState (folder.getChildFile ("cut.state"), *synth, 200);

        lumenara::render::InternalEffectEntry stutter;
        ASSERT_TRUE (lumenara::render::findInternalEffect ("Stutter", stutter).wasOk());
        auto effect = InternalPlugin::CreatePluginInstance (stutter.type);
        RenderScriptCliTestDetail::writeState (folder.getChildFile ("stutter.state"), *effect, 1 << 30);
    }

    // The older XML form of a state, nested deeper than JUCE's parser has stack for.
    {
        const auto text = "<LumenaraSynth>" + juce::String::repeatedString ("<a>", 100000) + juce::String::repeatedString ("</a>", 100000) + "</LumenaraSynth>";
        juce::FileOutputStream deep (folder.getChildFile ("deep.state"));
        deep.writeInt (0x21324356);
        deep.writeInt ((int) text.getNumBytesAsUTF8() + 1);
        deep.write (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
    }

    // Text after a processing instruction, which JUCE's parser reads for ever: as the older XML
    // form of a state (22 bytes) and as a user preset (removed again below, as the other tests
    // of this program list the presets).
    const auto instructionPreset = SharedFolders::getUserFolder ("Presets").getChildFile ("Lumenara Synth/User/Instruction.fx");
    {
        const juce::String text ("<a><?x?>b</a>");
        juce::FileOutputStream instruction (folder.getChildFile ("instruction.state"));
        instruction.writeInt (0x21324356);
        instruction.writeInt ((int) text.getNumBytesAsUTF8() + 1);
        instruction.write (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);

        ASSERT_TRUE (instructionPreset.getParentDirectory().createDirectory());
        ASSERT_TRUE (instructionPreset.replaceWithText (text));
    }

    hostile::Wav noData;
    noData.withData = false;
    const auto inputs = folder.getChildFile ("inputs");   // beside the output, no WAV may be left
    inputs.createDirectory();
    hostile::write (inputs.getChildFile ("no-data.wav"), hostile::wav (noData));

    // A sample of an old library: it plays as a sample, and no render runs at its rate.
    {
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (inputs.getChildFile ("slow.wav").createOutputStream().release(),
                                                                                 5512.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> silence (1, 5512);
        silence.clear();
        writer->writeFromAudioSampleBuffer (silence, 0, silence.getNumSamples());
    }

    // A header giving 0 ticks per quarter note, then a track with one note.
    const unsigned char zeroTicks[] = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 0,
                                        'M', 'T', 'r', 'k', 0, 0, 0, 12, 0, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0, 0xff, 0x2f, 0 };
    const auto midi = folder.getChildFile ("zero.mid");
    midi.replaceWithData (zeroTicks, sizeof (zeroTicks));

    const auto path = [&folder] (const char* name) { return folder.getChildFile (name).getFullPathName(); };
    const struct { juce::StringArray args; const char* says; } cases[] = {
        { { "--load-state", path ("cut.state") }, "is damaged or is not a saved state" },
        { { "--load-state", path ("stutter.state") }, "holds a state of Stutter, not of LumenaraSynth" },
        { { "--load-state", path ("deep.state") }, "nests its elements more than 256 levels deep" },
        { { "--load-state", path ("instruction.state") }, "has a processing instruction inside an element" },
        { { "--preset", "Instruction" }, "has a processing instruction inside an element" },
        { { "--processor", "Reverb", "--no-midi", "--input", path ("inputs/no-data.wav") }, "no-data.wav: holds no audio frames" },
        { { "--processor", "Reverb", "--no-midi", "--input", path ("inputs/slow.wav") },
          "input file runs at 5512 Hz; a render runs at 8000 to 384000 Hz, so it cannot be an input" },
        { { "--midi", midi.getFullPathName() }, "gives 0 ticks per quarter note" },
        { { "--save-preset", "a/b", "--no-midi" }, "\"a/b\" cannot name a preset" },
        { { "--processor", "Compressor", "--tone", "440", "--param", "Threshold=1e39" }, "\"Threshold\" takes values from -60 to 0 dB, not 1e39" },
        { { "--processor", "Compressor", "--tone", "440", "--param", "Auto=1" }, "name one by its ID: \"AutoMakeup\" or \"AutoRelease\"" },
        // The macro's range is the effect's control's, known once the effect has loaded.
        { { "--effect", "BitCrusher", "--param", "FX1 Macro 2=8" }, "\"FX1 Macro 2\" (now \"(BitCrusher) Noise\") takes values from -100 to 0 dB, not 8" },
    };

    for (const auto& c : cases)
    {
        auto args = c.args;
        args.addArray ({ "--seconds", "0.5", "-o", out.getFullPathName() });

        const auto run = render (args);
        EXPECT_NE (run.exitCode, 0) << args.joinIntoString (" ");
        EXPECT_TRUE (run.output.contains ("lumenara-render: ") && run.output.contains (c.says)) << run.output;
        EXPECT_FALSE (out.exists()) << args.joinIntoString (" ");
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.wav").size(), 0) << args.joinIntoString (" ");
    }

    instructionPreset.deleteFile();
}

TEST (RenderScriptCli, ARenderEndedBySignalLeavesNoFileBehind)
{
    // The WAV is written into a hidden file beside the output and moved into place at the end;
    // a render ended while it writes takes that file with it.
    const auto folder = lumenara::test::makeTempFolder ("interrupted");
    const auto out = folder.getChildFile ("out.wav");
    const juce::String script = "\"$0\" --processor Gain --no-midi --tone 440 --seconds 3600 -o \"$1\" & pid=$!; "
                                "for i in $(seq 600); do ls -A \"$2\" | grep -q '^[.]out_temp' && { echo writing; break; }; sleep 0.05; done; "
                                "kill -TERM $pid; wait $pid; echo \"status $?\"";

    const auto run = rendercli::runCommand ({ "sh", "-c", script, LUMENARA_RENDER_BINARY, out.getFullPathName(), folder.getFullPathName() }, true);
    EXPECT_TRUE (run.output.contains ("writing") && run.output.contains ("status 143")) << run.output;
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false).size(), 0);
}

TEST (RenderScriptCli, LengthsComeFromTheAudioPresent)
{
    const auto folder = lumenara::test::makeTempFolder ("lengths");
    const auto out = folder.getChildFile ("out.wav");

    // Four seconds of input and no MIDI: the input's length, plus no tail.
    const auto fourSeconds = RenderScriptCliTestDetail::writeWav (folder.getChildFile ("four.wav"),
                                                                  RenderScriptCliTestDetail::sine (2, 4 * 48000, 440.0), 16);
    auto run = render ({ "--processor", "Compressor", "--input", fourSeconds.getFullPathName(), "--tail", "0", "-o", out.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (openWav (out)->lengthInSamples, 4 * 48000);

    // A header that claims 4 GB of audio in a file of 2 KB.
    const auto lying = RenderScriptCliTestDetail::writeWav (folder.getChildFile ("lying.wav"), RenderScriptCliTestDetail::sine (2, 500, 440.0),
                                                            16);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (lying.loadFileAsData (bytes));
    const auto* begin = static_cast<const char*> (bytes.getData());
    const auto data = std::search (begin, begin + bytes.getSize(), "data", "data" + 4) - begin;
    ASSERT_LT (data + 8, (long) bytes.getSize());
    const juce::uint32 claimed = 0xfffffff0u;
    bytes.copyFrom (&claimed, (size_t) data + 4, 4);
    ASSERT_TRUE (lying.replaceWithData (bytes.getData(), bytes.getSize()));
    ASSERT_EQ (openWav (lying)->lengthInSamples, (juce::int64) (claimed / 4));

    run = render ({ "--processor", "Gain", "--input", lying.getFullPathName(), "--tail", "0", "--bits", "16", "-o", out.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("holds 500")) << run.output;
    EXPECT_EQ (openWav (out)->lengthInSamples, 500);
}

TEST (RenderScriptCli, ParametersAreReachedByIdentifierAndMacrosByTheirFirstName)
{
    // The macro takes the effect's control's name and range as the effect loads; what it was
    // called before still reaches it, and the listing shows it as the render will have it.
    auto run = render ({ "--effect", "BitCrusher", "--param", "FX1 Macro 3=4", "--list-params" }, false);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("\tsynthFX_0_2\t(BitCrusher) Bits\t2 to 32\t\t4\n")) << run.output;

    run = render ({ "--processor", "Compressor", "--param", "AutoRelease=1", "--list-params" }, false);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("10\tAutoMakeup\tAuto\t0 to 1\t\t0\n")) << run.output;
    EXPECT_TRUE (run.output.contains ("14\tAutoRelease\tAuto\t0 to 1\t\t1\n")) << run.output;
}

TEST (RenderScriptCli, ARelativeUserRootIsTakenFromTheWorkingDirectory)
{
    const auto folder = lumenara::test::makeTempFolder ("relative-root");
    const auto run = rendercli::renderIn (folder, { "LUMENARA_USER_ROOT=scratch/user" },
                                          { "--processor", "Gain", "--tone", "440", "--seconds", "0.1", "--save-preset", "Kept", "-o", "out.wav" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (folder.getChildFile ("scratch/user/Presets/Gain/User/Kept.fx").existsAsFile()) << run.output;
    EXPECT_TRUE (folder.getChildFile ("out.wav").existsAsFile());
}

} // namespace renderScriptCliTest
