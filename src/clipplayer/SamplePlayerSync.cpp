// Tempo sync: the speed that fits a loop to the host's measures, the slip position, the
// rollovers at which loops start and stop, and the clip's tempo and loop-length estimates.

#include "SamplePlayer.h"

#include "ClipTempo.h"

namespace SamplePlayerSyncDetail
{
    // Gives a default position when the host supplies none, so the callers need no check of their
    // own.
    ClipTempo::Position sharedPosition (const MySharedData& shared)
    {
        return shared.playHead.getPosition().orFallback (ClipTempo::Position());
    }
}

double SamplePlayer::measureLengthAtRate (double rate) const
{
    // Without a valid rate 44100 is assumed, so the measure length is still worked out from a
    // positive rate.
    return ClipTempo::measureLength (rate > 0.0 ? rate : 44100.0, SamplePlayerSyncDetail::sharedPosition (*sharedData));
}

// Returns the playing speed that makes the clip last as long as its measures do in the host. A
// result of 1 means unchanged speed and is also the answer when there is nothing to sync to.
double SamplePlayer::calculateSyncTempo() const
{
    const auto pos = SamplePlayerSyncDetail::sharedPosition (*sharedData);
    const auto bpm = ClipTempo::bpmOf (pos);

    if (bpm == 0.0)
        return 1.0;

    // A track follows the ratio of the tempos: host 126 and clip 120 give 1.05. The floor of 1
    // prevents a division by zero when the clip's tempo is not known.
    if (getPlayMode() == Track)
        return bpm / juce::jmax (1.0, (double) clipBpm.load());

    if (getPlayMode() != Loop || ! clipReady() || isRecording())
        return 1.0;

    const auto m = ClipTempo::measureLength (sharedData->getSampleRate(), pos);
    const auto measures = (double) paramValue (measureLengthBaseParam);
    // With a host measure of 88200, a clip of 211680 samples counted as 2 measures gives 211680 /
    // 176400 = 1.2, so it plays a fifth faster.
    return measures > 0.0 ? (double) clipLength() / (m * measures) : 1.0;
}

// Brings speed, pitch and position back in line with the host. The resync parameter acts as a
// latch: while it is on, further calls return at once, and checkSyncing releases it.
void SamplePlayer::resync()
{
    if (isLoadingOrSaving() || isParamOn (resyncParam))
        return;

    // Set before the checks below, so the latch is also on when there is no clip or no play head.
    setParam (resyncParam, 1.0f);
    setParam (freqParam, 1.0f);
    setParam (speedParam, 0.0f);
    setParam (pitchSemisParam, 0.0f);

    if (! clipReady() || isRecording() || getPlayHead() == nullptr)
        return;

    if (isTrack())
    {
        const auto bpm = ClipTempo::bpmOf (SamplePlayerSyncDetail::sharedPosition (*sharedData));
        setParam (tempoParam, bpm == 0.0 ? 1.0f : (float) (bpm / juce::jmax (1.0, (double) clipBpm.load())));
    }
    else if (getPlayMode() != Loop)
    {
        setParam (tempoParam, 1.0f);
    }
    else
    {
        setParam (tempoParam, (float) calculateSyncTempo());
        if (isParamOn (syncLockParam))
            syncPosition();
    }

    if (getPlayMode() == Loop && isParamOn (syncLockParam) && ! isTrack())
        resetSlipPosToMaster();
}

void SamplePlayer::syncPitch()
{
    setParam (pitchSemisParam, 0.0f);
}

void SamplePlayer::syncPosition()
{
    if (clipReady() && isParamOn (syncLockParam) && ! isTrack())
        resetSlipPosToMaster();
}

// Translates the host's position into a sample of the loop. Modes other than Loop, and a host
// without a time signature, give 0.
void SamplePlayer::resetSlipPosToMaster()
{
    if (getPlayMode() != Loop)
    {
        slipPosition = 0.0;
        return;
    }

    const auto pos = SamplePlayerSyncDetail::sharedPosition (*sharedData);
    const auto numerator = pos.getTimeSignature().hasValue() ? pos.getTimeSignature()->numerator : 0;
    // The loop's length in quarter notes: 4/4 with 2 measures gives 8.
    const auto quarterNotes = (double) numerator * (double) paramValue (measureLengthBaseParam);

    if (quarterNotes <= 0.0)
    {
        slipPosition = 0.0;
        return;
    }

    const auto ppq = pos.getPpqPosition().orFallback (0.0);
    // With 8 quarter notes and a clip of 176400 samples, a host position of 13 leaves 5, and 5 / 8
    // of the clip is sample 110250.
    slipPosition = (double) (int) (std::fmod (ppq, quarterNotes) / quarterNotes * (double) clipLength());
}

// Releases the latch once the slip position and the playing position differ, so that the next
// resync takes effect.
void SamplePlayer::checkSyncing()
{
    if (isParamOn (syncPositionParam) && slipPosition.load() != position.load())
        setParam (resyncParam, 0.0f);
}

// Gives 120 when there is no clip and 0 for a track; otherwise the tempo is estimated from the
// clip's length.
float SamplePlayer::getBPM() const
{
    if (! clipReady())
        return 120.0f;
    if (isTrack())
        return 0.0f;

    return ClipTempo::estimateBpm ((double) clipLength(), (int) sharedData->getSampleRate());
}

double SamplePlayer::calculateEntryMeterPerc() const
{
    const auto x = (double) paramValue (measureLengthBaseParam) * (double) inParam.getParamValue();
    return x - (double) (juce::int64) x;
}

void SamplePlayer::setSyncedLength (float measures)
{
    // A length of zero is ignored, as is a call without a play head.
    if (measures == 0.0f || getPlayHead() == nullptr)
        return;

    setParam (measureLengthBaseParam, measures);

    if (isParamOn (syncLockParam) && ! isLoadingOrSaving())
        resync();
}

// A length of 0 stands for the whole clip. If no measure count can be derived, the loop settings
// stay as they are; otherwise the loop is opened to the full clip.
void SamplePlayer::setToLikelyLoopLength (double length)
{
    if (length == 0.0)
        length = (double) clipLength();

    // Without a rate the length says nothing about measures.
    const auto measures = ClipTempo::likelyMeasures (length, (int) getSampleRate());
    if (measures <= 0.0)
        return;

    setParam (measureLengthBaseParam, (float) measures);
    inParam.setParamValue (0.0f);
    outParam.setParamValue (1.0f);
}

void SamplePlayer::calculateLoopRepeats()
{
    if (! clipReady())
        return;

    const auto k = ClipTempo::loopRepeats ((double) clipLength(), measureLengthAtRate (getSampleRate()));

    // Without a play head the count is worked out but not applied.
    if (getPlayHead() != nullptr)
    {
        setParam (measureLengthBaseParam, (float) k);
        if (isParamOn (syncLockParam) && ! isLoadingOrSaving())
            resync();
    }
}

double SamplePlayer::getCurrentPlayLength() const
{
    if (getPlayHead() == nullptr)
        return (double) paramValue (measureLengthBaseParam);

    const auto tempo = juce::jmax (1.0e-6, (double) paramValue (tempoParam));
    // Length in host measures at the current speed: 176400 samples with a measure of 88200 at
    // tempo 2 last 1 measure.
    return (double) clipLength() / measureLengthAtRate (getSampleRate()) / tempo;
}

void SamplePlayer::adjustFreqToGetTo (int target)
{
    if (sharedData->getBlockSize() <= 0 || sampleRate <= 0.0)
        return;

    // The speed that covers the distance in a tenth of a second. At 44100 Hz a target 8820 samples
    // ahead gives 2, and one behind gives a negative speed.
    const auto r = ((double) target - position.load()) / (sampleRate * 0.1);

    // Beyond 32, which is 3.2 seconds of audio, the player jumps to the target instead of running
    // towards it. Nearer targets are approached at no more than 16 times the speed, so the
    // farthest of them take longer than a tenth of a second.
    if (std::abs (r) > 32.0)
    {
        setParam (freqParam, (float) juce::jlimit (-4.0, 4.0, r));
        play (target, 1.0f, false);
    }
    else
    {
        setParam (freqParam, (float) juce::jlimit (-16.0, 16.0, r));
    }
}

void SamplePlayer::setClipLength (int newLength, bool clearContent)
{
    clip->setLength (newLength, clearContent);
}

//==============================================================================
void SamplePlayer::followTransportTempo (const juce::AudioPlayHead::PositionInfo& pos)
{
    // Under "Sync Lock" a loop and a track keep to the host's tempo as it is now, not as it
    // was when the clip was loaded or resynchronised; "Tempo" shows the speed (to a part in a
    // thousand, so that a drifting host does not announce a change every block).
    double tempo = 0.0;

    if (isParamOn (syncLockParam) && ! isRecording() && clipReady())
    {
        if (isTrack() || getPlayMode() == Track)
        {
            const auto bpm = ClipTempo::bpmOf (pos);
            tempo = bpm == 0.0 ? 1.0 : bpm / juce::jmax (1.0, (double) clipBpm.load());
        }
        else if (getPlayMode() == Loop)
        {
            tempo = calculateSyncTempo();
        }
    }

    // Zero means that there is no tempo to follow. The tempo parameter then keeps its last value.
    if (tempo <= 0.0)
    {
        syncedTempo = 0.0;
        return;
    }

    // Keeps an extreme ratio between an eighth and eight times the normal speed.
    tempo = juce::jlimit (0.125, 8.0, tempo);
    syncedTempo = tempo;

    if (std::abs (tempo - (double) paramValue (tempoParam)) > 1.0e-3 * tempo)
        setParam (tempoParam, (float) tempo);
}

// Runs through a block of n samples and acts on what falls inside it, in this order: the end of a
// recording, the end of a stack, a launch, and the stop of a loop that was switched off.
void SamplePlayer::checkRollovers (const juce::AudioPlayHead::PositionInfo& pos, int n)
{
    const auto phase = ClipTempo::measurePhaseOf (pos);
    const auto measure = sharedData->getMeasureLengthSamples();
    const auto freq = (double) paramValue (freqParam);
    const auto measures = (double) paramValue (measureLengthBaseParam);
    const auto in = (double) inParam.getParamValue();
    const auto p = (int) (phase * measure);

    // A loop recording ends one sixteenth of a measure after the measure point it began at.
    if (isRecording() && stopRecordingRequested.load())
    {
        const auto a = measure / 16 + recordStartOffset.load();
        const auto b = (double) a + freq * n;
        // When the window reaches past the measure's end, the host position is moved up by one
        // measure to match. With a measure of 88200 and an offset of 87688, a is 93200 and b is
        // 93712 for 512 samples; p = 5100 becomes 93300 and falls inside.
        const auto t = b < (double) measure ? p : (int) (measure + p);
        if ((double) a <= (double) t && (double) t <= b)
            stopRecording();
    }

    // A stack requested to end does so once its write position has come round.
    if (isStacking() && stopRecordingRequested.load())
    {
        const auto r = recordPosition.load();
        // A position smaller than one block's advance means that the write position has just
        // wrapped to the start.
        if ((int) r < (int) (rateSmoother.current * (float) n) || r > (double) clipLength())
        {
            stopRecordingRequested = false;
            setStacking (false, true);
        }
    }

    const auto length = (double) clipLength();

    // Entrance type 0 launches at once, in the last branch; the others wait for the launch point.
    if (entranceType.load() != 0)
    {
        // The launch point within the measure, and the sample of this block at which the
        // host's measure position reaches it (if it does).
        const auto launch = (int) (std::fmod (measures * in, 1.0) * measure);
        // Samples from now until the launch point, wrapped into one measure: launch 0 with p =
        // 88000 in a measure of 88200 gives 200. The inner modulo can be negative, hence the added
        // measure.
        const auto offset = measure > 0 ? ((launch - p) % measure + measure) % measure : 0;

        if (offset < n)
        {
            if (getPlayMode() == Loop && isOn.load() && ! isActive.load() && isLoaded())
            {
                isActive = true;
                slipPosition = (double) launch;
                resync();
                // The in point is queued with its offset, so the start falls on the exact sample
                // within the block.
                blockPoints.add ({ in * length, offset, 1.0f });
                sendChangeMessage();
            }
            else if (isTrack())
            {
                // A track waits for the launch point both to start and to stop.
                if (isOn.load() && ! isActive.load())
                {
                    isActive = true;
                    slipPosition = in * length;
                    sendChangeMessage();
                }
                else if (! isOn.load() && isActive.load())
                {
                    isActive = false;
                    envelope.stopPlaying (true);
                    sendChangeMessage();
                }
            }
        }
    }
    else if (getPlayMode() == Loop && isOn.load() && ! isActive.load())
    {
        isActive = true;
        blockPoints.add ({ in * length, 0, 1.0f });
        sendChangeMessage();
    }

    // A loop switched off stops at its out point, at a measure of the clip.
    if (isPlaying() && getPlayMode() == Loop && isActive.load() && ! isOn.load() && length > 0.0)
    {
        const auto clipMeasure = measures > 0.0 ? length / measures : length;
        // The modulo turns an out point at the very end into 0, the place where the loop wraps.
        auto o = std::fmod ((double) (int) (length * (double) outParam.getParamValue()), length);
        auto x = position.load();

        if (entranceType.load() != 0 && clipMeasure >= 1.0)
        {
            // Comparing within one measure lets the loop stop at the next matching measure instead
            // of playing to its end. With 2 measures in 176400 samples and out at 1.0, position
            // 88300 becomes 100 and stops within a 512-sample block.
            o = std::fmod (o, clipMeasure);
            x = std::fmod (x, clipMeasure);
        }

        // The window is as long as the distance played in this block; the absolute rate keeps it
        // positive for reverse play.
        if (o <= x && x <= o + n * std::abs (currentRate()))
        {
            isActive = false;
            envelope.stopPlaying (true);
            stop();
            sendChangeMessage();
        }
    }
}
