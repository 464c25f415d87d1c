#pragma once

#include "SampleFiller.h"
#include "ZL_SamplerSound.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <map>

class SfzSampleLocator;

/** The loaded instrument of the synthesizer: reads an SFZ file into a value tree, walks the
    tree, reads each sample file once and builds one ZL_SamplerSound per region into the sound
    list that notes are matched against. Regions cut from one file share its audio.

    The synthesizer owns one and forwards to it. Reading and walking run on a worker thread
    (never the message or audio thread), one at a time; a stop request to that thread makes
    every following audio read end at once, so the remaining regions are skipped quickly.

    The audio thread reads the sound list while holding getSoundListLock(). A walk builds its
    sounds in a list of its own and swaps it in whole under that lock at the end, so the audio
    thread never sees a list half changed and never waits for more than the swap. A walk that
    fails (the samples would take more memory than the budget allows, or the thread was asked
    to stop) swaps nothing in: the instrument that played before plays on.

    What goes wrong with the instrument (a sample missing, refused or unreadable, bank audio
    that only the online service could provide, a budget exceeded, a region whose key is no
    MIDI note) is collected as messages naming the file and the reason, for the importer and
    the host to show. */
class SfzInstrument : public juce::ChangeBroadcaster
{
public:
    static constexpr double internalSampleRate = 96000.0;
    static constexpr int readChunkFrames = 32768;

    /** A stored bank's audio (one file for all its regions) is decoded on demand: only these
        first seconds of each region while the instrument loads, so that its notes start at
        once; the rest in the background, what notes play first. */
    static constexpr double preloadSeconds = 0.25;

    /** The most an SFZ text or a stored bank's tree can take; larger files are refused unread. */
    static constexpr juce::int64 maxSfzTextBytes = 64 * 1024 * 1024;
    static constexpr juce::int64 maxBankTreeBytes = 64 * 1024 * 1024;

    /** The sample memory an instrument may take unless set otherwise. */
    static constexpr juce::int64 defaultMemoryBudget = juce::int64 (4096) * 1024 * 1024;

    SfzInstrument();
    ~SfzInstrument() override;

    /** The sample memory one instrument may take: the frames of its files and the
        band-limited copies its regions play from, each counted before it is made. An
        instrument that would take more is refused, with a message. Apart from that, one file
        takes no more than DecodedAudioLimit allows (a file beyond it, or a region whose copies
        pass it, is skipped with a message). Set it before walks start. */
    void setMemoryBudget (juce::int64 bytes) noexcept             { memoryBudget = bytes; }
    juce::int64 getMemoryBudget() const noexcept                   { return memoryBudget; }

    /** Replaces the SFZ tree with the one read from the file (an empty "SFZ" tree when the
        file cannot be read), and starts a new list of messages. */
    void readSFZFile (const juce::File& sfzFile);

    /** Replaces the SFZ tree with a stored sample bank (a binary "SFZPreset" tree) and starts
        a new list of messages. A file that cannot be read whole gives an empty "SFZPreset"
        tree and a message; it is left where it is. True when the bank has something to walk. */
    bool readSampleBankFile (const juce::File& bankFile);

    /** Whether a file is read as a stored sample bank rather than as SFZ text: anything that
        does not end in ".sfz". */
    static bool isSampleBankFile (const juce::File& file);

    /** Reads an SFZ file or a stored bank and walks it into a new sound list that replaces the
        current one only when the walk succeeds and yields at least one sound; otherwise the
        instrument is left as it was and the result says why (naming the file). */
    juce::Result loadReplacing (const juce::File& file);

    /** Whether the sounds that play are those loadReplacing() made of this file, and the file
        has not changed since. Hold the walk lock. */
    bool isLoadedFrom (const juce::File& file) const;

    /** The file loadReplacing() made the sounds that play of; empty once anything else
        replaced them (a walk of a tree, an emptied list). Any thread but the audio thread. */
    juce::File getLoadedFile() const;

    /** Finds the audio that a stored bank's "global" names by its "sample" value, for banks
        whose audio does not lie beside the bank file: the place the product downloads it to.
        Consulted first when set; set it before walks start, and not while one runs.

        A file found here that cannot be opened, holds no frames, or turns out damaged where a
        region's frames are decoded, is deleted, so that it counts as missing and is downloaded
        again; once per file, so that a download that comes damaged again is kept rather than
        fetched for ever. Audio beside the bank file (a bank made here, or shipped with the
        product) is never deleted: the regions whose frames cannot be decoded are skipped. */
    std::function<juce::File (const juce::String& sample)> bankAudioFinder;

    /** Told, on the thread that replaced the sound list, that replaced sounds a voice still
        plays wait for releaseRetiredSounds(). Set it before walks start, and not while one
        runs. */
    std::function<void()> onSoundsRetired;

    /** The sample name a bank's audio has on the online service: blanks become "_", and only
        the letters, digits, "_", "." and "-" are kept. */
    static juce::String toServiceSampleName (const juce::String& sample);

    /** Held by whoever reads a file into the instrument and walks it, from the first read to
        the last sound: the current sample and the tree belong to one walk at a time. */
    juce::CriticalSection& getWalkLock() noexcept                          { return walkLock; }

    /** Walks the tree and adds one sound per playable region to the sound list. Sample paths
        are taken from the folder of source (the SFZ file). Sends a change message at the end
        of a full walk. A walk that fails changes no sound and reports why. */
    juce::Result parseSFZValueTree (juce::ValueTree& tree, const juce::File& source);

    /** Makes a file's whole audio the current sample (two channels' worth at most, in frames
        of the file, read once per walk); the regions cut from it count their offset and end
        in the file's frames. When the file holds a sampler loop (FileLoop) and limits has no
        "loop_start", limits receives "loop_start" and "loop_end" in file frames, the end being
        the first frame after the loop, as the loop points an SFZ text gives. Leaves no
        current sample when the file is missing, unreadable, refused, holds no frames or the
        thread is asked to stop; an empty File changes nothing. Never deletes the file. */
    void loadAudioToBuffer (const juce::File& audioFile, juce::ValueTree limits);

    /** Empties the sound list (a walk adds to what the list holds). */
    void clearSounds();

    /** Frees the replaced sounds that no voice plays any more. Sounds a voice still held when
        the list was replaced are kept here rather than freed by the voice's last release,
        which happens on the audio thread. Call it off the audio thread, now and then while
        getNumRetiredSounds() is above zero (see onSoundsRetired). */
    void releaseRetiredSounds();

    /** Replaced sounds still waiting for releaseRetiredSounds(). */
    int getNumRetiredSounds() const;

    juce::ValueTree& getSFZTree() noexcept                                { return sfzTree; }

    /** Hold getSoundListLock() while reading the list from another thread than the walk's. */
    const juce::ReferenceCountedArray<ZL_SamplerSound>& getSoundList() const noexcept { return soundList; }
    const juce::SpinLock& getSoundListLock() const noexcept              { return soundListLock; }

    /** The audio read last (null when there is none), and its rate / 96000 (1.0 without). */
    SampleData::Ptr getCurrentSample() const noexcept                    { return currentSample; }
    float getSampleRateRatio() const noexcept                            { return currentSample != nullptr ? currentSample->getRatio() : 1.0f; }

    /** The problems met since the last readSFZFile, one line each, naming the file. */
    juce::StringArray getMessages() const;

private:
    using SoundList = juce::ReferenceCountedArray<ZL_SamplerSound>;

    juce::Result walk (juce::ValueTree& tree, const juce::File& source, SoundList& building);
    void buildRegion (juce::ValueTree region, const juce::ValueTree& group, int regionNumber,
                      const SfzSampleLocator& locator, const juce::File& source, SoundList& building);
    bool loadRegionSample (juce::ValueTree& region, const juce::String& where,
                           const SfzSampleLocator& locator, const juce::File& source);
    SampleData::Ptr readSample (const juce::File& file);
    SampleData::Ptr decodeSample (const juce::File& file);
    void fillInBackground();
    bool withinBudget (const juce::File& file, juce::int64 bytes);
    bool loadBankAudio (const juce::String& sample, const juce::File& source);

    /** Bank audio, and whether it lies where the product downloads it to. */
    struct BankAudio
    {
        juce::File file;
        bool downloaded = false;
    };

    BankAudio findBankAudio (const juce::String& sample, const juce::File& source) const;
    void discardIfUnopenable (const juce::File& download);
    bool discardDownload (const juce::File& download);
    void skipDamagedRegion (const juce::String& where);
    void addMessage (const juce::String& message);
    void startMessages();

    /** A file as it was when it was loaded: the same file, changed since, is loaded again. */
    struct FileVersion
    {
        juce::File file;
        juce::Time modified;
        juce::int64 size = -1;

        static FileVersion of (const juce::File& f)  { return { f, f.getLastModificationTime(), f.getSize() }; }
        bool operator== (const FileVersion& other) const { return file == other.file && modified == other.modified && size == other.size; }
    };

    /** Swaps the list in, with the file it was made of (none for any other list). */
    void publish (SoundList& building, const FileVersion& source);

    juce::ValueTree sfzTree { "SFZ" };
    FileVersion loadedFrom;   // what the sounds were made of; empty after any other change; swapped in with them
    bool treeIsStoredBank = false;   // read from a bank file, which may come from the service
    SoundList soundList;
    juce::SpinLock soundListLock;

    // Never touched by the audio thread.
    SoundList retiredSounds;
    juce::CriticalSection retiredLock;

    SampleData::Ptr currentSample;
    juce::File currentFile;   // the file currentSample was read from
    std::map<juce::String, SampleData::Ptr> filesRead;   // read this walk, by full path, so that every region on a file shares its audio
    juce::int64 walkMemory = 0;
    juce::Result walkFailure { juce::Result::ok() };
    bool bankAudioMissing = false;
    BankAudio bankAudio;                    // the bank audio this walk read
    juce::StringArray damagedBankAudio;     // downloaded bank audio this walk found damaged, by full path
    juce::StringArray discardedDownloads;   // bank audio deleted to be downloaded again, by full path
    juce::int64 memoryBudget = defaultMemoryBudget;

    // The bank's audio is being read (decoded on demand), and the samples decoded on demand
    // that this walk read, which the filler completes once the sounds are published.
    bool readingBankAudio = false;
    juce::ReferenceCountedArray<SampleData> onDemand;
    SampleFiller filler;

    juce::StringArray messages;
    juce::CriticalSection messageLock;

    juce::CriticalSection walkLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SfzInstrument)
};
