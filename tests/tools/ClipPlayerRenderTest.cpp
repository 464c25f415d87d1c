// The clip player in the offline host, as a user runs it: a clip loaded with --clip and
// launched at the start or by MIDI, following --bpm, recording --input, and a saved state that
// renders the same.

#include "RenderCli.h"
#include "RenderOptions.h"

#include "framework/ControlGrid.h"
#include "support/HostileAudioFiles.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

namespace clipPlayerRenderTest
{
using rendercli::readWav;
using rendercli::render;
namespace hostile = lumenara::test::hostile;

namespace
{
    constexpr double rate = 48000.0;

    // Fixes the rate for all clips here, so sample positions in the tests convert to seconds by
    // 48000.
    juce::File writeWav (const juce::File& f, const juce::AudioBuffer<float>& audio)
    {
        return rendercli::writeWav (f, audio, rate);
    }

    /** Four seconds of silence with a click half a second in: two measures at 120 bpm. */
    juce::File writeLoop (const juce::File& folder)
    {
        juce::AudioBuffer<float> audio (2, 192000);
        audio.clear();
        audio.setSample (0, 24000, 1.0f);
        audio.setSample (1, 24000, 1.0f);
        return writeWav (folder.getChildFile ("loop.wav"), audio);
    }

    // Finds the peak of each click in the left channel. A click starts at 0.2 and lasts until the
    // level falls below 0.1, so small ripples around one threshold do not split it. Samples of 0,
    // 0.3, 0.9 and 0.05 give one click at index 2.
    std::vector<int> clicksIn (const juce::AudioBuffer<float>& audio)
    {
        std::vector<int> found;
        const auto* d = audio.getReadPointer (0);
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            if (std::abs (d[i]) < 0.2f)
                continue;
            auto peak = i;
            // Moves the outer loop's own index, so the search resumes after this click. A click
            // still sounding at the end of the audio is kept.
            for (; i < audio.getNumSamples() && std::abs (d[i]) >= 0.1f; ++i)
                if (std::abs (d[i]) > std::abs (d[peak]))
                    peak = i;
            found.push_back (peak);
        }
        return found;
    }

    // Measures the left channel. From 1 to 5 seconds it starts at sample 48000 and covers 192000;
    // the range must lie within the audio.
    float rms (const juce::AudioBuffer<float>& audio, double fromSeconds, double toSeconds)
    {
        const auto from = (int) (fromSeconds * rate);
        return audio.getRMSLevel (0, from, (int) (toSeconds * rate) - from);
    }

    // The arguments the clip tests share; they append mode, length and the rest. The output has 32
    // bits because a 16-bit step, about 0.00003, is coarser than the 0.00001 allowed when two
    // renders are compared.
    juce::StringArray clipArgs (const juce::File& clip, const juce::File& out)
    {
        return { "--processor", "Sample Player", "--clip", clip.getFullPathName(), "--bits", "32", "-o", out.getFullPathName() };
    }
}

// Checks that the clip is stretched to the tempo: both the place of the click and the distance to
// its repeat must follow the bpm.
TEST (ClipPlayerRender, ALoopKeepsTwoMeasuresAtEveryTempo)
{
    const auto folder = lumenara::test::makeTempFolder ("clip-render-tempo");
    const auto clip = writeLoop (folder);

    for (auto bpm : { 90.0, 140.0 })
    {
        const auto out = folder.getChildFile ("loop" + juce::String ((int) bpm) + ".wav");
        auto args = clipArgs (clip, out);
        // Nine seconds hold two clicks even at the slower tempo, where the second one falls at 6
        // seconds.
        args.addArray ({ "--play-mode", "loop", "--bpm", juce::String (bpm), "--seconds", "9" });
        const auto run = render (args);
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto found = clicksIn (readWav (out));
        // Two measures of four beats, in samples: 256000 at 90 bpm and about 164571 at 140. The
        // click sits an eighth of the way into the clip, so at 90 bpm it is due at 32000 and again
        // at 288000.
        const auto loop = 2.0 * 4.0 * 60.0 / bpm * rate;
        // An assertion, because the lines below index the first two clicks.
        ASSERT_GE (found.size(), 2u) << bpm;
        EXPECT_NEAR (found[0], 24000.0 * loop / 192000.0, 3.0) << bpm << " bpm: launched at the start";
        EXPECT_NEAR (found[1] - found[0], loop, 3.0) << bpm << " bpm";
    }
}

// Two different notes must each launch the clip. The click lies at sample 10, so its place in the
// output shows when the launch happened.
TEST (ClipPlayerRender, MidiNotesLaunchTheClip)
{
    const auto folder = lumenara::test::makeTempFolder ("clip-render-midi");
    juce::AudioBuffer<float> hit (2, 24000);
    hit.clear();
    hit.setSample (0, 10, 1.0f);
    hit.setSample (1, 10, 1.0f);
    const auto clip = writeWav (folder.getChildFile ("hit.wav"), hit);

    juce::MidiMessageSequence notes;
    for (auto [second, note] : { std::pair { 0.5, 36 }, std::pair { 1.25, 38 } })
    {
        // Seconds become ticks: the notes start at ticks 480 and 1200, and each ends 96 ticks
        // later. The half-second clip is over before the second note comes.
        notes.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), second * 960.0);
        notes.addEvent (juce::MidiMessage::noteOff (1, note), (second + 0.1) * 960.0);
    }
    juce::MidiMessageSequence tempo;
    tempo.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);   // 120 bpm: 960 ticks a second
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (tempo);
    midi.addTrack (notes);
    const auto midiFile = folder.getChildFile ("notes.mid");
    {
        // The inner scope closes the stream, so the file is fully written before the render reads
        // it.
        juce::FileOutputStream stream (midiFile);
        ASSERT_TRUE (midi.writeTo (stream));
    }

    const auto out = folder.getChildFile ("hits.wav");
    auto args = clipArgs (clip, out);
    args.addArray ({ "--midi", midiFile.getFullPathName() });
    const auto run = render (args);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto found = clicksIn (readWav (out));
    // One click for each note-on. A launch at the start, a repeat or a reaction to a note-off
    // would show up as an extra click.
    ASSERT_EQ (found.size(), 2u);
    // A learnt note acts at the next control block.
    EXPECT_NEAR (found[0], 0.5 * rate + 10 + ControlGrid::frames, 2.0);
    EXPECT_NEAR (found[1], 1.25 * rate + 10 + ControlGrid::frames, 2.0);
}

// Renders once with settings from the command line and saves the state, then renders from the
// state alone and compares the samples.
TEST (ClipPlayerRender, ASavedStateRendersTheSame)
{
    const auto folder = lumenara::test::makeTempFolder ("clip-render-state");
    juce::AudioBuffer<float> tone (2, 96000);
    for (int i = 0; i < 96000; ++i)
        for (int c = 0; c < 2; ++c)
            tone.setSample (c, i, 0.4f * (float) std::sin (juce::MathConstants<double>::twoPi * 330.0 * i / rate));
    const auto clip = writeWav (folder.getChildFile ("tone.wav"), tone);

    const auto first = folder.getChildFile ("first.wav"), second = folder.getChildFile ("second.wav");
    const auto state = folder.getChildFile ("player.state");

    auto args = clipArgs (clip, first);
    // These settings change the clip's speed and add an effect, so the state has more to carry
    // than the clip.
    args.addArray ({ "--effect", "Limiter", "--param", "Sync Lock=0", "--param", "Tempo=1.25", "--param", "Speed=3",
                     "--seconds", "2", "--save-state", state.getFullPathName() });
    auto run = render (args);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    // The player's own chain is part of its state.
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (state.loadFileAsData (bytes));
        // The state is searched as raw bytes for the effect's name; std::search returns the end
        // when it is not there.
        const auto* begin = static_cast<const char*> (bytes.getData());
        const std::string name ("Limiter");
        EXPECT_NE (std::search (begin, begin + bytes.getSize(), name.begin(), name.end()), begin + bytes.getSize());
    }

    // No clip, effect or parameter is passed here, so all of them have to come from the state.
    run = render ({ "--processor", "Sample Player", "--load-state", state.getFullPathName(), "--bits", "32", "--seconds", "2",
                    "-o", second.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto a = readWav (first), b = readWav (second);
    // The comparison below indexes both files by the length of the first, so they must be equally
    // long.
    ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
    // Two silent files would also match, so the first must be audible. At a rate of about 1.49 the
    // clip ends near 1.35 seconds, which is why the window from 1.5 to 1.9 must be silent.
    ASSERT_GT (a.getRMSLevel (0, 0, a.getNumSamples()), 0.05f);

    // The rate of 1.25 × 2^(3/12) shortens the clip's two seconds.
    EXPECT_LT (rms (a, 1.5, 1.9), 0.001f);

    // The largest difference between the left channels, against a tone with an amplitude of 0.4.
    float difference = 0.0f;
    for (int i = 0; i < a.getNumSamples(); ++i)
        difference = juce::jmax (difference, std::abs (a.getSample (0, i) - b.getSample (0, i)));
    EXPECT_LT (difference, 1.0e-5f);
}

TEST (ClipPlayerRender, ALoopRecordedFromTheInputPlaysAfterItsMeasurePoint)
{
    const auto folder = lumenara::test::makeTempFolder ("clip-render-record");
    // The input ends together with the recording at five seconds, so sound after that must come
    // from the recorded loop.
    juce::AudioBuffer<float> input (2, (int) (5 * rate));
    for (int i = 0; i < input.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            input.setSample (c, i, 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / rate));
    const auto in = writeWav (folder.getChildFile ("in.wav"), input);
    const auto out = folder.getChildFile ("looped.wav");

    const auto run = render ({ "--processor", "Sample Player", "--play-mode", "loop", "--input", in.getFullPathName(),
                               "--record", "5", "--seconds", "9", "--bits", "32", "-o", out.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    // While recording nothing is heard; after the measure point the three-measure loop plays.
    const auto audio = readWav (out);
    // The tone has an RMS of about 0.21, which is 0.3 divided by the root of 2. Input passed
    // straight through would break the first limit, while a loop at half its level still meets the
    // second.
    EXPECT_LT (rms (audio, 1.0, 5.0), 0.001f);
    EXPECT_GT (rms (audio, 7.0, 8.0), 0.1f);
}

// Each refused clip must end the render with exit code 1, name the file and the reason, and leave
// no output behind.
TEST (ClipPlayerRender, AClipThatCannotBePlayedEndsTheRenderAtOnceWithItsReason)
{
    const auto folder = lumenara::test::makeTempFolder ("clip-render-damaged");
    const auto out = folder.getChildFile ("out.wav");

    // Nothing ever writes to this pipe, so a loader that opened it for reading in the ordinary way
    // would wait without end.
    const auto pipe = folder.getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    // A null reason marks a clip that is expected to play.
    struct Case { juce::File clip; const char* says; };
    std::vector<Case> cases { { pipe, "not a regular file" } };
    // Picks cases from the shared list by exact file name; a name that matches nothing there adds
    // no case.
    for (const auto& c : hostile::damagedAudioFiles())
        if (juce::StringArray { "rf64-huge.wav", "flac-header-only.flac", "one-hertz.wav", "fmt-of-size-zero.wav", "noise.mp3", "claims-more.wav" }
                .contains (c.fileName))
            cases.push_back ({ hostile::write (folder.getChildFile (c.fileName), c.bytes), c.refusal });

    for (const auto& c : cases)
    {
        // Bounded in time, as every load must be: a pipe or a claimed length once held the
        // loader for good.
        juce::StringArray command { "timeout", "60", LUMENARA_RENDER_BINARY };
        command.addArray (clipArgs (c.clip, out));
        command.addArray ({ "--seconds", "0.5" });
        // If the minute runs out, timeout exits with 124, which fails both the check for 0 and the
        // check for 1.
        const auto run = rendercli::runCommand (command, true);

        if (c.says == nullptr)
        {
            // What the header claims beyond the file is not there: the 64 frames play.
            EXPECT_EQ (run.exitCode, 0) << c.clip.getFileName() << ": " << run.output;
            // All cases share one output path, so this file must go before a later case checks
            // that none was written.
            EXPECT_TRUE (out.deleteFile());
            continue;
        }

        EXPECT_EQ (run.exitCode, 1) << c.clip.getFileName() << ": " << run.output;
        EXPECT_TRUE (run.output.contains (c.clip.getFullPathName()) && run.output.contains (c.says)) << run.output;
        EXPECT_FALSE (out.exists()) << c.clip.getFileName();
    }
}

// Gives the arguments straight to the parser; only the help text at the end goes through render().
TEST (ClipPlayerRender, TheClipPlayersOptionsAreCheckedBeforeRendering)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    struct Case { juce::StringArray args; const char* error; };
    // The expected errors are fragments, so the rest of each message may change freely.
    const Case cases[] {
        { { "--clip", "x.wav", "-o", "o.wav" }, "need --processor" },
        { { "--processor", "Sample Player", "--play-mode", "reverse", "-o", "o.wav" }, "loop, drum, sample or track" },
        { { "--processor", "Sample Player", "--record", "2", "-o", "o.wav" }, "something to record" },
        { { "--processor", "Sample Player", "--clip", "/nowhere/x.wav", "-o", "o.wav" }, "clip file not found" },
    };

    for (const auto& c : cases)
    {
        const auto parsed = lumenara::render::parseRenderOptions (c.args, cwd);
        EXPECT_TRUE (parsed.error.contains (c.error)) << c.args.joinIntoString (" ") << ": " << parsed.error;
    }

    // Neither a clip nor an input is given, and the options are still accepted.
    const auto parsed = lumenara::render::parseRenderOptions ({ "--processor", "Sample Player", "-o", "o.wav" }, cwd);
    EXPECT_TRUE (parsed.ok());
    EXPECT_FALSE (parsed.options.useDemoPhrase) << "the clip player plays its clip, not the demo phrase";
    EXPECT_TRUE (render ({ "--help" }).output.contains ("--record S"));
}

} // namespace clipPlayerRenderTest
