#include "AutoFilterProcessor.h"


#include "framework/InternalPluginType.h"
#include "modulation/WaveGenMod.h"

AutoFilterProcessor::AutoFilterProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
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

    for (auto control : { Control::frequency, Control::resonance, Control::gain })
        addParam (createParameter (control));

    attachParameters (*getControlParameter (freqIndex), *getControlParameter (resIndex), *getControlParameter (gainIndex));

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

    // Start from the parameters' values, so a new filter is designed at once rather than
    // sweeping up from nothing on its first blocks.
    startFromParameters();
    rebuildFilter();
    initParams();
}

AutoFilterProcessor::~AutoFilterProcessor()
{
    for (int i = 0; i < getNumParams(); ++i)
        if (auto* p = getControlParameter (i))
            p->removeChangeListener (this);
}

bool AutoFilterProcessor::isSwitchedOn() const noexcept
{
    return enabledParam.getParamValue() != 0.0f;
}

void AutoFilterProcessor::setPlayHead (juce::AudioPlayHead* head)
{
    InternalPlugin::setPlayHead (head);
    analyserFeed.visit ([head] (FFTProcessor& analyser) { analyser.setPlayHead (head); });
}

//==============================================================================
void AutoFilterProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    prepareBand (sampleRate);
    analyserFeed.visit ([sampleRate, blockSize] (FFTProcessor& analyser) { analyser.prepareEmbedded (sampleRate, blockSize); });

    outputLimiter.setAttack ((float) (sampleRate / 1000.0));
    outputLimiter.setRelease ((float) (sampleRate * 100.0 / 1000.0));
}

void AutoFilterProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The band is steered once per control block, from the values its start left.
    if (getControlGridOffset() == 0)
        steerBand (ControlGrid::frames);

    filterBlock (buffer);

    // At part "Mix" the framework blends this with its plain dry copy. The dry copy is not sent
    // through the band's all-pass twin: with a low- or high-pass that changes no level at all,
    // and with a band-pass, shelf or peak the all-passed copy arrives half a cycle late at the
    // band's centre and cancels it (a band-pass at half mix would become a notch).
    if (isMasterProcessor())
        outputLimiter.process (buffer);

    if (isAnalysing())
        if (const ViewFeed<FFTProcessor>::Use analyser { analyserFeed })
            analyser->processBlock (buffer, midi);
}

AutoMod::Ptr AutoFilterProcessor::getLFOAutomator() const
{
    return getMod (0);
}

//==============================================================================
void AutoFilterProcessor::loadScene (juce::ValueTree tree)
{
    if (const auto lfoScene = tree.getChildWithName ("LFO"); lfoScene.isValid())
        if (auto lfo = getOrCreateModFor (AutoMod::LFO, getFrequencyParam()))
            lfo->loadScene (lfoScene);

    loadShape (tree);
    sendChangeMessage();
}

void AutoFilterProcessor::saveScene (juce::ValueTree tree)
{
    saveShape (tree);
}
