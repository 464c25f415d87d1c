#include "StutterProcessor.h"

#include "GrainCut.h"
#include "GrainParameters.h"
#include "dsp/BlockRms.h"
#include "dsp/SmoothedRamp.h"
#include "framework/InternalPluginType.h"

namespace
{
    // Storage reserved when preparing, so that tempi down to 60 bpm in 4/4 (a measure of 4 s)
    // never make the audio thread allocate.
    constexpr double reservedMeasureSeconds = 4.0;
    // The largest playback ratio (+24 semitones) times the longest grain (half a measure).
    constexpr int maxRatio = 4;
}

StutterProcessor::StutterProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginId = STUTTER_TYPE;
    rateList.ensureStorageAllocated (1000);

    auto* enabled = addParam (std::make_unique<MidiParam> (enabledParam.getId().toString(), enabledParam));
    enabled->getParam()->setIntegerOnly (true);
    enabled->midiTriggerMode = MidiParam::toggle;
    enabled->setMaxRange (0.0f, 1.0f);
    enabled->setRange (0.0f, 1.0f);
    enabled->setParamValue (1.0f);

    addParam (std::make_unique<MidiParam> (mixParam.getId().toString(), mixParam));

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

StutterProcessor::~StutterProcessor() = default;

//==============================================================================
bool StutterProcessor::isTriggered() const noexcept
{
    return param (enabledIndex).getParamValue() != 0.0f;
}

float StutterProcessor::lengthInSamples (const MidiParam& p) const noexcept
{
    return GrainParameters::samplesOf (p, (float) capture.getLength(), sharedData->getSampleRate());
}

float StutterProcessor::getRelGrainLength() const noexcept  { return lengthInSamples (param (grainLengthIndex)); }
float StutterProcessor::getWinLength() const noexcept       { return lengthInSamples (param (grainWindowIndex)); }
float StutterProcessor::getAbsGrainLength() const noexcept  { return getRelGrainLength() * ratio.getTargetValue(); }

void StutterProcessor::setGateOption (bool on) noexcept
{
    gateOption = on;
    if (on)
        gateTarget = 1.0f;
}

//==============================================================================
void StutterProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    preparedRate = sampleRate;

    resampler.prepareToPlay ((int) sampleRate);
    fader.setFadeLength ((int) (sampleRate / 20.0));

    const auto m = juce::jmax (2, sharedData->getMeasureLengthSamples());
    const auto reserved = juce::jmax (m, (int) (reservedMeasureSeconds * juce::jmax (sampleRate, sharedData->getSampleRate())));
    capture.prepare (m, reserved);

    grainBuffer.setSize (2, maxRatio * reserved / 2 + 2, false, false, true);
    grainBuffer.setSize (2, m / 2, false, false, true);
    grainBuffer.clear();
    loopBuffer.setSize (2, maxRatio * blockSize + 8, false, false, true);
    loopBuffer.setSize (2, m / 2, false, false, true);
    loopBuffer.clear();
    stutterBuffer.setSize (2, blockSize, false, false, true);
    stutterBuffer.clear();

    rateList.ensureStorageAllocated (juce::jmax (blockSize, (int) sampleRate));

    ratio.reset ((int) std::floor (0.01 * sampleRate));
    gateGain.reset ((int) std::floor (0.01 * sampleRate));
    dynamicsGain.reset ((int) std::floor (0.05 * sampleRate));

    thruNode.prepare (sampleRate);
    stutterNode.prepare (sampleRate);
}

void StutterProcessor::setPlayHead (juce::AudioPlayHead* head)
{
    if (capture.setMeasureLength (sharedData->getMeasureLengthSamples(), false))
        grainBuffer.setSize (2, capture.getLength() / 2, false, true, true);

    InternalPlugin::setPlayHead (head);
}

//==============================================================================
void StutterProcessor::parameterValueChanged (int index, float value)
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

        case grainPositionIndex:
            if (const auto N = capture.getLength(); N > 0)
                startGrain ((int) (param (grainPositionIndex).getValue() * (float) N) % N);
            break;

        case fadeLengthIndex:
            rebuildPending = true;
            break;

        default:
            break;
    }
}

void StutterProcessor::startGrain (int position)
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
    rebuildPending = true;

    if (gateOption && gateTarget != 0.0f)
        gateTarget = 0.0f;
}

//==============================================================================
void StutterProcessor::rebuildGrain (bool withFade)
{
    rebuildPending = false;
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

    // While recording is inside the grain's region the region still holds a measure ago's
    // audio only in the last-measure copy.
    const auto N = capture.getLength();
    const auto start = grainStart.load();
    const auto recordingInside = N > 0 && juce::isPositiveAndBelow (start, N)
                                 && (juce::int64) ((capture.getWritePosition() - start + N) % N) <= (juce::int64) L;
    const auto& source = recordingInside ? capture.getLastMeasure() : capture.getCapture();

    grainBuffer.setSize (2, L, false, false, true);
    GrainCut::copyFrom (grainBuffer, source, start);
    GrainCut::applyWindow (grainBuffer, juce::jmax (fade, (int) (sharedData->getSampleRate() / 1000.0)));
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
    grainStart = N > 0 ? ((int) std::floor (moved) % N + N) % N : 0;

    rebuildGrain (true);
}

void StutterProcessor::fillLoop (int M)
{
    auto j = (int) std::fmod (readPosition.load(), (float) juce::jmax (1, grainBuffer.getNumSamples()));
    for (int o = 0; o < M;)
    {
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

    if (getControlGridOffset() + n >= ControlGrid::frames)
    {
        const auto inputLevel = levelOf (inputSquares), outputLevel = levelOf (outputSquares);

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

    ratio.setTargetValue (GrainParameters::ratioOf (param (grainFreqIndex)));
    if (readPositionReset.exchange (false))
        readPosition = 0.0f;

    if (capture.setMeasureLength (juce::jmax (2, sharedData->getMeasureLengthSamples()), false))
        grainBuffer.setSize (2, capture.getLength() / 2, false, true, true);

    if (grainBuffer.getNumSamples() != (int) std::ceil (getRelGrainLength() * ratio.getTargetValue()) + 1 || rebuildPending)
        rebuildGrain (true);

    if (getControlGridOffset() == 0)
        inputSquares[0] = inputSquares[1] = outputSquares[0] = outputSquares[1] = 0.0;

    addSquares (buffer, n, inputSquares);

    if (const auto position = sharedData->playHead.getPosition(); position.hasValue())
        capture.record (buffer, MeasureCapture::positionInMeasure (*position));
    else
        capture.record (buffer, 0.0f);

    thruNode.processAudio (buffer);

    // The gate ducks the input while a grain started with the Gate option plays.
    gateGain.setTargetValue (gateTarget.load());
    SmoothedRamp::apply (gateGain, buffer, 0, n);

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

        const auto M = (int) std::ceil (f + s) + 1;
        loopBuffer.setSize (2, M, false, false, true);
        loopBuffer.clear();
        fillLoop (M);

        resampler.resample_Using_Freq_Array (&loopBuffer, stutterBuffer, rateList, f, f + s);

        const auto G = (float) juce::jmax (1, grainBuffer.getNumSamples());
        readPosition = std::fmod (readPosition.load() + s, G);
    }

    fader.processFades (stutterBuffer);

    if (dynamicsOption)
        applyDynamics (n);

    stutterNode.processAudio (stutterBuffer);

    for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
    {
        if (buffer.hasBeenCleared())
            buffer.copyFrom (c, 0, stutterBuffer, c, 0, n);
        else
            buffer.addFrom (c, 0, stutterBuffer, c, 0, n);
    }
}

//==============================================================================
void StutterProcessor::loadScene (juce::ValueTree)
{
    auto& move = param (grainMoveIndex);
    move.setRange (move.getMaxRange().start, move.getMaxRange().end);
}
