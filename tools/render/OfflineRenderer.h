#pragma once

#include <atomic>

#include "ClipPlayerHosting.h"
#include "LoadWaiter.h"
#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace lumenara::render
{

/** Drives a processor the way a DAW would, offline: restores a state, loads what the options
    ask for, prepares it, feeds MIDI and input audio block by block with a playing transport,
    and writes its output to a WAV file. Runs on whichever thread calls it, which plays the
    audio thread, while the message thread keeps dispatching.

    Rendering starts only once every load has finished, so that one command renders the same
    audio every time; and a failure at any point leaves no output file behind. */
class OfflineRenderer
{
public:
    OfflineRenderer (juce::AudioProcessor& processorToRender, RenderOptions optionsToUse);

    /** Everything before the first block, writing nothing: reads the MIDI and the input,
        restores the state, loads the preset, the instrument and the chain effects, waits
        until all of that has finished, and sets the parameters. The error text is one line
        naming what went wrong. */
    juce::Result prepare();

    /** After prepare(): renders into a hidden file beside the output, writes the state and
        the preset asked for, and only then puts the WAV in place. */
    juce::Result render();

    /** prepare(), then render(). */
    juce::Result run();

    /** The samples render() writes, known after prepare(): --seconds, or the MIDI, the input
        and the clip player's clip plus the tail, cut at maxSeconds. */
    juce::int64 getLength() const noexcept { return totalSamples; }

    /** Ends a render under way after its current block (the output keeps what was rendered).
        Any thread. */
    void requestStop() noexcept { stopRequested = true; }

    /** Samples written by the last render. */
    juce::int64 getSamplesWritten() const noexcept { return samplesWritten; }

    /** The preset file --save-preset wrote in the last render; no file without one. */
    juce::File getSavedPreset() const { return savedPreset; }

    /** Reads a MIDI file into one sequence with timestamps in seconds. */
    static juce::Result readMidiFile (const juce::File& file, juce::MidiMessageSequence& out);

private:
    /** With the editor shown, a block is not handed over before its time has come. */
    void waitForRealTime (juce::int64 samplesDone, double startMs) const;

    std::atomic<bool> stopRequested { false };

    juce::Result openInput();
    juce::Result checkOutputFolders() const;
    juce::Result restoreState();

    /** The preset asked for, or the processor's default one as a host's first block would
        load it, applied before the first block (message thread). */
    juce::Result loadPreset();
    juce::Result loadInstrument();
    juce::Result setParameters();

    juce::Result renderBlocks (juce::AudioFormatWriter& writer);
    juce::Result saveState();
    juce::Result savePreset();
    juce::int64 deriveLength() const;

    juce::AudioProcessor& processor;
    RenderOptions options;
    LoadWaiter loads { processor };
    ClipPlayerSession clipPlayer { processor, options, loads };

    juce::MidiMessageSequence midi;
    std::unique_ptr<juce::AudioFormatReader> input;
    juce::int64 inputFrames = 0;
    juce::int64 totalSamples = 0;
    bool prepared = false;

    juce::int64 samplesWritten = 0;
    juce::File savedPreset;
};

} // namespace lumenara::render
