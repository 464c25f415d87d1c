/*
 * Turns parameter changes into grain starts and cuts that the audio thread carries out later. A
 * change of the enable switch or the position reaches startGrain, which snaps the start, stores it
 * and raises cutPending; the effect's block then calls beginBlock, and rebuildGrain if a cut is
 * pending. rebuildGrain works out length and fade, leaves the copying to the effect's cutGrain and
 * windows the result. Storage is reserved in prepareGrains, which has to run before blocks are
 * processed.
 */
#include "GrainSliceProcessor.h"

#include "GrainCut.h"
#include "GrainParameters.h"
#include "dsp/SmoothedRamp.h"

namespace
{
    // Storage reserved when preparing, so that tempi down to 60 bpm in 4/4 (a measure of 4 s)
    // never make the audio thread allocate.
    constexpr double reservedMeasureSeconds = 4.0;
}

GrainSliceProcessor::GrainSliceProcessor (int typeNumber)
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginId = typeNumber;
    rateList.ensureStorageAllocated (1000);

    // Added before the effect's own parameters, because the index enum expects "Enabled" at 0 and
    // "Mix" at 1.
    auto* enabled = addParam (std::make_unique<MidiParam> (enabledParam.getId().toString(), enabledParam));
    enabled->getParam()->setIntegerOnly (true);
    enabled->midiTriggerMode = MidiParam::toggle;
    enabled->setMaxRange (0.0f, 1.0f);
    enabled->setRange (0.0f, 1.0f);
    enabled->setParamValue (1.0f);

    addParam (std::make_unique<MidiParam> (mixParam.getId().toString(), mixParam));
}

GrainSliceProcessor::~GrainSliceProcessor() = default;

//==============================================================================
bool GrainSliceProcessor::isTriggered() const noexcept
{
    return param (enabledIndex).getParamValue() != 0.0f;
}

float GrainSliceProcessor::getRelGrainLength() const noexcept
{
    return GrainParameters::samplesOf (param (grainLengthIndex), (float) capture.getLength(), lengthRate());
}

float GrainSliceProcessor::getWinLength() const noexcept
{
    return GrainParameters::samplesOf (param (grainWindowIndex), (float) capture.getLength(), lengthRate());
}

float GrainSliceProcessor::getAbsGrainLength() const noexcept
{
    // Uses the ratio's target, not its smoothed value, so the length doesn't drift during a ramp:
    // 12000 samples at ratio 2 cover 24000.
    return getRelGrainLength() * ratio.getTargetValue();
}

void GrainSliceProcessor::setGateOption (bool on) noexcept
{
    // Switching the option on opens the gate; the next grain start closes it.
    gateOption = on;
    if (on)
        gateTarget = 1.0f;
}

//==============================================================================
void GrainSliceProcessor::prepareGrains (double sampleRate, int blockSize, int loopReserve, double dynamicsSeconds)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    preparedRate = sampleRate;

    resampler.prepareToPlay ((int) sampleRate);
    fader.setFadeLength ((int) (sampleRate / 20.0));

    const auto m = juce::jmax (2, sharedData->getMeasureLengthSamples());
    // At 48000 Hz this is 192000 samples, and the grain buffer below gets 4 * 192000 / 2 + 2 =
    // 384002. The longest cut, 384000 plus the extra sample rebuildGrain adds, fits.
    const auto reserved = juce::jmax (m, (int) (reservedMeasureSeconds * juce::jmax (sampleRate, sharedData->getSampleRate())));
    capture.prepare (m, reserved);

    // The largest ratio times the longest grain (half a measure).
    grainBuffer.setSize (2, maxGrainRatio * reserved / 2 + 2, false, false, true);
    // The second setSize shrinks the buffer but keeps the larger allocation, because its last
    // argument avoids reallocating. Later growth within the reserve then needs no new memory.
    grainBuffer.setSize (2, m / 2, false, false, true);
    grainBuffer.clear();
    loopBuffer.setSize (2, loopReserve, false, false, true);
    loopBuffer.setSize (2, m / 2, false, false, true);
    loopBuffer.clear();
    stutterBuffer.setSize (2, blockSize, false, false, true);
    stutterBuffer.clear();

    rateList.ensureStorageAllocated (juce::jmax (blockSize, (int) sampleRate));

    // Ramps of 10 ms, 480 steps at 48000 Hz; reset also makes each smoother jump to its target.
    ratio.reset ((int) std::floor (0.01 * sampleRate));
    gateGain.reset ((int) std::floor (0.01 * sampleRate));
    dynamicsGain.reset ((int) std::floor (dynamicsSeconds * sampleRate));
}

//==============================================================================
void GrainSliceProcessor::parameterValueChanged (int index, float value)
{
    switch (index)
    {
        case enabledIndex:
            // The switch acts only while the live parameter is exactly 1. Turning it on starts a
            // grain at the write position, turning it off opens the gate, and both ask for a
            // rewind.
            if (liveParam.getParamValue() == 1.0f)
            {
                if (value >= 0.5f)
                    startGrain (-1);
                else
                    gateTarget = 1.0f;

                readPositionReset = true;
            }
            break;

        case grainPositionIndex:
            // The modulo brings the knob's top end back into range: a value of 1 gives N, which
            // wraps to index 0.
            if (const auto N = capture.getLength(); N > 0)
                startGrain ((int) (param (grainPositionIndex).getValue() * (float) N) % N);
            break;

        case fadeLengthIndex:
            // The mode is stored before the request, so a block that sees cutPending also finds
            // the matching cutWithFade. A new fade length recuts from the same start.
            cutWithFade = false;
            cutPending = true;
            break;

        default:
            // The ratio is read by the next block, which sets the smoother's target from it.
            break;
    }
}

void GrainSliceProcessor::startGrain (int position)
{
    const auto N = capture.getLength();
    if (N < 1)
        return;

    const auto q = GrainCut::snappedStart (position < 0 ? capture.getWritePosition() : position, N, getRelGrainLength(),
                                           ratio.getTargetValue(), grainStart.load(), getWinLength());
    // A refused start leaves the current grain, the position parameter and the gate untouched.
    if (q < 0)
        return;

    grainStart = q;
    // Writes the snapped start back as a fraction of the measure, so the parameter shows where the
    // grain begins and not where it was asked to.
    param (grainPositionIndex).updateValue ((float) q / (float) N, false, 0.0);
    cutWithFade = true;
    cutPending = true;

    if (gateOption)
        gateTarget = 0.0f;
}

void GrainSliceProcessor::rebuildGrain (bool withFade)
{
    cutPending = false;
    // While the effect is disabled the request is dropped, not postponed.
    if (! isTriggered())
        return;

    // The old grain goes to the fader before cutGrain overwrites grainBuffer. At read position 0
    // there is nothing under way to fade out.
    if (withFade && readPosition != 0.0f)
    {
        fader.addFade (readPosition.load(), grainBuffer, 1.0f, rateList.isEmpty() ? 0.0f : rateList.getLast(), 0);
        readPosition = 0.0f;
    }

    // The cut holds the capture material used at the target ratio, plus one sample: 12000 samples
    // at 1.5 give 18001.
    const auto L = (int) std::ceil (getRelGrainLength() * ratio.getTargetValue()) + 1;
    if (L <= 0)
        return;

    // The knob scales half the grain, so at 100 % the fade-in and fade-out meet in the middle
    // without overlapping: 9000 samples each for L = 18001.
    const auto fade = (int) ((float) L * 0.5f * param (fadeLengthIndex).getValue());

    cutGrain (L);
    // Even a fade of 0 % keeps ramps of about 1 ms, 48 samples at 48000 Hz, so the grain's edges
    // don't click.
    GrainCut::applyWindow (grainBuffer, juce::jmax (fade, (int) (lengthRate() / 1000.0)));
}

//==============================================================================
void GrainSliceProcessor::beginBlock()
{
    // Must come before rebuildGrain, which takes the grain's length from this target.
    ratio.setTargetValue (GrainParameters::ratioOf (param (grainRatioIndex)));
    if (readPositionReset.exchange (false))
        readPosition = 0.0f;
}

void GrainSliceProcessor::applyGate (juce::AudioBuffer<float>& buffer, int n)
{
    // Other threads store only the atomic gateTarget; the smoother gets its new target here, once
    // per block.
    gateGain.setTargetValue (gateTarget.load());
    SmoothedRamp::apply (gateGain, buffer, 0, n);
}

void GrainSliceProcessor::mixGrainSignal (juce::AudioBuffer<float>& buffer, int n, bool replace) const
{
    for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
    {
        // Copying channel 0 can remove the buffer's clear flag, so channel 1 may take the adding
        // branch. Its samples are still zero, which gives the same result.
        if (replace || buffer.hasBeenCleared())
            buffer.copyFrom (c, 0, stutterBuffer, c, 0, n);
        else
            buffer.addFrom (c, 0, stutterBuffer, c, 0, n);
    }
}
