#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** The audio of one sample file, shared by every region cut from it: the file's own frames
    at the file's own rate, and band-limited copies of them, each at half the rate of the one
    before (made once, when the file is read). A voice that plays a region far above its
    pitch reads the copy that holds no more than it can play, so nothing folds back.

    Positions outside count in frames of the internal 96 kHz, as everywhere in the sampler;
    getFramesPer96k() converts them. Built on the thread that reads the instrument and only
    read afterwards, from any thread; it lives while a sound refers to it. */
class SampleData : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<SampleData>;

    static constexpr double internalRate = 96000.0;

    /** Enough copies that a region read 256 internal frames per output frame (the most a voice
        ever asks) still reads its copy at no more than two frames per output frame. */
    static constexpr int maxLevels = 8;

    /** Takes the file's frames (one or two channels) and makes the copies below them. */
    SampleData (juce::AudioBuffer<float>&& frames, double sourceRate);

    double getSourceRate() const noexcept             { return sourceRate; }

    /** Source frames per internal frame: the source rate / 96000, in double. */
    double getFramesPer96k() const noexcept           { return sourceRate / internalRate; }

    /** The same ratio as 32-bit float: positions given in the file's frames are converted with
        it (offsets, ends and loop points of the regions), as instruments have always been. */
    float getRatio() const noexcept                   { return static_cast<float> (sourceRate / internalRate); }

    int getNumChannels() const noexcept               { return levels.front().getNumChannels(); }
    int getNumSourceFrames() const noexcept           { return levels.front().getNumSamples(); }

    /** The length at the internal rate: ceil (source frames / ratio). */
    int getLengthAt96k() const noexcept               { return lengthAt96k; }

    /** Level 0 is the file's frames; level k holds them at the source rate / 2^k. */
    int getNumLevels() const noexcept                 { return (int) levels.size(); }
    const juce::AudioBuffer<float>& getLevel (int level) const noexcept { return levels[(size_t) level]; }

    /** What this sample takes in memory. */
    size_t getMemoryBytes() const noexcept;

    /** What a file of this many frames and channels takes once read, for a budget checked
        before anything is allocated. */
    static juce::int64 estimateMemoryBytes (juce::int64 frames, int channels) noexcept;

private:
    void addLowerLevels();

    std::vector<juce::AudioBuffer<float>> levels;
    double sourceRate;
    int lengthAt96k = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleData)
};
