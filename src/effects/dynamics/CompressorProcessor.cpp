/*
 * Cuts each block into chunks of at most the prepared length and takes every chunk through the
 * same path. The input is first copied, delayed, into delayedInput, while the block itself still
 * holds the undelayed signal from which the detector signal is built. That signal is measured and
 * turned into gains, the delayed audio then replaces the block, and gains and make-up are
 * multiplied onto it. The steps hand their results on through three shared work buffers, so their
 * order matters, and the sums of squares carry the automatic make-up's measurement from chunk to
 * chunk.
 */
#include "CompressorProcessor.h"


#include "dsp/BlockRms.h"
#include "dsp/SmoothedRamp.h"
#include "framework/InternalPluginType.h"
#include "framework/globals.h"

namespace
{
    const juce::Identifier modeKey ("compressorMode");
    const juce::Identifier midCompByKey ("midCompBy");
    const juce::Identifier sideCompByKey ("sideCompBy");
    const juce::Identifier midSideKey ("useMidSideMode");
    const juce::Identifier detectorEQKey ("detectorEQ");

    // The resize neither keeps nor clears the old samples, so a caller has to write all n samples
    // of both channels before reading them.
    void fit (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
    {
        // Within what preparation allocated: chunks never exceed the prepared block.
        if (buffer.getNumSamples() != numSamples)
            buffer.setSize (2, numSamples, false, false, true);
    }

    MidiParam* toggle (MidiParam* p, bool on)
    {
        p->getParam()->setIntegerOnly (true);
        p->midiTriggerMode = MidiParam::toggle;
        p->setDefaultValue (on ? 1.0f : 0.0f, true);
        p->setParamValue (on ? 1.0f : 0.0f);
        return p;
    }

    // The default and the starting value are separate: "Threshold" has a default of -12 dB but
    // starts at -15 dB.
    MidiParam* ranged (MidiParam* p, const juce::String& units, float defaultValue, float value)
    {
        p->setUnits (units);
        p->setDefaultValue (defaultValue, false);
        p->setParamValue (value);
        return p;
    }

    // The first arrow is always drawn; when on, a second line comes down at x = 22 and bends left
    // towards the middle of the first.
    juce::Path sidechainIcon (bool on)
    {
        juce::Path icon;
        icon.addArrow ({ 10.0f, 0.0f, 10.0f, 20.0f }, 1.0f, 5.0f, 4.0f);

        if (on)
        {
            icon.addLineSegment ({ 22.0f, 0.0f, 22.0f, 6.0f }, 1.0f);
            icon.addArrow ({ 22.0f, 6.0f, 14.0f, 10.0f }, 1.0f, 5.0f, 4.0f);
        }

        return icon;
    }
}

CompressorProcessor::CompressorProcessor()
    : EmbeddingEffect (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true)
                                       .withInput ("Sidechain", juce::AudioChannelSet::stereo(), true))
{
    embed ({ &detectorEQ });
    pluginId = COMPRESSOR_TYPE;
    DecibelGainTable::instance();   // built here, so the audio thread only reads it

    // The calls that add parameters follow the order of ParameterIndex, because param() finds a
    // parameter by its position: "PreGain" is added third and is read as preGainIndex, 2. A
    // parameter inserted in between would shift all those after it.
    addParam (std::make_unique<MidiParam> ("intPlugEnabled", enabledParam));
    addParam (std::make_unique<MidiParam> ("Mix", mixParam));
    mixParam.setParamValue (100.0f);

    const auto linear = [] (float lo, float hi) { return juce::NormalisableRange<float> (lo, hi); };

    ranged (addParam ("PreGain", linear (0.0f, 20.0f)), "dB", 0.0f, 0.0f)->setName ("Pre");
    ranged (addParam ("Threshold", linear (-60.0f, 0.0f)), "dB", -12.0f, -15.0f);
    ranged (addParam ("Ratio", linear (0.1f, 1.0f)), {}, 0.1f, 0.5f);

    auto* attack = addParam ("Attack", linear (0.01f, 400.0f));
    attack->setSkewFactor (0.1);
    ranged (attack, "ms", 5.0f, 1.0f);

    auto* release = addParam ("Release", linear (0.1f, 5000.0f));
    release->setSkewFactorFromMidPoint (500.0);
    ranged (release, "ms", 100.0f, 50.0f);

    ranged (addParam ("Knee", linear (0.0f, 1.0f)), {}, 0.5f, 0.5f);
    ranged (addParam ("Lookahead", linear (0.0f, maxLookaheadMs)), "ms", 0.0f, 0.0f);

    auto* postGain = addParam ("PostGain", linear (-80.0f, 24.0f));
    // Puts 0 dB at the centre of the travel; the plain middle of -80 to 24 would be -28 dB.
    postGain->setSkewFactorFromMidPoint (0.0);
    ranged (postGain, "dB", 0.0f, 0.0f)->setName ("Post");

    auto* autoMakeup = toggle (addParam ("AutoMakeup", SpectrumRange::switchRange()), false);
    autoMakeup->setName ("Auto");
    autoMakeup->getParam()->setColor (juce::Colours::purple, false);

    auto* sidechain = toggle (addParam ("Sidechain", SpectrumRange::switchRange()), false);
    sidechain->getParam()->setIconPath (sidechainIcon (false));
    sidechain->getParam()->setOnIconPath (sidechainIcon (true));

    addParam ("Mid Side Mode", linear (0.0f, 4.0f))->getParam()->setIntegerOnly (true);
    ranged (addParam ("Stereo Link", linear (0.0f, 100.0f)), "%", 0.0f, 0.0f);

    auto* autoRelease = toggle (addParam ("AutoRelease", SpectrumRange::switchRange()), false);
    autoRelease->setName ("Auto");
    autoRelease->getParam()->setColor (juce::Colours::purple, false);

    auto* usePeak = toggle (addParam ("Use Peak", SpectrumRange::switchRange()), true);
    // toggle() sets the default and the value alike; here they part, so the default is on while a
    // new instance starts with RMS detection.
    usePeak->setParamValue (0.0f);
    usePeak->setName ("Peak");
    usePeak->getParam()->setColor (juce::Colours::whitesmoke, false);

    for (const auto* name : { "Soft Clip", "Saturation", "TanH Saturation" })
    {
        auto* p = ranged (addParam (name, linear (0.0f, 100.0f)), "%", 0.0f, 0.0f);
        p->setEnabled (false);

        if (juce::String (name) == "Soft Clip")
            p->getParam()->setColor (juce::Colours::yellow, false);
    }

    // A setting of the compressor like any other: kept in scenes and presets, not only in
    // host sessions as the framework's own switch is.
    addParam (std::make_unique<MidiParam> ("Enable EQ", detectorEQ.enabledParam))->saveScope = MidiParam::saveInScenes;

    // The detector equaliser belongs to this compressor: it loads no preset of its own, and
    // its output limiter stays off, or it would cap what the detector measures at -6 dBFS.
    detectorEQ.loadsDefaultPreset = false;
    detectorEQ.getLimiter().useLimiter = false;

    initParams();
}

//==============================================================================
int CompressorProcessor::getLookaheadSamples() const noexcept
{
    const auto ms = juce::jlimit (0.0f, maxLookaheadMs, param (lookaheadIndex).getParamValue());
    // The fraction is dropped: 1 ms at 44100 Hz is 44.1 and gives 44 samples. Passing through
    // float first lets a product that falls a hair short of a whole number round up to it, instead
    // of losing a sample.
    return (int) (float) (getSampleRate() * (double) ms / 1000.0);
}

CompressorCurve CompressorProcessor::currentCurve() const noexcept
{
    return { mode.load(), param (thresholdIndex).getParamValue(), param (ratioIndex).getParamValue(),
             param (kneeIndex).getParamValue() };
}

float CompressorProcessor::getGainTargetFor (float level) const noexcept
{
    // A level of zero enters the curve as -100 dB, the floor of gainToDecibels, not as minus
    // infinity.
    return currentCurve().gainChange (juce::Decibels::gainToDecibels (level));
}

void CompressorProcessor::parameterValueChanged (int index, float value)
{
    InternalPlugin::parameterValueChanged (index, value);

    // Without a sample rate the lookahead has no length in samples; prepareToPlay_internal()
    // reports the latency once there is one.
    if (getSampleRate() <= 0.0)
        return;

    setLatencyAtWorkingRate (getLookaheadSamples());
    sendChangeMessage();
}

//==============================================================================
void CompressorProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    // At least 1, or the loop in processBlock_internal() would never advance.
    chunkLength = juce::jmax (1, blockSize);
    delayedInputSquares = outputSquares = 0.0;

    // Rounded up, so the line holds the longest delay getLookaheadSamples() can return, which is
    // rounded down.
    lookahead.prepare ((int) std::ceil (sampleRate * maxLookaheadMs / 1000.0), chunkLength);
    // Prepared for the chunk length, since the equaliser is handed chunks and not whole host
    // blocks.
    detectorEQ.prepareToPlay (sampleRate, chunkLength);

    for (auto* buffer : { &detectorBuffer, &delayedInput, &gains })
        buffer->setSize (2, chunkLength);

    detector.prepare (sampleRate, chunkLength);

    levelHistory.prepare (sampleRate);

    // The ramp lasts 200 ms, 9600 samples at 48 kHz.
    makeupSmoother.reset ((int) std::floor (0.2 * sampleRate));   // and stands at its target

    setLatencyAtWorkingRate (getLookaheadSamples());
}

void CompressorProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto total = buffer.getNumSamples();

    // A block longer than prepared (offline renders) runs in prepared lengths, so the work
    // buffers and the delay line never grow on the audio thread.
    for (int start = 0; start < total; start += chunkLength)
    {
        // With 512 samples prepared, a block of 1200 runs as 512, 512 and 176.
        const auto n = juce::jmin (chunkLength, total - start);
        juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        // The chunk refers to the caller's samples, so the work happens in place. The block's MIDI
        // goes with the first chunk alone, or its events would be handled again in each later one.
        processChunk (chunk, start, start == 0 ? midi : noMidi);
    }
}

void CompressorProcessor::processChunk (juce::AudioBuffer<float>& block, int offset, juce::MidiBuffer& midi) noexcept
{
    const auto n = block.getNumSamples();
    const auto outputs = juce::jmin (2, block.getNumChannels());

    if (n == 0 || outputs == 0)
        return;

    fit (delayedInput, n);
    // The block stays undelayed for now, and that is the lookahead: at 5 ms and 48 kHz the
    // detector measures a sample 240 samples before that sample comes out. The delay also runs
    // while the effect is off, which keeps its history continuous when it is switched back on.
    lookahead.process (block, delayedInput, getLookaheadSamples());
    alignDryWithDelay (offset);

    // Switched off it still delays, or the host's latency compensation would be wrong.
    if (enabledParam.getValue() == 0.0f)
    {
        for (int c = 0; c < outputs; ++c)
            block.copyFrom (c, 0, delayedInput, c, 0, n);
        return;
    }

    const auto preGain = juce::Decibels::decibelsToGain (param (preGainIndex).getParamValue());
    // Summed before the pre-gain is applied to this buffer, so automatic make-up also answers to
    // the pre-gain: with +6 dB of it and no compression, the target is about -3 dB.
    delayedInputSquares += blockSquares (delayedInput, 0, n);
    const auto position = sharedData->playHead.getPosition();
    // A host that gives no position counts as stopped.
    const auto transportPlays = position.hasValue() && position->getIsPlaying();

    // Has to come before the delayed audio is copied over the block, because it reads the
    // undelayed input there.
    buildDetectorSignal (block, preGain);

    if (isOn (enableEQIndex))
        detectorEQ.processBlock (detectorBuffer, midi);

    computeGains (transportPlays);

    delayedInput.applyGain (preGain);
    // From here on the block holds the delayed, pre-amplified audio, and any side-chain channels
    // in it are left as they were.
    for (int c = 0; c < outputs; ++c)
        block.copyFrom (c, 0, delayedInput, c, 0, n);

    applyGains (block);

    // Taken between the gains and the make-up, so the input level includes the pre-gain and the
    // output level shows the compression without the make-up.
    if (transportPlays && levelHistory.isRead())
    {
        const float* in[2] { delayedInput.getReadPointer (0), delayedInput.getReadPointer (1) };
        // With one output channel, outputs - 1 is 0 and the same pointer is given twice, as the
        // history expects for mono.
        const float* out[2] { block.getReadPointer (0), block.getReadPointer (outputs - 1) };
        levelHistory.process (in, out, n, getSampleRate(), historyRate.load());
    }

    // offset is where the chunk starts in the host block, so the sum is where it ends on the
    // control grid; reaching the grid's length closes the measurement.
    applyMakeup (block, getControlGridOffset() + offset + n >= ControlGrid::frames);

    // Last, so it replaces the finished output while gains, histories and make-up keep running.
    // What is heard has the pre-gain and, if on, the equaliser, but no lookahead delay; in
    // mid/side mode the first channel carries the mid and the second the side.
    if (auditionDetector.load())
        for (int c = 0; c < outputs; ++c)
            block.copyFrom (c, 0, detectorBuffer, c, 0, n);
}

void CompressorProcessor::alignDryWithDelay (int offset) noexcept
{
    // The framework mixes (and fades) against its dry copy: it gets the same delay as the
    // processed signal, or a part mix would comb-filter.
    const auto n = delayedInput.getNumSamples();
    if (offset + n > dryBuffer.getNumSamples())
        return;

    for (int c = 0; c < juce::jmin (2, dryBuffer.getNumChannels()); ++c)
        dryBuffer.copyFrom (c, offset, delayedInput, c, 0, n);
}

void CompressorProcessor::buildDetectorSignal (const juce::AudioBuffer<float>& block, float preGain) noexcept
{
    const auto n = block.getNumSamples();
    const auto channels = block.getNumChannels();

    // The side-chain pair, when the block carries one and "Sidechain" is on.
    const auto first = channels >= 3 && isOn (sidechainIndex) ? 2 : 0;
    const auto* left = block.getReadPointer (first);
    // The limit covers missing partners: a three-channel block reads its single side-chain channel
    // twice, and a mono block reads channel 0 twice.
    const auto* right = block.getReadPointer (juce::jmin (first + 1, channels - 1));

    fit (detectorBuffer, n);
    auto* d0 = detectorBuffer.getWritePointer (0);
    auto* d1 = detectorBuffer.getWritePointer (1);

    const auto midSide = useMidSideMode.load();
    const auto spread = 1.0f - juce::jlimit (0.0f, 100.0f, param (stereoLinkIndex).getParamValue()) / 100.0f;

    for (int i = 0; i < n; ++i)
    {
        const auto l = left[i] * preGain;
        const auto r = right[i] * preGain;
        const auto mid = 0.5f * (l + r);
        // For l = 1 and r = 0 the mid is 0.5 and the side -0.5. Unlinked, the pair comes back as 1
        // and 0; at 50 % spread is 0.5 and the pair becomes 0.75 and 0.25.
        const auto side = 0.5f * (r - l);

        // Linked, the two channels move towards the mid: at 100 % both are the mid.
        d0[i] = midSide ? mid : mid - spread * side;
        d1[i] = midSide ? side : mid + spread * side;
    }
}

void CompressorProcessor::computeGains (bool transportPlays) noexcept
{
    const auto n = detectorBuffer.getNumSamples();
    // The measurement works on a copy, because the detector overwrites its input and
    // detectorBuffer is still needed for the audition.
    fit (gains, n);

    const auto* d0 = detectorBuffer.getReadPointer (0);
    const auto* d1 = detectorBuffer.getReadPointer (1);
    auto* g0 = gains.getWritePointer (0);
    auto* g1 = gains.getWritePointer (1);

    // The gain arrays first hold what each detector channel measures.
    const auto link = juce::jlimit (0.0f, 100.0f, param (stereoLinkIndex).getParamValue()) / 100.0f;

    if (link > 0.0f && ! useMidSideMode.load())
    {
        for (int i = 0; i < n; ++i)
        {
            // The link acts a second time here, pulling each channel towards the louder magnitude:
            // at 50 %, 0.2 and 0.8 become 0.5 and 0.8. At 100 % both channels measure the same.
            const auto loudest = juce::jmax (std::abs (d0[i]), std::abs (d1[i]));
            g0[i] = d0[i] * (1.0f - link) + link * loudest;
            g1[i] = d1[i] * (1.0f - link) + link * loudest;
        }
    }
    else
    {
        // Mid/side mode comes here at any link setting, so mid and side are measured
        // independently.
        juce::FloatVectorOperations::copy (g0, d0, n);
        juce::FloatVectorOperations::copy (g1, d1, n);
    }

    const auto curve = currentCurve();

    CompressorDetector::Timing timing;
    timing.sampleRate = getSampleRate();
    timing.attackMs = param (attackIndex).getParamValue();
    timing.releaseMs = param (releaseIndex).getParamValue();
    timing.autoRelease = isOn (autoReleaseIndex);
    timing.usePeak = isOn (usePeakIndex);

    // Views drain the feeds as they paint; with none open for a while, nothing is fed.
    auto* feeds = graphFeeds.isRead() ? &graphFeeds : nullptr;
    graphFeeds.startBlock (timing.sampleRate, historyRate.load(), transportPlays);
    // The arrays go in as signals and come back as linear gains, ready for applyGains().
    detector.process ({ g0, g1 }, n, curve, timing, feeds);
}

void CompressorProcessor::applyGains (juce::AudioBuffer<float>& block) noexcept
{
    const auto n = block.getNumSamples();
    const auto stereo = block.getNumChannels() > 1;
    const float* gainOf[2] { gains.getReadPointer (0), gains.getReadPointer (1) };

    if (! useMidSideMode.load())
    {
        for (int c = 0; c < (stereo ? 2 : 1); ++c)
            juce::FloatVectorOperations::multiply (block.getWritePointer (c), gainOf[c], n);
        return;
    }

    // A null pointer means no gain at all: noDetector, or any value outside the two detectors,
    // lets that part pass unchanged.
    const auto pick = [&gainOf] (int detector) { return detector == firstDetector || detector == secondDetector ? gainOf[detector] : nullptr; };
    const auto* midGain = pick (midCompBy.load());
    const auto* sideGain = pick (sideCompBy.load());

    auto* left = block.getWritePointer (0);
    // In mono both pointers are the same, so the side is zero and the mid is the signal itself.
    auto* right = stereo ? block.getWritePointer (1) : left;

    for (int i = 0; i < n; ++i)
    {
        auto mid = 0.5f * (left[i] + right[i]);
        auto side = 0.5f * (right[i] - left[i]);

        if (midGain != nullptr)  mid *= midGain[i];
        if (sideGain != nullptr) side *= sideGain[i];

        // Undoes the split above: for left 1 and right 0.5, mid is 0.75 and side -0.25. With a mid
        // gain of 0.5 and the side left alone, the result is 0.625 and 0.125.
        left[i] = mid - side;
        if (stereo)
            right[i] = mid + side;
    }
}

void CompressorProcessor::applyMakeup (juce::AudioBuffer<float>& block, bool endsControlBlock) noexcept
{
    const auto n = block.getNumSamples();

    if (isOn (autoMakeupIndex))
    {
        // Half the level lost (in dB), measured over each whole control block against the
        // input as delayed, which is what the output holds, and taken up by the next one; a
        // silent control block tells nothing, and the target stays.
        outputSquares += blockSquares (block, 0, n);

        // The sums are powers, so the first root gives the ratio of amplitudes and the second
        // halves it in dB: 16 times the power going in gives 4, then 2, so about 6 dB is returned
        // for 12 dB lost.
        if (endsControlBlock && outputSquares > 0.0 && delayedInputSquares > 0.0)
            makeupSmoother.setTargetValue ((float) std::sqrt (std::sqrt (delayedInputSquares / outputSquares)));
    }
    else
    {
        const auto target = juce::Decibels::decibelsToGain (param (postGainIndex).getParamValue());
        if (target != makeupSmoother.getTargetValue())
            makeupSmoother.setTargetValue (target);
    }

    // Cleared in manual mode too, where the input is still being summed.
    if (endsControlBlock)
        delayedInputSquares = outputSquares = 0.0;

    // Limited to the main pair, so side-chain channels in the block get no make-up.
    juce::AudioBuffer<float> firstTwo (block.getArrayOfWritePointers(), juce::jmin (2, block.getNumChannels()), n);
    SmoothedRamp::apply (makeupSmoother, firstTwo, 0, n);
}

//==============================================================================
void CompressorProcessor::saveScene (juce::ValueTree tree)
{
    tree.setProperty (modeKey, mode.load(), nullptr);
    tree.setProperty (midCompByKey, midCompBy.load(), nullptr);
    tree.setProperty (sideCompByKey, sideCompBy.load(), nullptr);
    tree.setProperty (midSideKey, useMidSideMode.load(), nullptr);

    // Writes into the same tree, not a child, so its keys must not clash with the four above.
    detectorEQ.saveScene (tree);

    // The detector equaliser's bands are set by its parameters, which its own state would
    // hold; stored here, so that a scene brings back the bands as they were, not only their
    // switches.
    auto eq = tree.getOrCreateChildWithName (detectorEQKey, nullptr);
    for (int i = 0; i < detectorEQ.getNumParams(); ++i)
        detectorEQ.getControlParameter (i)->saveScene (eq);
}

void CompressorProcessor::loadScene (juce::ValueTree tree)
{
    // A missing key loads as 0 or false; for both routings 0 means firstDetector.
    mode = (int) tree.getProperty (modeKey, 0);
    midCompBy = (int) tree.getProperty (midCompByKey, 0);
    sideCompBy = (int) tree.getProperty (sideCompByKey, 0);
    useMidSideMode = (bool) tree.getProperty (midSideKey, false);

    // The band shapes first: the parameters then load within the ranges those shapes allow.
    detectorEQ.loadScene (tree);
    // Set again after each load, because the equaliser's scene keys include its limiter.
    detectorEQ.getLimiter().useLimiter = false;

    if (const auto eq = tree.getChildWithName (detectorEQKey); eq.isValid())
    {
        for (int i = 0; i < detectorEQ.getNumParams(); ++i)
        {
            auto* p = detectorEQ.getControlParameter (i);
            // A parameter the scene has no entry for keeps its present value.
            if (eq.getChildWithName (p->getTreeId()).isValid())
                p->loadScene (eq);
        }
    }

    // Sent once everything is in place, so listeners that respond read the complete scene.
    sendChangeMessage();
}
