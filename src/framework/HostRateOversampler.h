#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <memory>

namespace juce::dsp { template <typename> class Oversampling; }

/** Lets a processor that a host drives below 44.1 kHz work at 44.1 kHz or more.

    Every processor's times, pitches and filters are made for a rate of at least 44100: a host
    rate below it (22.05 or 32 kHz in some hosts, 16 kHz from a headset's hands-free profile)
    is raised to the host rate times 2^k, the least such rate that reaches 44100, and each host
    block is upsampled to it, played there, and downsampled back (polyphase IIR half-band
    stages at maximum quality). At 44100 and above it does nothing: the factor is 1 and the
    processor plays the host's buffer itself.

    Owned by the processor the host drives. prepare() runs where the host prepares (it
    allocates); process() on the audio thread, without allocating, for a host block of any
    length (one longer than announced is played in pieces of the announced length). */
class HostRateOversampler
{
public:
    HostRateOversampler();
    ~HostRateOversampler();

    /** The lowest rate a processor works at. */
    static constexpr double lowestWorkingRate = 44100.0;

    /** The most channels the stages are built for (a buffer of them refers to its channels
        without allocating); a host's channels past them copy the first two. */
    static constexpr int maxChannels = 16;

    /** 2^k for the least k that brings hostRate to lowestWorkingRate (1 from there on, and
        for a rate that is not above 0); at most 16, the deepest the stages go. */
    static int factorFor (double hostRate) noexcept;

    /** Builds the stages for a host rate, for blocks of up to maxHostBlock frames of
        numChannels channels; releases them when the rate needs none. Resets the filters. */
    void prepare (double hostRate, int numChannels, int maxHostBlock);

    int getFactor() const noexcept { return factor; }

    /** The delay the stages add, in host frames (0 without them). */
    float getLatencyInHostFrames() const noexcept { return latency; }

    /** Plays a host block through play (workingBuffer, workingMidi, workingStart) in pieces
        of at most the prepared length: each piece's channels (up to the prepared count) are
        upsampled, its MIDI moved to the working frames, played, and downsampled back in place.
        workingStart is where the piece starts in the working frames of the whole block. A host
        channel past the prepared ones takes the channel (c modulo 2) the processor's own block
        would give it. Only while getFactor() is above 1. */
    template <typename Play>
    void process (juce::AudioBuffer<float>& hostBuffer, const juce::MidiBuffer& hostMidi, Play&& play)
    {
        const auto n = hostBuffer.getNumSamples();

        for (int start = 0; start < n; start += maxBlock)
        {
            const auto length = juce::jmin (maxBlock, n - start);
            upsample (hostBuffer, hostMidi, start, length);
            play (working, workingMidi, start * factor);
            downsample (hostBuffer, start, length);
        }

        copyToChannelsPastPrepared (hostBuffer);
    }

    /** Adds the events of a working block's MIDI (working frames) to a host block's, at the
        host frames they fall in, the last one at numHostFrames - 1 at the latest. */
    void addToHostMidi (juce::MidiBuffer& hostMidi, const juce::MidiBuffer& workingMidi, int numHostFrames) const;

private:
    /** A piece of the host block, upsampled into `working`, its MIDI into `workingMidi`. */
    void upsample (juce::AudioBuffer<float>& hostBuffer, const juce::MidiBuffer& hostMidi, int start, int length) noexcept;

    /** `working` downsampled into the piece of the host block it came from. */
    void downsample (juce::AudioBuffer<float>& hostBuffer, int start, int length) noexcept;

    void copyToChannelsPastPrepared (juce::AudioBuffer<float>& hostBuffer) const noexcept;

    std::unique_ptr<juce::dsp::Oversampling<float>> stages;
    std::array<float*, maxChannels> channelPointers {};
    juce::AudioBuffer<float> working;
    juce::MidiBuffer workingMidi;
    int factor = 1, maxBlock = 1, preparedChannels = 0;
    float latency = 0.0f;
};
