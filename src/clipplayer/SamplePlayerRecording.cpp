// Loop recording and stacking: the input is written into the clip a measure at a time, a loop
// recording ends at a measure point and is folded by the helper thread, and overdubs mix into
// the loop with a fade-in and a decay of the old material.

#include "SamplePlayer.h"

#include "ClipTempo.h"
#include "LoopRecordHelper.h"

namespace SamplePlayerRecordingDetail
{
    /** Room reserved when a recording starts, so that it grows for that many measures without
        reallocating on the audio thread. */
    constexpr int measuresReserved = 16;
}

void SamplePlayer::recordNewClip()
{
    // A clip whose thread is still running is left untouched, so a call at that moment does
    // nothing.
    if (clip->isThreadRunning())
        return;

    clip->clear();
    const auto pos = sharedData->playHead.getPosition().orFallback (ClipTempo::Position());
    const auto measure = sharedData->getMeasureLengthSamples();

    // The room is reserved for the current measure length; the clip itself starts as one measure
    // of silence and is lengthened by recordBuffer.
    clip->reserve (measure * SamplePlayerRecordingDetail::measuresReserved);
    clip->setLength (measure, true);

    setParam (measureLengthBaseParam, 1.0f);
    setParam (tempoParam, 1.0f);
    setParam (speedParam, 0.0f);
    setParam (pitchSemisParam, 0.0f);

    if (getPlayMode() == Loop && measure > 0)
    {
        // The start is set one block before the host's place in the measure. The added measure
        // keeps the sum from going negative before the modulo: with a measure of 88200 and a block
        // of 512, phase 0.25 gives 21538 and phase 0 gives 87688.
        const auto phase = ClipTempo::measurePhaseOf (pos);
        const auto block = sharedData->getBlockSize();
        recordStartOffset = ((int) (phase * measure - block + measure)) % measure;
    }
    else
    {
        recordStartOffset = 0;
    }

    recordPosition = 0.0;
    getControlParameter (recordParam)->updateValue (1.0f, false, 0.0);
    // The flag goes up after the clip, the start offset and the write position are set, because
    // recordBuffer works from all three.
    recording = true;

    if (getPlayMode() == Loop)
    {
        isActive = true;
        isOn = true;
    }

    takeFocus();
    sendChangeMessage();
}

// Takes one block of input: appends it while recording, or mixes it into the loop while stacking.
// Channels 0 and 1 are both read, so the input must have two.
void SamplePlayer::recordBuffer (juce::AudioBuffer<float>& input)
{
    const auto n = input.getNumSamples();
    const auto measure = sharedData->getMeasureLengthSamples();

    if (isRecording())
    {
        const auto at = (int) recordPosition.load();

        // Grown a measure at a time (more when a block is longer than a measure), within the
        // room reserved when the recording began.
        auto newLength = clip->getLength();
        // Keeps at least 100 samples free behind the block. With a measure of 88200, a 512-sample
        // block at 87600 needs 88212, so the clip grows to 176400. The test on measure ends the
        // loop when there is no measure length to add.
        while (at + n + 100 >= newLength && measure > 0)
            newLength += measure;
        if (newLength != clip->getLength())
            clip->setLength (newLength, false);

        auto& target = clip->getBuffer();
        for (int c = 0; c < 2; ++c)
            target.copyFrom (c, at, input, c, 0, n);

        // Integer division counts the full measures since the start offset, and 1 is added for the
        // one being filled. The offset is below one measure, so a position before it truncates to
        // 0 and the count begins at 1.
        if (measure > 0)
            setParam (measureLengthBaseParam, (float) ((int) (recordPosition.load() - recordStartOffset.load()) / measure + 1));

        clip->rebuildCacheRegion (at, 2 * n);
        recordPosition = recordPosition.load() + n;
    }
    else if (isStacking() || stackGain > 0.0f)
    {
        const auto tempo = juce::jmax (0.001, (double) paramValue (tempoParam));
        const auto keep = (float) (paramValue (stackDecayParam) != 0.0f ? 1 : 0);
        const auto length = clip->getLength();
        // Input is resampled to the clip's own speed: at tempo 1.25, a block of 512 covers 640
        // clip samples.
        const auto written = (int) (tempo * n);
        const auto stackingNow = isStacking();
        auto& target = clip->getBuffer();
        const auto start = recordPosition.load();

        if (length > 0)
        {
            for (int k = 0; k < written; ++k)
            {
                // Linear interpolation between two input samples. At tempo 2, k = 3 gives t = 1.5,
                // so samples 1 and 2 are mixed half and half; the limits keep the last reads
                // inside the block.
                const auto t = (double) k / tempo;
                const auto i0 = juce::jlimit (0, n - 1, (int) t);
                const auto i1 = juce::jlimit (0, n - 1, i0 + 1);
                const auto w = (float) (t - std::floor (t));

                // A step of 0.001 per written sample makes a full fade last 1000 samples.
                stackGain = juce::jlimit (0.0f, 1.0f, stackGain + (stackingNow ? 0.001f : -0.001f));
                // With keep at 1 the old material stays at full level under the new layer. With
                // keep at 0 it drops by as much as the new layer rises.
                const auto g = stackingNow ? 1.0f - (1.0f - keep) * stackGain : 1.0f;
                // Wraps at the loop's end: in a loop of 88200, start 88100 and k = 200 write to
                // sample 100.
                const auto index = (int) std::fmod (start + length + k, (double) length);

                for (int c = 0; c < 2; ++c)
                {
                    const auto x = input.getSample (c, i0) + w * (input.getSample (c, i1) - input.getSample (c, i0));
                    auto* d = target.getWritePointer (c);
                    d[index] = g * d[index] + stackGain * x;
                }
            }

            clip->rebuildCacheRegion ((int) start, 10 * written);
            recordPosition = std::fmod (start + written, (double) length);
        }
    }

    // What is recorded is not heard through the player.
    input.clear();
}

// A stack or a one-shot recording ends at once. A loop recording is only marked here, and
// checkRollovers calls stopRecording when the host reaches the end point.
void SamplePlayer::triggerStopRecording()
{
    if (isStacking())
    {
        // Only the flags drop here; recordBuffer goes on mixing while stackGain falls to zero.
        recording = false;
        stacking = false;
    }
    else if (getPlayMode() != Loop)
    {
        stopRecording();
    }
    else
    {
        stopRecordingRequested = true;
        setPlayState (FinishingRecording);
    }

    outNode.calculateCurrentVolume();
}

void SamplePlayer::stopRecording()
{
    // Must be cleared before the setStacking call at the end, which would otherwise see a running
    // recording and merely store the request again.
    recording = false;
    const auto measure = sharedData->getMeasureLengthSamples();
    const auto recorded = recordPosition.load();

    if (getPlayMode() != Loop)
    {
        if (recorded < (double) clip->getLength())
            clip->setLength ((int) recorded, false);
    }
    else if (measure > 0)
    {
        // Splits the take into whole measures and a remainder. With a measure of 88200, a take of
        // 181912 gives whole = 176400 and c = 5512, so the copy gets 176400 and both loop points
        // land at about 0.031.
        const auto c = (double) ((int) recorded % measure);
        const auto whole = recorded - c;

        if (whole > 0.0 && (int) whole < clip->getLength())
        {
            recordThread->startCopy (juce::jmax (measure * (int) std::round (whole / measure), measure));
            inParam.setParamValue ((float) (c / whole));
            outParam.setParamValue ((float) (c / whole));
        }
        else
        {
            // Less than a measure: nothing to fold, and nothing will finish the request.
            stopRecordingRequested = false;
            setPlayState (Stopped);
        }
    }

    // The exchange reads and clears the request in one step, so one request starts stacking once.
    if (stackAfterRecording.exchange (false))
        setStacking (true, true);
}

// Turns a finished recording into a playing loop: resets speed and pitch, derives the measure
// count from the clip's length, and starts playback.
void SamplePlayer::recordFinished()
{
    setParam (tempoParam, 1.0f);
    setParam (pitchSemisParam, 0.0f);

    const auto pos = sharedData->playHead.getPosition().orFallback (ClipTempo::Position());
    const auto phase = ClipTempo::measurePhaseOf (pos);
    const auto m = (int) measureLengthAtRate (getSampleRate());

    if (m > 0)
        setParam (measureLengthBaseParam, (float) (clipLength() / m));

    setLooping (true);
    stopRecordingRequested = false;
    // Playback joins at the host's place within the measure instead of the clip's start: phase 0.5
    // of a measure of 88200 starts at sample 44100.
    play ((int) (phase * m), 1.0f, false);
    refreshPresetMeta (false);
    sendChangeMessage();
}

// Switching on during a recording is only remembered and carried out by stopRecording; switching
// off during one withdraws that request.
void SamplePlayer::setStacking (bool on, bool fromCurrentPosition)
{
    if (on)
    {
        if (! clipReady() && ! isRecording())
        {
            // An empty clip is given one measure of silence, so that there is a loop to mix into.
            const auto measure = sharedData->getMeasureLengthSamples();
            clip->setLength (measure, true);
        }

        if (isRecording())
        {
            stackAfterRecording = true;
            return;
        }

        // Takes the playback position as write position, so the layer lands where the clip is
        // playing. Otherwise writing goes on from where it last stood.
        if (fromCurrentPosition)
            recordPosition = position.load();

        isActive = true;
        isOn = true;
    }
    else if (isRecording())
    {
        stackAfterRecording = false;
        return;
    }

    stacking = on;

    // Record and Stack are switched together, and a parameter that already has the right state
    // sends no message.
    for (auto i : { (int) recordParam, (int) stackParam })
    {
        auto* p = getControlParameter (i);
        if ((p->getParamValue() != 0.0f) != on)
        {
            p->updateValue (on ? 1.0f : 0.0f, false, 0.0);
            p->getParam()->sendMessage (false);
        }
    }

    sendChangeMessage();
}
