#pragma once

#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace lumenara::render
{

/** Drives a processor the way a DAW would, offline: restores a state, prepares it, feeds
    MIDI and input audio block by block with a playing transport, and writes its output to
    a WAV file. Runs on whichever thread calls run(); that thread plays the audio thread. */
class OfflineRenderer
{
public:
    OfflineRenderer (juce::AudioProcessor& processorToRender, RenderOptions optionsToUse);

    /** Renders the whole job. The error text is one line naming what went wrong. */
    juce::Result run();

    /** Samples written by the last run. */
    juce::int64 getSamplesWritten() const noexcept { return samplesWritten; }

    /** The preset file --save-preset wrote in the last run; no file without one. */
    juce::File getSavedPreset() const { return savedPreset; }

    /** Reads a MIDI file into one sequence with timestamps in seconds. */
    static juce::Result readMidiFile (const juce::File& file, juce::MidiMessageSequence& out);

private:
    juce::Result restoreState();

    /** The preset asked for, or the processor's default one as a host's first block would
        load it, applied before the first block (message thread). */
    juce::Result loadPreset();
    juce::Result loadInstrument();

    /** Waits while busy() holds, telling stderr every few seconds what it waits for. */
    void waitWhile (const std::function<bool()>& busy, const juce::String& what) const;
    static constexpr juce::uint32 progressIntervalMs = 5000;

    juce::Result saveState();
    juce::Result savePreset();
    juce::Result openInput (std::unique_ptr<juce::AudioFormatReader>& reader);
    juce::int64 lengthInSamples (const juce::MidiMessageSequence& midi, const juce::AudioFormatReader* input, double clipSeconds) const;

    juce::AudioProcessor& processor;
    RenderOptions options;
    juce::int64 samplesWritten = 0;
    juce::File savedPreset;
};

} // namespace lumenara::render
