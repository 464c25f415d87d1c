#pragma once

#include "SampleData.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <cmath>

/** One region of an instrument: its stretch of a sample, the keys and velocities it answers
    to, its root key, its key crossfades, its volume and pan and its loop, read from the
    region's SFZ opcodes.

    The audio is not the sound's own: every region cut from one file refers to that file's
    SampleData, and the sound keeps only where its stretch starts and how long it is, in
    frames of the internal 96 kHz. Its short fades at both ends (see EdgeFades), its volume
    and its pan are applied as it is read.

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

    /** The loudest "volume" played, in decibels; louder ones play at this. */
    static constexpr double maxVolumeDecibels = 48.0;

    /** A stretch this short (in internal frames) plays without the fades at its ends. */
    static constexpr int edgeFadeFrames = 128;

    /** Fills the sound: the internal frames start to end - 1 of the sample (all of it when end
        is 0), then the region's opcodes. Positions the opcodes give in the file's frames are
        moved onto the sound's own frames with the sample's ratio. Marks the sound built,
        whatever the opcodes held. Band-limited copies the keys need are made unless the
        allowance (when given) refuses them; the sound then has none (see getCopies). */
    void buildSound (juce::ValueTree& region, SampleData::Ptr sample, int start, int end,
                     const SampleData::CopiesAllowance& allowance = {});

    bool isBuilt() const noexcept                        { return built.load (std::memory_order_acquire); }
    bool appliesToNote (int note) const noexcept;

    /** How far note lies outside the key set, as 0 or a negative number of semitones to the
        nearer end of the key range (0 for a note in the set or a sound not yet built). */
    int getDistanceFromViableNote (int note) const noexcept;

    /** The key-crossfade gain for note, 0 to 1. */
    float getVolumeForNote (int note) const noexcept;

    /** Copies every property and child of the region tree into dest. */
    void saveSFZRegion (juce::ValueTree dest) const;

    /** The sample the sound is cut from (null before it is built), where its stretch starts
        in it and how long it is, in internal frames. A continuous loop ends the stretch at the
        loop's end. */
    const SampleData* getSample() const noexcept         { return sample.get(); }

    /** The band-limited copies of the stretch, down to the octave the region's keys reach
        (with a bend's headroom, at the lowest working rate): null for a region that never
        plays far enough above its root to need one. */
    const SampleData::Copies* getCopies() const noexcept { return copies.get(); }
    int getDeepestLevel() const noexcept                 { return copies != nullptr ? copies->getDeepestLevel() : 0; }

    /** Semitones above a region's highest key that its copies still serve: a pitch bend of
        the usual range. Bent further, a note reads the deepest copy there is. */
    static constexpr int bendHeadroomSemitones = 2;

    int getStart() const noexcept                        { return start; }
    int getLength() const noexcept                       { return length; }

    /** Where the stretch's short fades lie, in internal frames from its start: the fade in
        rises over the edgeFadeFrames from fadeInStart, the fade out falls over the
        edgeFadeFrames before fadeOutEnd. A fade left off lies infinitely far away, so that one
        formula gives every gain (see getEdgeGain).

        Region cuts rarely fall on zero crossings; without the fades the first and last frame
        click. The fade out belongs to the end of the region as cut: a continuous loop that
        ends the stretch earlier never dips into it. But no frame a loop plays again is faded,
        or the fade would be heard on every pass: a loop that ends inside the fade out leaves
        it off, and so does one that starts inside the fade in the fade in. A stretch of
        edgeFadeFrames or fewer has neither. */
    struct EdgeFades
    {
        double fadeInStart = 0.0, fadeOutEnd = 0.0;
    };

    const EdgeFades& getEdgeFades() const noexcept       { return edgeFades; }
    bool fadesIn() const noexcept                        { return std::isfinite (edgeFades.fadeInStart); }
    bool fadesOut() const noexcept                       { return std::isfinite (edgeFades.fadeOutEnd); }
    bool hasEdgeFades() const noexcept                   { return fadesIn() || fadesOut(); }

    /** The fade gain at a position of the stretch, in internal frames from its start. Inline:
        a voice asks it for every read near the ends of a stretch. */
    float getEdgeGain (double position) const noexcept
    {
        const auto fromStart = (position - edgeFades.fadeInStart) / edgeFadeFrames;
        const auto toEnd = (edgeFades.fadeOutEnd - position) / edgeFadeFrames;
        return (float) juce::jlimit (0.0, 1.0, juce::jmin (fromStart, toEnd));
    }

    //==========================================================================
    // A sample decoded on demand (see SampleData) holds only the frames decoded so far.

    /** Frames a voice may read beyond the positions it plays, in the sample's own frames: the
        interpolation's points, the doubling filter's reach and the frames it doubles ahead. */
    static constexpr int readMargin = 128;

    /** Whether the frames that positions from to to of the stretch read are in; lock-free. */
    bool holdsFramesFor (double from, double to) const noexcept;

    /** Whether all the frames the stretch reads are in; lock-free. */
    bool holdsAllFrames() const noexcept;

    /** Asks for the frames the stretch reads to be decoded first (lock-free, audio thread). */
    void askForFrames() const noexcept;

    /** Decodes the frames the stretch reads unless they are in (waits; not on the audio
        thread in real time). */
    void fillFrames() const;

    /** The stretch as it plays at its own pitch, fades included, at the given rate (the bank
        writer's and the drum export's 48 kHz): two channels. */
    juce::AudioBuffer<float> renderAtRate (double rate) const;

    /** Whether a note-on velocity (1 to 127) lies in the region's "lovel" to "hivel", both
        ends included. The stored low and high velocities (fractions of 127) cannot say so:
        a "hivel" of 126 and one of 127 both store 1. */
    bool appliesToVelocity (int velocity) const noexcept
    {
        return lowVelocityNumber <= velocity && velocity <= highVelocityNumber;
    }

    /** The gain of one output channel (0 left, 1 right) that the region's "pan" gives, from
        -100 (the left channel alone) through 0 (both whole, as a region without "pan") to 100
        (the right channel alone), with equal power across. */
    float getPanGain (int channel) const noexcept        { return panGains[channel != 0 ? 1 : 0]; }
    bool isPanned() const noexcept                       { return panGains[0] != 1.0f || panGains[1] != 1.0f; }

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
    void setStretch (SampleData::Ptr source, int start, int end);
    void loadSFZRegion (juce::ValueTree region, float ratio);
    void readKeys (const juce::ValueTree& region);
    void readLoop (const juce::ValueTree& region, float ratio);
    void readPan (const juce::ValueTree& region);
    void placeEdgeFades() noexcept;
    void makeCopies (const SampleData::CopiesAllowance& allowance);

    SampleData::Ptr sample;
    SampleData::Copies::Ptr copies;
    int start = 0, length = 0;
    int cutLength = 0;   // the length before a continuous loop shortened it
    EdgeFades edgeFades;
    juce::ValueTree regionTree;
    std::atomic<bool> built { false };
    juce::BigInteger keys;
    int rootKey = 44;
    int transpose = 0;
    float lowVelocity = 0.0f, highVelocity = 1.0f;
    double lowVelocityNumber = 0.0, highVelocityNumber = 127.0;   // "lovel" and "hivel" as written
    float pan = 0.5f;
    float volumeGain = 1.0f;
    std::array<float, 2> panGains { 1.0f, 1.0f };
    int crossfadeInLow = -1, crossfadeInHigh = -1;
    int crossfadeOutLow = -1, crossfadeOutHigh = -1;
    int loopStart = 0, loopEnd = 0;
    int loopMode = noLoop;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZL_SamplerSound)
};
