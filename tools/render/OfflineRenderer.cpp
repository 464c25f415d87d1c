#include "OfflineRenderer.h"

#include "BatchedWriter.h"
#include "DemoPhrase.h"
#include "EffectHosting.h"
#include "MidiFileReading.h"
#include "ParameterSetting.h"
#include "PendingOutputs.h"
#include "PresetHosting.h"
#include "RenderPlayHead.h"

#include "framework/AudioFileOpener.h"
#include "framework/BoundedFileRead.h"
#include "framework/BoundedXmlRead.h"
#include "framework/InternalPlugin.h"
#include "framework/MidiAppender.h"
#include "framework/StrictTreeReader.h"
#include "synth/LumenaraSynthAP.h"

#include <cmath>
#include <filesystem>
#include <iostream>

namespace lumenara::render
{

OfflineRenderer::OfflineRenderer (juce::AudioProcessor& p, RenderOptions o)
    : processor (p), options (std::move (o))
{
}

//==============================================================================
juce::Result OfflineRenderer::readMidiFile (const juce::File& file, juce::MidiMessageSequence& out)
{
    // A device or a pipe would be read for ever.
    if (auto r = BoundedFileRead::check (file); r.failed())
        return r;

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return juce::Result::fail ("cannot open MIDI file " + file.getFullPathName());

    // Read without pairing note-offs: MidiFileReading pairs them as JUCE would, in a time that
    // grows with the events rather than with their square.
    juce::MidiFile midiFile;
    if (! midiFile.readFrom (in, false) || midiFile.getNumTracks() == 0)
        return juce::Result::fail ("not a readable MIDI file: " + file.getFullPathName());

    if (midiFile.getTimeFormat() == 0)
        return juce::Result::fail ("the MIDI file gives 0 ticks per quarter note, so its events have no times: " + file.getFullPathName());

    if (midiFile.getTimeFormat() < 0)
        return juce::Result::fail ("the MIDI file counts time in SMPTE frames, which is not supported (only ticks per quarter note): "
                                   + file.getFullPathName());

    auto tracks = MidiFileReading::takeTracks (midiFile);
    MidiFileReading::convertTicksToSeconds (tracks, midiFile.getTimeFormat());

    out = MidiFileReading::merge (tracks);
    MidiFileReading::matchNoteOffs (out);
    return juce::Result::ok();
}

juce::Result OfflineRenderer::openInput()
{
    input.reset();
    inputFrames = 0;

    if (options.inputWav == juce::File())
        return juce::Result::ok();

    // The opener refuses what is not a regular file (a pipe would be read for ever), damaged
    // headers and rates no audio has, and counts the frames the file really holds.
    AudioFileOpener::Opened opened;
    if (const auto r = AudioFileOpener::open (options.inputWav, opened); r.failed())
        return juce::Result::fail ("the input cannot be read: " + r.getErrorMessage());

    input = std::move (opened.reader);

    // The input is fed as it is: a file at a rate no render runs at (one of 5512 Hz, which the
    // synthesizer plays as a sample) cannot be an input.
    if (std::abs (input->sampleRate - options.sampleRate) > 0.5)
        return juce::Result::fail ("input file runs at " + juce::String (input->sampleRate) + " Hz; "
                                   + (input->sampleRate >= RenderOptions::lowestRate && input->sampleRate <= RenderOptions::highestRate
                                          ? juce::String ("render at that rate with --sample-rate")
                                          : "a render runs at " + juce::String ((int) RenderOptions::lowestRate) + " to "
                                              + juce::String ((int) RenderOptions::highestRate) + " Hz, so it cannot be an input"));

    inputFrames = opened.frames;

    if (inputFrames < input->lengthInSamples)
        std::cerr << "note: " << options.inputWav.getFileName() << " claims " << input->lengthInSamples << " frames but holds "
                  << inputFrames << "; its length is taken from the audio it holds" << std::endl;

    return juce::Result::ok();
}

juce::Result OfflineRenderer::checkOutputFolders() const
{
    for (const auto& file : { options.output, options.saveState })
    {
        if (file == juce::File())
            continue;

        const auto folder = file.getParentDirectory();
        if (! folder.createDirectory() || ! folder.hasWriteAccess())
            return juce::Result::fail ("cannot write into the folder " + folder.getFullPathName() + " (for " + file.getFileName() + ")");
    }

    return juce::Result::ok();
}

juce::Result OfflineRenderer::restoreState()
{
    if (options.loadState == juce::File())
        return juce::Result::ok();

    juce::MemoryBlock data;
    if (const auto read = BoundedFileRead::readWhole (options.loadState, InternalPlugin::maxStateBytes, data); read.failed())
        return juce::Result::fail ("cannot read the state: " + read.getErrorMessage());

    const auto path = options.loadState.getFullPathName();
    if (data.isEmpty())
        return juce::Result::fail ("the state file " + path + " is empty");

    // The processor keeps its current state when it is handed a damaged one (a host must go
    // on); a render of that would not be what was asked for. The older XML form is taken as
    // the processor takes it.
    if (BoundedXmlRead::isXmlState (data.getData(), data.getSize()))
    {
        std::unique_ptr<juce::XmlElement> xml;
        if (const auto parsed = BoundedXmlRead::parseState (data.getData(), data.getSize(), xml); parsed.failed())
            return juce::Result::fail ("the state file " + path + " holds a state in XML form that " + parsed.getErrorMessage());
    }
    else
    {
        const auto tree = readWholeValueTree (data.getData(), data.getSize());
        if (! tree.isValid())
            return juce::Result::fail ("the state file " + path + " is damaged or is not a saved state");

        if (auto* plugin = dynamic_cast<InternalPlugin*> (&processor); plugin != nullptr && tree.getType() != plugin->getPlugID())
            return juce::Result::fail ("the state file " + path + " holds a state of " + tree.getType().toString() + ", not of "
                                       + plugin->getPlugID().toString());
    }

    processor.setStateInformation (data.getData(), (int) data.getSize());
    return juce::Result::ok();
}

juce::Result OfflineRenderer::loadPreset()
{
    auto* plugin = dynamic_cast<InternalPlugin*> (&processor);
    if (plugin == nullptr)
        return options.presetName.isEmpty() ? juce::Result::ok() : juce::Result::fail ("--preset needs a processor of this plug-in");

    // An instrument still loading would be cut short by the preset's, which loads it again.
    if (auto* synth = dynamic_cast<LumenaraSynthAP*> (plugin))
        loads.waitWhile ([synth] { return synth->isLoadingInstrument() ? juce::String ("the instrument") : juce::String(); });

    auto result = juce::Result::ok();
    LoadWaiter::runOnMessageThread ([&] { result = loadPresetForRender (*plugin, options.presetName, options.loadState != juce::File() || options.sfzFile != juce::File()); });
    return result;
}

juce::Result OfflineRenderer::loadInstrument()
{
    auto* synth = dynamic_cast<LumenaraSynthAP*> (&processor);

    if (synth == nullptr)
        return options.sfzFile == juce::File() ? juce::Result::ok()
                                               : juce::Result::fail ("--sfz needs the synthesizer, and this processor is " + processor.getName());

    if (options.sfzFile == juce::File())
    {
        // The default instrument plays unless the state or the preset brought another: it is
        // asked for only once their loads are done, so it is never read only to be replaced.
        loads.waitUntilLoaded();

        // An instrument file the state or preset names that cannot be read any more leaves the
        // synthesizer with another sound: a render of that would not be what was saved.
        if (const auto r = synth->getLastInstrumentResult(); r.failed())
            return juce::Result::fail ("the instrument the " + juce::String (options.loadState != juce::File() ? "state" : "preset")
                                       + " names was not loaded: " + r.getErrorMessage());

        LoadWaiter::runOnMessageThread ([synth] { synth->loadDefaultInstrumentIfNeeded(); });
        loads.waitWhile ([synth] { return synth->isLoadingInstrument() ? juce::String ("the instrument") : juce::String(); });

        // Without its default instrument (a renderer copied away from the folders beside it)
        // and with nothing else to play, the synthesizer would render silence.
        if (const auto& missing = synth->getMissingInstrumentReason(); missing.isNotEmpty() && ! options.listParameters)
        {
            const juce::SpinLock::ScopedLockType sl (synth->getSfzInstrument().getSoundListLock());
            if (synth->getSfzInstrument().getSoundList().isEmpty())
                return juce::Result::fail ("nothing to play: " + missing + "; name an instrument with --sfz or a preset with --preset");
        }

        return juce::Result::ok();
    }

    // After the preset's or state's own instrument, which it replaces.
    loads.waitUntilLoaded();
    synth->loadInstrument (options.sfzFile);
    loads.waitWhile ([synth] { return synth->isLoadingInstrument() ? juce::String ("the instrument") : juce::String(); });

    // A file that gives nothing to play leaves the instrument that played before: a render
    // of it would not be what the user asked for.
    return synth->getLastInstrumentResult();
}

juce::Result OfflineRenderer::setParameters()
{
    if (options.parameters.empty())
        return juce::Result::ok();

    auto* plugin = dynamic_cast<InternalPlugin*> (&processor);
    if (plugin == nullptr)
        return juce::Result::fail (processor.getName() + " has no parameters that --param can name");

    // Set over whatever the state, the preset and the effects brought, and with the ranges
    // those left, which are the ones --list-params prints after the same loads.
    auto result = juce::Result::ok();
    LoadWaiter::runOnMessageThread ([&] { result = applyParameters (*plugin, options.parameters); });
    return result;
}

juce::Result OfflineRenderer::prepare()
{
    prepared = false;
    totalSamples = 0;
    midi.clear();

    if (options.midiFile != juce::File())
    {
        if (auto r = readMidiFile (options.midiFile, midi); r.failed())
            return r;
    }
    else if (options.useDemoPhrase)
    {
        midi = createDemoPhrase (options.bpm);
    }

    if (auto r = openInput(); r.failed())
        return r;

    if (auto r = checkOutputFolders(); r.failed())
        return r;

    if (auto r = restoreState(); r.failed())
        return r;

    if (auto r = loadPreset(); r.failed())
        return r;

    if (auto r = loadInstrument(); r.failed())
        return r;

    // The chain effects and the parameters go in over whatever the state brought, once it is in,
    // and over what the clip player's clip brought (its tempo, its mode).
    loads.waitUntilLoaded();

    if (auto r = clipPlayer.prepare (midi); r.failed())
        return r;

    if (auto r = loadChainEffects (processor, options.chainEffects, loads); r.failed())
        return r;

    if (auto r = setParameters(); r.failed())
        return r;

    loads.waitUntilLoaded();
    totalSamples = deriveLength();
    prepared = true;
    return juce::Result::ok();
}

//==============================================================================
juce::int64 OfflineRenderer::deriveLength() const
{
    if (options.seconds > 0.0)
        return (juce::int64) std::ceil (options.seconds * options.sampleRate);

    double content = juce::jmax (midi.getEndTime(), clipPlayer.getContentSeconds());
    if (input != nullptr)
        content = juce::jmax (content, (double) inputFrames / options.sampleRate);
    if (options.toneHz > 0.0 && content <= 0.0)
        content = 2.0;

    auto seconds = content + options.tailSeconds;
    if (seconds > maxSeconds)
    {
        std::cerr << "note: the MIDI, input and clip with the tail last " << juce::String (seconds, 1) << " s; the render stops at "
                  << maxSeconds << " s, the longest it makes (--seconds chooses a length)" << std::endl;
        seconds = maxSeconds;
    }

    return (juce::int64) std::ceil (seconds * options.sampleRate);
}

juce::Result OfflineRenderer::renderBlocks (juce::AudioFormatWriter& writer)
{
    const auto channels = juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels(), 1);
    const auto inputChannels = processor.getTotalNumInputChannels();

    juce::AudioBuffer<float> buffer (channels, options.blockSize);
    juce::AudioBuffer<float> inputBlock (2, options.blockSize);
    juce::MidiBuffer midiBlock;
    BatchedWriter output (writer, channels, juce::jmax (options.blockSize, 2048));
    const auto toneGain = juce::Decibels::decibelsToGain (options.toneGainDb);
    const auto toneStep = juce::MathConstants<double>::twoPi * options.toneHz / options.sampleRate;
    double tonePhase = 0.0;
    int nextEvent = 0;

    RenderPlayHead playHead (options.sampleRate, options.bpm);
    processor.setPlayHead (&playHead);

    const auto startMs = juce::Time::getMillisecondCounterHiRes();
    for (juce::int64 pos = 0; pos < totalSamples && ! stopRequested.load(); pos += options.blockSize)
    {
        if (options.showEditor)
            waitForRealTime (pos, startMs);

        const auto n = (int) juce::jmin ((juce::int64) options.blockSize, totalSamples - pos);
        buffer.setSize (channels, n, false, false, true);
        buffer.clear();
        midiBlock.clear();

        // Each event at the frame nearest its time, whatever block that falls in: the same
        // frame at any block size. They come in time order, so each goes at the block's end.
        MidiAppender blockEvents (midiBlock);
        for (; nextEvent < midi.getNumEvents(); ++nextEvent)
        {
            const auto& msg = midi.getEventPointer (nextEvent)->message;
            const auto frame = juce::jmax ((juce::int64) 0, (juce::int64) std::llround (msg.getTimeStamp() * options.sampleRate));
            if (frame >= pos + n)
                break;
            if (! msg.isMetaEvent())
                blockEvents.add (msg, (int) juce::jmax ((juce::int64) 0, frame - pos));
        }

        // Only the frames the input holds are read; after them it is silent.
        if (const auto fromInput = (int) juce::jlimit ((juce::int64) 0, (juce::int64) n, inputFrames - pos); fromInput > 0 && inputChannels > 0)
        {
            input->read (&inputBlock, 0, fromInput, pos, true, true);
            for (int c = 0; c < inputChannels; ++c)
                buffer.copyFrom (c, 0, inputBlock, juce::jmin (c, 1), 0, fromInput);
        }

        if (options.toneHz > 0.0 && inputChannels > 0)
        {
            for (int i = 0; i < n; ++i)
            {
                const auto s = (float) (toneGain * std::sin (tonePhase));
                tonePhase = std::fmod (tonePhase + toneStep, juce::MathConstants<double>::twoPi);
                for (int c = 0; c < inputChannels; ++c)
                    buffer.addSample (c, i, s);
            }
        }

        clipPlayer.beforeBlock (pos);

        {
            const juce::ScopedLock sl (processor.getCallbackLock());
            processor.processBlock (buffer, midiBlock);
        }

        clipPlayer.afterBlock();

        if (! output.add (buffer, n))
        {
            processor.setPlayHead (nullptr);
            return juce::Result::fail ("write failed for " + options.output.getFullPathName());
        }

        playHead.advance (n);
        samplesWritten += n;
    }

    processor.setPlayHead (nullptr);
    if (! output.flush())
        return juce::Result::fail ("write failed for " + options.output.getFullPathName());
    return juce::Result::ok();
}

void OfflineRenderer::waitForRealTime (juce::int64 samplesDone, double startMs) const
{
    const auto due = startMs + 1000.0 * (double) samplesDone / options.sampleRate;
    while (! stopRequested.load())
    {
        const auto early = due - juce::Time::getMillisecondCounterHiRes();
        if (early <= 0.0)
            return;
        juce::Thread::sleep (juce::jmax (1, juce::jmin (20, (int) early)));
    }
}

juce::Result OfflineRenderer::render()
{
    samplesWritten = 0;
    savedPreset = juce::File();

    if (! prepared)
        return juce::Result::fail ("nothing to render: the processor was not prepared");

    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (options.sampleRate, options.blockSize);
    processor.prepareToPlay (options.sampleRate, options.blockSize);

    // A host restores a session before playing; what preparing starts (the master's settings)
    // is in place before the first block too.
    loads.waitUntilLoaded();

    // A device (such as /dev/null) is written as it is; a file only once it is whole.
    std::error_code error;
    const auto writesDevice = std::filesystem::exists (options.output.getFullPathName().toStdString(), error)
                              && ! std::filesystem::is_regular_file (options.output.getFullPathName().toStdString(), error);
    juce::TemporaryFile temp (options.output, juce::TemporaryFile::useHiddenFile);
    const auto target = writesDevice ? options.output : temp.getFile();
    const PendingOutputs::Registration pending (writesDevice ? juce::File() : temp.getFile());

    auto result = juce::Result::ok();
    {
        auto stream = std::make_unique<juce::FileOutputStream> (target);
        if (! stream->openedOk())
            result = juce::Result::fail ("cannot write output file " + options.output.getFullPathName());

        const auto outChannels = juce::jmax (processor.getTotalNumOutputChannels(), 1);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (result.wasOk() ? wav.createWriterFor (stream.get(), options.sampleRate, (unsigned int) outChannels,
                                                                                               options.bitDepth, {}, 0)
                                                                        : nullptr);
        if (result.wasOk() && writer == nullptr)
            result = juce::Result::fail ("cannot create a WAV writer for " + options.output.getFullPathName());

        if (writer != nullptr)
        {
            stream.release(); // the writer owns it now
            result = renderBlocks (*writer);
        }
    }

    processor.releaseResources();

    // The state and the preset are those after the render; the WAV goes in place last, so
    // that a run that fails anywhere leaves none behind.
    if (result.wasOk())
        result = saveState();

    if (result.wasOk())
        result = savePreset();

    if (result.wasOk() && ! writesDevice && ! temp.overwriteTargetFileWithTemporary())
        result = juce::Result::fail ("cannot write output file " + options.output.getFullPathName());

    if (result.failed())
        samplesWritten = 0;

    return result;
}

juce::Result OfflineRenderer::run()
{
    if (auto r = prepare(); r.failed())
        return r;

    return render();
}

//==============================================================================
juce::Result OfflineRenderer::saveState()
{
    if (options.saveState == juce::File())
        return juce::Result::ok();

    juce::MemoryBlock data;
    processor.getStateInformation (data);

    juce::TemporaryFile temp (options.saveState);
    const PendingOutputs::Registration pending (temp.getFile());
    if (! temp.getFile().replaceWithData (data.getData(), data.getSize()) || ! temp.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot write state file " + options.saveState.getFullPathName());

    return juce::Result::ok();
}

juce::Result OfflineRenderer::savePreset()
{
    if (options.savePresetName.isEmpty())
        return juce::Result::ok();

    auto* plugin = dynamic_cast<InternalPlugin*> (&processor);
    if (plugin == nullptr)
        return juce::Result::fail ("--save-preset needs a processor of this plug-in");

    auto result = juce::Result::ok();
    LoadWaiter::runOnMessageThread ([&] { result = savePresetAfterRender (*plugin, options.savePresetName, savedPreset); });
    return result;
}

} // namespace lumenara::render
