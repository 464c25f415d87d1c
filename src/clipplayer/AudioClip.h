#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>

/** The audio material of one clip player: two channels at the player's working rate, the file
    it came from, a loader thread ("Clip Loader") and a cache of RMS levels per channel from
    which the waveform views draw.

    A load reads any file AudioFileOpener opens (WAV, AIFF, FLAC, Ogg Vorbis, MP3), converts
    its rate to the clip's, normalises clips shorter than a minute, fades edges that do not
    start or end in silence and sends a change message. A file that cannot be played, or would
    make a clip longer than maxLength, leaves the clip empty, and getLoadError() says why. The
    clip writes itself to WAV or FLAC and names its file in the player's scene.

    The clip's length is logical: the buffer may hold more samples than the clip has (room a
    recording grows into without reallocating). Readers ask getLength(), which is 0 while a
    load is pending or running.

    Threads: loads run on the loader thread, which holds the lock for the whole read; clear(),
    setBuffer(), setLength(), reserve() and the level-cache writers take the lock too. The
    audio thread plays from the buffer holding the lock with a try-lock (see tryToRead()), so
    it never waits and never sees a buffer being swapped. Views read levels without a lock. */
class AudioClip : public juce::ChangeBroadcaster,
                  public juce::Thread
{
public:
    AudioClip();
    explicit AudioClip (const juce::File& file);
    ~AudioClip() override;

    //==========================================================================
    /** Starts loading a file: the clip's own file again is not reloaded (true); a file that
        does not exist empties the clip (false). The full file of a store clip deletes its
        downloaded preview beside it. A load asked for while another runs replaces it. */
    bool loadFileToClip (const juce::File& file, bool synchronous);
    bool loadFileToClip (const juce::String& path);

    /** Reads the clip's file into the buffer on the calling thread. */
    void loadToBuffer();

    /** Why the last load left the clip empty (the message names the file), or an empty
        string after a load that played or a clear(). Any thread. */
    juce::String getLoadError() const;

    /** Empties the clip (stopping a running load first) and sends a change message. */
    void clear();

    /** Copies a buffer in (unsaved audio: the clip keeps no file), fades its edges and
        rebuilds the level cache. */
    void setBuffer (const juce::AudioBuffer<float>& source);

    /** 10 ms fades on the edges that do not start or end in silence. */
    void addFades();

    /** Writes the clip: ".wav", ".aif" and ".aiff" as 32-bit WAV data, anything else as
        24-bit FLAC, at the clip's rate; the file becomes the clip's file. False when nothing
        was written. Any thread that may block (the buffer is read under the lock). */
    bool saveClipToFile (const juce::File& file);

    /** The same into a stream, in blocks of writeBlockSize samples, for an extension. */
    bool writeToStream (juce::OutputStream& stream, const juce::String& extension);

    //==========================================================================
    /** Recomputes the levels of the cells over a region (the whole clip: refreshFullRMS). */
    void rebuildCacheRegion (int start, int numSamples);
    /** Computes every cell's levels at a resolution (samples per cell) and sends a change message. */
    void buildCachedArray (float resolution);
    void refreshFullRMS();
    void clearRMS();

    /** The mean level around a position over span samples (one pixel of a view); channel 0, 1
        or -1 for both. Rebuilds the cache first when it is coarser than span. */
    float getCachedRMS (int position, int span, int channel);

    /** Adds half the left and half the right level of count positions spread over span
        samples around centre into values. */
    void addToArray (float* values, int centre, int count, int span) const;

    float getCacheResolution() const noexcept { return cacheResolution.load(); }

    //==========================================================================
    /** Writes "path" (and "fileToLoad" when the file exists) into the player's scene. */
    void saveScene (juce::ValueTree tree) const;
    /** Loads the file a scene names ("path", else "fileToLoad", else its "AudioClip" child's
        "path"), paths written on Windows included. */
    void loadScene (juce::ValueTree tree);

    /** A path stored on Windows made one for this platform. */
    static juce::String cleanFilePath (const juce::String& path);

    //==========================================================================
    bool isLoading() const noexcept        { return loading.load (std::memory_order_acquire); }
    int getLength() const noexcept         { return isLoading() ? 0 : length.load (std::memory_order_acquire); }
    bool hasAudio() const noexcept         { return getLength() > 0; }
    juce::File getFile() const;
    /** The clip's file when it exists on disk, else none. */
    juce::File getLoadedFile() const;

    float getSampleRate() const noexcept   { return sampleRate.load(); }
    void setSampleRate (float rate) noexcept { sampleRate = rate; }

    /** The samples; only the first getLength() of each channel belong to the clip. Read it on
        the audio thread while tryToRead() holds the lock, elsewhere under getLock(). */
    const juce::AudioBuffer<float>& getBuffer() const noexcept { return buffer; }
    juce::AudioBuffer<float>& getBuffer() noexcept             { return buffer; }

    /** The clip becomes length samples of two channels, keeping its content (the samples
        gained are silent) unless clearContent; within the reserved room nothing is allocated. */
    void setLength (int newLength, bool clearContent);

    /** Room for that many samples per channel, so later growth does not allocate. */
    void reserve (int numSamples);

    juce::CriticalSection& getLock() const noexcept { return lock; }

    /** The audio thread's way in: true (and the lock held until the returned object goes) when
        nobody else holds the lock and no load is pending. */
    struct ReadAccess
    {
        explicit ReadAccess (const AudioClip& c) noexcept : clip (c), held (c.lock.tryEnter()) {}
        ~ReadAccess() { if (held) clip.lock.exit(); }
        explicit operator bool() const noexcept { return held && ! clip.isLoading(); }

    private:
        const AudioClip& clip;
        const bool held;
        JUCE_DECLARE_NON_COPYABLE (ReadAccess)
    };

    static constexpr int readBlockSize = 32768;
    static constexpr int writeBlockSize = 2048;

    /** The clip length a file of fileLength samples at fileRate gets at clipRate. */
    static juce::int64 convertedLength (juce::int64 fileLength, double fileRate, double clipRate) noexcept;

    /** The most samples per channel a clip holds, and a file it is read from (512 MB for the
        two channels; 23 minutes at 48 kHz): a file's header cannot make a load take more. */
    static constexpr int maxLength = 1 << 26;

    void run() override;

    /** Called on the loader thread once a file's samples, fades and levels are in place,
        with the clip's length, while the lock is still held and before any reader sees the
        new clip: the owner takes in what playback needs of it (its mode, its loop length)
        there, so the first block after the load plays it as the owner wants. Set it before
        the first load; it must not wait for the message thread. */
    std::function<void (int length)> onBufferReady;

private:
    bool readLocked (const juce::File& source);
    void setLoadError (const juce::String& message);
    /** Computes the level cells at a resolution under the lock; false when there was
        nothing to compute. */
    bool storeCache (float resolution);
    void startLoaderFor (const juce::File& file);
    void stopLoader();
    void normalise (int numSamples);
    float levelOf (int channel, int start, int numSamples) const noexcept;
    void storeLevels (int cell, int start, int numSamples);

    std::atomic<bool> loading { false };
    juce::AudioBuffer<float> buffer { 2, 0 };
    std::atomic<int> length { 0 };
    mutable juce::CriticalSection lock;
    mutable juce::CriticalSection fileLock;
    juce::File file;
    juce::String loadError;   // under fileLock
    std::atomic<float> sampleRate { 0.0f };
    std::atomic<float> cacheResolution { 0.0f };
    juce::Array<float> leftLevels, rightLevels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioClip)
};
