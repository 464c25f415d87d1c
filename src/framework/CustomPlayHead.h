#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

/** The transport the whole process shares. Once per block the master either copies the
    host's position into it or advances it by the block; everything that needs musical time
    reads it (tempo-synced effects and modulators, voices, views, hosted plug-ins).

    Free-running time is kept in double precision: a float sample counter stops adding odd
    block lengths exactly after a few minutes. */
class CustomPlayHead : public juce::AudioPlayHead,
                       public juce::ChangeBroadcaster
{
public:
    CustomPlayHead();

    /** A copy of the position; safe from any thread while the audio thread advances it. */
    juce::Optional<PositionInfo> getPosition() const override;

    void updateFromDAW (juce::AudioPlayHead* host);
    void moveMarkers (int numSamples, float sampleRate);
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
    void publish (const PositionInfo&) noexcept;

    // The audio thread writes the position once per block while views and worker threads read
    // it; the lock is held only for a copy of the struct.
    mutable juce::SpinLock positionLock;
    PositionInfo position;
    // Written by the audio thread only, read from anywhere.
    std::atomic<double> elapsedSamples { 0.0 }, previousPpq { 0.0 };
};
