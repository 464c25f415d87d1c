#include "OfflineRenderer.h"

#include <iostream>

#include "DemoPhrase.h"
#include "EffectHosting.h"
#include "PresetHosting.h"
#include "RenderPlayHead.h"

#include "framework/BoundedFileRead.h"
#include "framework/InternalPlugin.h"
#include "synth/LumenaraSynthAP.h"

namespace lumenara::render
{

OfflineRenderer::OfflineRenderer (juce::AudioProcessor& p, RenderOptions o)
    : processor (p), options (std::move (o))
{
}

juce::Result OfflineRenderer::readMidiFile (const juce::File& file, juce::MidiMessageSequence& out)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return juce::Result::fail ("cannot open MIDI file " + file.getFullPathName());

    juce::MidiFile midi;
    if (! midi.readFrom (in) || midi.getNumTracks() == 0)
        return juce::Result::fail ("not a readable MIDI file: " + file.getFullPathName());

    if (midi.getTimeFormat() <= 0)
        return juce::Result::fail ("MIDI file uses SMPTE timing, which is not supported: " + file.getFullPathName());

    midi.convertTimestampTicksToSeconds();

    out.clear();
    for (int t = 0; t < midi.getNumTracks(); ++t)
        out.addSequence (*midi.getTrack (t), 0.0);

    out.updateMatchedPairs();
    return juce::Result::ok();
}

namespace
{
    /** Runs fn on the message thread (at once when that is this one) and waits for it. */
    void onMessageThread (std::function<void()> fn)
    {
        auto* mm = juce::MessageManager::getInstance();
        if (mm->isThisTheMessageThread())
        {
            fn();
            return;
        }

        mm->callFunctionOnMessageThread ([] (void* f) -> void* { (*static_cast<std::function<void()>*> (f))(); return nullptr; }, &fn);
    }
}

juce::Result OfflineRenderer::loadPreset()
{
    auto* plugin = dynamic_cast<InternalPlugin*> (&processor);
    if (plugin == nullptr)
        return options.presetName.isEmpty() ? juce::Result::ok() : juce::Result::fail ("--preset needs a processor of this plug-in");

    // An instrument still loading would be cut short by the preset's, which loads it again.
    if (auto* synth = dynamic_cast<LumenaraSynthAP*> (plugin))
        waitWhile ([synth] { return synth->isLoadingInstrument(); }, "loading the instrument");

    auto result = juce::Result::ok();
    onMessageThread ([&] { result = loadPresetForRender (*plugin, options.presetName, options.loadState != juce::File() || options.sfzFile != juce::File()); });

    if (result.wasOk())
        waitWhile ([plugin] { return plugin->isLoading(); }, "loading the preset");

    return result;
}

juce::Result OfflineRenderer::savePreset()
{
    auto* plugin = dynamic_cast<InternalPlugin*> (&processor);
    if (options.savePresetName.isEmpty())
        return juce::Result::ok();
    if (plugin == nullptr)
        return juce::Result::fail ("--save-preset needs a processor of this plug-in");

    auto result = juce::Result::ok();
    onMessageThread ([&] { result = savePresetAfterRender (*plugin, options.savePresetName, savedPreset); });
    return result;
}

juce::Result OfflineRenderer::restoreState()
{
    if (options.loadState == juce::File())
        return juce::Result::ok();

    juce::MemoryBlock data;
    if (const auto read = BoundedFileRead::readWhole (options.loadState, InternalPlugin::maxStateBytes, data); read.failed())
        return juce::Result::fail ("cannot read the state: " + read.getErrorMessage());

    if (data.isEmpty())
        return juce::Result::fail ("the state file " + options.loadState.getFullPathName() + " is empty");

    processor.setStateInformation (data.getData(), (int) data.getSize());
    return juce::Result::ok();
}

void OfflineRenderer::waitWhile (const std::function<bool()>& busy, const juce::String& what) const
{
    // A load always ends (the loaders end on every failure), so this waits for it however long
    // a big instrument takes on a busy machine, and says now and then what it waits for.
    const auto started = juce::Time::getMillisecondCounter();
    auto nextReport = started + progressIntervalMs;

    while (busy())
    {
        juce::Thread::sleep (5);

        if (const auto now = juce::Time::getMillisecondCounter(); now >= nextReport)
        {
            std::cerr << "lumenara-render: still " << what << " (" << (now - started) / 1000 << " s)" << std::endl;
            nextReport = now + progressIntervalMs;
        }
    }
}

juce::Result OfflineRenderer::loadInstrument()
{
    auto* synth = dynamic_cast<LumenaraSynthAP*> (&processor);

    if (synth == nullptr)
        return options.sfzFile == juce::File() ? juce::Result::ok()
                                               : juce::Result::fail ("--sfz needs the synthesizer, and this processor is " + processor.getName());

    if (options.sfzFile != juce::File())
        synth->loadInstrument (options.sfzFile);
    else
        onMessageThread ([synth] { synth->loadDefaultInstrumentIfNeeded(); });

    // Every render plays the whole instrument from its first note: the default one (unless a
    // state or preset brought another) or the one asked for.
    waitWhile ([synth] { return synth->isLoadingInstrument(); }, "loading the instrument");

    if (options.sfzFile == juce::File())
        return juce::Result::ok();

    // A file that gives nothing to play leaves the instrument that played before: a render
    // of it would not be what the user asked for.
    if (const auto loaded = synth->getLastInstrumentResult(); loaded.failed())
        return loaded;

    return juce::Result::ok();
}

juce::Result OfflineRenderer::saveState()
{
    if (options.saveState == juce::File())
        return juce::Result::ok();

    juce::MemoryBlock data;
    processor.getStateInformation (data);

    auto parent = options.saveState.getParentDirectory();
    if (! parent.createDirectory())
        return juce::Result::fail ("cannot create folder " + parent.getFullPathName());

    juce::TemporaryFile temp (options.saveState);
    if (! temp.getFile().replaceWithData (data.getData(), data.getSize()) || ! temp.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot write state file " + options.saveState.getFullPathName());

    // A host state names sample banks, never a loose SFZ file: say so rather than let a
    // later --load-state play the default instrument unannounced.
    if (options.sfzFile != juce::File())
        std::cerr << "note: " << options.saveState.getFileName() << " does not hold " << options.sfzFile.getFileName()
                  << "; give --sfz " << options.sfzFile.getFullPathName().quoted() << " again when loading it" << std::endl;

    return juce::Result::ok();
}

juce::Result OfflineRenderer::openInput (std::unique_ptr<juce::AudioFormatReader>& reader)
{
    if (options.inputWav == juce::File())
        return juce::Result::ok();

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    reader.reset (formats.createReaderFor (options.inputWav));

    if (reader == nullptr)
        return juce::Result::fail ("not a readable audio file: " + options.inputWav.getFullPathName());

    if (std::abs (reader->sampleRate - options.sampleRate) > 0.5)
        return juce::Result::fail ("input file runs at " + juce::String (reader->sampleRate) + " Hz; render at that rate with --sample-rate");

    return juce::Result::ok();
}

juce::int64 OfflineRenderer::lengthInSamples (const juce::MidiMessageSequence& midi, const juce::AudioFormatReader* input) const
{
    if (options.seconds > 0.0)
        return (juce::int64) std::ceil (options.seconds * options.sampleRate);

    double content = midi.getEndTime();
    if (input != nullptr)
        content = juce::jmax (content, (double) input->lengthInSamples / options.sampleRate);
    if (options.toneHz > 0.0 && content <= 0.0)
        content = 2.0;

    return (juce::int64) std::ceil ((content + options.tailSeconds) * options.sampleRate);
}

juce::Result OfflineRenderer::run()
{
    samplesWritten = 0;

    juce::MidiMessageSequence midi;
    if (options.midiFile != juce::File())
    {
        auto r = readMidiFile (options.midiFile, midi);
        if (r.failed())
            return r;
    }
    else if (options.useDemoPhrase)
    {
        midi = createDemoPhrase (options.bpm);
    }

    std::unique_ptr<juce::AudioFormatReader> input;
    if (auto r = openInput (input); r.failed())
        return r;

    if (auto r = restoreState(); r.failed())
        return r;

    if (auto r = loadPreset(); r.failed())
        return r;

    if (auto r = loadInstrument(); r.failed())
        return r;

    const auto totalSamples = lengthInSamples (midi, input.get());
    const auto channels = juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels(), 1);
    const auto outChannels = juce::jmax (processor.getTotalNumOutputChannels(), 1);

    options.output.getParentDirectory().createDirectory();
    options.output.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (options.output);
    if (! stream->openedOk())
        return juce::Result::fail ("cannot write output file " + options.output.getFullPathName());

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), options.sampleRate, (unsigned int) outChannels,
                                                                          options.bitDepth, {}, 0));
    if (writer == nullptr)
        return juce::Result::fail ("cannot create a WAV writer for " + options.output.getFullPathName());
    stream.release(); // the writer owns it now

    RenderPlayHead playHead (options.sampleRate, options.bpm);
    processor.setPlayHead (&playHead);
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (options.sampleRate, options.blockSize);
    processor.prepareToPlay (options.sampleRate, options.blockSize);

    // A host restores a session before playing; rendering starts once the state (and the
    // per-plugin settings) have been applied, so that every render of a state sounds the same.
    if (auto* plugin = dynamic_cast<InternalPlugin*> (&processor))
        waitWhile ([plugin] { return plugin->isLoading(); }, "applying the state");

    juce::AudioBuffer<float> buffer (channels, options.blockSize);
    juce::AudioBuffer<float> inputBlock (2, options.blockSize);
    juce::MidiBuffer midiBlock;
    const auto toneGain = juce::Decibels::decibelsToGain (options.toneGainDb);
    const auto toneStep = juce::MathConstants<double>::twoPi * options.toneHz / options.sampleRate;
    double tonePhase = 0.0;
    int nextEvent = 0;

    // The chain effects and parameters asked for go in over whatever the state brought.
    if (auto r = setUpHostedProcessor (processor, options); r.failed())
        return r;

    for (juce::int64 pos = 0; pos < totalSamples; pos += options.blockSize)
    {
        const auto n = (int) juce::jmin ((juce::int64) options.blockSize, totalSamples - pos);
        buffer.setSize (channels, n, false, false, true);
        buffer.clear();
        midiBlock.clear();

        const auto blockEnd = (double) (pos + n) / options.sampleRate;
        for (; nextEvent < midi.getNumEvents(); ++nextEvent)
        {
            const auto& msg = midi.getEventPointer (nextEvent)->message;
            if (msg.getTimeStamp() >= blockEnd)
                break;
            const auto offset = juce::jlimit (0, n - 1, (int) (msg.getTimeStamp() * options.sampleRate - (double) pos));
            if (! msg.isMetaEvent())
                midiBlock.addEvent (msg, offset);
        }

        if (input != nullptr && processor.getTotalNumInputChannels() > 0)
        {
            input->read (&inputBlock, 0, n, pos, true, true);
            for (int c = 0; c < processor.getTotalNumInputChannels(); ++c)
                buffer.copyFrom (c, 0, inputBlock, juce::jmin (c, 1), 0, n);
        }

        if (options.toneHz > 0.0 && processor.getTotalNumInputChannels() > 0)
        {
            for (int i = 0; i < n; ++i)
            {
                const auto s = (float) (toneGain * std::sin (tonePhase));
                tonePhase = std::fmod (tonePhase + toneStep, juce::MathConstants<double>::twoPi);
                for (int c = 0; c < processor.getTotalNumInputChannels(); ++c)
                    buffer.addSample (c, i, s);
            }
        }

        {
            const juce::ScopedLock sl (processor.getCallbackLock());
            processor.processBlock (buffer, midiBlock);
        }

        if (! writer->writeFromAudioSampleBuffer (buffer, 0, n))
            return juce::Result::fail ("write failed for " + options.output.getFullPathName());

        playHead.advance (n);
        samplesWritten += n;
    }

    processor.releaseResources();
    processor.setPlayHead (nullptr);
    writer.reset();

    if (auto r = saveState(); r.failed())
        return r;

    return savePreset();
}

} // namespace lumenara::render
