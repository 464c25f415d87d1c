#include "CustomPlayHead.h"

CustomPlayHead::CustomPlayHead()
{
    position.setTimeSignature (TimeSignature { 4, 4 });
    position.setFrameRate (FrameRate().withBaseRate (30));
    position.setPpqPosition (0.0);
    position.setPpqPositionOfLastBarStart (0.0);
    position.setBpm (120.0);
    position.setTimeInSamples (0);
    position.setTimeInSeconds (0.0);
    position.setIsPlaying (true);
}

juce::Optional<CustomPlayHead::PositionInfo> CustomPlayHead::getPosition() const
{
    return read();
}

CustomPlayHead::PositionInfo CustomPlayHead::read() const noexcept
{
    const juce::SpinLock::ScopedLockType sl (positionLock);
    return position;
}

void CustomPlayHead::publish (const PositionInfo& next) noexcept
{
    const juce::SpinLock::ScopedLockType sl (positionLock);
    position = next;
}

double CustomPlayHead::ppq() const noexcept
{
    return read().getPpqPosition().orFallback (0.0);
}

void CustomPlayHead::updateFromDAW (juce::AudioPlayHead* host)
{
    if (host == nullptr)
        return;

    const auto hostPos = host->getPosition();
    if (! hostPos.hasValue())
        return;

    auto next = read();

    if (auto sig = hostPos->getTimeSignature())
        next.setTimeSignature (*sig);

    next.setBpm (hostPos->getBpm().orFallback (next.getBpm().orFallback (120.0)));

    const auto p = hostPos->getPpqPosition().orFallback (previousPpq.load());
    next.setPpqPosition (p);
    previousPpq = p;

    next.setPpqPositionOfLastBarStart (hostPos->getPpqPositionOfLastBarStart().orFallback (0.0));

    // What the host leaves out keeps its last value, so readers always find a time.
    if (auto rate = hostPos->getFrameRate())
        next.setFrameRate (*rate);
    if (auto seconds = hostPos->getTimeInSeconds())
        next.setTimeInSeconds (*seconds);
    if (auto samples = hostPos->getTimeInSamples())
        next.setTimeInSamples (*samples);

    next.setIsPlaying (hostPos->getIsPlaying());
    next.setIsRecording (hostPos->getIsRecording());
    next.setIsLooping (hostPos->getIsLooping());
    publish (next);
}

void CustomPlayHead::moveMarkers (int numSamples, float sampleRate)
{
    auto next = read();
    const auto samples = next.getTimeInSamples().orFallback (0) + (juce::int64) numSamples;
    next.setTimeInSamples (samples);

    previousPpq = next.getPpqPosition().orFallback (0.0);
    elapsedSamples = elapsedSamples.load() + numSamples;

    const auto beatsPerSecond = next.getBpm().hasValue() ? *next.getBpm() / 60.0 : 2.0;

    if (sampleRate > 0.0f)
    {
        next.setPpqPosition (previousPpq + beatsPerSecond * (double) numSamples / (double) sampleRate);
        next.setTimeInSeconds ((double) samples / (double) sampleRate);
    }

    next.setIsPlaying (true);
    publish (next);
}

void CustomPlayHead::setBpm (float bpm)
{
    auto next = read();
    next.setBpm ((double) bpm);
    publish (next);
}

int CustomPlayHead::getBeatsPerMeasure() const noexcept
{
    const auto sig = read().getTimeSignature();
    return sig.hasValue() ? sig->numerator : 4;
}

int CustomPlayHead::getCurrentBeat() const noexcept
{
    const auto sig = read().getTimeSignature();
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
    return read().getPpqPosition().hasValue() ? (int) (ppq() * 2.0) % 8 : 0;
}

int CustomPlayHead::getCurrentSixteenth() const noexcept
{
    return read().getPpqPosition().hasValue() ? (int) (ppq() * 4.0) % 16 : 0;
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
