#pragma once

#include "ZL_SamplerSound.h"
#include "dsp/SimpleResampler.h"

/** Plays one region inside a sampler voice: keeps the read position in the region's 96 kHz
    audio, follows the region's loop, applies the region's key-crossfade gain and converts
    the region's frames to the output rate with one resampler per channel.

    A voice owns a few of these as its slots and gives all of them the same per-frame
    playback steps each block. Only the audio thread starts, plays and resets a slot. */
class PlayingSound
{
public:
    /** The region's own pitch ratio is limited to six octaves either way (the voice limits
        its own step the same way). Root keys and transposes come from the instrument file;
        unlimited, they could ask a block for an arbitrary number of region frames and make
        the audio thread allocate without bound. */
    static constexpr double minPitchRatio = 1.0 / 64.0;
    static constexpr double maxPitchRatio = 64.0;

    /** The most region frames one output frame may advance, whatever the voice's and the
        region's pitch together ask for (about seven octaves above a region's own pitch at
        44.1 kHz): it bounds the frames a block gathers, and with them the work buffer. */
    static constexpr float maxStep = 256.0f;

    PlayingSound() = default;

    /** Allocates everything a block of up to maxBlockFrames frames needs, for a region read at
        up to about three octaves above the output rate; beyond that a block is gathered in
        pieces. A prepared slot never allocates while it plays. Without it the buffers grow to
        the largest block met. outputRate, when known, decides from which pitch a region needs
        the anti-alias filters (see setUseAntiAliasFilters). Not on the audio thread. */
    void prepare (int maxBlockFrames, double outputRate = 0.0);

    /** Starts the slot on a region at note; does nothing for an empty or unbuilt region. */
    void startSound (ZL_SamplerSound::Ptr sound, int note);

    /** Adds one block into the first frames of both channels of out. steps holds one step per
        output frame: 96 kHz region frames to advance, before the region's own pitch ratio.
        At most out.getNumSamples() frames are played. */
    void buildNextBlock (const juce::Array<float>& steps, juce::AudioBuffer<float>& out);

    /** Frees the slot. */
    void resetSound (int = 0) noexcept;

    /** Ends the loop of a sustain-looped region: the slot plays on to the end of its audio. */
    void stopLooping() noexcept                        { looping = false; }

    /** Allows the anti-alias filtering of both resamplers. A slot filters only a region it
        plays high enough above the region's own pitch for aliases to be heard. Regions come
        from files of up to 48 kHz and so hold nothing above 24 kHz; read p times faster, what
        passes the output's Nyquist folds back to no lower than (output rate - 24 kHz x p),
        which stays above 20 kHz while p <= (output rate - 20 kHz) / 24 kHz. Below that the
        filters, which cost more than the rest of the voice together, change nothing audible.
        With no output rate given, every region played above its own pitch is filtered. */
    void setUseAntiAliasFilters (bool shouldFilter) noexcept;

    bool isActive() const noexcept                     { return active; }
    bool isLooping() const noexcept                    { return looping; }
    bool holdsSound() const noexcept                   { return sound != nullptr; }
    const ZL_SamplerSound::Ptr& getSound() const noexcept { return sound; }
    int getNote() const noexcept                       { return note; }
    double getPitchRatio() const noexcept              { return pitchRatio; }
    float getPosition() const noexcept                 { return position; }

private:
    void playPiece (int first, int count, juce::AudioBuffer<float>& out, bool constant);
    int framesThatFit (int first, int count) const noexcept;
    void gatherFrames (int need);
    void clearWork (int from, int need) noexcept;

    bool active = false;
    ZL_SamplerSound::Ptr sound;
    float position = 0.0f;
    SimpleResampler resamplers[2];
    bool looping = false;
    int note = 0;
    double pitchRatio = 1.0;
    bool antiAliasAllowed = true;
    double filterAbovePitch = 1.0;

    // Grown to the largest block met and never shrunk, so steady playback does not allocate.
    // Once prepared, the work buffer keeps its size and a block that would need more region
    // frames than it holds is played in pieces.
    juce::AudioBuffer<float> work { 2, 0 };
    juce::AudioBuffer<float> rendered { 2, 0 };
    juce::Array<float> scaledSteps, pieceSteps;
    int preparedWorkFrames = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlayingSound)
};
