#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include "framework/FileLoop.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

/** The audio of one sample file, shared by every region cut from it and (see SampleStore) by
    every instrument in the process that reads the same file: the file's own frames at the
    file's own rate, kept as 16-bit integers when the file holds no more than that (half the
    memory of floats, and the same values), else as floats.

    Band-limited copies of a stretch, each at half the rate of the one before, are made only
    for the stretches and octaves that a region can reach (copiesFor): a voice that plays a
    region far above its pitch reads the copy that holds no more than it can play, so nothing
    folds back, while a region played near its root costs no copy at all.

    A sample bank's audio (one long file that every region of the bank is cut from) may be
    decoded on demand instead (decodedOnDemand): its frames are decoded page by page as they
    are asked for, the rest later or never, and memory that is about to be decoded into is
    never cleared first. Whatever reads such frames asks whether they are in (holdsFrames) or
    fills them (fill) first.

    Positions outside count in frames of the internal 96 kHz, as everywhere in the sampler;
    getFramesPer96k() converts them. The frames are made on the thread that reads the
    instrument (or, on demand, by fill() on worker threads, once, before anything reads them)
    and only read afterwards, from any thread. Copies are made on worker threads and never
    change once made; the list of them has a lock of its own that the audio thread never
    takes (a sound keeps the copies it plays). Lives while a sound or the store refers to it. */
class SampleData : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<SampleData>;

    static constexpr double internalRate = 96000.0;

    /** Enough levels that a region read 256 internal frames per output frame (the most a voice
        ever asks) still reads its copy at no more than two frames per output frame. */
    static constexpr int maxLevels = 8;

    /** 16-bit frames are read as their value / 32768, as floats read from the file would be. */
    static constexpr float integerScale = 1.0f / 32768.0f;

    /** Makes a vector's new elements without setting them: frames that are decoded into at
        once are not cleared first (which touched every page of a bank's memory once more). */
    template <typename T>
    struct UnsetAllocator : std::allocator<T>
    {
        template <typename U> struct rebind { using other = UnsetAllocator<U>; };

        UnsetAllocator() = default;
        template <typename U> UnsetAllocator (const UnsetAllocator<U>&) noexcept {}

        template <typename U> void construct (U* p) noexcept        { ::new (static_cast<void*> (p)) U; }
        template <typename U, typename... Args> void construct (U* p, Args&&... args)
        {
            ::new (static_cast<void*> (p)) U (std::forward<Args> (args)...);
        }
    };

    /** One channel of 16-bit frames; resizing it leaves the new frames unset. */
    using IntegerChannel = std::vector<std::int16_t, UnsetAllocator<std::int16_t>>;

    /** One or two channels of 16-bit frames, all of one length. */
    using IntegerFrames = std::vector<IntegerChannel>;

    /** Takes the file's frames (one or two channels), as floats or as 16-bit integers. */
    SampleData (juce::AudioBuffer<float>&& frames, double sourceRate);
    SampleData (IntegerFrames&& frames, double sourceRate);

    /** A sample of numFrames 16-bit frames in one or two channels, decoded from reader on
        demand: nothing is decoded yet. The reader (which must give at least numFrames frames)
        is kept until every frame is in. */
    static Ptr decodedOnDemand (std::unique_ptr<juce::AudioFormatReader> reader, int numFrames, int channels);

    ~SampleData() override;

    double getSourceRate() const noexcept             { return sourceRate; }

    /** Source frames per internal frame: the source rate / 96000, in double. */
    double getFramesPer96k() const noexcept           { return sourceRate / internalRate; }

    /** The same ratio as 32-bit float: positions given in the file's frames are converted with
        it (offsets, ends and loop points of the regions), as instruments have always been. */
    float getRatio() const noexcept                   { return static_cast<float> (sourceRate / internalRate); }

    int getNumChannels() const noexcept               { return numChannels; }
    int getNumSourceFrames() const noexcept           { return numFrames; }
    bool holdsIntegers() const noexcept               { return ! integerFrames.empty(); }

    /** The length at the internal rate: ceil (source frames / ratio). */
    int getLengthAt96k() const noexcept               { return lengthAt96k; }

    /** Frames to read, as floats or as 16-bit integers (times integerScale); both channel
        pointers are the same for a mono file. Valid indices run from 0 to numFrames - 1. */
    struct View
    {
        const float* floats[2] { nullptr, nullptr };
        const std::int16_t* integers[2] { nullptr, nullptr };
        int numFrames = 0;
    };

    /** The file's own frames. */
    View getFrames() const noexcept;

    /** One of the file's frames as a float (decoded first if need be; not on the audio thread). */
    float getFrame (int channel, int index) const;

    //==========================================================================
    /** Frames are decoded on demand in pages of this many. */
    static constexpr int framesPerPage = 4096;

    /** Whether frames first to end - 1 (those inside the sample) are in, so that they may be
        read: always for a sample read whole. Cheap and lock-free: the audio thread asks. */
    bool holdsFrames (int first, int end) const noexcept;

    /** Whether every frame is in. */
    bool holdsAllFrames() const noexcept              { return pending == nullptr || pending->remaining.load (std::memory_order_acquire) == 0; }

    /** Whether a page decoded on demand could not be decoded: the file is damaged (or changed
        since it was opened), and the frames of that page and of every page decoded after it
        are silence. Lock-free. */
    bool isDamaged() const noexcept                   { return pending != nullptr && pending->damaged.load (std::memory_order_acquire); }

    /** Decodes frames first to end - 1 (those inside the sample) unless they are in already,
        waiting while another thread decodes. Worker threads, or the audio thread when it
        renders offline. Frames the file no longer gives are silence. */
    void fill (int first, int end) const;

    /** Asks for frames first to end - 1 to be decoded before any other (see fillRemaining);
        lock-free, for the audio thread. */
    void ask (int first, int end) const noexcept;

    /** Decodes what is not in yet, the pages asked for first, until everything is in or
        shouldStop() says so. Worker threads. */
    void fillRemaining (const std::function<bool()>& shouldStop) const;

    //==========================================================================
    /** Band-limited copies of one stretch of the frames: level k (1 to getDeepestLevel())
        holds the stretch at the source rate / 2^k, with room for a reader's interpolation on
        either side. Never changes once made. */
    class Copies : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<Copies>;

        int getDeepestLevel() const noexcept          { return deepest; }

        /** Level k's frames; index 0 of the view is frame getFirstFrame (k) of the level. */
        View getLevel (int level) const noexcept;
        int getFirstFrame (int level) const noexcept  { return first[(size_t) level]; }

        /** Whether this holds the source frames first to last - 1 down to level deepestLevel. */
        bool covers (int firstSourceFrame, int lastSourceFrame, int deepestLevel) const noexcept;

        size_t getMemoryBytes() const noexcept;

    private:
        friend class SampleData;
        Copies() = default;

        int deepest = 0;
        int sourceFirst = 0, sourceLast = 0;   // what the reader asked to be covered, in source frames
        std::array<juce::AudioBuffer<float>, maxLevels> levels;
        std::array<int, maxLevels> first {};

        JUCE_DECLARE_NON_COPYABLE (Copies)
    };

    /** Asked before new copies are made, with what the sample takes already (its frames and
        the copies made of it so far) and what the new ones would add: false leaves them
        unmade. Called with the copies' lock held: it must not ask this sample anything. */
    using CopiesAllowance = std::function<bool (juce::int64 heldBytes, juce::int64 newBytes)>;

    /** The copies of a stretch (in internal frames) down to deepestLevel, shared with any
        copies made before that already hold it; made now otherwise, reaching the file's end
        wherever the stretch comes within a few frames of it (regions over a whole file share
        one set). Null when deepestLevel is 0, the stretch is empty, the allowance (when given)
        refused new copies, or the thread was asked to stop meanwhile. Worker threads only. */
    Copies::Ptr copiesFor (int startAt96k, int lengthAt96k, int deepestLevel, const CopiesAllowance& allowance = {});

    /** The deepest level worth making for reads of this many internal frames per read: the
        finest whose frames come at most one per read (0: the file's own frames will do). */
    int levelForReadRate (double internalFramesPerRead) const noexcept;

    /** The sampler loop the file itself holds, in its frames (none when it holds none). */
    void setFileLoop (std::optional<FileLoop> loop) noexcept        { fileLoop = loop; }
    const std::optional<FileLoop>& getFileLoop() const noexcept     { return fileLoop; }

    /** What the file's frames take in memory. */
    size_t getFramesMemoryBytes() const noexcept;

    /** What this sample takes in memory: its frames and every copy made of it. */
    size_t getMemoryBytes() const;

    /** What the frames of a file of this many frames and channels take once read, for a
        budget checked before anything is allocated. Its copies are counted as regions ask for
        them (see CopiesAllowance): at most about twice as much again for 16-bit frames. */
    static juce::int64 estimateMemoryBytes (juce::int64 frames, int channels, bool asIntegers) noexcept;

private:
    void computeLevel (Copies& copies, int level, int firstOut, int endOut) const;

    /** What a sample decoded on demand still needs: its reader and the state of each page. */
    struct Pending
    {
        enum : std::uint8_t { empty = 0, asked = 1, held = 2 };

        std::mutex lock;                                   // held while a page is decoded
        std::unique_ptr<juce::AudioFormatReader> reader;   // until every page is in
        std::unique_ptr<std::atomic<std::uint8_t>[]> pages;
        int numPages = 0;
        std::atomic<int> remaining { 0 };                  // pages not in yet
        std::atomic<bool> damaged { false };               // a page's read failed
        int nextInOrder = 0;                               // where fillRemaining() goes on
    };

    void decodePage (int page) const;
    std::unique_ptr<Pending> pending;

    juce::AudioBuffer<float> floatFrames;
    mutable IntegerFrames integerFrames;   // mutable: frames decoded on demand are written by fill()
    int numChannels = 1, numFrames = 0;
    double sourceRate;
    int lengthAt96k = 0;
    std::optional<FileLoop> fileLoop;

    mutable std::mutex copiesLock;
    juce::ReferenceCountedArray<Copies> copies;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleData)
};
