/*
 * Loops a slice of the recorded measure over the live input. A block records the input, repeats
 * the grain into a scratch loop, resamples that loop at the gliding ratio, and sends the result
 * through fades, optional levelling and its own stage before mixing it into the input. The grain
 * buffer, its start in the measure and the read position inside it carry over between blocks. A
 * grain is cut anew at the head of a block when its expected length has changed or a cut is
 * pending, and inside fillLoop when a move is set.
 */
#include "StutterProcessor.h"

#include "GrainCut.h"
#include "GrainParameters.h"
#include "dsp/BlockRms.h"
#include "dsp/SmoothedRamp.h"
#include "framework/InternalPluginType.h"

StutterProcessor::StutterProcessor()
    : GrainSliceProcessor (STUTTER_TYPE)
{
    auto* length = addParam ("Grain Length", juce::NormalisableRange<float> (0.0f, 1.0f));
    GrainParameters::makeLength (*length, "Size", BeatQuantizations::common);
    length->setDefaultValue (0.125f, false);

    auto* window = addParam ("Grain Window", juce::NormalisableRange<float> (0.0f, 1.0f));
    GrainParameters::makeLength (*window, "Window", BeatQuantizations::straight);
    window->setDefaultValue (0.125f, false);

    auto* freq = addParam ("Grain Freq", juce::NormalisableRange<float> (0.0f, 1.0f));
    GrainParameters::makeRatio (*freq, "Freq", true);
    freq->setDefaultValue (0.0f, false);

    auto* move = addParam ("Grain Move", juce::NormalisableRange<float> (0.0f, 1.0f));
    move->setName ("Move");
    move->setUnits ("%");
    // The amount counts grain lengths: 1 moves the start by one whole grain, -0.5 back by half of
    // one.
    move->setRange (-4.0f, 4.0f);
    move->setQProps (QuantizeBeat, { -4.0f, 4.0f, 0.0f, 0.25f, true }, 0, false);
    move->setBeatQuant (BeatQuantizations::common);
    move->setParamValue (0.0f);
    move->setDefaultValue (0.0f, false);

    GrainParameters::makePercent (*addParam ("Grain Position", juce::NormalisableRange<float> (0.0f, 1.0f)), "Position");
    GrainParameters::makePercent (*addParam ("Fade Length", juce::NormalisableRange<float> (0.0f, 1.0f)), "Fade");

    addParam (std::make_unique<MidiParam> ("Thru", thruNode.volume));
    addParam (std::make_unique<MidiParam> ("Stutters", stutterNode.volume));

    initParams();
}

//==============================================================================
void StutterProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    // The loop buffer has room for a block read at the largest ratio.
    prepareGrains (sampleRate, blockSize, maxGrainRatio * blockSize + 8, 0.05);
    thruNode.prepare (sampleRate);
    stutterNode.prepare (sampleRate);
}

void StutterProcessor::setPlayHead (juce::AudioPlayHead* head)
{
    // The buffer is sized for half a measure when the measure changes, so that later cuts up to
    // that length can reuse the memory instead of allocating.
    if (capture.setMeasureLength (sharedData->getMeasureLengthSamples(), false))
        grainBuffer.setSize (2, capture.getLength() / 2, false, true, true);

    InternalPlugin::setPlayHead (head);
}

//==============================================================================
void StutterProcessor::cutGrain (int L)
{
    // While recording is inside the grain's region the region still holds a measure ago's
    // audio only in the last-measure copy.
    const auto N = capture.getLength();
    const auto start = grainStart.load();
    const auto recordingInside = N > 0 && juce::isPositiveAndBelow (start, N)
                                 && (juce::int64) ((capture.getWritePosition() - start + N) % N) <= (juce::int64) L;
    // With a measure of 96000, a start of 90000 and recording at 2000, the wrapped distance is
    // 8000, so a grain of 12000 comes from the last-measure copy.
    const auto& source = recordingInside ? capture.getLastMeasure() : capture.getCapture();

    grainBuffer.setSize (2, L, false, false, true);
    GrainCut::copyFrom (grainBuffer, source, start);
}

void StutterProcessor::triggerGrainMove()
{
    auto& move = param (grainMoveIndex);
    const auto amount = move.getParamValue();
    if (amount == 0.0f)
        return;

    // Only a move on the beat grid moves the grain; otherwise the same grain would be cut again
    // at every pass, which for the shortest grains means hundreds of cuts a block.
    if (move.getUnits() != "meas")
        return;

    const auto N = capture.getLength();
    const auto moved = amount * param (grainLengthIndex).getParamValue() * (float) N + (float) grainStart.load();
    // The double modulo brings a negative result back into the measure: from 6000 with N 96000,
    // length 0.125 and amount -1, moved is -6000 and the start becomes 90000.
    grainStart = N > 0 ? ((int) std::floor (moved) % N + N) % N : 0;

    rebuildGrain (true);
}

// Unrolls the grain into M samples of loopBuffer: from position 30 in a grain that stays 100 long,
// an M of 250 is copied as 70, 100 and 80.
void StutterProcessor::fillLoop (int M)
{
    auto j = (int) std::fmod (readPosition.load(), (float) juce::jmax (1, grainBuffer.getNumSamples()));
    for (int o = 0; o < M;)
    {
        // The length is read again on each turn, because a move rebuilds the grain. An empty grain
        // has to end the loop, as a count of 0 would not advance o; the rest of the loop stays
        // silent.
        const auto G = grainBuffer.getNumSamples();
        if (G < 1)
            break;

        j = juce::jlimit (0, G - 1, j);
        const auto count = juce::jmin (G - j, M - o);
        for (int c = 0; c < 2; ++c)
            loopBuffer.copyFrom (c, o, grainBuffer, c, j, count);

        j += count;
        o += count;

        // The move, when there is one, cuts the next grain before its first sample is read.
        if (j >= G)
        {
            triggerGrainMove();
            j = 0;
        }
    }
}

//==============================================================================
void StutterProcessor::addSquares (const juce::AudioBuffer<float>& b, int n, double (&squares)[2]) noexcept
{
    for (int c = 0; c < 2; ++c)
        squares[c] += blockSquares (b, juce::jmin (c, b.getNumChannels() - 1), n);
}

float StutterProcessor::levelOf (const double (&squares)[2]) noexcept
{
    return 0.5f * (float) (std::sqrt (squares[0] / ControlGrid::frames) + std::sqrt (squares[1] / ControlGrid::frames));
}

void StutterProcessor::applyDynamics (int n) noexcept
{
    // The levels of whole control blocks set the next one's gain, so that it does not depend
    // on how the blocks are cut; silence in and out asks for nothing: the gain stays where
    // it is.
    addSquares (stutterBuffer, n, outputSquares);

    // True for the block that completes a control block. The output was summed before the gain is
    // applied below, so the gain does not act on its own measurement.
    if (getControlGridOffset() + n >= ControlGrid::frames)
    {
        const auto inputLevel = levelOf (inputSquares), outputLevel = levelOf (outputSquares);

        // An input of 0.2 against an output of 0.05 asks for a gain of 4; 0.01 against 0.2 would
        // be 0.05 and is held at 0.125.
        if (outputLevel > 0.0f)
            dynamicsGain.setTargetValue (juce::jlimit (0.125f, 8.0f, inputLevel / outputLevel));
        else if (inputLevel > 0.0f)
            dynamicsGain.setTargetValue (8.0f);
    }

    SmoothedRamp::apply (dynamicsGain, stutterBuffer, 0, n);
}

void StutterProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto n = buffer.getNumSamples();
    if (n < 1 || sharedData->getSampleRate() == 0.0)
        return;

    beginBlock();

    if (capture.setMeasureLength (juce::jmax (2, sharedData->getMeasureLengthSamples()), false))
        grainBuffer.setSize (2, capture.getLength() / 2, false, true, true);

    // A relative length of 12000 at a ratio of 1.5 needs 18001 samples. The target ratio is
    // compared because the current one may still be gliding, which would force cuts in block after
    // block.
    if (grainBuffer.getNumSamples() != (int) std::ceil (getRelGrainLength() * ratio.getTargetValue()) + 1 || cutPending)
        rebuildGrain (true);

    if (getControlGridOffset() == 0)
        inputSquares[0] = inputSquares[1] = outputSquares[0] = outputSquares[1] = 0.0;

    // Measured before the Thru stage and the gate, so that neither lowers the level the dynamics
    // follow.
    addSquares (buffer, n, inputSquares);

    if (const auto position = sharedData->playHead.getPosition(); position.hasValue())
        capture.record (buffer, MeasureCapture::positionInMeasure (*position));
    else
        capture.record (buffer, 0.0f);

    thruNode.processAudio (buffer);

    // The gate ducks the input while a grain started with the Gate option plays.
    applyGate (buffer, n);

    stutterBuffer.setSize (2, n, false, false, true);
    stutterBuffer.clear();

    if (isTriggered() && grainBuffer.getNumSamples() > 0)
    {
        const auto f = std::fmod (readPosition.load(), 1.0f);
        // Refilled within its capacity: shrinking a juce::Array would give memory back.
        rateList.clearQuick();
        float s = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            rateList.add (ratio.getNextValue());
            s += rateList.getUnchecked (i);
        }

        // s is the distance read in this block: 512 samples at 1.5 give 768, and with f at 0.25 M
        // is 770. fillLoop starts at the whole part of the read position, so the resampler is left
        // the fraction f.
        const auto M = (int) std::ceil (f + s) + 1;
        loopBuffer.setSize (2, M, false, false, true);
        loopBuffer.clear();
        fillLoop (M);

        resampler.resample_Using_Freq_Array (&loopBuffer, stutterBuffer, rateList, f, f + s);

        // Taken after fillLoop, since a move in there may have changed the grain's length.
        const auto G = (float) juce::jmax (1, grainBuffer.getNumSamples());
        readPosition = std::fmod (readPosition.load() + s, G);
    }

    fader.processFades (stutterBuffer);

    // Levelled ahead of the Stutters stage, so that the gain does not cancel that stage's volume.
    if (dynamicsOption)
        applyDynamics (n);

    stutterNode.processAudio (stutterBuffer);

    mixGrainSignal (buffer, n, false);
}

//==============================================================================
void StutterProcessor::loadScene (juce::ValueTree)
{
    // Nothing is read from the tree; the move's range is opened to its widest again.
    auto& move = param (grainMoveIndex);
    move.setRange (move.getMaxRange().start, move.getMaxRange().end);
}
