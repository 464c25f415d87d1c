#pragma once

#include "ZL_SamplerSound.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <functional>

class SfzSampleLocator;

/** The loaded instrument of the synthesizer: reads an SFZ file into a value tree, walks the
    tree to read each region's audio at the internal 96 kHz and builds one ZL_SamplerSound per
    region into the sound list that notes are matched against.

    The synthesizer owns one and forwards to it. Reading and walking run on a worker thread
    (never the message or audio thread), one at a time; a stop request to that thread makes
    every following audio read end at once, so the remaining regions are skipped quickly.

    The audio thread reads the sound list while holding getSoundListLock(). A walk builds its
    sounds in a list of its own and swaps it in whole under that lock at the end, so the audio
    thread never sees a list half changed and never waits for more than the swap.

    What goes wrong with the instrument (a sample missing or refused, an unreadable file,
    bank audio that only the online service could provide) is collected as messages naming
    the file, for the importer to show. */
class SfzInstrument : public juce::ChangeBroadcaster
{
public:
    static constexpr double internalSampleRate = 96000.0;
    static constexpr int readChunkFrames = 32768;

    SfzInstrument();
    ~SfzInstrument() override;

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

    /** Finds the audio that a stored bank's "global" names by its "sample" value, for banks
        whose audio does not lie beside the bank file (a download). Consulted first when set;
        set it before walks start, and not while one runs. */
    std::function<juce::File (const juce::String& sample)> bankAudioFinder;

    /** The sample name a bank's audio has on the online service: blanks become "_", and only
        the letters, digits, "_", "." and "-" are kept. */
    static juce::String toServiceSampleName (const juce::String& sample);

    /** Held by whoever reads a file into the instrument and walks it, from the first read to
        the last sound: the sample buffer and the tree belong to one walk at a time. */
    juce::CriticalSection& getWalkLock() noexcept                          { return walkLock; }

    /** Walks the tree and adds one sound per playable region to the sound list. Sample paths
        are taken from the folder of source (the SFZ file). Sends a change message at the end
        of a full walk. */
    void parseSFZValueTree (juce::ValueTree& tree, const juce::File& source);

    /** Fills the sample buffer (two channels at 96 kHz) and the sample-rate ratio from the
        file's frames limits["offset"] to limits["end"]. When the file holds a sampler loop and
        limits has no "loop_start", limits receives "loop_start" and "loop_end" in file frames.
        Leaves the buffer empty when the file is missing, unreadable, holds no frames or the
        thread is asked to stop; an empty File changes nothing. Never deletes the file. */
    void loadAudioToBuffer (const juce::File& audioFile, juce::ValueTree limits);

    /** Empties the sound list (a walk adds to what the list holds). */
    void clearSounds();

    /** Frees the replaced sounds that no voice plays any more. Sounds a voice still held when
        the list was replaced are kept here rather than freed by the voice's last release,
        which happens on the audio thread. Call it off the audio thread, now and then. */
    void releaseRetiredSounds();

    /** Replaced sounds still waiting for releaseRetiredSounds(). */
    int getNumRetiredSounds() const;

    juce::ValueTree& getSFZTree() noexcept                                { return sfzTree; }

    /** Hold getSoundListLock() while reading the list from another thread than the walk's. */
    const juce::ReferenceCountedArray<ZL_SamplerSound>& getSoundList() const noexcept { return soundList; }
    const juce::SpinLock& getSoundListLock() const noexcept              { return soundListLock; }

    const juce::AudioBuffer<float>& getSampleBuffer() const noexcept     { return sampleBuffer; }
    float getSampleRateRatio() const noexcept                            { return sampleRateRatio; }

    /** The problems met since the last readSFZFile, one line each, naming the file. */
    juce::StringArray getMessages() const;

private:
    using SoundList = juce::ReferenceCountedArray<ZL_SamplerSound>;

    void buildRegion (juce::ValueTree region, const juce::ValueTree& group, int regionNumber,
                      const SfzSampleLocator& locator, const juce::File& source, SoundList& building);
    bool loadRegionSample (juce::ValueTree& region, const juce::String& where,
                           const SfzSampleLocator& locator, const juce::File& source);
    void convertToInternalRate (int numFrames, double sourceRate);
    bool loadBankAudio (const juce::String& sample, const juce::File& source);
    juce::File findBankAudio (const juce::String& sample, const juce::File& source) const;
    void publish (SoundList& building);
    void addMessage (const juce::String& message);

    juce::ValueTree sfzTree { "SFZ" };
    bool treeIsStoredBank = false;   // read from a bank file, which may come from the service
    SoundList soundList;
    juce::SpinLock soundListLock;

    // Never touched by the audio thread.
    SoundList retiredSounds;
    juce::CriticalSection retiredLock;

    juce::AudioBuffer<float> sampleBuffer { 2, 0 };
    float sampleRateRatio = 1.0f;
    juce::AudioBuffer<float> resamplingSource;

    juce::AudioFormatManager formats;

    juce::StringArray messages;
    juce::CriticalSection messageLock;

    juce::CriticalSection walkLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SfzInstrument)
};
