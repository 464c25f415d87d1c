#include "SfzInstrument.h"

#include "SampleStore.h"
#include "SfzKeyNames.h"
#include "SfzTextReader.h"
#include "framework/AudioFileOpener.h"
#include "framework/AudioSanity.h"
#include "framework/BoundedFileRead.h"
#include "framework/DecodedAudioLimit.h"
#include "framework/SfzSamplePath.h"
#include "framework/StrictTreeReader.h"

#include <cmath>
#include <limits>

namespace
{
    const juce::Identifier bankTreeType ("SFZPreset");

    constexpr auto maxBufferFrames = static_cast<juce::int64> (std::numeric_limits<int>::max());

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

SfzInstrument::SfzInstrument() = default;

SfzInstrument::~SfzInstrument()
{
    // What this instrument read goes with it, unless another instrument plays it too.
    filler.stop();
    onDemand.clear();
    filesRead.clear();
    currentSample = nullptr;
    soundList.clear();
    retiredSounds.clear();
    SampleStore::getInstance().release();
}

//==============================================================================
void SfzInstrument::startMessages()
{
    const juce::ScopedLock sl (messageLock);
    messages.clear();
}

void SfzInstrument::readSFZFile (const juce::File& sfzFile)
{
    startMessages();

    juce::String text;

    if (const auto read = BoundedFileRead::readText (sfzFile, maxSfzTextBytes, text); read.failed())
        addMessage (read.getErrorMessage());

    sfzTree = SfzTextReader::parse (text);
    treeIsStoredBank = false;
}

bool SfzInstrument::readSampleBankFile (const juce::File& bankFile)
{
    startMessages();
    treeIsStoredBank = true;

    juce::MemoryBlock data;
    const auto read = BoundedFileRead::readWhole (bankFile, maxBankTreeBytes, data);
    sfzTree = read.wasOk() ? readWholeValueTree (data.getData(), data.getSize()) : juce::ValueTree();

    if (! sfzTree.isValid())
    {
        // Kept as it is: it may be a download still arriving, or the user's own file.
        addMessage (read.failed() ? read.getErrorMessage() : bankFile.getFullPathName() + ": not a sample bank that can be read");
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

juce::Result SfzInstrument::loadReplacing (const juce::File& file)
{
    const auto firstProblem = [this]
    {
        const auto said = getMessages();
        return said.isEmpty() ? juce::String() : ": " + said[0];
    };

    if (isSampleBankFile (file))
    {
        if (! readSampleBankFile (file))
            return juce::Result::fail ("nothing to play in " + file.getFullPathName() + firstProblem());
    }
    else
    {
        readSFZFile (file);
    }

    SoundList building;

    if (const auto walked = walk (sfzTree, file, building); walked.failed())
        return walked;

    // A read cut short leaves no sounds either; that is no fault of the file.
    if (building.isEmpty() && juce::Thread::currentThreadShouldExit())
        return juce::Result::fail ("stopped while " + file.getFileName() + " was read");

    if (building.isEmpty())
        return juce::Result::fail ("no playable region in " + file.getFullPathName() + firstProblem());

    publish (building, FileVersion::of (file));
    fillInBackground();
    sendChangeMessage();
    return juce::Result::ok();
}

void SfzInstrument::fillInBackground()
{
    filler.fill (onDemand);
    onDemand.clear();
}

juce::File SfzInstrument::getLoadedFile() const
{
    const juce::SpinLock::ScopedLockType sl (soundListLock);
    return soundList.isEmpty() ? juce::File() : loadedFrom.file;
}

bool SfzInstrument::isLoadedFrom (const juce::File& file) const
{
    if (file == juce::File() || ! (loadedFrom == FileVersion::of (file)))
        return false;

    const juce::SpinLock::ScopedLockType sl (soundListLock);
    return ! soundList.isEmpty();
}

bool SfzInstrument::loadBankAudio (const juce::String& sample, const juce::File& source)
{
    const auto found = findBankAudio (sample, source);

    if (found.file == juce::File())
    {
        addMessage (source.getFileName() + ": its audio \"" + sample + "\" is not on this machine; no sounds were loaded");
        return false;
    }

    bankAudio = found;
    readingBankAudio = true;
    loadAudioToBuffer (found.file, juce::ValueTree ("limits"));
    readingBankAudio = false;

    // An unreadable file has been reported by the read. A download goes, to come again;
    // anything else stays where it is.
    if (currentSample == nullptr && found.downloaded)
        discardIfUnopenable (found.file);

    return currentSample != nullptr;
}

void SfzInstrument::discardIfUnopenable (const juce::File& download)
{
    // A read that was stopped, or refused for the instrument's memory, says nothing of the file;
    // nor does one that opens and holds frames (refused for its length, say).
    if (juce::Thread::currentThreadShouldExit() || walkFailure.failed())
        return;

    if (AudioFileOpener::Opened opened; AudioFileOpener::open (download, opened).wasOk())
        return;

    discardDownload (download);
}

bool SfzInstrument::discardDownload (const juce::File& download)
{
    const auto path = download.getFullPathName();

    if (discardedDownloads.contains (path))
    {
        addMessage (path + ": downloaded again and still cannot be played; it is kept (delete it to have it downloaded once more)");
        return false;
    }

    discardedDownloads.add (path);

    if (! download.deleteFile())
        return false;

    addMessage (path + ": deleted, to be downloaded again");
    return true;
}

void SfzInstrument::skipDamagedRegion (const juce::String& where)
{
    addMessage (where + ": its frames in " + currentFile.getFullPathName() + " cannot be decoded (the file is damaged); skipped");

    // Downloaded bank audio goes, to come again, as a download that does not open does; the
    // regions after it would all be cut from it. Once a walk: every region after the damage
    // comes here, and a download that is kept is said once.
    if (bankAudio.downloaded && currentFile == bankAudio.file
         && damagedBankAudio.addIfNotAlreadyThere (currentFile.getFullPathName())
         && discardDownload (currentFile))
        bankAudioMissing = true;
}

SfzInstrument::BankAudio SfzInstrument::findBankAudio (const juce::String& sample, const juce::File& source) const
{
    if (bankAudioFinder != nullptr)
        if (auto found = bankAudioFinder (sample); found.existsAsFile())
            return { found, true };

    // Beside the bank's own file: a bank written on this machine, or shipped with the product.
    // Only a plain file name is looked up there, never a path.
    for (const auto& name : { sample, toServiceSampleName (sample) })
    {
        if (name.isEmpty() || name.containsAnyOf ("/\\:") || name == "." || name == "..")
            continue;

        if (auto sibling = source.getSiblingFile (name); sibling.existsAsFile())
            return { sibling, false };
    }

    return {};
}

juce::Result SfzInstrument::parseSFZValueTree (juce::ValueTree& tree, const juce::File& source)
{
    SoundList building;
    building.addArray (soundList);

    const auto walked = walk (tree, source, building);

    if (walked.failed())
        return walked;

    publish (building, FileVersion());
    fillInBackground();

    // A walk that ended for want of the bank's audio tells nobody: the audio is asked for, and
    // its arrival loads the bank again.
    if (! bankAudioMissing)
        sendChangeMessage();

    return juce::Result::ok();
}

juce::Result SfzInstrument::walk (juce::ValueTree& tree, const juce::File& source, SoundList& building)
{
    // A stored bank may come from the online service: its names stay inside its folder. An
    // SFZ file is the user's own instrument and reads the samples it names, wherever they are.
    SfzSampleLocator locator (source.getParentDirectory(), treeIsStoredBank ? SfzSampleLocator::Scope::insideFolder
                                                                            : SfzSampleLocator::Scope::anywhere);
    juce::ValueTree group ("group");
    int regionNumber = 0;

    filesRead.clear();
    onDemand.clear();
    walkMemory = 0;
    walkFailure = juce::Result::ok();
    bankAudioMissing = false;
    bankAudio = {};
    damagedBankAudio.clear();
    currentSample = nullptr;

    for (auto child : tree)
    {
        if (juce::Thread::currentThreadShouldExit())
        {
            walkFailure = juce::Result::fail ("stopped while " + source.getFileName() + " was read");
            break;
        }

        if (child.hasType ("control"))
        {
            const auto state = locator.setDefaultPath (cleanFilePath (child["default_path"].toString()));

            if (state.failed())
                addMessage (source.getFileName() + ": " + state.getErrorMessage() + "; its samples are skipped");
        }
        else if (child.hasType ("global"))
        {
            // A global sample names the audio of a stored sample bank: every region after it
            // is cut from that one file.
            if (child.hasProperty ("sample") && ! loadBankAudio (child["sample"].toString(), source))
                bankAudioMissing = true;
        }
        else if (child.hasType ("group"))
        {
            group = child;
        }
        else if (child.hasType ("region"))
        {
            buildRegion (child, group, ++regionNumber, locator, source, building);
        }

        // Without the bank's audio (missing, or deleted to be downloaded again) none of the
        // regions has audio, so the walk ends with no sounds and the owner asks for the audio.
        if (bankAudioMissing)
        {
            currentSample = nullptr;
            building.clear();
            break;
        }

        if (walkFailure.failed())
            break;
    }

    // The sounds hold what they play; what no sound took is freed now.
    filesRead.clear();
    SampleStore::getInstance().release();

    if (walkFailure.failed())
        addMessage (walkFailure.getErrorMessage());

    return walkFailure;
}

void SfzInstrument::buildRegion (juce::ValueTree region, const juce::ValueTree& group, int regionNumber,
                                 const SfzSampleLocator& locator, const juce::File& source, SoundList& building)
{
    // A region's own "key" is its own "lokey", "hikey" and "pitch_keycenter" (ZL_SamplerSound):
    // the group's values of those are no more its than any other opcode the region gives.
    const auto ownKey = region.hasProperty ("key");
    const auto setByOwnKey = [ownKey] (const juce::Identifier& name)
    {
        return ownKey && (name == juce::Identifier ("lokey") || name == juce::Identifier ("hikey")
                          || name == juce::Identifier ("pitch_keycenter"));
    };

    for (int i = 0; i < group.getNumProperties(); ++i)
    {
        const auto name = group.getPropertyName (i);

        if (! region.hasProperty (name) && ! setByOwnKey (name))
            region.setProperty (name, group[name], nullptr);
    }

    const auto where = source.getFileName() + ", region " + juce::String (regionNumber);

    // "key" names the one note a region plays; one that names no MIDI note plays none. Kept,
    // its empty key range would make it the nearest region to every note.
    if (region.hasProperty ("key"))
    {
        const auto key = SfzKeyNames::getKeyNumber (region["key"].toString());

        if (key < 0 || key > ZL_SamplerSound::lastKey)
        {
            addMessage (where + ": its key " + region["key"].toString().quoted() + " is not a MIDI note (0 to 127, C-1 to G9); skipped");
            return;
        }
    }

    const auto ownSample = region.hasProperty ("sample");

    if (ownSample && ! loadRegionSample (region, where, locator, source))
        return;

    if (currentSample == nullptr)
    {
        // An own sample that gave no frames has been reported by the read already.
        if (! ownSample)
            addMessage (where + ": has no sample and no audio was read before it; skipped");

        return;
    }

    // Offset and end count in the sample file's frames; the sound counts in internal frames.
    const auto available = currentSample->getLengthAt96k();
    const auto ratio = currentSample->getRatio();
    int start = 0;
    auto stop = static_cast<double> (available);

    if (region.hasProperty ("offset"))
        start = toBufferFrame (region["offset"].toString().getDoubleValue(), ratio, available);

    if (region.hasProperty ("end"))
        stop = region["end"].toString().getDoubleValue() / static_cast<double> (ratio);

    // Written out rather than with jmin so that a "nan" end stays NaN and skips the region.
    auto length = std::trunc (stop - start);

    if (length > available - start)
        length = available - start;

    if (! (length >= 1.0))
    {
        addMessage (where + ": its offset and end select no audio; skipped");
        return;
    }

    // The first frames of a region decoded on demand are decoded now: its notes start from them.
    if (! currentSample->holdsAllFrames())
    {
        const auto first = (int) std::floor (start * currentSample->getFramesPer96k());
        const auto preload = (int) std::ceil (preloadSeconds * currentSample->getSourceRate());
        currentSample->fill (first - ZL_SamplerSound::readMargin, first + preload + ZL_SamplerSound::readMargin);
    }

    // The copies a region's keys need count as the file's frames do: they take up to twice
    // as much again as 16-bit frames.
    bool copiesRefused = false;
    const auto allowCopies = [this, &where, &copiesRefused] (juce::int64 held, juce::int64 needed)
    {
        if (const auto r = DecodedAudioLimit::check (currentFile, held + needed, "its frames with the band-limited copies its regions play from");
            r.failed())
        {
            addMessage (where + ": " + r.getErrorMessage() + "; skipped");
            copiesRefused = true;
            return false;
        }

        if (! withinBudget (currentFile, needed))
            return false;

        walkMemory += needed;
        return true;
    };

    ZL_SamplerSound::Ptr sound (new ZL_SamplerSound());
    sound->buildSound (region, currentSample, start, start + static_cast<int> (length), allowCopies);

    // Its first frames, and its copies, have been decoded by now.
    if (currentSample->isDamaged())
    {
        skipDamagedRegion (where);
        return;
    }

    if (! copiesRefused && walkFailure.wasOk())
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

    if (! file.exists())
    {
        addMessage (where + ": sample file not found: " + file.getFullPathName());
        return false;
    }

    loadAudioToBuffer (file, region);
    return currentSample != nullptr;
}

//==============================================================================
void SfzInstrument::loadAudioToBuffer (const juce::File& audioFile, juce::ValueTree limits)
{
    if (audioFile == juce::File())
        return;

    currentSample = nullptr;
    currentFile = audioFile;

    if (! audioFile.exists())
        return;

    // Every region on one file shares what was read of it.
    const auto key = audioFile.getFullPathName();
    auto found = filesRead.find (key);

    if (found == filesRead.end())
    {
        auto sample = readSample (audioFile);

        if (sample == nullptr)
            return;

        found = filesRead.emplace (key, std::move (sample)).first;
    }

    currentSample = found->second;

    if (const auto& loop = currentSample->getFileLoop(); loop.has_value() && ! limits.hasProperty ("loop_start"))
    {
        limits.setProperty ("loop_start", juce::String (loop->start), nullptr);
        limits.setProperty ("loop_end", juce::String (loop->end), nullptr);
    }
}

SampleData::Ptr SfzInstrument::readSample (const juce::File& audioFile)
{
    if (juce::Thread::currentThreadShouldExit())
        return nullptr;

    // Refused before it is opened: a pipe would hold the loader in open() for good.
    if (const auto usable = BoundedFileRead::check (audioFile); usable.failed())
    {
        addMessage (usable.getErrorMessage() + "; skipped");
        return nullptr;
    }

    // Another instrument of this process may have read the file already (the same bank in
    // another instance): its frames are shared rather than read again.
    bool decodedHere = false;
    auto sample = SampleStore::getInstance().getOrRead (audioFile, [&]
    {
        decodedHere = true;
        return decodeSample (audioFile);
    });

    if (sample == nullptr)
        return nullptr;

    // A sample read here was checked against the budget before its audio was read.
    const auto bytes = (juce::int64) sample->getFramesMemoryBytes();

    if (! decodedHere && ! withinBudget (audioFile, bytes))
        return nullptr;

    if (! decodedHere)
        walkMemory += bytes;

    // Decoded on demand: what is not in yet is decoded once the sounds play.
    if (! sample->holdsAllFrames())
        onDemand.addIfNotAlreadyThere (sample);

    return sample;
}

bool SfzInstrument::withinBudget (const juce::File& audioFile, juce::int64 bytes)
{
    if (walkMemory + bytes <= memoryBudget)
        return true;

    walkFailure = juce::Result::fail (audioFile.getFullPathName() + ": the instrument would need more than " + BoundedFileRead::describeSize (walkMemory + bytes)
                                      + " of sample memory, over its budget of " + BoundedFileRead::describeSize (memoryBudget)
                                      + " (the \"sampleMemoryBudgetMB\" setting in Settings/system.settings); the instrument is not loaded");
    return false;
}

SampleData::Ptr SfzInstrument::decodeSample (const juce::File& audioFile)
{
    const auto path = audioFile.getFullPathName();

    // What the header claims is checked before any audio is read: a reader asked for
    // thousands of channels, or for a rate no audio has, never returns or fills memory, and
    // the frames counted are those the file can hold.
    AudioFileOpener::Opened opened;
    if (const auto r = AudioFileOpener::open (audioFile, opened); r.failed())
    {
        addMessage (r.getErrorMessage() + "; skipped");
        return nullptr;
    }

    auto& reader = opened.reader;
    const auto numFrames = opened.frames;

    if (numFrames > maxBufferFrames || (double) numFrames * internalSampleRate / reader->sampleRate > (double) maxBufferFrames)
    {
        addMessage (path + ": too long to play; skipped");
        return nullptr;
    }

    // Up to 16 bits the frames are kept as they are in the file: half the memory of floats.
    const auto channels = juce::jmin (2, (int) reader->numChannels);
    const auto asIntegers = ! reader->usesFloatingPointData && reader->bitsPerSample <= 16;
    const auto bytes = SampleData::estimateMemoryBytes (numFrames, channels, asIntegers);

    // A few kilobytes of constant blocks can claim hours: what the file can hold is read.
    if (const auto r = DecodedAudioLimit::check (audioFile, bytes, "its frames"); r.failed())
    {
        addMessage (r.getErrorMessage() + "; skipped");
        return nullptr;
    }

    if (! withinBudget (audioFile, bytes))
        return nullptr;

    SampleData::Ptr sample;

    if (asIntegers && readingBankAudio)
    {
        // A bank's audio is decoded as its regions are played (and in the background), not
        // now: a bank's instrument plays at once, and a note decodes only what it plays.
        const auto loop = FileLoop::read (reader->metadataValues, numFrames);
        sample = SampleData::decodedOnDemand (std::move (reader), (int) numFrames, channels);
        sample->setFileLoop (loop);

        walkMemory += bytes;
        return sample;
    }

    if (asIntegers)
    {
        // Each channel made in place (unset: every frame is read into at once): a prototype
        // vector to copy from would hold a whole channel's frames once more while the bank loads.
        SampleData::IntegerFrames frames ((size_t) channels);
        for (auto& channel : frames)
            channel.resize ((size_t) numFrames);
        juce::HeapBlock<int> chunk ((size_t) (channels * readChunkFrames));
        int* chunkChannels[2] { chunk.get(), chunk.get() + readChunkFrames };

        for (juce::int64 done = 0; done < numFrames; done += readChunkFrames)
        {
            if (juce::Thread::currentThreadShouldExit())
                return nullptr;

            const auto count = static_cast<int> (juce::jmin (static_cast<juce::int64> (readChunkFrames), numFrames - done));
            // What the file does not give (the frames are not cleared first) is silence.
            if (! reader->read (chunkChannels, channels, done, count, channels > 1))
                std::fill (chunk.get(), chunk.get() + channels * readChunkFrames, 0);

            // Integer readers give the frames left-justified in 32 bits.
            for (int ch = 0; ch < channels; ++ch)
            {
                auto* out = frames[(size_t) ch].data() + done;
                for (int i = 0; i < count; ++i)
                    out[i] = static_cast<std::int16_t> (chunkChannels[ch][i] >> 16);
            }
        }

        sample = new SampleData (std::move (frames), reader->sampleRate);
    }
    else
    {
        juce::AudioBuffer<float> frames (channels, static_cast<int> (numFrames));

        for (juce::int64 done = 0; done < numFrames; done += readChunkFrames)
        {
            if (juce::Thread::currentThreadShouldExit())
                return nullptr;

            const auto count = static_cast<int> (juce::jmin (static_cast<juce::int64> (readChunkFrames), numFrames - done));
            reader->read (&frames, static_cast<int> (done), count, done, true, channels > 1);
        }

        // A floating-point file can hold anything: what is not audio plays as silence.
        if (const auto replaced = AudioSanity::silenceNonAudio (frames, frames.getNumSamples()); replaced > 0)
            addMessage (path + ": " + AudioSanity::describeReplaced (replaced));

        sample = new SampleData (std::move (frames), reader->sampleRate);
    }

    sample->setFileLoop (FileLoop::read (reader->metadataValues, numFrames));

    walkMemory += bytes;
    return sample;
}

//==============================================================================
void SfzInstrument::clearSounds()
{
    SoundList empty;
    publish (empty, FileVersion());
}

void SfzInstrument::publish (SoundList& building, const FileVersion& source)
{
    // Swapped rather than assigned, so the old name is freed outside the lock.
    auto from = source;

    {
        const juce::SpinLock::ScopedLockType sl (soundListLock);
        soundList.swapWith (building);
        std::swap (loadedFrom, from);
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

    if (onSoundsRetired != nullptr && getNumRetiredSounds() > 0)
        onSoundsRetired();
}

void SfzInstrument::releaseRetiredSounds()
{
    {
        const juce::ScopedLock sl (retiredLock);

        // Only this list holds such a sound, and nothing can take it up again: it is no longer
        // in the sound list.
        for (int i = retiredSounds.size(); --i >= 0;)
            if (retiredSounds.getObjectPointerUnchecked (i)->getReferenceCount() == 1)
                retiredSounds.remove (i);
    }

    // Samples that no instrument plays any more are freed with the last sound cut from them.
    SampleStore::getInstance().release();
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
