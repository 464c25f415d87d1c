// Rendering a voice: the block-start work, the regions at the voice's pitch, the amplitude
// envelope, the filter, the volume ramps, the tails of restarted regions and the rule by
// which a silent voice frees itself.

#include "ZL_SamplerVoice.h"

#include "LumenaraSynthAP.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    /** Adds every frame of source into dest from position, continuing at dest's first frame
        past its end. */
    void AddToCircularBuffer (juce::AudioBuffer<float>* dest, int position, juce::AudioBuffer<float>* source)
    {
        const auto length = dest->getNumSamples();
        if (position >= length || position < 0)
            return;

        const auto channels = juce::jmin (dest->getNumChannels(), source->getNumChannels());
        const auto frames = source->getNumSamples();
        const auto first = juce::jmin (frames, length - position);

        for (int ch = 0; ch < channels; ++ch)
        {
            dest->addFrom (ch, position, *source, ch, 0, first);

            for (int done = first; done < frames; done += length)
                dest->addFrom (ch, 0, *source, ch, done, juce::jmin (length, frames - done));
        }
    }

    double rmsOf (const float* d, int n) noexcept
    {
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += (double) d[i] * (double) d[i];
        return n > 0 ? std::sqrt (sum / n) : 0.0;
    }
}

void ZL_SamplerVoice::renderNextBlock (juce::AudioBuffer<float>& out, int startSample, int numSamples)
{
    for (int done = 0; done < numSamples;)
    {
        const auto n = juce::jmin (chunkFrames, numSamples - done);
        renderChunk (out, startSample + done, n);
        done += n;
    }
}

void ZL_SamplerVoice::renderChunk (juce::AudioBuffer<float>& out, int startSample, int n)
{
    setBlockLength (n);
    hasRendered = true;
    updateVoice (n);

    if (! blockBuffer.hasBeenCleared())
        blockBuffer.clear();

    renderSounds (n);
    applyAmplitudeEnvelope (n);

    // Measured after the envelope and before the filter, the ramps and the ring: a voice whose
    // regions and envelopes are done frees itself even while a restart tail still plays out.
    // While an envelope still plays the level decides nothing, so it is measured only when it may.
    const auto mayFallSilent = isActive() && ! anyStatePlaying();
    const auto silent = blockBuffer.hasBeenCleared();
    const auto level = ! mayFallSilent || silent ? 0.0 : rmsOf (blockBuffer.getReadPointer (0), n) + rmsOf (blockBuffer.getReadPointer (1), n);

    runFilter();
    applyVolumeRamps (n);
    renderFades (blockBuffer);
    AddToCircularBuffer (&out, startSample, &blockBuffer);

    if (mayFallSilent && level <= 0.0001)
    {
        clearCurrentNote();
        filter->reset();
        dropFades();

        for (auto& slot : slots)
            slot.resetSound();

        portamentoSlide = 0.0f;
    }

    // Below this a piece is silence (-160 dB). The filter keeps what it holds from one note
    // to the next, so the voice goes on a while after that, letting the filter and its
    // smoothing come to rest: the next note then starts the same however long the instance
    // sat idle.
    constexpr float silenceLevel = 1.0e-8f;
    const auto sounded = isActive() || (! blockBuffer.hasBeenCleared() && blockBuffer.getMagnitude (0, n) > silenceLevel);
    quietFrames = sounded ? 0 : juce::jmin (settleFrames, quietFrames + n);
}

void ZL_SamplerVoice::setBlockLength (int n) noexcept
{
    // Within the storage prepare() made, and without keeping the content (which JUCE would
    // copy into new storage): a piece is rendered from a cleared buffer anyway.
    if (blockBuffer.getNumSamples() != n)
        blockBuffer.setSize (2, n, false, true, true);
}

void ZL_SamplerVoice::updateVoice (int n)
{
    const auto* master = getMaster();
    markAsCurrent (master != nullptr && master->getCurrentVoice() == this);

    const auto rate = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;
    portamentoSlide *= juce::jmax (0.0f, 1.0f - 0.6f * portamentoSpeed.load (std::memory_order_relaxed) * (float) n / (float) rate);

    updatePitchBend();

    if (detune != 0.0f)
    {
        const auto decayMs = juce::jmax (1.0f, parameterValue (detuneDecayIndex));
        const auto fall = std::abs (detuneAtStart) * (float) (n / rate) / (decayMs / 1000.0f);
        detune = detune > 0.0f ? juce::jmax (0.0f, detune - fall) : juce::jmin (0.0f, detune + fall);
    }

    const auto target = calculateCurrentFreqTarget();

    if (std::abs (target - targetStep) > std::numeric_limits<float>::epsilon() * targetStep)
    {
        if (glideLength < 1)
        {
            currentStep = targetStep = target;
            glideFramesLeft = 0;
        }
        else
        {
            targetStep = target;
            glideFramesLeft = glideLength;
            glideIncrement = (target - currentStep) / (float) glideLength;
        }
    }

    processMods (n);
    processMidiMods (n);
}

void ZL_SamplerVoice::renderSounds (int n)
{
    steps.clearQuick();

    if (glideFramesLeft == 0)
    {
        steps.insertMultiple (0, currentStep, n);
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            if (glideFramesLeft > 0)
            {
                // The last glide frame lands on the target exactly.
                currentStep = --glideFramesLeft == 0 ? targetStep : currentStep + glideIncrement;
            }

            steps.add (currentStep);
        }
    }

    const auto releasing = gainEnvelopeReleasing();
    slotSum.begin (n);

    for (auto& slot : slots)
    {
        slot.buildNextBlock (steps, blockBuffer, slotSum);

        // A sustain loop ends once this voice's own envelope is in its release.
        if (releasing && slot.isActive() && slot.isLooping()
             && slot.getSound()->getLoopMode() == ZL_SamplerSound::loopSustain)
            slot.stopLooping();
    }

    slotSum.decimateAdding (blockBuffer);
}

void ZL_SamplerVoice::applyAmplitudeEnvelope (int n) noexcept
{
    auto* volume = getControlParameter (volumeIndex);
    auto* value = volume != nullptr ? volume->getParam() : nullptr;
    if (value == nullptr)
        return;

    // Silence stays silence, and keeps the flag that lets the later steps skip it.
    if (blockBuffer.hasBeenCleared())
        return;

    float velocity = 0.0f;
    {
        const juce::SpinLock::ScopedLockType sl (midiModStates.getLock());
        if (auto* s = midiModStates.stateAt (velocityState))
            velocity = s->getLastOutput();
    }

    const auto* m = value->readModBuffer();
    auto* left = blockBuffer.getWritePointer (0);
    auto* right = blockBuffer.getWritePointer (1);

    // The envelope moves smoothly, so the gain (a skewed dB conversion) is worked out only
    // where the modulation changes.
    float lastX = -1.0f, gain = 0.0f;
    const auto count = juce::jmin (n, ParameterValueObject::maxBlockSize);

    auto gainFor = [&] (float modulation) noexcept
    {
        const auto x = juce::jlimit (0.0f, 1.0f, velocity * modulation);

        if (x != lastX)
        {
            const auto db = volume->from0to1 (x);
            gain = db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f);
            lastX = x;
        }

        return gain;
    };

    // A held envelope (its sustain) is one gain for the whole piece.
    if (count > 0 && std::all_of (m + 1, m + count, [first = m[0]] (float v) { return v == first; }))
    {
        const auto steady = gainFor (m[0]);
        juce::FloatVectorOperations::multiply (left, steady, count);
        juce::FloatVectorOperations::multiply (right, steady, count);
        return;
    }

    for (int k = 0; k < count; ++k)
    {
        const auto g = gainFor (m[k]);
        left[k] *= g;
        right[k] *= g;
    }
}

void ZL_SamplerVoice::runFilter() noexcept
{
    if (filter->enabledParam.getParamValue() != 0.0f)
    {
        filterMidi.clear();
        filter->processEmbeddedBlock (blockBuffer, filterMidi);
    }
}

void ZL_SamplerVoice::applyVolumeRamps (int n) noexcept
{
    const auto left = currentGain * panGain (0);
    const auto right = currentGain * panGain (1);

    if (! blockBuffer.hasBeenCleared())
    {
        blockBuffer.applyGainRamp (0, 0, n, previousLeftGain, left);
        blockBuffer.applyGainRamp (1, 0, n, previousRightGain, right);
    }

    previousLeftGain = left;
    previousRightGain = right;
}

//==============================================================================
void ZL_SamplerVoice::addNewFades()
{
    const auto tail = getRestartTailLength();
    const auto ringLength = fadeRing.getNumSamples();
    if (tail < 1 || ! hasRendered)
        return;

    // The tail is rendered in pieces no longer than the voice's buffers and the parameters'
    // per-frame modulation, whatever the sample rate makes of 50 ms.
    for (int done = 0; done < tail;)
    {
        const auto n = juce::jmin (tail - done, chunkFrames);

        setBlockLength (n);
        updateVoice (n);

        if (! blockBuffer.hasBeenCleared())
            blockBuffer.clear();

        renderSounds (n);

        // The tail goes on at the level the note had and fades to silence. It fades before the
        // filter, so that the filter, which goes on into the new start, ends the tail holding
        // silence rather than the old sound: the new start then begins from rest, without a
        // click.
        applyAmplitudeEnvelope (n);

        const auto from = 1.0f - (float) done / (float) tail;
        const auto to = 1.0f - (float) (done + n) / (float) tail;
        blockBuffer.applyGainRamp (0, 0, n, from, to);
        blockBuffer.applyGainRamp (1, 0, n, from, to);

        runFilter();
        blockBuffer.applyGain (0, 0, n, previousLeftGain);
        blockBuffer.applyGain (1, 0, n, previousRightGain);

        AddToCircularBuffer (&fadeRing, (ringPosition + done) % ringLength, &blockBuffer);
        done += n;
    }

    ringPending = juce::jmax (ringPending, tail);
}

void ZL_SamplerVoice::renderFades (juce::AudioBuffer<float>& block) noexcept
{
    const auto ringLength = fadeRing.getNumSamples();
    const auto n = block.getNumSamples();

    if (ringLength <= 0)
        return;

    if (ringPending > 0 && ringPosition < ringLength)
    {
        const auto count = juce::jmin (n, ringPending);

        for (int done = 0; done < count;)
        {
            const auto from = (ringPosition + done) % ringLength;
            const auto run = juce::jmin (count - done, ringLength - from);

            for (int ch = 0; ch < 2; ++ch)
            {
                block.addFrom (ch, done, fadeRing, ch, from, run);
                fadeRing.clear (ch, from, run);
            }

            done += run;
        }

        ringPending -= count;
    }

    ringPosition = (ringPosition + n) % ringLength;
}

void ZL_SamplerVoice::dropFades() noexcept
{
    // A voice that is freed never plays an old tail into its next note.
    const auto ringLength = fadeRing.getNumSamples();

    for (int done = 0; done < ringPending && ringLength > 0;)
    {
        const auto from = (ringPosition + done) % ringLength;
        const auto run = juce::jmin (ringPending - done, ringLength - from);
        fadeRing.clear (0, from, run);
        fadeRing.clear (1, from, run);
        done += run;
    }

    ringPosition = 0;
    ringPending = 0;
}

void ZL_SamplerVoice::endNote() noexcept
{
    clearCurrentNote();

    for (auto& slot : slots)
        slot.resetSound();
}
