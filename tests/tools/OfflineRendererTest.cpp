/*
 * Checks offline rendering end to end: a test fills RenderOptions, builds a processor, hands both
 * to OfflineRenderer, runs it through renderOnAudioThread, then measures the WAV it wrote. The
 * demo phrase test is the exception, as it only counts notes in a sequence. Tests of input audio
 * and length use a plain gain effect, while tests of instruments build the processor through the
 * plugin's entry function. Files go into temporary folders, and writers are closed by scope before
 * a renderer opens what they wrote. The last two tests exist only in builds that define the
 * default instrument's folder, and they change a process-wide environment variable.
 */
#include "DemoPhrase.h"
#include "OfflineRenderer.h"
#include "RenderCli.h"
#include "RenderInProcess.h"

#include "framework/GainProcessor.h"
#include "support/MessagePump.h"
#include "support/TestFolders.h"
#include "synth/LumenaraSynthAP.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

// JUCE's plugin entry point, declared at global scope because inside the namespace below it would
// name a different function. It returns a raw pointer that the caller owns, hence the unique_ptr
// around each call.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace offlineRendererTest
{
using rendercli::openWav;
using rendercli::readWav;
using renderinprocess::renderOnAudioThread;

namespace
{
    /** An effect as the master, for what the renderer does with input audio (the
        synthesizer that the entry builds does not listen to its input). */
    std::unique_ptr<juce::AudioProcessor> effectMaster()
    {
        // The gain has to remain parameter 0 of this processor, in decibels: the restored-state
        // test sets it by that index.
        auto gain = std::make_unique<GainProcessor>();
        gain->setAsMasterProcessor (true);
        gain->initParams();
        return gain;
    }

    juce::File writeMidi (const juce::File& f, int note, double seconds)
    {
        // No tempo event is written, so the tick arithmetic holds only at the default tempo: 1.0 s
        // gives a note-off at tick 960, two quarter notes of half a second each.
        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), 0.0);
        track.addEvent (juce::MidiMessage::noteOff (1, note), seconds * 960.0);
        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (480);   // 960 ticks a second at the default 120 bpm
        midi.addTrack (track);
        // A FileOutputStream opened on an existing file appends to it, so callers pass a path that
        // does not exist yet.
        juce::FileOutputStream out (f);
        midi.writeTo (out);
        return f;
    }

    /** The frequency of a steady tone from its rising zero crossings. */
    double frequencyOf (const juce::AudioBuffer<float>& b, int start, int count, double rate)
    {
        const auto* d = b.getReadPointer (0);
        // Negative means that no crossing has been found; real positions are at least start, so
        // they cannot be mistaken for it.
        double first = -1.0, last = -1.0;
        int crossings = 0;

        for (int i = start + 1; i < start + count; ++i)
        {
            // Strict on one side only, so a sample of exactly zero counts once, as the end of a
            // rise and not also as the start of the next.
            if (d[i - 1] < 0.0f && d[i] >= 0.0f)
            {
                // Places the crossing between the two samples by linear interpolation: -0.1
                // followed by 0.3 crosses a quarter of the way along, at i - 1 + 0.25. The divisor
                // is above zero because the signs differ.
                const auto t = (i - 1) + (double) -d[i - 1] / ((double) d[i] - d[i - 1]);
                first = first < 0.0 ? t : first;
                last = t;
                ++crossings;
            }
        }

        // N crossings enclose N - 1 periods. A 440 Hz tone over 24000 frames at 48 kHz has about
        // 220 crossings, so the error at the two ends is spread over some 219 periods. Fewer than
        // two crossings give 0, which fails the caller's comparison in cents.
        return crossings > 1 ? rate * (crossings - 1) / (last - first) : 0.0;
    }
}

TEST (DemoPhrase, PeaksAtFifteenNotesOnSeparateChannels)
{
    auto seq = lumenara::render::createDemoPhrase (120.0);
    EXPECT_GE (seq.getEndTime(), 10.0);

    int sounding = 0, peak = 0;
    // MIDI channels count from 1 to 16, so 17 entries allow indexing by channel directly; entry 0
    // stays unused.
    std::array<int, 17> perChannel {};
    for (int i = 0; i < seq.getNumEvents(); ++i)
    {
        const auto& m = seq.getEventPointer (i)->message;
        if (m.isNoteOn())
        {
            // The count follows the order of the sequence, so at a shared instant a note-off
            // listed before a note-on lowers the count first.
            peak = std::max (peak, ++sounding);
            EXPECT_EQ (++perChannel[(size_t) m.getChannel()], 1) << "two notes share channel " << m.getChannel();
        }
        else if (m.isNoteOff())
        {
            --sounding;
            --perChannel[(size_t) m.getChannel()];
        }
    }
    EXPECT_EQ (peak, 15);
    // A note without its note-off would leave this above zero.
    EXPECT_EQ (sounding, 0);
}

TEST (OfflineRenderer, ALengthFromTheMidiIsCutAtAnHourAndSaysSo)
{
    // A tempo of 16.7 s a quarter note and a note held for 268 million ticks: 108 days.
    const auto dir = lumenara::test::makeTempFolder ("long-midi");
    const auto file = dir.getChildFile ("days.mid");
    {
        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::tempoMetaEvent (0xffffff), 0.0);
        track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0.0);
        track.addEvent (juce::MidiMessage::noteOff (1, 60), (double) 0x0fffffff);
        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (480);
        midi.addTrack (track);
        // The stream is local to this block so that it is flushed and closed before the renderer
        // reads the file.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (midi.writeTo (out));
    }

    lumenara::render::RenderOptions o;
    o.midiFile = file;
    o.useDemoPhrase = false;
    o.output = dir.getChildFile ("never.wav");

    std::stringstream errors;
    // The buffer is a local, so std::cerr must get its own one back before anything can leave the
    // test. That is why the result is asserted only after the restore.
    auto* previous = std::cerr.rdbuf (errors.rdbuf());
    auto p = effectMaster();
    lumenara::render::OfflineRenderer renderer (*p, o);
    const auto prepared = renderOnAudioThread (renderer, true);
    std::cerr.rdbuf (previous);

    ASSERT_TRUE (prepared.wasOk()) << prepared.getErrorMessage();
    // 3600 s at the default 48000 Hz is 172800000 frames, against the 108 days that the note asks
    // for.
    EXPECT_EQ (renderer.getLength(), (juce::int64) (lumenara::render::maxSeconds * 48000.0));
    EXPECT_TRUE (juce::String (errors.str()).contains ("the render stops at 3600 s")) << errors.str();
    EXPECT_FALSE (o.output.exists());
}

TEST (OfflineRenderer, FeedsAToneToTheProcessorsInput)
{
    auto dir = lumenara::test::makeTempFolder ("render");
    lumenara::render::RenderOptions o;
    o.output = dir.getChildFile ("tone.wav");
    o.useDemoPhrase = false;
    o.toneHz = 1000.0;
    o.toneGainDb = -6.0;
    o.seconds = 0.5;
    o.sampleRate = 44100.0;
    // 22050 frames make 220 full blocks and one of 50; a renderer that wrote whole blocks only
    // would give 22000 or 22100.
    o.blockSize = 100; // not a divisor of the length: the last block is short

    auto p = effectMaster();
    lumenara::render::OfflineRenderer renderer (*p, o);
    auto r = renderOnAudioThread (renderer);
    ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();
    EXPECT_EQ (renderer.getSamplesWritten(), 22050);

    auto reader = openWav (o.output);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 22050);
    EXPECT_EQ (reader->sampleRate, 44100.0);

    juce::AudioBuffer<float> audio (2, 22050);
    reader->read (&audio, 0, 22050, 0, true, true);
    // -6 dB is a peak of 0.5012, so the effect at its default setting passes the tone practically
    // unchanged.
    EXPECT_NEAR (audio.getMagnitude (0, 0, 22050), 0.5f, 0.01f);
}

TEST (OfflineRenderer, ARestoredStateRendersTheSameEveryTime)
{
    auto dir = lumenara::test::makeTempFolder ("state");
    const auto stateFile = dir.getChildFile ("quiet.state");

    {
        auto p = effectMaster();
        auto* gain = dynamic_cast<juce::RangedAudioParameter*> (p->getParameters()[0]);
        ASSERT_NE (gain, nullptr);
        // The host-facing setter takes a value from 0 to 1, so the decibels are converted through
        // the parameter's own range.
        gain->setValueNotifyingHost (gain->convertTo0to1 (-12.0f));
        juce::MemoryBlock state;
        p->getStateInformation (state);
        ASSERT_TRUE (stateFile.replaceWithData (state.getData(), state.getSize()));
    }

    auto render = [&] (const juce::String& name)
    {
        lumenara::render::RenderOptions o;
        o.output = dir.getChildFile (name);
        o.useDemoPhrase = false;
        o.toneHz = 500.0;
        o.toneGainDb = -6.0;
        o.seconds = 1.0;
        o.loadState = stateFile;

        // A new processor for each render: the -12 dB can reach it only through the state file,
        // and nothing carries over from the previous run.
        auto p = effectMaster();
        lumenara::render::OfflineRenderer renderer (*p, o);
        EXPECT_TRUE (renderOnAudioThread (renderer).wasOk());

        auto reader = openWav (o.output);
        juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    };

    const auto a = render ("a.wav");
    const auto b = render ("b.wav");
    ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << c << ":" << i;

    // The tail of the render carries the restored gain.
    const auto expected = 0.5012f * std::pow (10.0f, -12.0f / 20.0f);
    // 0.5012 * 0.2512 is about 0.126, whereas an ignored state would leave about 0.5. The window
    // starts half a second in, at frame 24000 of 48000.
    EXPECT_NEAR (a.getMagnitude (0, 24000, 20000), expected, 0.01f);
}

TEST (OfflineRenderer, PlaysAnySfzThroughTheSynthesizer)
{
    auto dir = lumenara::test::makeTempFolder ("sfz-render");

    // A sine of middle C rooted at 60: key 69 sounds 440 Hz.
    {
        juce::AudioBuffer<float> tone (1, 96000);
        for (int i = 0; i < 96000; ++i)
            tone.setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 261.6256 * i / 48000.0));

        juce::WavAudioFormat wav;
        // The writer takes over the stream, and its destruction at the end of this block completes
        // the WAV header, which must happen before the instrument loads the sample.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (dir.getChildFile ("c4.wav")),
                                                                              48000.0, 1, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (tone, 0, 96000);
    }

    lumenara::render::RenderOptions o;
    o.sfzFile = dir.getChildFile ("sine.sfz");
    ASSERT_TRUE (o.sfzFile.replaceWithText ("<region> sample=c4.wav pitch_keycenter=60"));
    // Nine semitones above the root: 261.6256 * 2^(9/12) is 440 Hz.
    o.midiFile = writeMidi (dir.getChildFile ("a4.mid"), 69, 1.0);
    o.useDemoPhrase = false;
    o.output = dir.getChildFile ("out.wav");

    std::unique_ptr<juce::AudioProcessor> p (createPluginFilter());
    lumenara::render::OfflineRenderer renderer (*p, o);
    const auto r = renderOnAudioThread (renderer);
    ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();

    const auto audio = readWav (o.output);
    ASSERT_GE (audio.getNumSamples(), 48000);
    // Measures from 0.25 s to 0.75 s, clear of the attack and inside the one second that the key
    // is held.
    const auto hz = frequencyOf (audio, 12000, 24000, 48000.0);
    // The deviation is in cents, 1200 to the octave; one cent at 440 Hz is about 0.25 Hz.
    EXPECT_NEAR (1200.0 * std::log2 (hz / 440.0), 0.0, 1.0) << hz;

    // An instrument without a playable region is an error that names it.
    o.sfzFile = dir.getChildFile ("empty.sfz");
    ASSERT_TRUE (o.sfzFile.replaceWithText ("<region> sample=missing.wav"));
    std::unique_ptr<juce::AudioProcessor> q (createPluginFilter());
    lumenara::render::OfflineRenderer failing (*q, o);
    const auto failed = renderOnAudioThread (failing);
    EXPECT_TRUE (failed.failed());
    EXPECT_TRUE (failed.getErrorMessage().contains ("empty.sfz")) << failed.getErrorMessage();
}

#if defined (LUMENARA_DEFAULT_INSTRUMENT_DIR)

TEST (OfflineRenderer, TheDemoPhrasePlaysTheDefaultInstrumentCleanly)
{
    // As a user runs it: the default instrument is the sample bank the build imported.
    ::unsetenv ("LUMENARA_DEFAULT_INSTRUMENT");
    ASSERT_EQ (LumenaraSynthAP::findDefaultInstrument().getRelativePathFrom (juce::File (LUMENARA_DEFAULT_INSTRUMENT_DIR).getParentDirectory()),
               "SampleBanks/Clean Grand");

    lumenara::render::RenderOptions o;
    o.output = lumenara::test::makeTempFolder ("demo").getChildFile ("demo.wav");

    // Built while the variable is still unset, so anything construction reads from the environment
    // matches the lookup asserted above; moving it below the next line would change that.
    std::unique_ptr<juce::AudioProcessor> p (createPluginFilter());
    ::setenv ("LUMENARA_DEFAULT_INSTRUMENT", "", 1);
    lumenara::render::OfflineRenderer renderer (*p, o);
    const auto r = renderOnAudioThread (renderer);
    ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();

    const auto audio = readWav (o.output);
    // An int, so that its products index frames directly: bar 5 starts at 5 * 2 * 48000 = 480000,
    // ten seconds in, with two seconds to a bar.
    const auto rate = 48000;
    ASSERT_GE (audio.getNumSamples(), 12 * rate);

    // No clipping anywhere, and a level a listener hears as the instrument's own.
    EXPECT_LT (audio.getMagnitude (0, audio.getNumSamples()), 0.9f);
    EXPECT_GT (audio.getRMSLevel (0, 0, 10 * rate), 0.02f);

    // Every bar and the final chord sound; both channels carry them.
    for (int bar = 0; bar < 6; ++bar)
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_GT (audio.getMagnitude (ch, bar * 2 * rate, rate / 2), 0.1f) << "bar " << bar << ", channel " << ch;

    // And it ends: silence after the last release.
    EXPECT_LT (audio.getMagnitude (0, 13 * rate, audio.getNumSamples() - 13 * rate), 1.0e-3f);
}

TEST (OfflineRenderer, ASessionRestoredFromAFreshInstanceRendersAsItDid)
{
    // A user renders with a fresh instance and saves the session; the session restored
    // renders the same file.
    ::unsetenv ("LUMENARA_DEFAULT_INSTRUMENT");
    const auto dir = lumenara::test::makeTempFolder ("fresh-session");

    // An empty File for load or save leaves that step out. The checks inside are EXPECTs because
    // gtest's ASSERTs return void and cannot be used in a lambda that returns audio.
    const auto render = [&] (const juce::String& name, const juce::File& load, const juce::File& save)
    {
        lumenara::render::RenderOptions o;
        o.output = dir.getChildFile (name);
        o.seconds = 4.0;
        o.loadState = load;
        o.saveState = save;

        std::unique_ptr<juce::AudioProcessor> p (createPluginFilter());
        lumenara::render::OfflineRenderer renderer (*p, o);
        const auto r = renderOnAudioThread (renderer);
        EXPECT_TRUE (r.wasOk()) << r.getErrorMessage();
        return readWav (o.output);
    };

    const auto session = dir.getChildFile ("session.state");
    // Must run first, since it writes the session that the next render loads.
    const auto fresh = render ("fresh.wav", {}, session);
    const auto restored = render ("restored.wav", session, {});

    ASSERT_EQ (fresh.getNumSamples(), restored.getNumSamples());
    // Two silent renders would also compare equal, so the first has to be audible for the
    // comparison to mean anything.
    ASSERT_GT (fresh.getRMSLevel (0, 0, fresh.getNumSamples()), 0.01f);

    // Compared without tolerance: a restored setting that differs even slightly shows up as a
    // differing sample.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < fresh.getNumSamples(); ++i)
            ASSERT_EQ (fresh.getSample (c, i), restored.getSample (c, i)) << c << ":" << i;
}

#endif

} // namespace offlineRendererTest
