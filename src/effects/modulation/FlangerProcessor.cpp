/*
 * Adds the recirculated echo to the block, writes the sum into the delay line and reads it back at
 * a distance the LFO sweeps. That wet copy feeds the echo line, is widened, sampled for the
 * display queues and mixed into the block. The echo is read before new feedback overwrites the
 * same positions, which makes it one full echo length late. Parameters are fetched by index, so
 * the constructor's order of additions has to match ParameterIndex.
 */
#include "FlangerProcessor.h"

#include "BlockView.h"

#include "dsp/CopyToCircularBuffer.h"
#include "framework/InternalPluginType.h"

namespace
{
    constexpr int scopeDecimation = 10;
    constexpr float mixGain = 0.5f;
}

FlangerProcessor::FlangerProcessor()
    : LfoEffectProcessor (FLANGER_TYPE)
{
    enabledParam.setParamValue (1.0f);
    wetBuffer.clear();
    feedbackLine.clear();

    lfo.getGenerator().waveType = WaveGenerator::sine;
    lfo.getGenerator().triggerRefresh();

    addParam (std::make_unique<MidiParam> ("Mix", mixParam));

    // Built as "Amp", so scenes keep it under that name; the LFO's own "Amp" stays hidden.
    auto* depth = addParam ("Amp", juce::NormalisableRange<float> (0.0f, 1.0f));
    depth->setName ("Depth");
    depth->setMaxRange (0.025f, 10.0f);
    depth->setRange (0.025f, 10.0f);
    depth->setUnits ("ms");
    depth->setParamValue (8.0f);
    depth->setDefaultValue (3.0f, false);

    auto* feedback = addParam ("Feedback", juce::NormalisableRange<float> (0.0f, 1.0f));
    feedback->setMaxRange (0.0f, 50.0f);
    feedback->setRange (0.0f, 50.0f);
    feedback->setUnits ("%");
    feedback->setParamValue (5.0f);
    feedback->setDefaultValue (5.0f, false);

    auto* freq = addParam (std::make_unique<MidiParam> ("Freq", lfo.freq()));
    freq->setMaxRange (0.1f, 10.0f);
    freq->setRange (0.1f, 10.0f);
    freq->setQProps (QuantizeBeat, { 0.015625f, 4.0f, 0.0f, 0.24465054f }, 0, false);
    freq->updateValue (0.1f, false, 0.0);
    freq->setDefaultValue (0.17f, false);

    addLfoParam ("Warp", WaveGenProcessor::skewIndex)->setName ("Warp");
    addLfoParam ("Phase", WaveGenProcessor::phaseIndex);
    addLfoParam ("Tone", WaveGenProcessor::toneIndex);

    auto* spread = addParam ("Spread", juce::NormalisableRange<float> (0.0f, 1.0f));
    spread->setMaxRange (0.0f, 200.0f);
    spread->setRange (0.0f, 200.0f);
    spread->setUnits ("%");
    spread->setParamValue (150.0f);
    spread->setDefaultValue (0.5f, true);

    lfo.getGenerator().stereo = true;
    lfo.setBWLimited (false);
    // The sweep's width is "Depth"; the LFO itself runs at full scale, in plain units.
    holdLfoAtFullScale();

    for (int i = 0; i < getNumParams(); ++i)
        getControlParameter (i)->setModulationOn (true);

    initParams();
}

//==============================================================================
void FlangerProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    prepareLfo (sampleRate, blockSize);

    if (wetBuffer.getNumChannels() != 2 || wetBuffer.getNumSamples() != blockSize)
    {
        wetBuffer.setSize (2, blockSize);
        wetBuffer.clear();
    }

    // Room for a sixteenth of the slowest measure, so the echo can grow without allocating.
    const auto echoRoom = juce::jmax (blockSize, (int) (longestEchoSeconds * sampleRate));
    const auto resized = feedbackLine.getNumChannels() != 2 || feedbackLine.getNumSamples() != echoRoom;
    if (resized)
        feedbackLine.setSize (2, echoRoom);

    // An echo that has grown, or a new block size, starts the line afresh at one block's length;
    // otherwise its contents and position carry over.
    if (resized || echoLength != blockSize)
    {
        feedbackLine.clear();
        echoLength = blockSize;
        echoPosition = 0;
    }

    delayLine.setLength ((int) (2.0 * sampleRate), blockSize);
}

void FlangerProcessor::addEchoTo (juce::AudioBuffer<float>& block, int n) noexcept
{
    if (echoLength <= echoPosition)
        return;

    for (int c = 0; c < juce::jmin (2, block.getNumChannels()); ++c)
    {
        const auto* echo = feedbackLine.getReadPointer (c);
        auto* out = block.getWritePointer (c);

        // A block longer than the echo reads it round more than once.
        for (int done = 0; done < n;)
        {
            // With an echo of 512 samples at position 300, a block of 512 takes 212 samples up to
            // the end, then 300 from the start.
            const auto from = (echoPosition + done) % echoLength;
            const auto run = juce::jmin (n - done, echoLength - from);
            juce::FloatVectorOperations::add (out + done, echo + from, run);
            done += run;
        }
    }
}

void FlangerProcessor::growEcho (int wanted) noexcept
{
    wanted = juce::jmin (wanted, feedbackLine.getNumSamples());
    if (wanted <= echoLength)
        return;

    // Samples already held keep their places and the added stretch is silent. At 48 kHz a measure
    // of two seconds asks for 96000 / 16 = 6000 samples.
    for (int c = 0; c < 2; ++c)
        feedbackLine.clear (c, echoLength, wanted - echoLength);

    echoLength = wanted;
}

void FlangerProcessor::spreadWet (int n) noexcept
{
    // The normalised value becomes a side gain of 0 to 2: 150 % is 0.75 and gives 1.5. At a gain
    // of 2, a left of 1 and a right of 0 come out as 1.5 and -0.5.
    const auto s = 2.0f * getControlParameter (spreadIndex)->getValue();
    auto* left = wetBuffer.getWritePointer (0);
    auto* right = wetBuffer.getWritePointer (1);

    for (int i = 0; i < n; ++i)
    {
        const auto mid = (left[i] + right[i]) * 0.5f;
        const auto side = (right[i] - left[i]) * 0.5f;
        left[i] = mid - s * side;
        right[i] = mid + s * side;
    }
}

void FlangerProcessor::feedQueues (int n) noexcept
{
    const auto* left = wetBuffer.getReadPointer (0);
    const auto* right = wetBuffer.getReadPointer (1);

    // Every tenth sample of the stream, however it is cut into blocks.
    auto i = decimationPhase;
    for (; i < n; i += scopeDecimation)
    {
        leftQueue->writeTo (left + i, 1);
        rightQueue->writeTo (right + i, 1);
    }

    // Carries over how far into the next block the next tenth sample lies: 512 samples from phase
    // 0 leave i at 520, so the next block starts at 8. A block no longer than the phase writes
    // nothing and just counts it down.
    decimationPhase = i - n;
}

void FlangerProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto n = buffer.getNumSamples();
    if (n <= 0)
        return;

    const auto measure = sharedData->getMeasureLengthSamples();

    if (lfo.getPlayHead() == nullptr)
        lfo.setPlayHead (getPlayHead());

    // The echo follows a sixteenth of the measure; it grows with a slower tempo (within the
    // room kept for it) and never shrinks.
    growEcho (measure / 16);

    const auto feedback = getControlParameter (feedbackIndex)->getParamValue();
    const auto depthMs = getControlParameter (depthIndex)->getParamValue();
    const auto rate = (float) sharedData->getSampleRate();

    // "Depth" alone is to set the sweep's width, so an amplitude that has moved off 1 is put back
    // before the LFO renders.
    if (lfo.amp().getParamValue() != 1.0f)
        lfo.amp().updateValue (lfo.amp().to0to1 (1.0f), false, 0.0);

    const auto& sweep = lfo.renderBlock (n, midi);

    auto wet = blockView (wetBuffer, n);
    wet.clear();
    // The echo goes into the block itself, so the delay line and the dry half of the final mix
    // both carry it.
    addEchoTo (buffer, n);
    delayLine.write (buffer);

    // Half the full width is passed on as the swing: 8 ms at 44.1 kHz is 352.8 samples, so 176.4.
    const auto depthSamples = depthMs * rate / 1000.0f * 0.5f;
    delayLine.read (wet, sweep.getReadPointer (0), n, depthSamples, sweepOffsetSamples);

    const auto gain = feedback / 100.0f;
    // A view of just the echo in use, so that writing wraps at echoLength and not at the end of
    // the room kept for growth.
    juce::AudioBuffer<float> echo (feedbackLine.getArrayOfWritePointers(), 2, echoLength);
    CopyToCircularBuffer (&echo, echoPosition, &wet, previousFeedbackGain, gain);
    previousFeedbackGain = gain;
    echoPosition = (echoPosition + n) % echoLength;

    // Widening follows the feedback write, so "Spread" does not build up with each pass of the
    // echo.
    spreadWet (n);
    feedQueues (n);

    mixDryWet (buffer, wet, n, mixGain, mixGain);
}

//==============================================================================
void FlangerProcessor::loadScene (juce::ValueTree tree)
{
    LfoEffectProcessor::loadScene (tree);
    // The loaded wave settings may bring an amplitude of their own, so full scale is set again
    // after them.
    holdLfoAtFullScale();

    auto* feedback = getControlParameter (feedbackIndex);
    // With the range back at 50 %, the feedback gain stays at 0.5 or below.
    feedback->setMaxRange (0.0f, 50.0f);
    feedback->setRange (0.0f, 50.0f);
}
