#include "ConvolutionProcessor.h"

#include "framework/AudioFileOpener.h"
#include "framework/AudioSanity.h"
#include "framework/InternalPluginType.h"
#include "framework/globals.h"

namespace
{
    const juce::Identifier fileId { "file" };

    struct Impulse
    {
        juce::AudioBuffer<float> audio;
        double sampleRate = 0.0;
    };

    /** The first three seconds of a file, one or two channels, with what is not audio read as
        silence (before the engine normalises the response, which a single huge sample would
        turn into silence and a NaN into noise); nothing when it cannot be read as audio. */
    Impulse readImpulse (const juce::File& file)
    {
        AudioFileOpener::Opened opened;
        if (const auto r = AudioFileOpener::open (file, opened); r.failed())
        {
            juce::Logger::writeToLog ("Impulse " + r.getErrorMessage() + "; not loaded");
            return {};
        }

        const auto& reader = opened.reader;
        const auto longest = (juce::int64) (ConvolutionProcessor::longestImpulseSeconds * reader->sampleRate);
        const auto length = (int) juce::jmin (opened.frames, longest);

        Impulse impulse { juce::AudioBuffer<float> (juce::jlimit (1, 2, (int) reader->numChannels), length), reader->sampleRate };
        impulse.audio.clear();
        reader->read (&impulse.audio, 0, length, 0, true, true);

        if (const auto replaced = AudioSanity::silenceNonAudio (impulse.audio, length); replaced > 0)
            juce::Logger::writeToLog ("Impulse " + file.getFullPathName() + ": " + AudioSanity::describeReplaced (replaced));

        return impulse;
    }
}

ConvolutionProcessor::ConvolutionProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginId = CONVOLUTION_TYPE;

    const auto mixName = mixParam.getName().isNotEmpty() ? mixParam.getName() : juce::String ("invalid");
    addParam (std::make_unique<MidiParam> (mixName, mixParam));
    initParams();

    loadsDefaultPreset = false;
    engine.reset();
    apiAdaptor.addChangeListener (this);
}

ConvolutionProcessor::~ConvolutionProcessor()
{
    apiAdaptor.removeChangeListener (this);
}

juce::File ConvolutionProcessor::getImpulseFolder()
{
    return SharedFolders::getUserFolder ("Downloads/API/Media").getChildFile ("1").getChildFile ("Wispcatch");
}

juce::File ConvolutionProcessor::getImpulseFile() const
{
    const juce::ScopedLock sl (fileLock);
    return impulseFile;
}

void ConvolutionProcessor::reset()
{
    engine.reset();

    const juce::ScopedLock sl (fileLock);
    impulseFile = juce::File();
}

//==============================================================================
void ConvolutionProcessor::loadImpulseFromFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return;

    // Read here (three seconds at most); the engine prepares the response on its own thread.
    if (auto impulse = readImpulse (file); impulse.audio.getNumSamples() > 0)
    {
        engine.loadImpulseResponse (std::move (impulse.audio), impulse.sampleRate, juce::dsp::Convolution::Stereo::no,
                                    juce::dsp::Convolution::Trim::yes, juce::dsp::Convolution::Normalise::yes);
        impulseRequested = true;
    }

    const juce::ScopedLock sl (fileLock);
    impulseFile = file;
}

//==============================================================================
void ConvolutionProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);

    // The block comes in segments of the control grid: the engine is prepared for those, so
    // that its partitions, and so its output, do not depend on the host's block. It keeps the
    // response it read and resamples it for a new rate as it prepares: the file is not read
    // again. It adds no delay, and none is reported.
    engine.prepare ({ sampleRate, (juce::uint32) ControlGrid::frames, 2 });
    setLatencyAtWorkingRate (engine.getLatency());
}

void ConvolutionProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (buffer.getNumSamples() == 0 || buffer.getNumChannels() == 0 || ! impulseRequested.load())
        return;

    const auto channels = juce::jmin (2, buffer.getNumChannels());

    // Taking the channels to write marks the buffer as not silent, so what the engine writes
    // is not hidden behind the flag.
    juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), channels, 0, buffer.getNumSamples());
    juce::dsp::AudioBlock<float> block (piece);
    engine.process (juce::dsp::ProcessContextReplacing<float> (block));
}

//==============================================================================
juce::String ConvolutionProcessor::toPlatformPath (juce::String path)
{
    if (! path.containsChar ('\\'))
        return path;

    const auto separator = juce::String (juce::File::getSeparatorString());
    path = path.replaceCharacter ('\\', juce::File::getSeparatorChar());

    if (path.startsWith ("C:"))
        path = path.replace ("C:" + separator, separator);

    return path;
}

juce::File ConvolutionProcessor::findImpulseFor (const juce::String& storedPath, const juce::String& presetName)
{
    if (juce::File::isAbsolutePath (storedPath))
        return juce::File (storedPath);

    const auto folder = getImpulseFolder();
    const auto inFolder = [&folder] (const juce::File& f) { return f.isAChildOf (folder) ? f : juce::File(); };

    // A name from a preset stays inside the impulse folder, subfolders and all.
    if (auto named = inFolder (folder.getChildFile (storedPath)); named.existsAsFile())
        return named;

    if (presetName.isEmpty())
        return {};

    return inFolder (folder.getChildFile (presetName.replace (" ", "_") + ".wav"));
}

void ConvolutionProcessor::saveScene (juce::ValueTree tree)
{
    if (const auto file = getImpulseFile(); file.existsAsFile())
        tree.setProperty (fileId, file.getFullPathName(), nullptr);
}

void ConvolutionProcessor::loadScene (juce::ValueTree tree)
{
    const auto stored = toPlatformPath (tree.getProperty (fileId).toString());
    if (stored.isEmpty())
        return;

    const auto presetName = tree.getProperty ("preset_name").toString().isNotEmpty() ? tree.getProperty ("preset_name").toString()
                                                                                     : tree.getProperty ("presetName").toString();
    const auto file = findImpulseFor (stored, presetName);

    if (file.existsAsFile())
    {
        loadImpulseFromFile (file);
        return;
    }

    // Not on this machine: the service has the impulse of the preset; its download, when it
    // arrives, is loaded (changeListenerCallback).
    if (! juce::File::isAbsolutePath (stored) && juce::File (stored).getFileNameWithoutExtension().isNotEmpty())
        apiAdaptor.downloadAudio (presetName, "Wispcatch");
}

//==============================================================================
void ConvolutionProcessor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    InternalPlugin::changeListenerCallback (source);

    if (source == &apiAdaptor)
        loadNewestDownload();
}

void ConvolutionProcessor::loadNewestDownload()
{
    // Of the downloads finished since the last look, the newest audio file is the impulse asked
    // for last; older ones are superseded. Replies stay for the client's other listeners.
    const auto replies = apiAdaptor.getResponses();
    juce::File newest;
    auto newestSerial = lastHandledReply;

    for (const auto& reply : replies)
    {
        if (reply.serial <= lastHandledReply || ! reply.isFileDownload())
            continue;

        const auto file = reply.getLocalFile();
        if (reply.serial > newestSerial && file.existsAsFile() && FileKinds::isAudio (file))
        {
            newest = file;
            newestSerial = reply.serial;
        }
    }

    for (const auto& reply : replies)
        lastHandledReply = juce::jmax (lastHandledReply, reply.serial);

    if (newest != juce::File())
        loadImpulseFromFile (newest);
}
