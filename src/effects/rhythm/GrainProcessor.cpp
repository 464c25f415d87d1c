#include "GrainProcessor.h"

#include "GrainCut.h"
#include "GrainParameters.h"
#include "dsp/SmoothedRamp.h"
#include "framework/InternalPluginType.h"

namespace
{
    // As the stutter: storage for measures of up to 4 s and grains four times half of one.
    constexpr double grainMeasureSeconds = 4.0;
    constexpr int maxGrainRatio = 4;
}

GrainProcessor::GrainProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginId = GRAIN_TYPE;
    rateList.ensureStorageAllocated (1000);

    auto* enabled = addParam (std::make_unique<MidiParam> (enabledParam.getId().toString(), enabledParam));
    enabled->getParam()->setIntegerOnly (true);
    enabled->midiTriggerMode = MidiParam::toggle;
    enabled->setMaxRange (0.0f, 1.0f);
    enabled->setRange (0.0f, 1.0f);
    enabled->setParamValue (1.0f);

    addParam (std::make_unique<MidiParam> (mixParam.getId().toString(), mixParam));

    GrainParameters::makeLength (*addParam ("Grain Length", juce::NormalisableRange<float> (0.0f, 1.0f)), "Size", BeatQuantizations::common);
    GrainParameters::makeLength (*addParam ("Grain Window", juce::NormalisableRange<float> (0.0f, 1.0f)), "Window", BeatQuantizations::straight);
    GrainParameters::makeRatio (*addParam ("Grain Pitch", juce::NormalisableRange<float> (0.0f, 1.0f)), "Pitch", true);
    GrainParameters::makeRatio (*addParam ("Grain Tempo", juce::NormalisableRange<float> (0.0f, 1.0f)), "Tempo", false);
    GrainParameters::makePercent (*addParam ("Grain Position", juce::NormalisableRange<float> (0.0f, 1.0f)), "Position");
    GrainParameters::makePercent (*addParam ("Fade Length", juce::NormalisableRange<float> (0.0f, 1.0f)), "Fade");

    initParams();
}

GrainProcessor::~GrainProcessor() = default;

//==============================================================================
bool GrainProcessor::isTriggered() const noexcept
{
    return param (enabledIndex).getParamValue() != 0.0f;
}

// "ms" lengths are at this processor's own rate, not the shared one.
float GrainProcessor::getRelGrainLength() const noexcept
{
    return GrainParameters::samplesOf (param (grainLengthIndex), (float) capture.getLength(), preparedRate);
}

float GrainProcessor::getWinLength() const noexcept
{
    return GrainParameters::samplesOf (param (grainWindowIndex), (float) capture.getLength(), preparedRate);
}

float GrainProcessor::getAbsGrainLength() const noexcept
{
    return getRelGrainLength() * ratio.getTargetValue();
}

void GrainProcessor::setGateOption (bool on) noexcept
{
    gateOption = on;
    if (on)
        gateTarget = 1.0f;
}

//==============================================================================
void GrainProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    preparedRate = sampleRate;

    resampler.prepareToPlay ((int) sampleRate);
    fader.setFadeLength ((int) (sampleRate / 20.0));

    const auto m = juce::jmax (2, sharedData->getMeasureLengthSamples());
    const auto reserved = juce::jmax (m, (int) (grainMeasureSeconds * juce::jmax (sampleRate, sharedData->getSampleRate())));
    capture.prepare (m, reserved);

    grainBuffer.setSize (2, maxGrainRatio * reserved / 2 + 2, false, false, true);
    grainBuffer.setSize (2, m / 2, false, false, true);
    grainBuffer.clear();
    loopBuffer.setSize (2, m / 2, false, false, true);
    loopBuffer.clear();
    stutterBuffer.setSize (2, blockSize, false, false, true);
    stutterBuffer.clear();
    rateList.ensureStorageAllocated (juce::jmax (blockSize, (int) sampleRate));

    ratio.reset ((int) std::floor (0.01 * sampleRate));
    gateGain.reset ((int) std::floor (0.01 * sampleRate));
    dynamicsGain.reset ((int) std::floor (0.001 * sampleRate));
}

void GrainProcessor::setPlayHead (juce::AudioPlayHead* head)
{
    if (capture.setMeasureLength (juce::jmax (2, sharedData->getMeasureLengthSamples()), true))
        grainBuffer.setSize (2, capture.getLength() / 2, true, true, true);

    juce::AudioProcessor::setPlayHead (head);
}

//==============================================================================
void GrainProcessor::parameterValueChanged (int index, float value)
{
    switch (index)
    {
        case enabledIndex:
            if (liveParam.getParamValue() == 1.0f)
            {
                if (value >= 0.5f)
                    startGrain (-1);
                else
                    gateTarget = 1.0f;

                readPositionReset = true;
            }
            break;

        case grainPitchIndex:
            // Read by the next cut; the block sets the smoother's target from it.
            break;

        case grainPositionIndex:
            if (const auto N = capture.getLength(); N > 0)
                startGrain ((int) (param (grainPositionIndex).getValue() * (float) N) % N);
            break;

        case fadeLengthIndex:
            cutWithFade = false;
            cutPending = true;
            break;

        default:
            break;
    }
}

void GrainProcessor::startGrain (int position)
{
    const auto N = capture.getLength();
    if (N < 1)
        return;

    const auto q = GrainCut::snappedStart (position < 0 ? capture.getWritePosition() : position, N, getRelGrainLength(),
                                           ratio.getTargetValue(), grainStart.load(), getWinLength());
    if (q < 0)
        return;

    grainStart = q;
    param (grainPositionIndex).updateValue ((float) q / (float) N, false, 0.0);
    cutWithFade = true;
    cutPending = true;

    if (gateOption)
        gateTarget = 0.0f;
}

void GrainProcessor::rebuildGrain (bool withFade)
{
    if (! isTriggered())
        return;

    if (withFade && readPosition != 0.0f)
    {
        fader.addFade (readPosition.load(), grainBuffer, 1.0f, rateList.isEmpty() ? 0.0f : rateList.getLast(), 0);
        readPosition = 0.0f;
    }

    const auto L = (int) std::ceil (getRelGrainLength() * ratio.getTargetValue()) + 1;
    if (L <= 0)
        return;

    const auto fade = (int) ((float) L * 0.5f * param (fadeLengthIndex).getValue());

    // The source is always the capture; a start outside it keeps the grain as it was.
    grainBuffer.setSize (2, L, true, true, true);
    if (juce::isPositiveAndBelow (grainStart.load(), capture.getLength()))
        GrainCut::copyFrom (grainBuffer, capture.getCapture(), grainStart.load());

    GrainCut::applyWindow (grainBuffer, juce::jmax (fade, (int) (preparedRate / 1000.0)));
}

//==============================================================================
void GrainProcessor::recInput (const juce::AudioBuffer<float>& buffer)
{
    if (capture.setMeasureLength (juce::jmax (2, sharedData->getMeasureLengthSamples()), true))
        grainBuffer.setSize (2, capture.getLength() / 2, true, true, true);

    const auto position = sharedData->playHead.getPosition();
    capture.record (buffer, position.hasValue() ? MeasureCapture::positionInMeasure (*position) : 0.0);
}

void GrainProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto n = buffer.getNumSamples();
    if (sharedData->getSampleRate() == 0.0)
        return;

    ratio.setTargetValue (GrainParameters::ratioOf (param (grainPitchIndex)));
    if (readPositionReset.exchange (false))
        readPosition = 0.0f;

    recInput (buffer);

    if (cutPending.exchange (false))
        rebuildGrain (cutWithFade.load());

    gateGain.setTargetValue (gateTarget.load());
    SmoothedRamp::apply (gateGain, buffer, 0, n);

    stutterBuffer.setSize (2, juce::jmax (0, n), false, false, true);
    if (! stutterBuffer.hasBeenCleared())
        stutterBuffer.clear();
    else if (n < 1)
        return;

    for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
    {
        if (gateOption || buffer.hasBeenCleared())
            buffer.copyFrom (c, 0, stutterBuffer, c, 0, n);
        else
            buffer.addFrom (c, 0, stutterBuffer, c, 0, n);
    }
}
