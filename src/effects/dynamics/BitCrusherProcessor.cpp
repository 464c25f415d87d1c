#include "BitCrusherProcessor.h"

#include "framework/InternalPluginType.h"
#include "modulation/WaveGenMod.h"

#include <utility>

namespace
{
    const juce::Identifier filterChildId { "filter" };
    const juce::Identifier stereoSeedId { "stereoSeed" };

    constexpr int displayDecimation = 10;
    constexpr float smallestUniform = 1.1754944e-38f;   // keeps the logarithm finite
}

BitCrusherProcessor::BitCrusherProcessor()
    : EmbeddingEffect()
{
    embed ({ &filter, &stereoizer });
    noiseBuffer.clear();
    workBuffer.clear();
    pluginId = BITCRUSHER_TYPE;

    // Neither embedded processor is a preset user of its own; the widener mixes itself by
    // its own "Mix".
    filter.loadsDefaultPreset = false;
    stereoizer.loadsDefaultPreset = false;
    stereoizer.mixInBase = true;

    addParam (std::make_unique<MidiParam> (enabledParam.getId().toString(), enabledParam));
    addParam (std::make_unique<MidiParam> (mixParam.getId().toString(), mixParam))->setDefaultValue (0.5f, true);

    noise = addParam ("Noise", juce::NormalisableRange<float> (0.0f, 1.0f));
    noise->setUnits ("dB");
    noise->setMaxRange (-100.0f, 0.0f);
    noise->setRange (-100.0f, 0.0f);
    noise->setSkewFactorFromMidPoint (-20.0);
    noise->setParamValue (-60.0f);
    noise->setDefaultValue (0.5f, true);

    bits = addParam ("Bits", juce::NormalisableRange<float> (0.0f, 1.0f));
    bits->getParam()->setIntegerOnly (true);
    bits->setMaxRange (2.0f, 32.0f);
    bits->setRange (2.0f, 32.0f);
    bits->setSkewFactorFromMidPoint (16.0);
    bits->setDefaultValue (0.5f, true);
    bits->setValue (bits->getDefaultProportion());

    rateReduction = addParam ("Rate Reduction", juce::NormalisableRange<float> (0.0f, 1.0f));
    rateReduction->setName ("Rate Redux");
    rateReduction->getParam()->setIntegerOnly (true);
    rateReduction->setMaxRange (1.0f, 200.0f);
    rateReduction->setRange (1.0f, 200.0f);
    rateReduction->setParamValue (1.0f);
    rateReduction->setSkewFactorFromMidPoint (10.0);
    rateReduction->setDefaultValue (0.25f, true);

    noiseMode = addParam ("Noise Mode", juce::NormalisableRange<float> (0.0f, 1.0f));
    noiseMode->getParam()->setIntegerOnly (true);
    noiseMode->midiTriggerMode = MidiParam::toggle;
    noiseMode->setMaxRange (0.0f, 1.0f);
    noiseMode->setRange (0.0f, 1.0f);
    noiseMode->setDefaultValue (1.0f, true);
    noiseMode->setParamValue (1.0f);

    spreadParam = addParam ("Spread", juce::NormalisableRange<float> (0.0f, 1.0f));
    spreadParam->setUnits ("%");
    spreadParam->setRange (0.0f, 200.0f);
    spreadParam->setParamValue (150.0f);
    spreadParam->setDefaultValue (0.5f, true);

    // The noise filter's controls under this processor's names; the filter's LFO controls
    // are taken over by this processor's own LFO below.
    for (int i = 0; i < filter.getNumParams(); ++i)
    {
        auto* source = filter.getControlParameter (i);
        const auto name = "Filter " + source->getName();
        addParam (std::make_unique<MidiParam> (name, *source))->setName (name);
    }

    filterFreq = getControlParameter (filterFreqIndex);
    attachFilterLFO();
    addParamGroup (filterMixIndex, lfoPhaseIndex, "Filter");

    // In an effect slot, where this processor's modulators run, they reach its parameters.
    for (int i = 0; i < getNumParams(); ++i)
        getControlParameter (i)->setModulationOn (true);

    initParams();
}

AutoMod::Ptr BitCrusherProcessor::getFilterLFO() const
{
    return findBuiltInMod (AutoMod::LFO);
}

void BitCrusherProcessor::attachFilterLFO()
{
    juce::Array<AutoMod*> existing;
    {
        const auto slots = mods.acquire();
        for (auto& slot : slots->slots)
            existing.add (slot.mod.get());
    }

    auto lfo = getOrCreateModFor (AutoMod::LFO, filterFreq);
    auto* wave = dynamic_cast<WaveGenMod*> (lfo.get());
    if (wave == nullptr)
        return;

    wave->builtIn = true;

    wave->linkControls (*this, lfoFreqIndex, true);

    // A depth the user set (or a scene restored) stays; only a new LFO gets the standard one.
    if (existing.contains (wave))
        return;

    const auto slots = mods.acquire();
    for (size_t i = 0; i < slots->slots.size(); ++i)
        if (slots->slots[i].mod.get() == wave)
            filterFreq->getParam()->setModScalar ((int) i, lfoDepthOnFilterFreq);
}

//==============================================================================
void BitCrusherProcessor::resizeBlockStorage (int numSamples)
{
    // Keeps the memory of the longest block so far: shorter blocks never allocate.
    noiseBuffer.setSize (2, numSamples, false, false, true);
    workBuffer.setSize (2, numSamples, false, false, true);
}

void BitCrusherProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    filter.prepareToPlay (sampleRate, blockSize);
    stereoizer.prepareToPlay (sampleRate, blockSize);

    // Sized through setSize, whose count of what it holds differs from the constructor's: a
    // buffer made by the constructor reallocates the first time a shorter block grows back.
    for (auto* b : { &noiseBuffer, &workBuffer })
    {
        b->setSize (2, 0);
        b->setSize (2, blockSize);
        b->clear();
    }

    holdPosition = 0;
    heldValues[0] = heldValues[1] = 0.0f;
    noiseRandom.setSeed (stereoizer.getPhaseSeed());
    hasSpareNormal = false;
}

//==============================================================================
void BitCrusherProcessor::crush (float* samples, int n, float step, int hold, float& held) const noexcept
{
    // Towards zero to a multiple of the step (fmod keeps the sign of the sample).
    for (int i = 0; i < n; ++i)
        samples[i] -= std::fmod (samples[i], step);

    if (hold < 2)
        return;

    // Groups of `hold` samples, counted on from block to block, take their first sample's value.
    for (int i = 0, place = holdPosition % hold; i < n; ++i, place = place + 1 == hold ? 0 : place + 1)
    {
        if (place == 0)
            held = samples[i];
        else
            samples[i] = held;
    }
}

float BitCrusherProcessor::nextNormal() noexcept
{
    if (std::exchange (hasSpareNormal, false))
        return spareNormal;

    // Box–Muller: two uniform draws give two independent standard normal values.
    float u1, u2;
    do
    {
        u1 = noiseRandom.nextFloat();
        u2 = noiseRandom.nextFloat();
    } while (u1 <= smallestUniform);

    const auto r = std::sqrt (-2.0f * std::log (u1));
    const auto angle = juce::MathConstants<float>::twoPi * u2;
    spareNormal = r * std::sin (angle);
    hasSpareNormal = true;
    return r * std::cos (angle);
}

void BitCrusherProcessor::addNoise (int n, float gain, bool shapedByInput, juce::MidiBuffer& midi)
{
    noiseBuffer.clear();

    if (gain > 0.0f)
    {
        // Drawn frame by frame, both channels of a frame in turn: the draws fall on the same
        // frames however the blocks are cut.
        auto* left = noiseBuffer.getWritePointer (0);
        auto* right = noiseBuffer.getWritePointer (1);

        for (int i = 0; i < n; ++i)
        {
            left[i] = gain * nextNormal();
            right[i] = gain * nextNormal();
        }

        if (shapedByInput)
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::multiply (noiseBuffer.getWritePointer (c), workBuffer.getReadPointer (0), n);
    }

    filter.processBlock (noiseBuffer, midi);
}

void BitCrusherProcessor::spread (juce::MidiBuffer& midi)
{
    const auto s = 2.0f * spreadParam->getValue();

    if (s <= 1.0f)
    {
        auto* left = workBuffer.getWritePointer (0);
        auto* right = workBuffer.getWritePointer (1);

        for (int i = 0; i < workBuffer.getNumSamples(); ++i)
        {
            const auto mid = 0.5f * (left[i] + right[i]);
            const auto side = 0.5f * (right[i] - left[i]);
            left[i] = mid - s * side;
            right[i] = mid + s * side;
        }
        return;
    }

    stereoizer.getControlParameter (StereoizerProcessor::mixIndex)->setValue (s - 1.0f);
    stereoizer.getControlParameter (StereoizerProcessor::widthIndex)->setValue (s - 1.0f);
    stereoizer.processBlock (workBuffer, midi);
}

void BitCrusherProcessor::feedDisplay (int n) noexcept
{
    const auto* left = workBuffer.getReadPointer (0);
    const auto* right = workBuffer.getReadPointer (1);

    for (int i = displayPhase; i < n; i += displayDecimation)
    {
        displayQueueL->writeTo (left + i, 1);
        displayQueueR->writeTo (right + i, 1);
    }

    displayPhase = (displayPhase + n) % displayDecimation;
}

void BitCrusherProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto n = buffer.getNumSamples();
    const auto channels = buffer.getNumChannels();

    if (sharedData->getSampleRate() == 0.0 || n < 1 || channels < 1)
        return;

    if (n != workBuffer.getNumSamples())
        resizeBlockStorage (n);

    // A mono block is the same signal on both sides.
    workBuffer.copyFrom (0, 0, buffer, 0, 0, n);
    workBuffer.copyFrom (1, 0, buffer, channels >= 2 ? 1 : 0, 0, n);

    const auto noiseDb = noise->getParamValue();
    const auto noiseGain = juce::jlimit (0.0f, 1.0f, noiseDb > -100.0f ? std::pow (10.0f, 0.05f * noiseDb) : 0.0f);
    const auto step = 1.0f / std::pow (2.0f, bits->getParamValue());
    const auto hold = (int) rateReduction->getParamValue();

    for (int c = 0; c < 2; ++c)
        crush (workBuffer.getWritePointer (c), n, step, hold, heldValues[c]);

    holdPosition = hold < 2 ? 0 : (holdPosition + n) % hold;

    // Added after crushing, so the noise is neither quantised nor held.
    addNoise (n, noiseGain, noiseMode->getParamValue() != 0.0f, midi);
    for (int c = 0; c < 2; ++c)
        workBuffer.addFrom (c, 0, noiseBuffer, c, 0, n);

    spread (midi);
    feedDisplay (n);

    for (int c = 0; c < juce::jmin (channels, 2); ++c)
        buffer.copyFrom (c, 0, workBuffer, c, 0, n);
}

//==============================================================================
void BitCrusherProcessor::saveScene (juce::ValueTree tree)
{
    auto child = tree.getOrCreateChildWithName (filterChildId, nullptr);
    filter.saveToTree (child);

    // The widener's phases, so that a restored session spreads exactly as the saved one did.
    tree.setProperty (stereoSeedId, stereoizer.getPhaseSeed(), nullptr);
}

void BitCrusherProcessor::loadScene (juce::ValueTree tree)
{
    auto child = tree.getOrCreateChildWithName (filterChildId, nullptr);
    filter.loadFromTree (child);

    if (tree.hasProperty (stereoSeedId))
    {
        stereoizer.setPhaseSeed ((juce::int64) tree.getProperty (stereoSeedId));
        noiseRandom.setSeed (stereoizer.getPhaseSeed());
        hasSpareNormal = false;
    }

    // Scenes narrow "Bits" to 2..24; a stored value above stays until it is set again.
    bits->setMaxRange (2.0f, 24.0f);
    bits->setRange (2.0f, 24.0f);
    rateReduction->setMaxRange (1.0f, 200.0f);
    rateReduction->setRange (1.0f, 200.0f);

    attachFilterLFO();
    sendChangeMessage();
}
