/*
 * Gathers sums of squares block by block until a window is full, then turns them into a level in
 * dB and compares it with the threshold. The result starts or releases the envelope, which is then
 * advanced by the frames just measured, and level and envelope value go to the two queues. The
 * constructor adds the parameters in the order of ParameterIndex, so the two have to change
 * together.
 */
#include "EnvFollowerProcessor.h"

#include "dsp/BlockRms.h"
#include "framework/InternalPluginType.h"

EnvFollowerProcessor::EnvFollowerProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    // A control source rather than a sound: it waits to be switched on. Its plug-in id stays
    // unset, as stored plug-in lists expect.
    enabledParam.setParamValue (0.0f);

    auto* mode = addParam ("Mode", juce::NormalisableRange<float> (0.0f, 1.0f));
    mode->setRange (0.0f, 1.0f);
    mode->midiTriggerMode = MidiParam::toggle;
    mode->setMaxRange (0.0f, 1.0f);
    mode->getParam()->setIntegerOnly (true);
    mode->setUnits ({});

    threshold = addParam ("Threshold", juce::NormalisableRange<float> (0.0f, 1.0f));
    threshold->setUnits ("dB");
    threshold->setRange (-100.0f, -6.0f);
    // Puts -40 dB at the middle of the control's travel, where an even scale would have -53 dB.
    threshold->setSkewFactorFromMidPoint (-40.0);
    threshold->setParamValue (-40.0f);

    // Created under the envelope's own names (their identifiers in scenes), shown short.
    const std::pair<MidiParam*, const char*> envelopeControls[] {
        { &envelope->attackParam,       "A" },
        { &envelope->decayParam,        "D" },
        { &envelope->sustainParam,      "S" },
        { &envelope->releaseParam,      "R" },
        { &envelope->attackSlopeParam,  "A Slope" },
        { &envelope->releaseSlopeParam, "R Slope" }
    };

    for (const auto& [source, label] : envelopeControls)
        addParam (std::make_unique<MidiParam> (source->getName(), *source))->setName (label);

    envelope->decayEnabled = true;
    envelope->sendChangeMessage();

    initParams();
}

EnvFollowerProcessor::~EnvFollowerProcessor() = default;

void EnvFollowerProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    envelope->setSampleRate ((int) sampleRate);
    // Sums and frame count are cleared together: a leftover sum divided by a fresh count would
    // give a false level.
    squaresL = squaresR = 0.0;
    framesMeasured = 0;
    windowHadRight = false;
}

void EnvFollowerProcessor::parameterValueChanged (int, float)
{
    if (sharedData->getSampleRate() != 0.0)
        sendChangeMessage();
}

void EnvFollowerProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto n = buffer.getNumSamples();
    const auto channels = buffer.getNumChannels();

    if (channels > 0)
        squaresL += blockSquares (buffer, 0, n);
    if (channels >= 2)
    {
        squaresR += blockSquares (buffer, 1, n);
        windowHadRight = true;
    }

    framesMeasured += n;
    // The sums stay as they are and the next block adds to them.
    if (framesMeasured < windowFrames)
        return;

    // A window without a right channel keeps the right level last measured.
    const auto frames = (double) framesMeasured;
    // Divides by the frames counted, not by windowFrames, because the block that completes a
    // window may run past its end.
    inputLevelL.store (channels > 0 ? (float) std::sqrt (squaresL / frames) : 0.0f, std::memory_order_relaxed);
    if (windowHadRight)
        inputLevelR.store ((float) std::sqrt (squaresR / frames), std::memory_order_relaxed);

    // The frame count is cleared later, as the envelope still needs it.
    squaresL = squaresR = 0.0;
    windowHadRight = false;

    // The mean of both RMS values: 0.2 and 0.1 give 0.15, about -16.5 dB.
    const auto level = 0.5f * getInputLevelL() + 0.5f * getInputLevelR();
    const auto levelDb = level > 0.0f ? juce::jmax (20.0f * std::log10 (level), -100.0f) : -100.0f;
    const auto thresholdDb = threshold->getParamValue();

    auto& env = *envelope;

    // A level equal to the threshold takes neither branch and leaves the envelope as it is.
    if (levelDb > thresholdDb)
    {
        // Input that stays loud does not restart a running envelope; one already in release is
        // started again.
        if (! env.isPlaying() || env.isInRelease())
            env.startPlaying (true);
    }
    else if (levelDb < thresholdDb)
    {
        if (env.isPlaying() && ! env.isInRelease())
            env.stopPlaying (true);
    }

    // Called once per full window, so the envelope moves in steps of the window's length.
    const auto value = env.getValueAfter (framesMeasured);
    framesMeasured = 0;

    // What the editor's graph shows: the level the threshold was compared with, and the
    // envelope it drove.
    levelQueue->writeTo (&levelDb, 1);
    envelopeQueue->writeTo (&value, 1);
}
