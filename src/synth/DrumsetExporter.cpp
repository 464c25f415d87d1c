/*
 * Renders the sounds one at a time in list order and hands each to a temporary file that replaces
 * the target only once it is complete. Failures are gathered by file name, so one sound never
 * stops the next; only a folder that cannot be created ends the export early.
 */
#include "DrumsetExporter.h"

#include "SampleBankWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

juce::Result DrumsetExporter::exportSounds (const SoundList& sounds, const juce::File& folder)
{
    if (! folder.createDirectory())
        return juce::Result::fail ("cannot create " + folder.getFullPathName());

    juce::StringArray failed;

    for (const auto* sound : sounds)
    {
        // Passed over without counting as failures: a list of nothing else still gives ok.
        if (sound == nullptr || sound->getLength() < 2)
            continue;

        const auto target = folder.getChildFile (juce::String (sound->getRootKey()) + ".wav");

        if (! writeSound (*sound, target))
            failed.add (target.getFileName());
    }

    return failed.isEmpty() ? juce::Result::ok()
                            : juce::Result::fail ("not written: " + failed.joinIntoString (", "));
}

bool DrumsetExporter::writeSound (const ZL_SamplerSound& sound, const juce::File& target)
{
    const auto audio = sound.renderAtRate (SampleBankWriter::bankSampleRate);

    // Written beside the target and moved over it, so a failed write never leaves half a file
    // in place of an earlier export.
    juce::TemporaryFile temp (target);
    {
        auto stream = std::make_unique<juce::FileOutputStream> (temp.getFile());
        if (! stream->openedOk())
            return false;

        juce::WavAudioFormat wav;
        // A null writer leaves the stream with the unique_ptr, so the release waits until after
        // the check.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), SampleBankWriter::bankSampleRate, 2, 32, {}, 0));
        if (writer == nullptr)
            return false;

        stream.release(); // the writer owns it now

        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
            return false;
    }

    // The scope above has closed writer and stream by now, so the WAV header is final before the
    // move.
    return temp.overwriteTargetFileWithTemporary();
}
