/*
 * Runs the graphic equaliser on a two-channel copy of the block, then the soft clip and the
 * low-pass as their switches allow, and copies the result back. The constructor shares the
 * equaliser's Q and band gains into this effect's own list, so both refer to the same values. The
 * embedded compressor is prepared, saved and loaded alongside, but the block code never calls it.
 */
#include "ZestoraProcessor.h"

#include "framework/EmbeddedScene.h"
#include "framework/InternalPluginType.h"
#include "framework/globals.h"

namespace
{
    // Turns a freshly added parameter into an on/off switch that starts at `value`, and returns it
    // so that the caller can go on to set its name. The range is set before the value that has to
    // lie in it.
    MidiParam* makeToggle (MidiParam* p, float value, juce::Colour colour)
    {
        p->setRange (0.0f, 1.0f);
        p->getParam()->setIntegerOnly (true);
        p->midiTriggerMode = MidiParam::toggle;
        p->setDefaultValue (value, true);
        p->setParamValue (value);
        p->getParam()->setColor (colour, false);
        return p;
    }

    /** A copy sharing the source's value, stored under the source's identifier. */
    MidiParam* addCopy (ObjectWithParamArray& owner, MidiParam& source)
    {
        const auto id = source.getId().toString();
        return owner.addParam (std::make_unique<MidiParam> (id.isNotEmpty() ? id : juce::String ("invalid"), source));
    }

    // Skips a setting whose position lies past the end of the compressor's list; negative
    // positions are not checked for.
    void setIfPresent (CompressorProcessor& c, int index, float value)
    {
        if (index < c.getNumParams())
            c.getControlParameter (index)->setParamValue (value);
    }
}

ZestoraProcessor::ZestoraProcessor()
    : EmbeddingEffect()
{
    embed ({ &compressor, &equaliser }, true);
    work.setSize (2, 0);
    pluginId = ZESTORA_TYPE;

    // Second-order from the start, so that preparing later only swaps coefficients and the
    // block never resizes a filter's state.
    for (auto& filter : lowPass)
    {
        filter.coefficients = juce::dsp::IIR::Coefficients<float>::makeLowPass (44100.0, filterFrequency);
        filter.reset();
    }

    enabledParam.setParamValue (0.0f);

    // The order of the additions from here on must follow `ParameterIndex`, which is why Q stands
    // between the two switches.
    addParam (std::make_unique<MidiParam> ("intPlugEnabled", enabledParam));
    addParam (std::make_unique<MidiParam> ("Mix", mixParam))->setDefaultValue (1.0f, true);

    makeToggle (addParam ("Use Limiter", SpectrumRange::switchRange()), 0.0f,
                juce::Colours::tomato.withBrightness (0.5f))->setName ("Limit");

    addCopy (*this, *equaliser.getControlParameter (GraphicEQProcessor::qIndex));

    makeToggle (addParam ("Filter Mix", SpectrumRange::switchRange()), 1.0f,
                juce::Colours::red.withBrightness (0.3f))->setName ("Filter");

    // Band b lands at this class's `firstBandIndex + b`, so the bands have to come last: their
    // number is taken from the equaliser.
    for (int band = 0; band < equaliser.getNumBands(); ++band)
        addCopy (*this, *equaliser.getControlParameter (GraphicEQProcessor::firstBandIndex + band));

    equaliser.loadsDefaultPreset = false;
    compressor.loadsDefaultPreset = false;

    setIfPresent (compressor, CompressorProcessor::autoReleaseIndex, 1.0f);
    setIfPresent (compressor, CompressorProcessor::attackIndex, 0.25f);
    setIfPresent (compressor, CompressorProcessor::softClipIndex, 1.0f);
    setIfPresent (compressor, CompressorProcessor::autoMakeupIndex, 1.0f);

    initParams();
}

// The scaling makes u = 1 at x = 1, exactly where the cubic peaks. Beyond that the curve falls
// again: x = 2 gives u = 1.266 and an output of about 0.885. Near zero the slope is 1.5 × 1.313,
// so quiet signals come out almost twice as large.
float ZestoraProcessor::softClip (float x) noexcept
{
    static constexpr float oneOverTanhOne = 1.3130352855f;
    const auto u = std::tanh (x) * oneOverTanhOne;
    // The cubic itself does not exceed 1 for the u that tanh can give, so the limit only catches
    // rounding at the peak.
    return juce::jlimit (-1.0f, 1.0f, 1.5f * (u - u * u * u / 3.0f));
}

//==============================================================================
void ZestoraProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);

    // Room for what the framework may hand over (up to four prepared blocks), so the block
    // never reallocates.
    work.setSize (2, 4 * blockSize, true, true, true);

    compressor.prepareToPlay (sampleRate, blockSize);
    equaliser.prepareToPlay (sampleRate, blockSize);

    // Coefficients only: the filters' states run on across preparations.
    const auto coefficients = juce::dsp::IIR::Coefficients<float>::makeLowPass (sampleRate, filterFrequency);
    for (auto& filter : lowPass)
        *filter.coefficients = *coefficients;
}

void ZestoraProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Off, it passes its input, wherever it runs: the framework's dry/wet stage, which would
    // also see to that, is not switched on in effect slots.
    if (enabledParam.getParamValue() == 0.0f)
        return;

    const juce::ScopedNoDenormals noDenormals;
    const auto n = buffer.getNumSamples();
    // Both switches are read once per block and take effect at its start, without a crossfade.
    const auto useLimiter = getControlParameter (useLimiterIndex)->getParamValue() != 0.0f;
    const auto useFilter = getControlParameter (filterMixIndex)->getParamValue() != 0.0f;
    const auto channels = juce::jmin (2, buffer.getNumChannels());

    // The equaliser processes the whole buffer, so its length has to equal the block's; within the
    // prepared room this reuses the allocation.
    if (work.getNumSamples() != n)
        work.setSize (2, n, false, true, true);

    if (n == 0)
        return;

    // A mono input leaves channel 1 silent here, and only channel 0 is copied back at the end.
    work.clear();
    for (int c = 0; c < channels; ++c)
        work.copyFrom (c, 0, buffer, c, 0, n);

    equaliser.processBlock (work, midi);

    // The clip comes before the low-pass, so that the filter also dampens the harmonics the clip
    // adds above its cutoff.
    if (useLimiter)
        for (int c = 0; c < 2; ++c)
        {
            auto* x = work.getWritePointer (c);
            for (int i = 0; i < n; ++i)
                x[i] = softClip (x[i]);
        }

    // While the switch is off the filters are not run, and their states stay as the last filtered
    // block left them.
    if (useFilter)
        for (int c = 0; c < 2; ++c)
        {
            auto* x = work.getWritePointer (c);
            juce::dsp::AudioBlock<float> block (&x, 1, (size_t) n);
            lowPass[c].process (juce::dsp::ProcessContextReplacing<float> (block));
        }

    for (int c = 0; c < channels; ++c)
        buffer.copyFrom (c, 0, work, c, 0, n);
}

//==============================================================================
void ZestoraProcessor::saveScene (juce::ValueTree tree)
{
    // The compressor's state is stored too, although it does not affect the sound, so that it
    // survives a save and load.
    EmbeddedScene::save (compressor, tree);
    EmbeddedScene::save (equaliser, tree);
}

void ZestoraProcessor::loadScene (juce::ValueTree tree)
{
    EmbeddedScene::load (compressor, tree);
    EmbeddedScene::load (equaliser, tree);
}
