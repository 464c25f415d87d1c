#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

/** The audio of one sample file, shared by every region cut from it and (see SampleStore) by
    every instrument in the process that reads the same file: the file's own frames at the
    file's own rate, kept as 16-bit integers when the file holds no more than that (half the
    memory of floats, and the same values), else as floats.

    Band-limited copies of a stretch, each at half the rate of the one before, are made only
    for the stretches and octaves that a region can reach (copiesFor): a voice that plays a
    region far above its pitch reads the copy that holds no more than it can play, so nothing
    folds back, while a region played near its root costs no copy at all.

    Positions outside count in frames of the internal 96 kHz, as everywhere in the sampler;
    getFramesPer96k() converts them. The frames are made on the thread that reads the
    instrument and only read afterwards, from any thread. Copies are made on worker threads
    and never change once made; the list of them has a lock of its own that the audio thread
    never takes (a sound keeps the copies it plays). Lives while a sound or the store refers
    to it. */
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

    /** One or two channels of 16-bit frames, all of one length. */
    using IntegerFrames = std::vector<std::vector<std::int16_t>>;

    /** Takes the file's frames (one or two channels), as floats or as 16-bit integers. */
    SampleData (juce::AudioBuffer<float>&& frames, double sourceRate);
    SampleData (IntegerFrames&& frames, double sourceRate);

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

    /** One of the file's frames as a float. */
    float getFrame (int channel, int index) const noexcept;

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

    /** The copies of a stretch (in internal frames) down to deepestLevel, shared with any
        copies made before that already hold it; made now otherwise. Null when deepestLevel is
        0, the stretch is empty, or the thread was asked to stop meanwhile. Worker threads
        only. */
    Copies::Ptr copiesFor (int startAt96k, int lengthAt96k, int deepestLevel);

    /** The deepest level worth making for reads of this many internal frames per read: the
        finest whose frames come at most one per read (0: the file's own frames will do). */
    int levelForReadRate (double internalFramesPerRead) const noexcept;

    /** The sampler loop the file itself holds, in its frames, as text (empty when none). */
    void setFileLoop (const juce::String& start, const juce::String& end)  { fileLoopStart = start; fileLoopEnd = end; }
    const juce::String& getFileLoopStart() const noexcept           { return fileLoopStart; }
    const juce::String& getFileLoopEnd() const noexcept             { return fileLoopEnd; }

    /** What the file's frames take in memory. */
    size_t getFramesMemoryBytes() const noexcept;

    /** What this sample takes in memory: its frames and every copy made of it. */
    size_t getMemoryBytes() const;

    /** What a file of this many frames and channels takes once read (its copies are made as
        regions need them), for a budget checked before anything is allocated. */
    static juce::int64 estimateMemoryBytes (juce::int64 frames, int channels, bool asIntegers) noexcept;

private:
    void computeLevel (Copies& copies, int level, int firstOut, int endOut) const;

    juce::AudioBuffer<float> floatFrames;
    IntegerFrames integerFrames;
    int numChannels = 1, numFrames = 0;
    double sourceRate;
    int lengthAt96k = 0;
    juce::String fileLoopStart, fileLoopEnd;

    mutable std::mutex copiesLock;
    juce::ReferenceCountedArray<Copies> copies;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleData)
};
