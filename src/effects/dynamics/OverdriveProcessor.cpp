/*
 * Builds and runs the overdrive chain on `work`, a two-channel copy of the incoming block. The
 * constructor lays out the parameter list that the block code later reads by position, and
 * preparation sizes the scratch buffers, filters and ramps. For each block, `applyFatten` bends
 * `work` in place, `addHarmonics` mixes the generators' output into it, and the embedded equaliser
 * and compressor follow before the result is copied back. `shaperBuffer` and `harmonics` are
 * scratch space for `addHarmonics` and carry nothing from one block to the next.
 */
#include "OverdriveProcessor.h"

#include "framework/EmbeddedScene.h"
#include "framework/InternalPluginType.h"

namespace
{
    constexpr float dcCutoff = 5.0f;
    constexpr double driveRampSeconds = 0.005;
    constexpr float fattenRange = 12.0f;

    juce::NormalisableRange<float> unitInterval() { return { 0.0f, 1.0f }; }
}

OverdriveProcessor::OverdriveProcessor()
    : EmbeddingEffect()
{
    embed ({ &compressor, &equaliser }, true);
    for (auto* b : { &shaperBuffer, &harmonics, &work })
        b->setSize (2, 0);

    // Second-order from the start, so that preparing only swaps coefficients.
    for (auto& filter : dcBlockers)
    {
        filter.coefficients = juce::dsp::IIR::Coefficients<float>::makeHighPass (44100.0, dcCutoff);
        filter.reset();
    }

    enabledParam.setParamValue (0.0f);
    pluginId = OVERDRIVE_TYPE;

    // From here on the order of the `addParam` calls has to match `ParameterIndex`, because the
    // block code and the editors look parameters up by position.
    addParam (std::make_unique<MidiParam> ("intPlugEnabled", enabledParam));
    addParam (std::make_unique<MidiParam> ("Mix", mixParam))->setDefaultValue (1.0f, true);

    preGain = addParam ("Pre Gain", unitInterval());
    // The dB range goes on before the value is set, so that 0 means 0 dB and not a point in the 0
    // to 1 range the parameter was created with.
    shapePreGain();
    preGain->setParamValue (0.0f);

    auto* fattenParam = addParam ("Fatten", unitInterval());
    fattenParam->setUnits ("%");
    fattenParam->setMaxRange (0.0f, 100.0f);
    fattenParam->setSkewFactorFromMidPoint (25.0);
    fattenParam->setParamValue (0.0f);

    // These four must stay next to each other and in this order: `addHarmonics` reads them as
    // `firstDistIndex + s`, with s also picking the generator.
    for (const auto* name : { "Dist B", "Dist C", "Dist D", "Dist E" })
    {
        auto* dist = addParam (name, juce::NormalisableRange<float> (0.0f, 100.0f));
        dist->setUnits ("%");
        dist->setParamValue (0.0f);
    }

    const std::pair<int, const char*> bands[] { { MultiBandEQProcessor::lowIndex, "Lo" }, { MultiBandEQProcessor::midIndex, "Mid" },
                                                { MultiBandEQProcessor::midHiIndex, "Mid-Hi" }, { MultiBandEQProcessor::hiIndex, "Hi" } };
    for (const auto& [index, label] : bands)
    {
        auto& source = *equaliser.getControlParameter (index);
        // The identifier comes from the equaliser's own parameter; the label only changes the
        // displayed name.
        addParam (std::make_unique<MidiParam> (source.getId().toString(), source))->setName (label);
    }

    for (const auto index : { CompressorProcessor::thresholdIndex, CompressorProcessor::ratioIndex })
    {
        auto& source = *compressor.getControlParameter (index);
        addParam (std::make_unique<MidiParam> (source.getId().toString(), source));
    }
    getControlParameter (ratioIndex)->setMaxRange (0.1f, 1.0f);

    auto* postGain = addParam ("Gain", unitInterval());
    postGain->setName ("Post Gain");
    postGain->setUnits ("dB");
    postGain->setMaxRange (0.0f, 24.0f);
    postGain->setParamValue (0.0f);

    // Generator 0 gets order 2 and generator 3 order 5, so "Dist B" drives the second harmonic and
    // "Dist E" the fifth.
    for (int i = 0; i < numShapers; ++i)
        shapers[(size_t) i].setOrder (i + 2);

    equaliser.loadsDefaultPreset = false;
    compressor.loadsDefaultPreset = false;

    // These settings have no copy in this effect's own list, so they are made directly on the
    // embedded compressor. A loaded scene restores the compressor's state over them.
    compressor.getControlParameter (CompressorProcessor::autoReleaseIndex)->updateValue (0.0f, true, 0.0);
    compressor.getControlParameter (CompressorProcessor::attackIndex)->setParamValue (15.0f);
    compressor.getControlParameter (CompressorProcessor::releaseIndex)->setParamValue (350.0f);
    compressor.getControlParameter (CompressorProcessor::softClipIndex)->updateValue (0.0f, true, 0.0);
    compressor.getControlParameter (CompressorProcessor::lookaheadIndex)->updateValue (0.0f, true, 0.0);
    compressor.getControlParameter (CompressorProcessor::kneeIndex)->updateValue (0.5f, true, 0.0);

    initParams();
}

void OverdriveProcessor::shapePreGain()
{
    preGain->setUnits ("dB");
    preGain->setMaxRange (-100.0f, 24.0f);
    preGain->setRange (-100.0f, 24.0f);
    preGain->setSkewFactorFromMidPoint (0.0);
    preGain->setDefaultValue (preGainDefaultPosition, true);
}

//==============================================================================
void OverdriveProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);

    // Room for what the framework may hand over (up to four prepared blocks).
    for (auto* b : { &shaperBuffer, &harmonics, &work })
        b->setSize (2, 4 * blockSize, true, true, true);

    compressor.prepareToPlay (sampleRate, blockSize);
    equaliser.prepareToPlay (sampleRate, blockSize);

    // The new values are copied into the coefficient object each filter already holds. The filters
    // are not reset, so their states run on across a repeated preparation.
    const auto dc = juce::dsp::IIR::Coefficients<float>::makeHighPass (sampleRate, dcCutoff);
    for (auto& filter : dcBlockers)
        *filter.coefficients = *dc;

    for (auto& shaper : shapers)
        shaper.setSampleRate ((int) sampleRate, 4 * blockSize);

    // At 44100 Hz, 0.005 s is 220.5 samples, floored to 220. Resetting a smoother also makes it
    // jump to its target, so a fade under way ends here.
    const auto rampLength = std::floor (sampleRate * driveRampSeconds);
    for (auto* smoother : { &fattenAmount, &shaperGains[0], &shaperGains[1], &shaperGains[2], &shaperGains[3] })
        smoother->reset ((int) rampLength);
}

// Makes the buffers exactly as long as the block, since the shapers and embedded processors work
// on whole buffers. Testing one is enough because the three are always resized together. Old
// contents are not kept, and the allocation is reused while the block fits in it.
void OverdriveProcessor::fitBuffers (int numSamples) noexcept
{
    if (shaperBuffer.getNumSamples() != numSamples)
        for (auto* b : { &shaperBuffer, &harmonics, &work })
            b->setSize (2, numSamples, false, true, true);
}

void OverdriveProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // While off, nothing advances: smoothers, filter states and embedded processors resume where
    // they stopped once it is switched on.
    if (enabledParam.getParamValue() == 0.0f)
        return;

    const juce::ScopedNoDenormals noDenormals;
    const auto n = buffer.getNumSamples();
    const auto channels = juce::jmin (2, buffer.getNumChannels());
    fitBuffers (n);

    if (n == 0)
        return;

    // The gain goes straight onto the caller's buffer, as one factor for the whole block.
    // `decibelsToGain` treats -100 dB as silence, so the bottom of the range gives exactly 0,
    // while 24 dB gives about 15.8.
    if (! buffer.hasBeenCleared())
        buffer.applyGain (juce::Decibels::decibelsToGain (preGain->getParamValue()));

    // Clearing first leaves channel 1 silent for a mono buffer, as all later stages work on two
    // channels.
    work.clear();
    for (int c = 0; c < channels; ++c)
        work.copyFrom (c, 0, buffer, c, 0, n);

    // Order matters: the generators are fed the already fattened signal, and the compressor reacts
    // to the level after the equaliser's boosts and cuts.
    applyFatten (n);
    addHarmonics (n);

    equaliser.processBlock (work, midi);
    compressor.processBlock (work, midi);

    if (! work.hasBeenCleared())
        work.applyGain (juce::Decibels::decibelsToGain (getControlParameter (postGainIndex)->getParamValue()));

    for (int c = 0; c < channels; ++c)
        buffer.copyFrom (c, 0, work, c, 0, n);
}

void OverdriveProcessor::applyFatten (int n) noexcept
{
    fattenAmount.setTargetValue (getControlParameter (fattenIndex)->getValue());

    // With k settled at 0 the curve returns x unchanged, so the loop can be skipped; a fade down
    // to 0 still has to run to its end.
    if (! fattenAmount.isSmoothing() && fattenAmount.getTargetValue() <= 0.0f)
        return;

    auto* left = work.getWritePointer (0);
    auto* right = work.getWritePointer (1);

    for (int i = 0; i < n; ++i)
    {
        // Taken once per frame and used for both channels; a second call would advance the ramp
        // twice as fast and give left and right different curves.
        const auto k = fattenRange * fattenAmount.getNextValue();
        left[i] = fatten (left[i], k);
        right[i] = fatten (right[i], k);
    }
}

void OverdriveProcessor::addHarmonics (int n) noexcept
{
    harmonics.clear();

    for (int s = 0; s < numShapers; ++s)
    {
        auto& gain = shaperGains[(size_t) s];
        const auto target = getControlParameter (firstDistIndex + s)->getParamValue() / 100.0f;
        // Has to be compared before the new target is set, as afterwards the two would be equal.
        const auto changed = target != gain.getTargetValue();
        gain.setTargetValue (target);

        // A generator that is off and stays off costs nothing; one that fades out runs to the
        // end of its fade.
        if (! changed && ! gain.isSmoothing() && gain.getCurrentValue() <= 0.0f)
            continue;

        // The shaper overwrites its buffer, so each generator starts from a fresh copy. `work`
        // stays untouched until the loop ends, which makes the generators run side by side and not
        // feed one another.
        for (int c = 0; c < 2; ++c)
            shaperBuffer.copyFrom (c, 0, work, c, 0, n);

        shapers[(size_t) s].processBlock (shaperBuffer);

        const auto* shapedL = shaperBuffer.getReadPointer (0);
        const auto* shapedR = shaperBuffer.getReadPointer (1);
        auto* sumL = harmonics.getWritePointer (0);
        auto* sumR = harmonics.getWritePointer (1);

        for (int i = 0; i < n; ++i)
        {
            const auto g = gain.getNextValue();
            sumL[i] += g * shapedL[i];
            sumR[i] += g * shapedR[i];
        }
    }

    for (int c = 0; c < 2; ++c)
    {
        // The sum joins the signal only now. Even-order Chebyshev polynomials, such as 2x² - 1,
        // contain a constant term, hence the DC blocker after the sum; it runs even with every
        // generator off, so its state follows the signal.
        work.addFrom (c, 0, harmonics, c, 0, n);

        // A one-channel view of `work`, filtered in place. The filter keeps the history of a
        // single channel, so each channel has its own.
        auto* x = work.getWritePointer (c);
        juce::dsp::AudioBlock<float> block (&x, 1, (size_t) n);
        dcBlockers[c].process (juce::dsp::ProcessContextReplacing<float> (block));
    }
}

//==============================================================================
void OverdriveProcessor::saveScene (juce::ValueTree tree)
{
    EmbeddedScene::save (compressor, tree);
    EmbeddedScene::save (equaliser, tree);
}

void OverdriveProcessor::loadScene (juce::ValueTree tree)
{
    EmbeddedScene::load (equaliser, tree);
    EmbeddedScene::load (compressor, tree);

    // Older scenes may carry other units or ranges; the value stays as loaded.
    const auto loaded = preGain->getParamValue();
    // Reshaping could move the value, so it was read beforehand and is put back within the range:
    // a loaded 30 becomes 24.
    shapePreGain();
    preGain->setParamValue (juce::jlimit (-100.0f, 24.0f, loaded));
}
