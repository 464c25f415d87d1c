#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>

/** The parameters of one rendered block of a WaveTableProcessor: the read phase, the table
    position, the unison voices and an optional transient. The caller keeps phases, transient
    positions and the smoother's state from block to block. */
struct UnisonRenderContext
{
    float position = 0.0f;                        // table position 0..1, when positions is null
    double startPhase = 0.0;                      // read phase at the block's start, in table samples at ratio 1
    double phaseIncrement = 1.0;                  // phase advance per output sample at ratio 1
    int numVoices = 0;
    const double* voiceRatios = nullptr;          // numVoices frequency ratios
    const float* voicePans = nullptr;             // numVoices pans, -1..1
    const double* voicePhaseOffsets = nullptr;    // numVoices offsets in cycles, or null for 0
    const float* positions = nullptr;             // one table position per output sample, or null
    double transientStart = -1.0;                 // transient read position at the block's start; negative: none
    double transientIncrement = 1.0;
    float smoothing = 1.0f;                       // one-pole coefficient for the transient
    double* smoothingState = nullptr;             // the smoother's state, or null for no smoothing
    int transientIndex = 0;                       // 0..3
};

/** A wavetable source: one audio file cut into up to 256 single-cycle frames of 2048 samples,
    up to four one-shot transient recordings from the same folder, and blocks in which a stack
    of unison voices reads the frames, interpolating between neighbouring samples and between
    neighbouring frames (the table position), optionally over a transient. Nothing in the
    product creates it.

    Threads: the loaders read files and allocate, so they belong on a worker or the message
    thread and must not overlap rendering; rendering allocates nothing. Every block is added
    to channel 0 of the caller's buffer: the result is mono. */
class WaveTableProcessor
{
public:
    static constexpr int maxFrames = 256;
    static constexpr int frameLength = 2048;
    static constexpr int maxTransients = 4;

    WaveTableProcessor();

    /** Cuts the file's first channel into frames (whole frames only, at most 256) and loads
        the transients beside it (files whose names hold "Transient", the first four that
        open). A file that cannot be read, is empty or is shorter than one frame changes
        nothing. Returns whether frames were loaded. */
    bool loadFromFile (const juce::File&);

    /** Loads "Transient_0.wav" to "Transient_3.wav" from the file's folder, each that exists
        and holds samples. */
    void loadTransient (const juce::File&);

    float getWaveLength() const noexcept { return (float) frameLength; }
    int getNumFrames() const noexcept    { return numFrames; }
    const juce::Array<float>& getFrame (int index) const { return frames[(size_t) index]; }
    const juce::Array<float>& getTransient (int index) const { return transients[(size_t) index]; }
    double getTransientSampleRate() const noexcept { return transientSampleRate; }

    /** Adds one block to channel 0 of the buffer: the transient at half level, then every
        voice at 1/√voices. */
    void getNextBlock (juce::AudioBuffer<float>&, const UnisonRenderContext&) const noexcept;

    /** The table at a phase (radians; any phase, wrapped into one cycle) and a position
        (clamped into 0..1): interpolated within the two frames around the position, then
        between them. */
    float getSample (float phase, float position) const noexcept;

    /** The exact linear blend of the standard library (std::lerp): b at t = 1, monotonic in t. */
    static float lerp (float a, float b, float t) noexcept;

private:
    float readTable (double phaseInSamples, float position) const noexcept;
    static bool readFirstChannel (const juce::File&, int maxSamples, juce::AudioBuffer<float>& destination, double& sampleRate);

    int numFrames = maxFrames;
    std::array<juce::Array<float>, maxFrames> frames;
    std::array<juce::Array<float>, maxTransients> transients;
    double transientSampleRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveTableProcessor)
};
