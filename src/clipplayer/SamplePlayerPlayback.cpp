// The clip player's block: play points from launches, plays, cues and the slice loop, the
// smoothed per-sample rate, rendering with click-free jumps, and the transport operations.

#include "SamplePlayer.h"

#include "LoopRecordHelper.h"

// Moves along a straight ramp, one step per sample. The last step is replaced by the target
// itself, so rounding errors added up over the ramp do not remain in the rate.
float SamplePlayer::RateSmoother::next() noexcept
{
    if (stepsLeft > 0)
    {
        current += step;
        if (--stepsLeft == 0)
            current = target;
    }

    return current;
}

// Maps velocity to decibels between -80 and 0 through a fifth root. Velocity 1 gives 0 dB and gain
// 1; 0.5 gives 0.871, about -10.4 dB and gain 0.30; 0 gives -80 dB, a gain of 0.0001. Values
// outside 0 to 1 are clamped.
float SamplePlayer::velocityToGain (float velocity) noexcept
{
    const auto g = juce::jmin (1.0f, std::pow (juce::jmax (0.0f, velocity), 0.2f));
    const auto db = 80.0f * g - 80.0f;
    return db > -100.0f ? std::pow (10.0f, db / 20.0f) : 0.0f;
}

// Compares with the thread id that processBlock_internal() stores at the start of each block.
// addPlayPoint() depends on it to choose its list.
bool SamplePlayer::onAudioThread() const noexcept
{
    return audioThread.load() == juce::Thread::getCurrentThreadId();
}

double SamplePlayer::currentRate() const
{
    // Under tempo sync "Tempo" is the speed that fits the loop (or track) to the host's
    // measures, so it plays at that speed on top of "Freq" and "Speed".
    const auto synced = syncedTempo.load();
    // "Speed" counts in semitones: 12 doubles the rate and -12 halves it. A synced tempo above 0
    // takes the place of the "Tempo" parameter, it does not multiply it.
    const auto speed = paramValue (speedParam);
    return (double) paramValue (freqParam) * (speed == 0.0f ? 1.0 : std::pow (2.0, (double) speed / 12.0))
         * (synced > 0.0 ? synced : (double) paramValue (tempoParam));
}

void SamplePlayer::addFade (double from, const juce::AudioBuffer<float>& source, float speed, int offset)
{
    skipFader.addFade (from, source, 1.0f, speed, offset);
    // Counts how long processFades() must keep running the fader. With a fade of 480 samples and
    // offset 0 that is 961 samples.
    fadeSamplesLeft = offset + 2 * skipFader.getFadeLength() + 1;
}

void SamplePlayer::processFades (int start, int end)
{
    // Once its fades have run out the fader would only multiply by 1 and add zeros.
    if (fadeSamplesLeft <= 0 || end <= start)
        return;

    skipFader.processFades (juce::dsp::AudioBlock<float> (playBuffer).getSubBlock ((size_t) start, (size_t) (end - start)));
    fadeSamplesLeft -= end - start;
}

//==============================================================================
void SamplePlayer::prepareToPlay_internal (double rate, int blockSize)
{
    sampleRate = rate;

    // The ramp lasts 50 ms, 2400 samples at 48 kHz. Setting current and target alike means
    // playback does not begin with a glide from an old rate.
    rateSmoother.rampLength = (int) std::floor (rate * 0.05);
    rateSmoother.current = rateSmoother.target = (float) currentRate();
    rateSmoother.stepsLeft = 0;

    envelope.setSampleRate ((int) rate);

    playBuffer.setSize (2, blockSize);
    playBuffer.clear();
    // Reserved here so that the per-sample arrays need not allocate on the audio thread as long as
    // blocks stay within ten times the announced size.
    freqPath.ensureStorageAllocated (10 * blockSize);
    freqSlice.ensureStorageAllocated (10 * blockSize);

    // A hundredth of a second, 480 samples at 48 kHz. The fade buffer has the same length because
    // it holds the audio of one outgoing voice.
    const auto fadeLength = (int) (rate / 100.0);
    skipFader.setFadeLength (fadeLength);
    fadeBuffer.setSize (2, fadeLength);
    fadeBuffer.clear();

    // A clip read at another rate is read again at this one.
    if (const auto file = clip->getLoadedFile(); file != juce::File() && clip->getSampleRate() != (float) rate)
    {
        clip->setSampleRate ((float) rate);
        clip->clear();
        clip->loadFileToClip (file, false);
    }

    clip->setSampleRate ((float) rate);
}

void SamplePlayer::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Has to be set before anything in the block asks onAudioThread().
    audioThread = juce::Thread::getCurrentThreadId();

    // Points queued during a load stay in pendingPoints, as this returns before they are drained.
    if (clip->isLoading())
    {
        playBuffer.clear();
        buffer.clear();
        return;
    }

    const auto n = buffer.getNumSamples();
    if (playBuffer.getNumSamples() != n)
        playBuffer.setSize (2, n, false, false, true);

    if (n == 0 || getPlayHead() == nullptr)
        return;

    // The modulators and learnt controls have had this control block's pass before this
    // call; a second pass here would step them twice a block (an LFO at twice its rate, an
    // envelope through its stages in half the time) and hand each MIDI message over twice.
    playBuffer.clear();
    // Moves the requests of other threads into the block's own list. The steps below add theirs to
    // the same list, and buildOutput() plays and empties it.
    pendingPoints.drainInto (blockPoints);

    const auto pos = sharedData->playHead.getPosition().orFallback (juce::AudioPlayHead::PositionInfo());

    // A loop waits for the host to play; until then the block passes through and the
    // requests wait.
    if (getPlayMode() == Loop && ! pos.getIsPlaying())
        return;

    processInsetLoop (n);
    buildPlayRealTime (n);

    const auto mode = getPlayMode();
    if (! blockPoints.isEmpty() && (mode == Drum || mode == Sample) && clipReady() && ! isTrack())
    {
        float v = 0.0f;
        // The last press decides the gain: velocities 0.4 and then 0.8 give that of 0.8. In Sample
        // mode a release after the press sets v back to 0, and the gain stays as it was.
        for (const auto& p : blockPoints)
        {
            if (p.velocity != 0.0f)
                v = p.velocity;
            else if (mode == Sample)
            {
                isActive = false;
                envelope.stopPlaying (true);
                v = 0.0f;
            }
        }

        if (v != 0.0f)
            velocityGain = velocityToGain (v);

        outNode.scaleVolumeTarget (velocityGain.load());
        outNode.calculateCurrentVolume();
    }

    followTransportTempo (pos);
    checkRollovers (pos, n);
    buildOutput (buffer);

    // playBuffer has two channels; further output channels repeat the second one.
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        buffer.copyFrom (c, 0, playBuffer, juce::jmin (c, playBuffer.getNumChannels() - 1), 0, n);

    // Kept for the next block, where buildFreqPath() uses it to tell a voice that starts from one
    // that goes on.
    wasPlaying = isPlaying();
}

//==============================================================================
void SamplePlayer::processInsetLoop (int n)
{
    if (! isPlaying())
        return;

    if (paramValue (sliceTriggerParam) <= 0.0f)
    {
        // Forgets the start, so that the next time the trigger goes on the slice begins where the
        // clip is then.
        sliceStart = -1.0;
        return;
    }

    if (sliceStart < 0.0)
        sliceStart = position.load();

    const auto bpm = getBPM();
    // The slice length counts in units of four beats. At 120 BPM the divisor is 0.5, so a length
    // of 0.25 at 48 kHz is 24,000 samples. A tempo of 0 is treated as 120.
    const auto length = (double) paramValue (sliceLengthParam) * sampleRate / (bpm != 0.0f ? (double) bpm / 240.0 : 0.5);
    // A slice shorter than one sample would add a play point on every sample of the block.
    if (length < 1.0)
        return;

    auto p = position.load();
    for (int i = 0; i < n; ++i, p += 1.0)
    {
        if (p < sliceStart || p >= sliceStart + length)
        {
            // With a start of 1000 and a length of 24,000, reaching 25,000 adds a jump back to
            // 1000 at exactly that sample.
            blockPoints.add ({ sliceStart, i, 1.0f });
            p = sliceStart;
        }
    }
}

void SamplePlayer::buildPlayRealTime (int n)
{
    const auto now = juce::Time::getMillisecondCounter();
    const auto length = (double) clipLength();
    bool stopAtEnd = false;

    for (auto trigger : { (int) playParam, (int) launchParam })
    {
        getControlParameter (trigger)->getParam()->takeRealTimePoints (timedPoints);

        for (const auto& point : timedPoints)
        {
            const auto v = point.value;
            const auto t = point.time;

            if (getPlayMode() == Loop && doubleTapStacks.load() && v > 0.0f && now - lastTriggerTime <= 299)
            {
                const auto on = ! isStacking();
                getControlParameter (recordParam)->updateValue (on ? 1.0f : 0.0f, false, 0.0);
                setStacking (on, true);
            }

            lastTriggerTime = now;

            if (v == 0.0f)
            {
                // The stop waits until the points have been read, so a press that follows the
                // release in the same block can withdraw it.
                if (getPlayMode() == Sample)
                    stopAtEnd = true;
            }
            else if (isRecording())
            {
                triggerStopRecording();
            }
            else if (! clipReady())
            {
                // This runs on the audio thread, so the start of a recording is handed over
                // instead of being done here.
                if (armToRec)
                    recordOnMessageThread.trigger();
            }
            else if (isStacking())
            {
                setStacking (false, true);
            }
            else if (getPlayMode() != Loop)
            {
                if (isPlaying() && isTrack() && ! isRecordThreadRunning())
                {
                    stop();
                }
                else if (v > 0.0f && ! isRecording())
                {
                    // The first cue is the start. An unset one is negative and is clamped to the
                    // beginning of the clip.
                    const auto start = (double) juce::jmax (0.0f, cuePoints[0].load()) * length;
                    const auto offset = juce::jlimit (0, n - 1, (int) t);
                    // A press from before this block starts at sample 0 but further into the clip
                    // by the time missed: t = -100 with a start of 0 gives position 100.
                    blockPoints.add ({ t < 0.0 ? start - t : start, offset, v });
                    focusedSampler() = this;
                    stopAtEnd = false;
                }
            }
            else
            {
                toggleOnOff();
            }
        }
    }

    // Holding "Launch" of a loop for two seconds empties the player.
    if (auto* launch = getControlParameter (launchParam); launch->getParamValue() != 0.0f && getPlayMode() == Loop)
    {
        const auto held = now - launch->getParam()->getLastChangeMs();
        // The window closes after half a second, so a button held on and on does not keep asking
        // for the player to be cleared.
        if (held > 2000 && held <= 2499)
        {
            if (isLoading())
                launch->updateValue (0.0f, true, 0.0);
            else
                clearOnMessageThread.trigger();
        }
    }

    if (stopAtEnd)
        stop();

    for (int j = 0; j < numCues; ++j)
    {
        getControlParameter (firstCueParam + j)->getParam()->takeRealTimePoints (timedPoints);

        for (const auto& point : timedPoints)
        {
            const auto cue = (double) cuePoints[(size_t) j].load();
            const auto at = length > 0.0 ? position.load() / length : 0.0;

            // Pressing an unset cue during playback stores the current position as its fraction
            // instead of jumping. With 12,000 frames played of 48,000 the cue becomes 0.25.
            if (cue * length < 0.0 && point.value == 1.0f && isPlaying() && at > 0.0 && at < 1.0)
            {
                cuePoints[(size_t) j] = (float) at;
                sendChangeMessage();
                getControlParameter (firstCueParam + j)->sendChangeMessage();
                continue;
            }

            const auto o = (int) point.time;
            // Presses more than 10,000 samples old are too late to act on.
            if (o < -10000)
                continue;

            if (point.value != 0.0f)
            {
                // A late press is made up for as above: a cue at 0.25 of 48,000 frames with o =
                // -50 starts at 12,050 on the block's first sample.
                blockPoints.add ({ (double) (int) (cue * length) - juce::jmin (o, 0), juce::jlimit (0, n - 1, o), point.value });
                stopAtEnd = false;
            }
            else if (getPlayMode() == Sample)
            {
                stopAtEnd = true;
            }
        }

        if (stopAtEnd)
            stop();
    }
}

//==============================================================================
void SamplePlayer::buildFreqPath (int n)
{
    auto rate = (float) currentRate();

    if (isScratching() && isParamOn (resyncParam))
        getControlParameter (resyncParam)->updateValue (0.0f, true, 0.0);

    if (freqPath.size() < n)
        freqPath.insertMultiple (freqPath.size(), 0.0f, n - freqPath.size());

    auto& s = rateSmoother;
    // The tolerance grows with the rate, so rounding noise in the product does not restart the
    // ramp.
    if (std::abs (rate - s.target) > 1.0e-6f * juce::jmax (1.0f, std::abs (rate)))
    {
        // A voice that was silent starts at its speed; a playing one glides to it.
        if (s.rampLength < 1 || ! wasPlaying)
        {
            s.current = s.target = rate;
            s.stepsLeft = 0;
        }
        else
        {
            s.target = rate;
            s.stepsLeft = s.rampLength;
            // The glide starts from the current rate, not the old target, so a change in the
            // middle of a ramp causes no jump. From 1.0 to 1.5 over 2400 samples the step is about
            // 0.0002.
            s.step = (rate - s.current) / (float) s.rampLength;
        }
    }
    else if (! wasPlaying && s.stepsLeft == 0)
    {
        s.current = s.target;
    }

    for (int k = 0; k < n; ++k)
        freqPath.getReference (k) = s.next();
}

void SamplePlayer::renderSegment (double from, int start, int end, bool lastSegment)
{
    const auto count = end - start;
    if (count <= 0)
        return;

    // The resampler is given an array that begins at its own first sample, so the segment's part
    // of the path is copied out.
    freqSlice.clearQuick();
    freqSlice.addArray (freqPath.getRawDataPointer() + start, count);

    const auto loop = getPlayMode() == Loop;
    const auto forward = freqSlice.getFirst() > 0.0f;
    const auto length = clip->getLength();
    // Reading forwards begins at the next whole frame, backwards at the one before: 10.4 gives 11
    // or 10. The last segment of a loop uses the lower frame in both directions.
    const auto readIndex = forward && ! (lastSegment && loop) ? (int) std::ceil (from) : (int) std::floor (from);

    for (auto* r : { &resamplerL, &resamplerR })
    {
        // Each segment can begin somewhere else in the clip, so the read state of the previous one
        // must not carry over.
        r->filteredIndex = readIndex;
        r->indexA = r->indexB = -1;
    }

    const auto& source = clip->getBuffer();
    resamplerL.resample (playBuffer.getWritePointer (0, start), source.getReadPointer (0), length, (float) from, freqSlice, loop);
    resamplerR.resample (playBuffer.getWritePointer (1, start), source.getReadPointer (juce::jmin (1, source.getNumChannels() - 1)),
                         length, (float) from, freqSlice, loop);
}

void SamplePlayer::applyPendingStop()
{
    // The exchange takes the request exactly once, even if stop() was called on another thread. It
    // is used up also when no clip is ready.
    if (! stopPending.exchange (false) || ! clipReady())
        return;

    // This runs before buildFreqPath(), so the path still holds rates from an earlier block, which
    // the fading voice goes on with.
    const auto r = freqPath.isEmpty() ? rateSmoother.current : freqPath.getLast();
    addFade (position.load(), clip->getBuffer(), r, 0);
}

void SamplePlayer::buildOutput (juce::AudioBuffer<float>& buffer)
{
    const auto n = buffer.getNumSamples();
    // Held until the method returns, as the clip's samples are read throughout. If access is not
    // granted, the block's points are dropped and only running fades are heard.
    const AudioClip::ReadAccess access (*clip);

    if (! access || (! clipReady() && ! isRecording()))
    {
        blockPoints.clear();
        processFades (0, n);
        return;
    }

    applyPendingStop();

    const auto playing = isPlaying();

    if (freqPath.size() < n)
        freqPath.insertMultiple (freqPath.size(), 0.0f, n - freqPath.size());

    if (! blockPoints.isEmpty() || playing)
        buildFreqPath (n);

    if (isRecording() || isStacking() || stackGain > 0.0f)
    {
        // The input passes through playBuffer to the recorder and must be taken before both
        // buffers are cleared for the output.
        for (int c = 0; c < 2; ++c)
            playBuffer.copyFrom (c, 0, buffer, juce::jmin (c, buffer.getNumChannels() - 1), 0, n);
        recordBuffer (playBuffer);
    }

    buffer.clear();
    playBuffer.clear();

    if (blockPoints.isEmpty() && ! playing)
    {
        processFades (0, n);
        return;
    }

    // The points come from several sources in no common order, while the loop below can only move
    // forwards through the block.
    blockPoints.sortByOffset();

    const auto length = (double) clip->getLength();
    const auto loop = getPlayMode() == Loop;
    auto sounding = playing;
    // p is the position in the clip and s the output sample reached so far. With 512 samples and
    // one point at 200, samples 0 to 199 continue the old voice and 200 to 511 play from the new
    // position.
    auto p = position.load();
    int s = 0;

    auto advance = [this] (int from, int to)
    {
        // The distance covered is the sum of the rates: 200 samples at 1.5 move 300 frames.
        double sum = 0.0;
        for (int k = from; k < to; ++k)
            sum += (double) freqPath.getUnchecked (k);
        return sum;
    };

    for (const auto& point : blockPoints)
    {
        // A release marks where a held sample lets go; it is not a place to jump to.
        if (point.velocity == 0.0f)
            continue;

        // The lower limit s keeps a point from reaching back into samples already rendered.
        const auto o = juce::jlimit (s, n, point.offset);

        if (sounding && o > s)
        {
            renderSegment (p, s, o, false);
            p += advance (s, o);
            // Adding the length first also wraps reverse play: with 1000 frames, -10 becomes 990
            // and 1010 becomes 10.
            if (loop && length > 0.0)
                p = std::fmod (p + length, length);
        }

        // Fades already running are applied up to the jump before a new one is added there.
        processFades (s, o);

        setPlayState (Playing);

        // The voice left behind fades out from where it would have gone on.
        if (sounding && point.position != p && skipFader.getFadeLength() > 0 && o < n)
        {
            // The old voice is rendered ahead into fadeBuffer at the rate of this sample. The
            // buffer already contains that speed, so the fader plays it from 0 at a rate of 1.
            const auto r = freqPath.getUnchecked (o);
            const auto fadeCount = fadeBuffer.getNumSamples();
            const auto& source = clip->getBuffer();
            resamplerL.resampleConstantRate (fadeBuffer.getWritePointer (0), source.getReadPointer (0), (int) length, (float) p, fadeCount, r, loop);
            resamplerR.resampleConstantRate (fadeBuffer.getWritePointer (1), source.getReadPointer (juce::jmin (1, source.getNumChannels() - 1)),
                                             (int) length, (float) p, fadeCount, r, loop);
            addFade (0.0, fadeBuffer, 1.0f, 0);
        }

        p = point.position;
        s = o;
        sounding = true;
    }

    if (sounding && s < n)
    {
        renderSegment (p, s, n, true);
        p += advance (s, n);
        if (loop && length > 0.0)
            p = std::fmod (p + length, length);
    }

    processFades (s, n);
    // Written once per block, so other threads see the position at the end of a block and none of
    // the steps between.
    position = p;
    blockPoints.clear();

    // Outside a loop the clip ends where its material does.
    if (sounding && ! loop && (p >= length || p < 0.0) && getPlayState() == Playing)
        setPlayState (Stopped);
}

//==============================================================================
void SamplePlayer::updateVelocityGain (float velocity)
{
    velocityGain = velocityToGain (velocity);
    outNode.scaleVolumeTarget (velocityGain.load());
}

void SamplePlayer::play (int startPosition, float velocity, bool focus)
{
    const auto length = (double) clipLength();
    double start = startPosition;

    // -1 stands for the first cue, whose fraction is turned into a whole frame.
    if (startPosition == -1)
        start = (double) (int) ((double) cuePoints[0].load() * length);

    if (! clipReady())
        return;

    // The point has a fixed velocity of 1; the velocity passed in acts through the gain set below.
    addPlayPoint (start, 0.0, 1.0f);

    if (! isParamOn (syncPositionParam) && ! isParamOn (syncLockParam))
        slipPosition = start;

    updateVelocityGain (velocity);

    if (focus)
        takeFocus();

    outNode.calculateCurrentVolume();
}

// Inside the block the point can go straight into the block's list; from another thread it goes to
// pendingPoints and is picked up by the next block that drains it. Negative offsets become 0.
void SamplePlayer::addPlayPoint (double at, double offset, float velocity)
{
    const PlayPoint point { at, juce::jmax (0, (int) offset), velocity };

    if (onAudioThread())
        blockPoints.add (point);
    else
        pendingPoints.add (point);
}

void SamplePlayer::triggerCue (int cue, float, bool focus)
{
    if (! clipReady())
        return;

    // An index outside the cues plays from the beginning. The velocity argument is ignored and 1
    // is used.
    const auto c = juce::isPositiveAndBelow (cue, (int) numCues) ? cuePoints[(size_t) cue].load() : 0.0f;
    play ((int) (c * (float) clipLength()), 1.0f, focus);
}

void SamplePlayer::setCuePoint (int cue, float fraction)
{
    jassert (juce::isPositiveAndBelow (cue, (int) numCues));
    if (! juce::isPositiveAndBelow (cue, (int) numCues))
        return;

    cuePoints[(size_t) cue] = fraction;
    sendChangeMessage();
}

void SamplePlayer::stop()
{
    // The fade-out of the clip from where it stands is made by the next block.
    if (isPlaying())
        stopPending = true;

    // Must follow the isPlaying() test above, which decides on the fade and depends on this state.
    setPlayState (Stopped);
    stacking = false;
    envelope.stopPlaying (true);
}

// Only a Sample ends on release. In the other modes the release stops a voice only once it has
// reached the end of the clip.
void SamplePlayer::releaseSample()
{
    if (getPlayMode() == Sample)
        stop();
    else if (isPlaying() && clipLength() > 0 && position.load() / (double) clipLength() >= 1.0)
        stop();
}

void SamplePlayer::resetSampler()
{
    enabledParam.setParamValue (1.0f);
    outNode.pan.setParamValue (0.0f);

    // Four cues at the quarters of the clip; the other four are unset.
    const float cues[numCues] { 0.0f, 0.25f, 0.5f, 0.75f, -1.0f, -1.0f, -1.0f, -1.0f };
    for (int i = 0; i < numCues; ++i)
        cuePoints[(size_t) i] = cues[i];

    setParam (sliceTriggerParam, 0.0f);
    reset();

    if (isPlaying() && ! isRecording())
        slipPosition = 0.0;
}

void SamplePlayer::clear()
{
    setDirty (true);
    setParam (launchParam, 0.0f);

    if (isPlaying())
        stop();

    isActive = false;
    isOn = false;
    envelope.reset();
    clearMetaAndState();
    reset();

    setParam (speedParam, 0.0f);
    setParam (pitchSemisParam, 0.0f);
    setParam (tempoParam, 1.0f);
    stopRecordingRequested = false;
    getControlParameter (recordParam)->updateValue (0.0f, false, 0.0);
    getControlParameter (stackParam)->updateValue (0.0f, false, 0.0);
    recording = false;
    stacking = false;

    clip->clear();
    // Comes last, because the stop() above sets the state to Stopped.
    setPlayState (Empty);
}

void SamplePlayer::skipToMeasurePos (float fraction)
{
    const auto m = sharedData->getMeasureLengthSamples();
    if (m <= 0)
        return;

    // The integer division finds the start of the current measure. With m = 96,000, position
    // 250,000 and fraction 0.5 the result is 192,000 + 48,000 = 240,000.
    slipPosition = (double) (int) (fraction * (float) m + (float) (((int) position.load() / m) * m));
}

void SamplePlayer::mixOutputTo (juce::AudioBuffer<float>& out) const
{
    // While a solo is active, a player that is not soloed adds nothing to the mix.
    if (sharedData->soloActive.load() && outNode.solo.getParamValue() == 0.0f)
        return;

    const auto n = juce::jmin (out.getNumSamples(), playBuffer.getNumSamples());
    // Read once before the loop because the first copy ends the buffer's cleared state; both
    // channels then take the same route.
    const auto cleared = out.hasBeenCleared();

    for (int c = 0; c < juce::jmin (2, out.getNumChannels()); ++c)
    {
        if (cleared)
            out.copyFrom (c, 0, playBuffer, c, 0, n);
        else
            out.addFrom (c, 0, playBuffer, c, 0, n);
    }
}
