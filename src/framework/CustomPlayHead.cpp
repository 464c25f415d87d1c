#include "CustomPlayHead.h"

CustomPlayHead::CustomPlayHead()
{
    position.setTimeSignature (TimeSignature { 4, 4 });
    position.setFrameRate (FrameRate().withBaseRate (30));
    position.setPpqPosition (0.0);
    position.setPpqPositionOfLastBarStart (0.0);
    position.setBpm (120.0);
    position.setIsPlaying (true);
}

double CustomPlayHead::ppq() const noexcept
{
    return position.getPpqPosition().orFallback (0.0);
}

void CustomPlayHead::updateFromDAW (juce::AudioPlayHead* host)
{
    if (host == nullptr)
        return;

    const auto hostPos = host->getPosition();
    if (! hostPos.hasValue())
        return;

    if (auto sig = hostPos->getTimeSignature())
        position.setTimeSignature (*sig);

    position.setBpm (hostPos->getBpm().orFallback (position.getBpm().orFallback (120.0)));

    const auto p = hostPos->getPpqPosition().orFallback (previousPpq);
    position.setPpqPosition (p);
    previousPpq = p;

    position.setPpqPositionOfLastBarStart (hostPos->getPpqPositionOfLastBarStart().orFallback (0.0));

    position.setFrameRate (hostPos->getFrameRate());
    position.setTimeInSeconds (hostPos->getTimeInSeconds());
    position.setTimeInSamples (hostPos->getTimeInSamples());

    position.setIsPlaying (hostPos->getIsPlaying());
    position.setIsRecording (hostPos->getIsRecording());
    position.setIsLooping (hostPos->getIsLooping());
}

void CustomPlayHead::moveMarkers (int numSamples, float sampleRate)
{
    const auto samples = position.getTimeInSamples().orFallback (0) + (juce::int64) numSamples;
    position.setTimeInSamples (samples);

    previousPpq = ppq();
    elapsedSamples += numSamples;

    const auto beatsPerSecond = position.getBpm().hasValue() ? *position.getBpm() / 60.0 : 2.0;

    if (sampleRate > 0.0f)
    {
        position.setPpqPosition (previousPpq + beatsPerSecond * (double) numSamples / (double) sampleRate);
        position.setTimeInSeconds ((double) samples / (double) sampleRate);
    }

    position.setIsPlaying (true);
}

void CustomPlayHead::setBpm (float bpm)
{
    position.setBpm ((double) bpm);
}

int CustomPlayHead::getBeatsPerMeasure() const noexcept
{
    const auto sig = position.getTimeSignature();
    return sig.hasValue() ? sig->numerator : 4;
}

int CustomPlayHead::getCurrentBeat() const noexcept
{
    const auto sig = position.getTimeSignature();
    if (! sig.hasValue() || sig->numerator == 0)
        return 1;

    return (int) (float) ppq() % sig->numerator + 1;
}

int CustomPlayHead::getCurrentMeasure() const noexcept
{
    const auto n = getBeatsPerMeasure();
    return n != 0 ? (int) (ppq() / n) : 0;
}

int CustomPlayHead::getCurrentEigth() const noexcept
{
    return position.getPpqPosition().hasValue() ? (int) (ppq() * 2.0) % 8 : 0;
}

int CustomPlayHead::getCurrentSixteenth() const noexcept
{
    return position.getPpqPosition().hasValue() ? (int) (ppq() * 4.0) % 16 : 0;
}

bool CustomPlayHead::isCrossingEigthNote() const noexcept
{
    return (int) (ppq() * 2.0) != (int) (previousPpq * 2.0);
}

bool CustomPlayHead::isCrossingSixteenthNote() const noexcept
{
    return (int) (ppq() * 4.0) != (int) (previousPpq * 4.0);
}

double CustomPlayHead::getMeterPercentage() const noexcept
{
    const auto a = (float) (ppq() * 0.25);
    return (double) (a - (float) (int) a);
}
