#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

/** One region of an instrument: its own copy of the region's audio at the internal rate of
    96000 frames per second, the keys and velocities it answers to, its root key, its key
    crossfades and its loop, read from the region's SFZ opcodes.

    A sound is built once, on the thread that reads the instrument, and is only read
    afterwards (by the note allocator and by the voices on the audio thread). It is shared
    by the instrument's sound list and by every voice slot that plays it. */
class ZL_SamplerSound : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ZL_SamplerSound>;

    enum LoopMode { noLoop = 0, loopContinuous = 1, loopSustain = 2 };

    /** The highest MIDI note; every key read from a region is limited to 0..lastKey so that
        no opcode can grow the key set. */
    static constexpr int lastKey = 127;

    /** The root key of a region that names none (no "pitch_keycenter", "key" or "lokey"). */
    static constexpr int defaultRootKey = 60;

    ZL_SamplerSound() = default;

    /** Fills the sound: the frames start to end - 1 of the 96 kHz source (the whole source
        when end is 0), short fades at both ends, then the region's opcodes. ratio is the
        source file's rate / 96000; it moves positions given in the file's frames onto the
        sound's own frames. Marks the sound built, whatever the opcodes held. */
    void buildSound (juce::ValueTree& region, const juce::AudioBuffer<float>* source, int start, int end, float ratio);

    bool isBuilt() const noexcept                        { return built.load (std::memory_order_acquire); }
    bool appliesToNote (int note) const noexcept;

    /** How far note lies outside the key set, as 0 or a negative number of semitones to the
        nearer end of the key range (0 for a note in the set or a sound not yet built). */
    int getDistanceFromViableNote (int note) const noexcept;

    /** The key-crossfade gain for note, 0 to 1. */
    float getVolumeForNote (int note) const noexcept;

    /** Copies every property and child of the region tree into dest. */
    void saveSFZRegion (juce::ValueTree dest) const;

    const juce::AudioBuffer<float>& getAudio() const noexcept { return audio; }
    juce::ValueTree getRegionTree() const                { return regionTree; }
    const juce::BigInteger& getKeys() const noexcept     { return keys; }
    int getRootKey() const noexcept                      { return rootKey; }
    int getTranspose() const noexcept                    { return transpose; }
    float getLowVelocity() const noexcept                { return lowVelocity; }
    float getHighVelocity() const noexcept               { return highVelocity; }
    float getPan() const noexcept                        { return pan; }
    float getVolumeGain() const noexcept                 { return volumeGain; }
    int getLoopStart() const noexcept                    { return loopStart; }
    int getLoopEnd() const noexcept                      { return loopEnd; }
    int getLoopMode() const noexcept                     { return loopMode; }

private:
    void copyFrames (const juce::AudioBuffer<float>* source, int start, int end);
    void applyEdgeFades() noexcept;
    void loadSFZRegion (juce::ValueTree region, float ratio);
    void readKeys (const juce::ValueTree& region);
    void readLoop (const juce::ValueTree& region, float ratio);

    juce::AudioBuffer<float> audio;
    juce::ValueTree regionTree;
    std::atomic<bool> built { false };
    juce::BigInteger keys;
    int rootKey = 44;
    int transpose = 0;
    float lowVelocity = 0.0f, highVelocity = 1.0f;
    float pan = 0.5f;
    float volumeGain = 1.0f;
    int crossfadeInLow = -1, crossfadeInHigh = -1;
    int crossfadeOutLow = -1, crossfadeOutHigh = -1;
    int loopStart = 0, loopEnd = 0;
    int loopMode = noLoop;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZL_SamplerSound)
};
