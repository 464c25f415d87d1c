/*
 * Keeps a musical position as an anchor plus a count of frames, and hands out copies of the
 * result. followHost, updateFromDAW and runFree decide whether the anchor moves; advance then adds
 * frames and has the whole position worked out afresh from the anchor, so rounding errors don't
 * build up from block to block. The methods that change the position hold positionLock throughout
 * their update, and positionAfterAnchor, anchorAt and publishCounted expect it to be held already.
 * The beat and note getters work on copies fetched through read().
 */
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
    // The anchor needs the same defaults, since later positions are built from it. With anchorRate
    // still 0, frames don't move the position until followHost or runFree supplies a rate.
    anchor = position;
}

juce::Optional<CustomPlayHead::PositionInfo> CustomPlayHead::getPosition() const
{
    return read();
}

CustomPlayHead::PositionInfo CustomPlayHead::read() const noexcept
{
    // juce::SpinLock is not re-entrant: code that already holds positionLock must use the fields
    // directly, as calling read(), ppq() or getPosition() there would spin forever.
    const juce::SpinLock::ScopedLockType sl (positionLock);
    return position;
}

double CustomPlayHead::ppq() const noexcept
{
    return read().getPpqPosition().orFallback (0.0);
}

namespace
{
    /** The host's position over the last one: what the host leaves out keeps its last value,
        so readers always find a time. */
    juce::AudioPlayHead::PositionInfo mergeHostPosition (juce::AudioPlayHead::PositionInfo next,
                                                         const juce::AudioPlayHead::PositionInfo& host, double previousPpq)
    {
        if (auto sig = host.getTimeSignature())
            next.setTimeSignature (*sig);

        next.setBpm (host.getBpm().orFallback (next.getBpm().orFallback (120.0)));
        next.setPpqPosition (host.getPpqPosition().orFallback (previousPpq));
        next.setPpqPositionOfLastBarStart (host.getPpqPositionOfLastBarStart().orFallback (0.0));
        next.setBarCount (host.getBarCount());

        if (auto rate = host.getFrameRate())
            next.setFrameRate (*rate);
        if (auto seconds = host.getTimeInSeconds())
            next.setTimeInSeconds (*seconds);
        if (auto samples = host.getTimeInSamples())
            next.setTimeInSamples (*samples);

        next.setIsPlaying (host.getIsPlaying());
        next.setIsRecording (host.getIsRecording());
        next.setIsLooping (host.getIsLooping());
        next.setLoopPoints (host.getLoopPoints());
        return next;
    }

    /** Whether the host's position is the one counted (the host plays on, or stands where it
        stood): the same play state, tempo and metre, the same frame, and the same musical
        position within a tenth of a frame. */
    bool hostContinues (const juce::AudioPlayHead::PositionInfo& host, const juce::AudioPlayHead::PositionInfo& counted,
                        double beatsPerFrame) noexcept
    {
        if (host.getIsPlaying() != counted.getIsPlaying())
            return false;

        // A value the host leaves out is no sign of a jump, so each of these tests applies just to
        // what the host reports.
        if (auto bpm = host.getBpm(); bpm.hasValue() && *bpm != counted.getBpm().orFallback (0.0))
            return false;

        if (auto sig = host.getTimeSignature(); sig.hasValue() && ! (counted.getTimeSignature().hasValue() && *sig == *counted.getTimeSignature()))
            return false;

        if (auto samples = host.getTimeInSamples(); samples.hasValue() && *samples != counted.getTimeInSamples().orFallback (-1))
            return false;

        if (auto ppq = host.getPpqPosition())
        {
            const auto countedPpq = counted.getPpqPosition();
            // At 120 bpm and 48000 frames a second a frame is about 0.0000417 quarters, so the
            // tolerance is about 0.0000042. The second term grows with the position, to allow for
            // the coarser rounding of large doubles.
            if (! countedPpq.hasValue() || std::abs (*ppq - *countedPpq) > 0.1 * beatsPerFrame + 1.0e-12 * std::abs (*ppq))
                return false;
        }

        return true;
    }
}

CustomPlayHead::PositionInfo CustomPlayHead::positionAfterAnchor() const noexcept
{
    auto p = anchor;

    // While the transport stands, advance still raises the count, but it has no effect here. The
    // comparison is written as a negation so that a NaN rate is caught as well.
    if (framesFromAnchor == 0 || ! (anchorRate > 0.0) || ! anchor.getIsPlaying())
        return p;

    const auto frames = framesFromAnchor;

    if (auto samples = anchor.getTimeInSamples())
        p.setTimeInSamples (*samples + frames);

    if (auto seconds = anchor.getTimeInSeconds())
        p.setTimeInSeconds (*seconds + (double) frames / anchorRate);

    if (auto quarters = anchor.getPpqPosition())
    {
        // One product per frame count, whatever blocks led there.
        const auto ppqNow = *quarters + (double) frames * beatsPerFrame;
        p.setPpqPosition (ppqNow);

        const auto sig = anchor.getTimeSignature().orFallback (TimeSignature { 4, 4 });
        // Bar length in quarter notes: 4/4 gives 4 and 6/8 gives 3. A denominator of zero gives 0,
        // which turns off the bar tracking below.
        const auto barLength = sig.denominator > 0 ? 4.0 * sig.numerator / sig.denominator : 0.0;

        if (auto barStart = anchor.getPpqPositionOfLastBarStart(); barStart.hasValue() && barLength > 0.0 && ppqNow >= *barStart + barLength)
        {
            // Whole bars passed since the anchor's bar start: with that at 8, bars of 4 and ppqNow
            // at 17, floor (9 / 4) is 2, so the bar start becomes 16 and the bar count rises by 2.
            const auto bars = std::floor ((ppqNow - *barStart) / barLength);
            p.setPpqPositionOfLastBarStart (*barStart + bars * barLength);

            if (auto count = anchor.getBarCount())
                p.setBarCount (*count + (juce::int64) bars);
        }
    }

    return p;
}

void CustomPlayHead::anchorAt (const PositionInfo& where, double sampleRate) noexcept
{
    anchor = where;
    framesFromAnchor = 0;
    anchorRate = sampleRate;
    // Quarters per frame, fixed until the next anchor: 120 bpm is 2 quarters a second, divided by
    // the rate. Without a valid rate it is 0.
    beatsPerFrame = sampleRate > 0.0 ? where.getBpm().orFallback (120.0) / 60.0 / sampleRate : 0.0;
}

void CustomPlayHead::publishCounted() noexcept
{
    position = positionAfterAnchor();
}

void CustomPlayHead::updateFromDAW (juce::AudioPlayHead* host)
{
    if (host == nullptr)
        return;

    // The host is asked before the lock is taken, so its code never runs under the spin lock; a
    // host that was this very object would otherwise deadlock in read().
    const auto hostPos = host->getPosition();
    if (! hostPos.hasValue())
        return;

    const juce::SpinLock::ScopedLockType sl (positionLock);
    const auto next = mergeHostPosition (position, *hostPos, previousPpq.load());
    previousPpq = next.getPpqPosition().orFallback (0.0);
    anchorAt (next, anchorRate);
    freeRunning = false;
    position = next;
}

void CustomPlayHead::followHost (juce::AudioPlayHead* host, double sampleRate, int framesPerHostSample)
{
    if (host == nullptr)
        return;

    auto hostPos = host->getPosition();
    const juce::SpinLock::ScopedLockType sl (positionLock);

    // A host that says nothing this block: the count goes on.
    if (! hostPos.hasValue())
        return;

    // Converted to the count's frames before the comparison below: at 2 frames per host sample,
    // host sample 1000 is frame 2000.
    if (auto samples = hostPos->getTimeInSamples(); samples.hasValue() && framesPerHostSample != 1)
        hostPos->setTimeInSamples (*samples * framesPerHostSample);

    if (! freeRunning && anchorRate == sampleRate && hostContinues (*hostPos, position, beatsPerFrame))
    {
        // Both copies need the flags: position for readers now, anchor because the next advance
        // rebuilds position from it.
        anchor.setIsRecording (hostPos->getIsRecording());
        anchor.setIsLooping (hostPos->getIsLooping());
        position.setIsRecording (hostPos->getIsRecording());
        position.setIsLooping (hostPos->getIsLooping());
        return;
    }

    const auto next = mergeHostPosition (position, *hostPos, previousPpq.load());
    previousPpq = next.getPpqPosition().orFallback (0.0);
    anchorAt (next, sampleRate);
    freeRunning = false;
    position = next;
}

void CustomPlayHead::runFree (double sampleRate)
{
    const juce::SpinLock::ScopedLockType sl (positionLock);

    // Lets a caller come here every block without a new anchor, so the frame count keeps running.
    if (freeRunning && anchorRate == sampleRate && anchor.getIsPlaying())
        return;

    auto here = positionAfterAnchor();
    here.setIsPlaying (true);
    // positionAfterAnchor moves just the fields its anchor holds, so the sample time and the
    // musical position must have a value before they can run.
    here.setTimeInSamples (here.getTimeInSamples().orFallback (0));
    here.setPpqPosition (here.getPpqPosition().orFallback (0.0));
    anchorAt (here, sampleRate);
    freeRunning = true;
    position = here;
}

void CustomPlayHead::advance (int numFrames)
{
    const juce::SpinLock::ScopedLockType sl (positionLock);

    // Taken before the move, so the crossing tests below compare the two ends of the last advance.
    previousPpq = position.getPpqPosition().orFallback (0.0);
    framesFromAnchor += numFrames;

    // Counts free-running frames alone. Load and store are separate steps, which is enough because
    // there is a single writer.
    if (freeRunning)
        elapsedSamples = elapsedSamples.load() + numFrames;

    publishCounted();
}

void CustomPlayHead::moveMarkers (int numSamples, float sampleRate)
{
    runFree ((double) sampleRate);
    advance (numSamples);
}

void CustomPlayHead::setBpm (float bpm)
{
    const juce::SpinLock::ScopedLockType sl (positionLock);

    // The frames counted so far are settled at the old tempo first. Changing the tempo on the old
    // anchor would rescale them and make the position jump.
    auto here = positionAfterAnchor();
    here.setBpm ((double) bpm);
    anchorAt (here, anchorRate);
    position = here;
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

    // Beats count from 1: in 4/4, ppq 9.5 gives 9 % 4 + 1 = 2. The measure below counts from 0, so
    // the same position is in measure 2.
    return (int) (float) ppq() % sig->numerator + 1;
}

int CustomPlayHead::getCurrentMeasure() const noexcept
{
    const auto n = getBeatsPerMeasure();
    return n != 0 ? (int) (ppq() / n) : 0;
}

int CustomPlayHead::getCurrentEigth() const noexcept
{
    // An index from 0 to 7 for positions from zero on: ppq 5.5 is eighth 11, which gives 3.
    return read().getPpqPosition().hasValue() ? (int) (ppq() * 2.0) % 8 : 0;
}

int CustomPlayHead::getCurrentSixteenth() const noexcept
{
    return read().getPpqPosition().hasValue() ? (int) (ppq() * 4.0) % 16 : 0;
}

bool CustomPlayHead::isCrossingEigthNote() const noexcept
{
    // True when the last move passed into another eighth: going from 1.49 to 1.51 changes the
    // truncated value from 2 to 3.
    return (int) (ppq() * 2.0) != (int) (previousPpq * 2.0);
}

bool CustomPlayHead::isCrossingSixteenthNote() const noexcept
{
    return (int) (ppq() * 4.0) != (int) (previousPpq * 4.0);
}

double CustomPlayHead::getMeterPercentage() const noexcept
{
    // A fraction of four quarters, from 0 up to but not including 1 for positions from zero on:
    // ppq 5 gives 1.25, hence 0.25.
    const auto a = (float) (ppq() * 0.25);
    return (double) (a - (float) (int) a);
}
