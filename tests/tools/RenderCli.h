#pragma once

// The real lumenara-render binary as the command-line tests run it, and the WAV files it
// writes read back through JUCE's readers.

#include <juce_audio_formats/juce_audio_formats.h>

namespace rendercli
{
    struct Run
    {
        int exitCode = -1;
        juce::String output;
    };

    /** Runs a command and waits up to two minutes. withErrors adds its stderr to the output. */
    inline Run runCommand (const juce::StringArray& command, bool withErrors)
    {
        juce::ChildProcess process;
        Run run;
        if (! process.start (command, juce::ChildProcess::wantStdOut | (withErrors ? juce::ChildProcess::wantStdErr : 0)))
            return run;

        run.output = process.readAllProcessOutput();
        process.waitForProcessToFinish (120000);
        run.exitCode = (int) process.getExitCode();
        return run;
    }

    /** Runs the renderer. withErrors adds its stderr to the output; withFactory runs it as an
        installed copy does, with its default instrument and factory presets (which the tests
        otherwise leave out). */
    inline Run render (juce::StringArray args, bool withErrors = true, bool withFactory = false)
    {
        args.insert (0, LUMENARA_RENDER_BINARY);
        if (withFactory)
            for (auto* word : { "LUMENARA_DEFAULT_INSTRUMENT", "-u", "env" })
                args.insert (0, word);

        return runCommand (args, withErrors);
    }

    /** Runs the renderer in a working directory, with more environment ("NAME=value"). */
    inline Run renderIn (const juce::File& directory, const juce::StringArray& environment, const juce::StringArray& args)
    {
        juce::StringArray command { "env", "-C", directory.getFullPathName() };
        command.addArray (environment);
        command.add (LUMENARA_RENDER_BINARY);
        command.addArray (args);
        return runCommand (command, true);
    }

    /** As render(), with the per-user root in a folder of the caller's: a fresh one is a
        machine where the renderer never ran (no per-plugin settings yet). */
    inline Run renderWithUserRoot (const juce::File& userRoot, juce::StringArray args)
    {
        args.insert (0, LUMENARA_RENDER_BINARY);
        args.insert (0, "LUMENARA_USER_ROOT=" + userRoot.getFullPathName());
        args.insert (0, "env");

        juce::ChildProcess process;
        Run run;
        if (! process.start (args))
            return run;

        run.output = process.readAllProcessOutput();
        process.waitForProcessToFinish (120000);
        run.exitCode = (int) process.getExitCode();
        return run;
    }

    inline std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& f)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (f));
    }

    /** Two channels of the file's whole length; empty when it cannot be read. */
    /** Writes audio as a WAV file of 32-bit floats at a rate, in place of any file there. */
    inline juce::File writeWav (const juce::File& f, const juce::AudioBuffer<float>& audio, double rate)
    {
        f.deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (f), rate,
                                                                             (unsigned int) audio.getNumChannels(), 32, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        return f;
    }

    /** Writes one track as a MIDI file of 480 ticks a quarter note: 960 ticks a second at the
        renderer's default 120 bpm. */
    inline juce::File writeMidi (const juce::File& f, const juce::MidiMessageSequence& track)
    {
        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (480);
        midi.addTrack (track);

        f.deleteFile();
        juce::FileOutputStream out (f);
        midi.writeTo (out);
        return f;
    }

    inline juce::AudioBuffer<float> readWav (const juce::File& f)
    {
        auto reader = openWav (f);
        juce::AudioBuffer<float> audio (2, reader != nullptr ? (int) reader->lengthInSamples : 0);
        if (reader != nullptr)
            reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    }
}
