#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The shared preview player: while a preview plays, the master adds it into its output.
    One per process, created by the shared data on first use. Nothing is loaded into it yet,
    so it never plays. */
class AudioPlayer
{
public:
    AudioPlayer() = default;

    void prepareToPlay (int samplesPerBlock, double sampleRate) noexcept;

    /** Adds the preview's next samples into the block while one plays. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo&) noexcept {}

    bool isPlaying() const noexcept { return false; }
    double getSampleRate() const noexcept { return rate; }
    int getBlockSize() const noexcept { return blockSize; }

private:
    double rate = 44100.0;
    int blockSize = 512;

    JUCE_DECLARE_NON_COPYABLE (AudioPlayer)
};
