/*
 * Runs each block through the shared grain engine: the input is recorded into the capture, a
 * requested cut is made from it, and the gate is applied before the grain signal is mixed in.
 * Capture and grain buffer follow the shared measure length, which is checked both when a play
 * head is set and on each recorded block. Requests reach the block through the base class's
 * atomics.
 */
#include "GrainProcessor.h"

#include "GrainCut.h"
#include "GrainParameters.h"
#include "framework/InternalPluginType.h"

GrainProcessor::GrainProcessor()
    : GrainSliceProcessor (GRAIN_TYPE)
{
    // The base constructor has already added parameters 0 and 1, so these six become 2 to 7. Their
    // order must match the index enums.
    GrainParameters::makeLength (*addParam ("Grain Length", juce::NormalisableRange<float> (0.0f, 1.0f)), "Size", BeatQuantizations::common);
    GrainParameters::makeLength (*addParam ("Grain Window", juce::NormalisableRange<float> (0.0f, 1.0f)), "Window", BeatQuantizations::straight);
    GrainParameters::makeRatio (*addParam ("Grain Pitch", juce::NormalisableRange<float> (0.0f, 1.0f)), "Pitch", true);
    GrainParameters::makeRatio (*addParam ("Grain Tempo", juce::NormalisableRange<float> (0.0f, 1.0f)), "Tempo", false);
    GrainParameters::makePercent (*addParam ("Grain Position", juce::NormalisableRange<float> (0.0f, 1.0f)), "Position");
    GrainParameters::makePercent (*addParam ("Fade Length", juce::NormalisableRange<float> (0.0f, 1.0f)), "Fade");

    initParams();
}

//==============================================================================
void GrainProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    // No loop storage is reserved beyond half a measure, and the dynamics ramp lasts 1 ms, 44
    // steps at 44100 Hz.
    prepareGrains (sampleRate, blockSize, 0, 0.001);
}

void GrainProcessor::setPlayHead (juce::AudioPlayHead* head)
{
    // At least 2 samples, so that half a measure is never empty and the capture accepts
    // recordings.
    if (capture.setMeasureLength (juce::jmax (2, sharedData->getMeasureLengthSamples()), true))
        grainBuffer.setSize (2, capture.getLength() / 2, true, true, true);

    juce::AudioProcessor::setPlayHead (head);
}

void GrainProcessor::cutGrain (int length)
{
    // The source is always the capture; a start outside it keeps the grain as it was.
    grainBuffer.setSize (2, length, true, true, true);
    // A measure that became shorter can leave grainStart beyond the capture's end, since resizing
    // does not move it.
    if (juce::isPositiveAndBelow (grainStart.load(), capture.getLength()))
        GrainCut::copyFrom (grainBuffer, capture.getCapture(), grainStart.load());
}

//==============================================================================
void GrainProcessor::recInput (const juce::AudioBuffer<float>& buffer)
{
    if (capture.setMeasureLength (juce::jmax (2, sharedData->getMeasureLengthSamples()), true))
        grainBuffer.setSize (2, capture.getLength() / 2, true, true, true);

    const auto position = sharedData->playHead.getPosition();
    // Resized first, because the position is a fraction that record multiplies by the capture's
    // length. Without a transport position each block lands at the measure's start.
    capture.record (buffer, position.hasValue() ? MeasureCapture::positionInMeasure (*position) : 0.0);
}

void GrainProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto n = buffer.getNumSamples();
    if (sharedData->getSampleRate() == 0.0)
        return;

    beginBlock();
    // Recorded before the cut, so that a grain can contain this block, and before the gate, so
    // that the capture holds the unducked input.
    recInput (buffer);

    if (cutPending.exchange (false))
        rebuildGrain (cutWithFade.load());

    applyGate (buffer, n);

    stutterBuffer.setSize (2, juce::jmax (0, n), false, false, true);
    if (! stutterBuffer.hasBeenCleared())
        stutterBuffer.clear();
    else if (n < 1)
        return;

    // Nothing here writes to stutterBuffer, so adding it leaves the gated input as it is.
    mixGrainSignal (buffer, n, gateOption);
}
