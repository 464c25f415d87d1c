#include "AutoFilterProcessor.h"

#include "AutoFilterUI.h"
#include "FilterGraph.h"

#include "framework/InternalPluginType.h"
#include "framework/Tolerance.h"
#include "framework/globals.h"
#include "modulation/WaveGenMod.h"

namespace
{
    // Shapes whose stages multiply their resonance, so the usable Q shrinks with the order.
    bool resonanceAddsUp (int type) noexcept
    {
        return type == FilterBand::lowPass || type == FilterBand::highPass
            || type == FilterBand::lowShelf || type == FilterBand::highShelf;
    }

    bool shapeUsesGain (int type) noexcept
    {
        return type >= FilterBand::lowShelf;
    }
}

AutoFilterProcessor::AutoFilterProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true)),
      ownAnalyser (std::make_unique<FFTProcessor>()),
      spectrumAnalyser (ownAnalyser.get())
{
    // The analyser only feeds the filter's graph: its storage waits for a graph to attach.
    ownAnalyser->setStorageOnDemand (true);
    setUp();
}

AutoFilterProcessor::AutoFilterProcessor (FFTProcessor& sharedAnalyser)
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true)),
      spectrumAnalyser (&sharedAnalyser)
{
    setUp();
}

void AutoFilterProcessor::setUp()
{
    pluginId = AUTO_FILTER_TYPE;

    // The LFO sits in slot 0 and cannot be retyped; "Freq" follows it once linked to it.
    auto* lfo = new WaveGenMod();
    AutoMod::Ptr lfoSlot (lfo);
    lfo->builtIn = true;
    mods.modify ([&lfoSlot] (auto& list)
    {
        if (list.empty())
            list.push_back (lfoSlot);
        else
            list[0] = lfoSlot;
    });

    enabledParam.setParamValue (1.0f);
    addParam (std::make_unique<MidiParam> ("intPlugEnabled", enabledParam));
    addParam (std::make_unique<MidiParam> ("Mix", mixParam))->setDefaultValue (1.0f, true);

    freqParam = addParam ("Freq", SpectrumRange::frequencyRange());
    freqParam->setUnits ("Hz");
    freqParam->setDefaultValue (0.5f, true);
    freqParam->setParamValue (8000.1f);

    resParam = addParam ("Res", juce::NormalisableRange<float> (0.01f, 10.0f));
    resParam->setSkewFactorFromMidPoint (2.0);
    resParam->setDefaultValue (0.5f, true);
    resParam->setParamValue (1.0f);

    gainParam = addParam ("Gain", juce::NormalisableRange<float> (-24.0f, 24.0f));
    gainParam->setUnits ("dB");
    gainParam->setSkewFactorFromMidPoint (-6.0);
    gainParam->setDefaultValue (0.0f, false);
    gainParam->setParamValue (0.0f);

    // Host names and identifiers first, then the labels the knobs show.
    const std::tuple<const char*, MidiParam*, const char*> lfoLinks[] {
        { "LFO Freq",  &lfo->freqParam,  "LFO Freq" },
        { "LFO Amp",   &lfo->ampParam,   "LFO %" },
        { "LFO Warp",  &lfo->skewParam,  "LFO Skew" },
        { "LFO Phase", &lfo->phaseParam, "LFO Phase" }
    };

    for (const auto& [identifier, source, label] : lfoLinks)
        addParam (std::make_unique<MidiParam> (identifier, *source))->setName (label);

    // Its own modulators are there to drive its parameters: in an effect slot, where they
    // run, the LFO reaches "Freq" as soon as an amount links them. (Embedded filters run no
    // modulators, so this changes nothing for them.)
    for (int i = 0; i < getNumParams(); ++i)
    {
        getControlParameter (i)->addChangeListener (this);
        getControlParameter (i)->setModulationOn (true);
    }

    filterBand.enabled = true;
    filterBand.set = true;
    filterBand.filterType = FilterBand::lowPass;
    filterBand.order = 1;

    // Start from the parameters' values, so a new filter is designed at once rather than
    // sweeping up from nothing on its first blocks.
    updateFilterParams();
    publishSmoothedValues();

    rebuildFilter();
    initParams();
}

AutoFilterProcessor::~AutoFilterProcessor()
{
    for (int i = 0; i < getNumParams(); ++i)
        if (auto* p = getControlParameter (i))
            p->removeChangeListener (this);
}

juce::Component* AutoFilterProcessor::createNativeUI()
{
    return new AutoFilterUI (this);
}

FilterGraph* AutoFilterProcessor::createFilterGraph()
{
    return new FilterGraph (this);
}

void AutoFilterProcessor::setPlayHead (juce::AudioPlayHead* head)
{
    InternalPlugin::setPlayHead (head);
    spectrumAnalyser->setPlayHead (head);
}

float AutoFilterProcessor::sharedRate() const noexcept
{
    return (float) sharedData->getSampleRate();
}

//==============================================================================
void AutoFilterProcessor::setFilterType (int type)
{
    if (! FilterBand::isValidFilterType (type))   // a scene's stray value: the filter stays as it is
        return;

    filterBand.filterType = type;
    rebuildFilter();
}

void AutoFilterProcessor::setFilterOrder (int order)
{
    if (! FilterBand::isValidOrder (order))
        return;

    filterBand.order = order;
    rebuildFilter();
}

void AutoFilterProcessor::rebuildFilter()
{
    if (sharedRate() <= 0.0f)
        return;

    auto type = filterBand.filterType.load();
    if (! FilterBand::isValidFilterType (type))
        filterBand.filterType = type = FilterBand::lowPass;

    const auto stages = FilterBand::validOrder (filterBand.order);
    const auto highestQ = resonanceAddsUp (type) ? 12.0f / (float) stages : 12.0f;

    resParam->setMaxRange (0.1f, highestQ);
    const auto q = resParam->getParamValue();
    if (q < 0.1f || q > highestQ)
        resParam->setParamValue (juce::jlimit (0.1f, highestQ, q));

    gainParam->setEnabled (shapeUsesGain (type));
    moveFilter();
}

void AutoFilterProcessor::moveFilter()
{
    const juce::ScopedLock sl (filterBand.bandLock);
    designFromSmoothed();
}

void AutoFilterProcessor::designFromSmoothed()
{
    const auto rate = (double) sharedRate();
    const auto frequency = (double) smoothedFreq.load();
    const auto q = (double) smoothedQ.load();

    if (! (rate > 0.0) || ! filterBand.enabled || ! filterBand.set || ! (frequency > 0.0) || ! (q > 0.0))
        return;

    const auto type = filterBand.filterType.load();
    const auto stages = FilterBand::validOrder (filterBand.order);
    const auto gainPerStage = std::pow ((double) smoothedGain.load(), 1.0 / (double) stages);
    const auto designFrequency = juce::jlimit (20.0, juce::jmin (20000.0, 0.499 * rate), frequency);

    filterBand.setDesign (FilterBand::designStage<double> (type, rate, designFrequency, q, gainPerStage),
                          FilterBand::designAllPass<double> (rate, designFrequency, q));
}

void AutoFilterProcessor::updateFilterParams() noexcept
{
    const auto gainDb = gainParam->getParamValue();
    const auto gain = gainDb <= -100.0f ? 0.0f : std::pow (10.0f, gainDb * 0.05f);

    setTargetTolerant (filterBand.freqSmoother, freqParam->getParamValue());
    setTargetTolerant (filterBand.gainSmoother, juce::jlimit (0.001f, 100.0f, gain));
    setTargetTolerant (filterBand.qSmoother, juce::jlimit (0.01f, 20.0f, resParam->getParamValue()));
}

void AutoFilterProcessor::publishSmoothedValues() noexcept
{
    smoothedFreq = filterBand.freqSmoother.getCurrentValue();
    smoothedQ = filterBand.qSmoother.getCurrentValue();
    smoothedGain = filterBand.gainSmoother.getCurrentValue();
}

//==============================================================================
void AutoFilterProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    updateFilterParams();

    for (auto* smoother : { &filterBand.freqSmoother, &filterBand.gainSmoother, &filterBand.qSmoother })
        smoother->reset (sampleRate, 0.05);   // and jumps to its target

    publishSmoothedValues();
    moveFilter();

    // A shared analyser is prepared by each filter that feeds it, all alike: the same
    // rate and pieces.
    spectrumAnalyser->prepareToPlay (sampleRate, blockSize);

    outputLimiter.setAttack ((float) (sampleRate / 1000.0));
    outputLimiter.setRelease ((float) (sampleRate * 100.0 / 1000.0));
}

void AutoFilterProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto n = buffer.getNumSamples();

    updateFilterParams();

    // One design per block at most; the band's coefficient glides smooth between designs.
    if (filterBand.paramHasChanged())
    {
        for (auto* smoother : { &filterBand.freqSmoother, &filterBand.gainSmoother, &filterBand.qSmoother })
            smoother->skip (n);

        publishSmoothedValues();
        designPending = true;
    }

    if (designPending.exchange (false))
    {
        // A response read or a design elsewhere holds the band: design again next block.
        const juce::ScopedTryLock sl (filterBand.bandLock);

        if (sl.isLocked())
            designFromSmoothed();
        else
            designPending = true;
    }

    filterBand.process (buffer);

    if (isMasterProcessor())
        outputLimiter.process (buffer);

    if (isAnalysing())
        spectrumAnalyser->processBlock (buffer, midi);
}

//==============================================================================
void AutoFilterProcessor::refreshResponseCurve (int points)
{
    if (! filterBand.responseDirty || points <= 0)
        return;

    auto& response = filterBand.response;
    response.resize (points);

    const auto rate = (double) sharedRate();

    if (filterBand.set && filterBand.enabled && rate > 0.0)
    {
        for (int c = 0; c < points; ++c)
        {
            const auto frequency = SpectrumRange::convertSpectrumFullRange_Mel (20.0f, 20000.0f, (float) (c + 1) / (float) points);
            const auto magnitude = filterBand.getMagnitudeForFrequency (frequency, rate);
            response.set (c, magnitude > 0.0 ? -juce::jmax (20.0 * std::log10 (magnitude), -100.0) : 100.0);
        }
    }

    filterBand.responseDirty = false;
    responseChanged.trigger();
}

juce::Path& AutoFilterProcessor::getFreqResponse()
{
    auto& path = filterBand.responsePath;

    if (path.isEmpty())
        for (int x = 0; x < filterBand.response.size(); ++x)
            path.lineTo ((float) x, (float) filterBand.response[x]);

    return path;
}

AutoMod::Ptr AutoFilterProcessor::getLFOAutomator() const
{
    return getMod (0);
}

//==============================================================================
void AutoFilterProcessor::loadScene (juce::ValueTree tree)
{
    // Scenes and presets come from outside: a shape or order out of range must never reach
    // the stage arrays, so it falls back to the default low-pass of one stage.
    const auto type = (int) tree.getProperty ("filterType", (int) FilterBand::lowPass);
    const auto order = (int) tree.getProperty ("order", 1);
    filterBand.filterType = FilterBand::isValidFilterType (type) ? type : (int) FilterBand::lowPass;
    filterBand.order = FilterBand::isValidOrder (order) ? order : 1;

    resParam->setMaxRange (0.01f, 10.0f);

    if (const auto lfoScene = tree.getChildWithName ("LFO"); lfoScene.isValid())
        if (auto lfo = getOrCreateModFor (AutoMod::LFO, freqParam))
            lfo->loadScene (lfoScene);

    filterBand.reset (44100.0f);
    rebuildFilter();
    sendChangeMessage();
}

void AutoFilterProcessor::saveScene (juce::ValueTree tree)
{
    tree.setProperty ("filterType", filterBand.filterType.load(), nullptr);
    tree.setProperty ("order", filterBand.order.load(), nullptr);
}
