#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace lumenara::render
{

/** The transport a DAW would give: playing from bar 1 at a fixed tempo in 4/4,
    advanced by the renderer after every block. */
class RenderPlayHead final : public juce::AudioPlayHead
{
public:
    RenderPlayHead (double sampleRate, double bpm) noexcept : rate (sampleRate), tempo (bpm) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        const auto seconds = (double) samples / rate;
        const auto ppq = seconds * tempo / 60.0;
        info.setBpm (tempo);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setTimeInSamples (samples);
        info.setTimeInSeconds (seconds);
        info.setPpqPosition (ppq);
        info.setPpqPositionOfLastBarStart (std::floor (ppq / 4.0) * 4.0);
        info.setBarCount ((juce::int64) std::floor (ppq / 4.0));
        info.setIsPlaying (true);
        return info;
    }

    void advance (int numSamples) noexcept { samples += numSamples; }

private:
    double rate, tempo;
    juce::int64 samples = 0;
};

} // namespace lumenara::render
