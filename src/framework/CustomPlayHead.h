#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

/** The transport the whole process shares. At the start of each host block the master takes
    the host's position into it, or lets it run free, and moves it on after every segment of
    the block it plays; everything that needs musical time reads it (tempo-synced effects and
    modulators, voices, views, hosted plug-ins), and finds the position of the frame that
    segment starts at.

    Positions are counted in frames from an anchor (the host's position where it last jumped,
    the start of free running, a change of tempo): while the host plays on as counted, the
    count goes on, so a frame has the same position however the host cuts its stream into
    blocks. Time is kept in double precision: a float sample counter stops adding odd block
    lengths exactly after a few minutes. */
class CustomPlayHead : public juce::AudioPlayHead,
                       public juce::ChangeBroadcaster
{
public:
    CustomPlayHead();

    /** A copy of the position; safe from any thread while the audio thread advances it. */
    juce::Optional<PositionInfo> getPosition() const override;

    /** Takes the host's position as it stands (what the host leaves out keeps its last value). */
    void updateFromDAW (juce::AudioPlayHead* host);

    /** At the start of a host block: the host's position, unless the host plays on from where
        the count has come to, in which case the count goes on. The count runs in frames of
        sampleRate, framesPerHostSample of them to each of the host's samples (a processor
        working at a multiple of the host's rate). Audio thread. */
    void followHost (juce::AudioPlayHead* host, double sampleRate, int framesPerHostSample = 1);

    /** At the start of a host block without a host to follow: the transport plays on from
        where it stands, at its tempo. Audio thread. */
    void runFree (double sampleRate);

    /** Moves the position on by frames played (nothing while the transport stands). */
    void advance (int numFrames);

    /** runFree (sampleRate), then advance (numSamples). */
    void moveMarkers (int numSamples, float sampleRate);

    /** A new tempo, from where the transport stands. Any thread. */
    void setBpm (float bpm);

    int getBeatsPerMeasure() const noexcept;
    int getCurrentBeat() const noexcept;
    int getCurrentMeasure() const noexcept;
    int getCurrentEigth() const noexcept;
    int getCurrentSixteenth() const noexcept;
    bool isCrossingEigthNote() const noexcept;
    bool isCrossingSixteenthNote() const noexcept;
    double getMeterPercentage() const noexcept;

    double getElapsedSamples() const noexcept { return elapsedSamples; }

private:
    double ppq() const noexcept;
    PositionInfo read() const noexcept;

    /** Under the lock: the position framesFromAnchor frames after the anchor. */
    PositionInfo positionAfterAnchor() const noexcept;
    void anchorAt (const PositionInfo&, double sampleRate) noexcept;
    void publishCounted() noexcept;

    // The audio thread writes the position once per segment while views and worker threads
    // read it; the lock is held only for a copy of the struct and the count.
    mutable juce::SpinLock positionLock;
    PositionInfo position;
    PositionInfo anchor;
    juce::int64 framesFromAnchor = 0;
    double anchorRate = 0.0;
    double beatsPerFrame = 0.0;
    bool freeRunning = false;
    // Written by the audio thread only, read from anywhere.
    std::atomic<double> elapsedSamples { 0.0 }, previousPpq { 0.0 };
};
