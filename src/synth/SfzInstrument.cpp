#include "SfzInstrument.h"

#include "SfzSamplePath.h"
#include "SfzTextReader.h"
#include "dsp/LiveResampler.h"
#include "framework/StrictTreeReader.h"

#include <cmath>
#include <limits>

namespace
{
    const juce::Identifier bankTreeType ("SFZPreset");

    constexpr auto maxBufferFrames = static_cast<juce::int64> (std::numeric_limits<int>::max());

    /** A header can promise more frames than the file holds; for the uncompressed formats
        the file's size tells how many can really be there, so a damaged or hostile header
        cannot make the reader allocate for audio that does not exist. */
    juce::int64 framesTheFileCanHold (const juce::AudioFormatReader& reader, const juce::File& file)
    {
        const auto format = reader.getFormatName();
        const auto bytesPerFrame = static_cast<juce::int64> (reader.numChannels) * reader.bitsPerSample / 8;

        if ((format.startsWith ("WAV") || format.startsWith ("AIFF")) && bytesPerFrame > 0)
            return juce::jmin (reader.lengthInSamples, file.getSize() / bytesPerFrame);

        return reader.lengthInSamples;
    }

    juce::int64 frameLimit (const juce::ValueTree& limits, const char* name, juce::int64 fallback, juce::int64 low, juce::int64 high)
    {
        if (! limits.hasProperty (name))
            return fallback;

        return juce::jlimit (low, high, limits[name].toString().getLargeIntValue());
    }

    /** A position in the source file's frames on the 96 kHz sample buffer, truncated and
        kept inside 0..limit. */
    int toBufferFrame (double fileFrames, float ratio, int limit) noexcept
    {
        const auto frames = fileFrames / static_cast<double> (ratio);

        if (! std::isfinite (frames) || frames <= 0.0)
            return 0;

        return static_cast<int> (juce::jmin (frames, static_cast<double> (limit)));
    }
}

SfzInstrument::SfzInstrument()
{
    formats.registerBasicFormats();
}

SfzInstrument::~SfzInstrument() = default;

//==============================================================================
void SfzInstrument::readSFZFile (const juce::File& sfzFile)
{
    {
        const juce::ScopedLock sl (messageLock);
        messages.clear();
    }

    juce::String text;
    juce::FileInputStream in (sfzFile);

    if (in.openedOk())
        text = in.readEntireStreamAsString();
    else
        addMessage (sfzFile.getFullPathName() + ": the SFZ file cannot be read");

    sfzTree = SfzTextReader::parse (text);
    treeIsStoredBank = false;
}

bool SfzInstrument::readSampleBankFile (const juce::File& bankFile)
{
    {
        const juce::ScopedLock sl (messageLock);
        messages.clear();
    }

    juce::MemoryBlock data;
    treeIsStoredBank = true;

    if (bankFile.existsAsFile() && bankFile.loadFileAsData (data))
        sfzTree = readWholeValueTree (data.getData(), data.getSize());
    else
        sfzTree = {};

    if (! sfzTree.isValid())
    {
        // Kept as it is: it may be a download still arriving, or the user's own file.
        addMessage (bankFile.getFullPathName() + ": not a sample bank that can be read");
        sfzTree = juce::ValueTree (bankTreeType);
        return false;
    }

    return sfzTree.getNumProperties() > 0 || sfzTree.getNumChildren() > 0;
}

bool SfzInstrument::isSampleBankFile (const juce::File& file)
{
    return ! file.hasFileExtension ("sfz");
}

juce::String SfzInstrument::toServiceSampleName (const juce::String& sample)
{
    return sample.replaceCharacter (' ', '_')
                 .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.-");
}

bool SfzInstrument::loadBankAudio (const juce::String& sample, const juce::File& source)
{
    const auto file = findBankAudio (sample, source);

    if (file == juce::File())
    {
        addMessage (source.getFileName() + ": its audio \"" + sample + "\" is not on this machine; no sounds were loaded");
        return false;
    }

    loadAudioToBuffer (file, juce::ValueTree ("limits"));

    // An unreadable file has been reported by the read; it stays where it is.
    return sampleBuffer.getNumSamples() > 0;
}

juce::File SfzInstrument::findBankAudio (const juce::String& sample, const juce::File& source) const
{
    if (bankAudioFinder != nullptr)
        if (auto found = bankAudioFinder (sample); found.existsAsFile())
            return found;

    // Beside the bank's own file: a bank written on this machine, or shipped with the product.
    // Only a plain file name is looked up there, never a path.
    for (const auto& name : { sample, toServiceSampleName (sample) })
    {
        if (name.isEmpty() || name.containsAnyOf ("/\\:") || name == "." || name == "..")
            continue;

        if (auto sibling = source.getSiblingFile (name); sibling.existsAsFile())
            return sibling;
    }

    return {};
}

void SfzInstrument::parseSFZValueTree (juce::ValueTree& tree, const juce::File& source)
{
    SoundList building;
    building.addArray (soundList);

    // A stored bank may come from the online service: its names stay inside its folder. An
    // SFZ file is the user's own instrument and reads the samples it names, wherever they are.
    SfzSampleLocator locator (source.getParentDirectory(), treeIsStoredBank ? SfzSampleLocator::Scope::insideFolder
                                                                            : SfzSampleLocator::Scope::anywhere);
    juce::ValueTree group ("group");
    int regionNumber = 0;

    for (auto child : tree)
    {
        if (child.hasType ("control"))
        {
            const auto state = locator.setDefaultPath (cleanFilePath (child["default_path"].toString()));

            if (state.failed())
                addMessage (source.getFileName() + ": " + state.getErrorMessage() + "; its samples are skipped");
        }
        else if (child.hasType ("global"))
        {
            // A global sample names the audio of a stored sample bank: every region after it
            // is cut from that one file. Without it none of them has audio, so the walk ends
            // with no sounds and the owner asks for the audio.
            if (child.hasProperty ("sample") && ! loadBankAudio (child["sample"].toString(), source))
            {
                building.clear();
                publish (building);
                sampleBuffer.setSize (2, 0);
                return;
            }
        }
        else if (child.hasType ("group"))
        {
            group = child;
        }
        else if (child.hasType ("region"))
        {
            buildRegion (child, group, ++regionNumber, locator, source, building);
        }
    }

    publish (building);
    sendChangeMessage();
}

void SfzInstrument::buildRegion (juce::ValueTree region, const juce::ValueTree& group, int regionNumber,
                                 const SfzSampleLocator& locator, const juce::File& source, SoundList& building)
{
    for (int i = 0; i < group.getNumProperties(); ++i)
    {
        const auto name = group.getPropertyName (i);

        if (! region.hasProperty (name))
            region.setProperty (name, group[name], nullptr);
    }

    const auto where = source.getFileName() + ", region " + juce::String (regionNumber);
    const auto ownSample = region.hasProperty ("sample");

    if (ownSample && ! loadRegionSample (region, where, locator, source))
        return;

    const auto available = sampleBuffer.getNumSamples();

    if (available == 0)
    {
        // An own sample that gave no frames has been reported by the load already.
        if (! ownSample)
            addMessage (where + ": has no sample and no audio was read before it; skipped");

        return;
    }

    // A region's own sample is read from its offset to its end only, so its cut starts at the
    // buffer's start; a region without one is cut from the audio already in the buffer.
    int start = 0;
    auto stop = static_cast<double> (available);

    if (! ownSample)
    {
        if (region.hasProperty ("offset"))
            start = toBufferFrame (region["offset"].toString().getDoubleValue(), sampleRateRatio, available);

        if (region.hasProperty ("end"))
            stop = region["end"].toString().getDoubleValue() / static_cast<double> (sampleRateRatio);
    }

    // Written out rather than with jmin so that a "nan" end stays NaN and skips the region.
    auto length = std::trunc (stop - start);

    if (length > available - start)
        length = available - start;

    if (! (length >= 1.0))
    {
        addMessage (where + ": its offset and end select no audio; skipped");
        return;
    }

    ZL_SamplerSound::Ptr sound (new ZL_SamplerSound());
    sound->buildSound (region, &sampleBuffer, start, start + static_cast<int> (length), sampleRateRatio);
    building.add (sound);
}

bool SfzInstrument::loadRegionSample (juce::ValueTree& region, const juce::String& where,
                                      const SfzSampleLocator& locator, const juce::File& source)
{
    const auto path = cleanFilePath (region["sample"].toString());

    if (! source.existsAsFile())
    {
        addMessage (where + ": the instrument file " + source.getFullPathName() + " does not exist, so sample \"" + path + "\" cannot be looked up");
        return false;
    }

    juce::File file;
    const auto located = locator.locate (path, file);

    if (located.failed())
    {
        addMessage (where + ": " + located.getErrorMessage() + "; skipped");
        return false;
    }

    if (! file.existsAsFile())
    {
        addMessage (where + ": sample file not found: " + file.getFullPathName());
        return false;
    }

    loadAudioToBuffer (file, region);
    return true;
}

//==============================================================================
void SfzInstrument::loadAudioToBuffer (const juce::File& audioFile, juce::ValueTree limits)
{
    if (audioFile == juce::File())
        return;

    sampleBuffer.setSize (2, 0, false, false, true);
    sampleRateRatio = 1.0f;

    if (! audioFile.existsAsFile())
        return;

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (audioFile));

    if (reader == nullptr)
    {
        addMessage (audioFile.getFullPathName() + ": not an audio file that can be read; skipped");
        return;
    }

    const auto fileFrames = framesTheFileCanHold (*reader, audioFile);

    if (fileFrames <= 0 || ! (reader->sampleRate > 0.0))
    {
        // Reported and left in place: the file belongs to the user, whatever it holds.
        addMessage (audioFile.getFullPathName() + ": holds no audio frames; skipped");
        return;
    }

    const auto first = frameLimit (limits, "offset", 0, 0, fileFrames);
    const auto last = frameLimit (limits, "end", fileFrames, first, fileFrames);
    const auto numFrames = last - first;

    if (numFrames == 0)
    {
        addMessage (audioFile.getFullPathName() + ": offset " + juce::String (first) + " and end " + juce::String (last)
                    + " select no frames of its " + juce::String (fileFrames) + "; skipped");
        return;
    }

    const auto sourceRate = reader->sampleRate;
    const auto convertedFrames = static_cast<juce::int64> (std::ceil (static_cast<double> (numFrames) * internalSampleRate / sourceRate));

    if (convertedFrames > maxBufferFrames || numFrames > maxBufferFrames)
    {
        addMessage (audioFile.getFullPathName() + ": too long to hold in memory at 96 kHz; skipped");
        return;
    }

    sampleBuffer.setSize (2, static_cast<int> (numFrames), false, false, true);

    for (juce::int64 done = 0; done < numFrames; done += readChunkFrames)
    {
        if (juce::Thread::currentThreadShouldExit())
        {
            sampleBuffer.setSize (2, 0, false, false, true);
            return;
        }

        const auto count = static_cast<int> (juce::jmin (static_cast<juce::int64> (readChunkFrames), numFrames - done));
        reader->read (&sampleBuffer, static_cast<int> (done), count, first + done, true, true);
    }

    if (reader->metadataValues.containsKey ("Loop0Start") && ! limits.hasProperty ("loop_start"))
    {
        limits.setProperty ("loop_start", reader->metadataValues["Loop0Start"], nullptr);
        limits.setProperty ("loop_end", reader->metadataValues["Loop0End"], nullptr);
    }

    const auto ratio = static_cast<float> (sourceRate / internalSampleRate);

    if (ratio != 1.0f)
    {
        sampleRateRatio = ratio;
        convertToInternalRate (static_cast<int> (convertedFrames), sourceRate);
    }
}

void SfzInstrument::convertToInternalRate (int numFrames, double sourceRate)
{
    resamplingSource.makeCopyOf (sampleBuffer, true);
    sampleBuffer.setSize (2, numFrames, false, false, true);
    sampleBuffer.clear();

    if (resamplingSource.getNumSamples() < 2)
    {
        // Interpolation needs two frames; a single one simply holds its value.
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (sampleBuffer.getWritePointer (ch), resamplingSource.getSample (ch, 0), numFrames);

        return;
    }

    LiveResampler resampler;
    resampler.prepareToPlay (static_cast<int> (sourceRate));
    resampler.useFilters = true;
    resampler.resampleBufferNewPlaySpeed (resamplingSource, sampleBuffer);

    // The resampler leaves the rest untouched when the thread is asked to stop; half a
    // conversion must not pass for the file's audio.
    if (juce::Thread::currentThreadShouldExit())
        sampleBuffer.setSize (2, 0, false, false, true);
}

//==============================================================================
void SfzInstrument::clearSounds()
{
    SoundList empty;
    publish (empty);
}

void SfzInstrument::publish (SoundList& building)
{
    {
        const juce::SpinLock::ScopedLockType sl (soundListLock);
        soundList.swapWith (building);
    }

    // building now holds the previous list. A sound no voice holds is freed here, on the
    // walking thread; one that a voice still plays waits in the retired list, so that the
    // voice letting go of it does not free its audio on the audio thread.
    {
        const juce::ScopedLock sl (retiredLock);

        for (auto* sound : building)
            if (sound->getReferenceCount() > 1 && ! soundList.contains (sound))
                retiredSounds.addIfNotAlreadyThere (sound);
    }

    building.clear();
    releaseRetiredSounds();
}

void SfzInstrument::releaseRetiredSounds()
{
    const juce::ScopedLock sl (retiredLock);

    // Only this list holds such a sound, and nothing can take it up again: it is no longer
    // in the sound list.
    for (int i = retiredSounds.size(); --i >= 0;)
        if (retiredSounds.getObjectPointerUnchecked (i)->getReferenceCount() == 1)
            retiredSounds.remove (i);
}

int SfzInstrument::getNumRetiredSounds() const
{
    const juce::ScopedLock sl (retiredLock);
    return retiredSounds.size();
}

void SfzInstrument::addMessage (const juce::String& message)
{
    const juce::ScopedLock sl (messageLock);
    messages.add (message);
}

juce::StringArray SfzInstrument::getMessages() const
{
    const juce::ScopedLock sl (messageLock);
    return messages;
}
