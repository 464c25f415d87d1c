// The synthesizer processor: its construction, parameters and modulators, how its parameters
// reach the voices, its effect macros, its editor and its instrument. The voice pool is in
// LumenaraSynthVoices.cpp, the block in LumenaraSynthBlock.cpp.

#include "LumenaraSynthAP.h"


#include "framework/globals.h"
#include "modulation/MidiMod.h"
#include "modulation/WaveGenMod.h"
#include "online/API_Adaptor_Deleting.h"

#include <cstdlib>

namespace
{
    juce::NormalisableRange<float> unitRange() { return { 0.0f, 1.0f }; }

    /** The range (maximum and current) and units of a parameter built on 0 to 1. */
    MidiParam* shape (MidiParam* p, float lo, float hi, const juce::String& units)
    {
        p->setMaxRange (lo, hi);
        p->setRange (lo, hi);
        p->setUnits (units);
        return p;
    }
}

namespace LumenaraSynthAPDetail
{
    /** A parameter that hosts list under the name it was built with, while views, MIDI learn
        and modulation show the display name it takes from the parameter it is linked to. The
        filter envelope's rows take the gain envelope's names ("Attack", "Attack Slope", ...),
        and a host must not list two parameters that read alike. */
    class HostNamedParam : public MidiParam
    {
    public:
        using MidiParam::MidiParam;
        using MidiParam::getName;

        juce::String getName (int) const override { return paramID; }
    };

    std::unique_ptr<MidiParam> hostNamed (const char* name)
    {
        return std::make_unique<HostNamedParam> (name, juce::NormalisableRange<float> (0.0f, 1.0f));
    }
}

LumenaraSynthAP::LumenaraSynthAP (AudioInput input)
    : InternalPlugin (input == AudioInput::stereo
                          ? BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                             .withOutput ("Out", juce::AudioChannelSet::stereo(), true)
                          : BusesProperties().withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginId = pluginIdNumber;

    // Master before the parameters: the effect macros copy the chain's controls.
    setAsMasterProcessor (true);

    mpeInstrument = std::make_unique<Sampler_MPEInstrument>();
    mpeInstrument->setPressureTrackingMode (juce::MPEInstrument::allNotesOnChannel);
    mpeInstrument->setPitchbendTrackingMode (juce::MPEInstrument::allNotesOnChannel);
    mpeInstrument->setTimbreTrackingMode (juce::MPEInstrument::allNotesOnChannel);

    synthesiser = std::make_unique<FM_Synthesiser> (*this, *mpeInstrument);

    buildParameters();
    initParams();

    // The voices evaluate the MIDI modulators per note, so they exist before the voices do.
    midiMods.clear();
    for (int type = 0; type < MidiMod::numMidiTypes; ++type)
        midiMods.add (new MidiMod ((MidiMod::MidiType) type, &midiMods));

    prepareToPlay (44100.0, 512);
    poly = true;
    buildVoices();

    modsBroadcaster.addChangeListener (this);
    setMPEEnabled (false);
    applyUnsavedSceneDefaults();
    defaultPresetName = "Clean Grand";

    // Sounds replaced while a voice held them are released on the message thread.
    instrument.onSoundsRetired = [this] { keepTidying(); };

    instrument.setMemoryBudget (sharedData->systemSettings.getSampleMemoryBudget());

    // A preset's bank audio is a download, found through the preset's asset. The default
    // instrument is the product's own bank with its audio beside it: the preset's asset says
    // nothing of it, and its loader must not read the processor's meta tree, which a preset or
    // a state the host gives meanwhile rewrites on another thread.
    instrument.bankAudioFinder = [this] (const juce::String& sample)
    {
        if (loader.isLoaderThread() && loader.getLastFile() == defaultInstrument)
            return juce::File();

        return findPresetBankAudio (sample);
    };

    if (const auto sfz = findDefaultInstrument (missingInstrumentReason); sfz.existsAsFile())
    {
        // Played as its default preset has it: a piano holds its notes at the level they
        // were struck with and lets them decay by themselves. (At half sustain the envelope
        // would hold every note 24 dB below its strike.)
        param (sustainIndex)->setParamValue (100.0f);

        // Read only once the processor is about to play: a host state, a preset or an
        // instrument given before then would replace it unheard.
        defaultInstrument = sfz;
        defaultInstrumentState = DefaultInstrument::waiting;
    }
    else if (missingInstrumentReason.isNotEmpty())
    {
        // Without it a new instance plays nothing: its editor says why until an instrument
        // (a preset's, a session's, a file's) is in.
        missingInstrumentNotice = "No instrument to play: " + missingInstrumentReason + ". Load a preset or an SFZ file.";
        notificationText = missingInstrumentNotice;
        instrument.addChangeListener (this);
    }

    // The sound a new instance makes is its factory preset's; a host resets to it.
    takeStartValuesAsHostDefaults();

    // A host reads each parameter's range, skew and default once and sets normalised values by
    // them from then on, before or after a session's state: they stay as they are now, whatever
    // a scene, a correction or a voice's filter asks later (a correction moves a stored value
    // onto today's range instead). The effect macros take the ranges of the effects' controls.
    for (int i = 0; i < getNumParams(); ++i)
        if (i < firstMacroIndex || i >= firstMacroIndex + numMacroSlots * macrosPerSlot)
            param (i)->getParam()->fixHostRange();

    constructed = true;
}

LumenaraSynthAP::~LumenaraSynthAP()
{
    // A host may end the instance on a thread of its own while the message thread is inside
    // one of these calls (the first block asks for the default instrument and preset): they
    // end before anything they use does.
    defaultInstrumentLoader.close();
    closeMessageThreadCalls();
    stopTimer();

    // The import workers refer to this processor: they end (their reads stop at the next
    // chunk) before anything they use goes away.
    batchUploader.reset();
    sfzLoader.reset();
    sfzChooser.reset();

    stopLoadThreads();
    loader.stop();

    // Nothing replaces the sounds any more but this destructor, which frees them itself.
    instrument.onSoundsRetired = nullptr;
    stopTimer();

    modsBroadcaster.removeChangeListener (this);
    if (effectsHost != nullptr)
        effectsHost->removeChangeListener (this);

    instrument.clearSounds();

    synthesiser->clearVoicesWithoutDeleting();
    voicePool.clear();
    setCurrentVoice (nullptr);

    synthesiser.reset();
    mpeInstrument.reset();
    instrument.releaseRetiredSounds();
}

//==============================================================================
void LumenaraSynthAP::buildParameters()
{
    // 0, 1: the output stage's own volume and pan.
    auto* volume = addParam (std::make_unique<MidiParam> ("Volume", outNode.volume));
    volume->setRange (-80.0f, 12.0f);
    volume->setSkewFactorFromMidPoint (-24.0);
    volume->setDefaultValue (0.0f, false);
    volume->setParamValue (0.0f);

    addParam (std::make_unique<MidiParam> ("Pan", outNode.pan))->setRange (-100.0f, 100.0f);

    auto* voiceGain = shape (addParam ("Voice Gain", unitRange()), -100.0f, 6.0f, "dB");
    voiceGain->setSkewFactorFromMidPoint (-24.0);
    voiceGain->setDefaultValue (0.0f, false);
    voiceGain->setParamValue (0.0f);

    // 3 to 9: linked to the gain envelope below.
    for (auto* name : { "Attack", "Decay", "Sustain", "Release", "Attack Slope", "Decay Slope", "Release Slope" })
        addParam (name, unitRange());

    auto* filterFreq = addParam ("Filter Freq", SpectrumRange::frequencyRange());
    filterFreq->setRange (20.0f, 20000.0f);
    filterFreq->setSkewFactor (0.2);
    filterFreq->setUnits ("Hz");
    filterFreq->setDefaultValue (0.5f, true);
    filterFreq->setParamValue (8000.1f);

    auto* filterRes = shape (addParam ("Filter Res", unitRange()), 0.001f, 24.0f, {});
    filterRes->setDefaultValue (0.5f, true);
    filterRes->setParamValue (1.0f);

    auto* filterGain = shape (addParam ("Filter Gain", unitRange()), -24.0f, 24.0f, "dB");
    filterGain->setSkewFactorFromMidPoint (-6.0);
    filterGain->setDefaultValue (0.0f, false);
    filterGain->setParamValue (0.0f);

    // 13 to 16: the filter LFO's own parameters, in slot 0.
    auto* lfo = dynamic_cast<WaveGenMod*> (getOrCreateModFor (AutoMod::LFO, filterFreq).get());
    jassert (lfo != nullptr);

    const std::tuple<const char*, MidiParam*, const char*> lfoCopies[] {
        { "Filter LFO Freq",  &lfo->freqParam,  "LFO Freq" },
        { "Filter LFO Amp",   &lfo->ampParam,   "LFO %" },
        { "Filter LFO Warp",  &lfo->skewParam,  "LFO Warp" },
        { "Filter LFO Phase", &lfo->phaseParam, "LFO Phase" }
    };

    for (const auto& [name, source, learnName] : lfoCopies)
        addParam (std::make_unique<MidiParam> (name, *source))->setName (learnName);

    param (filterLfoWarpIndex)->setDefaultValue (0.5f, true);
    param (filterLfoPhaseIndex)->setDefaultValue (0.05f, true);

    // 17 to 24: the filter envelope, linked below, and its strength.
    for (auto* name : { "Filter Env Attack", "Filter Env Decay", "Filter Env Sustain", "Filter Env Release" })
        addParam (LumenaraSynthAPDetail::hostNamed (name));

    auto* strength = shape (addParam ("Filter Env Str", unitRange()), 0.0f, 100.0f, "%");
    strength->setName ("Filter Amount");
    strength->setDefaultValue (0.5f, true);
    strength->setParamValue (50.0f);

    for (auto* name : { "Filter Attack Slope", "Filter Decay Slope", "Filter Release Slope" })
        addParam (LumenaraSynthAPDetail::hostNamed (name));

    setUpModulators();

    // 25 to 40: four controls of each of the first four effect slots.
    for (int s = 0; s < numMacroSlots; ++s)
    {
        for (int n = 0; n < macrosPerSlot; ++n)
        {
            const auto name = "synthFX_" + juce::String (s) + "_" + juce::String (n);
            auto* control = effectsHost != nullptr ? effectsHost->getPluginRef (s)->getControlParameter (n) : nullptr;

            auto* macro = control != nullptr ? addParam (std::make_unique<MidiParam> (name, *control))
                                             : addParam (name, unitRange());

            if (macro->getName().isEmpty())
                macro->setName (emptySlotMacroName (s, n));
        }
    }

    auto* semis = shape (addParam ("Detune Semis", unitRange()), -12.0f, 12.0f, "semis");
    semis->getParam()->setIntegerOnly (true);
    semis->setDefaultValue (0.0f, false);
    semis->setParamValue (0.0f);

    auto* cents = shape (addParam ("Detune Amount", unitRange()), -100.0f, 100.0f, "cents");
    cents->setName ("Detune Cents");
    cents->setDefaultValue (0.5f, true);
    cents->setParamValue (0.0f);

    auto* detuneDecay = shape (addParam ("Detune Decay", unitRange()), 5.0f, 500.0f, "ms");
    detuneDecay->setDefaultValue (0.1f, true);
    detuneDecay->setParamValue (5.0f);

    auto* spread = shape (addParam ("Spread", unitRange()), 0.0f, 100.0f, "%");
    spread->setDefaultValue (0.0f, true);
    spread->setParamValue (0.0f);

    auto* bend = shape (addParam ("Pitch Bend", unitRange()), -1.0f, 1.0f, {});
    bend->setDefaultValue (0.5f, true);
    bend->setParamValue (0.0f);

    auto* modWheel = addParam ("Mod Wheel", unitRange());
    modWheel->meta = true;
    modWheel->setDefaultValue (0.5f, true);
    modWheel->setParamValue (0.0f);

    auto* bendRange = shape (addParam ("Pitch Bend Amount", unitRange()), 0.0f, 24.0f, {});
    bendRange->setName ("Bend");
    bendRange->setSkewFactorFromMidPoint (3.0);
    bendRange->getParam()->setIntegerOnly (true);
    bendRange->setParamValue (2.0f);
    bendRange->setDefaultValue (2.0f / 24.0f, true);

    auto* slide = shape (addParam ("Portamento Speed", unitRange()), 1.0f, 500.0f, "ms");
    slide->setName ("Slide");
    slide->setSkewFactor (0.3);
    slide->setParamValue (100.0f);

    addParamGroup (attackIndex, releaseSlopeIndex, "Gain Envelope");
    addParamGroup (filterFreqIndex, filterLfoPhaseIndex, "Filter");
    addParamGroup (filterEnvAttackIndex, filterReleaseSlopeIndex, "Filter Envelope");
    addParamGroup (firstMacroIndex, detuneSemisIndex - 1, "Effects");
    addParamGroup (detuneSemisIndex, portamentoSpeedIndex, "Synth - Advanced");

    jassert (getNumParams() == numParameters);
}

void LumenaraSynthAP::setUpModulators()
{
    auto* voiceGain = param (voiceGainIndex);
    auto* filterFreq = param (filterFreqIndex);

    gainEnvelope = dynamic_cast<ADSRMod*> (getOrCreateModFor (AutoMod::ADSR, voiceGain).get());
    filterEnvelope = dynamic_cast<ADSRMod*> (getOrCreateModFor (AutoMod::ADSR, filterFreq).get());
    jassert (gainEnvelope != nullptr && filterEnvelope != nullptr);

    MidiParam* const gainSources[] { &gainEnvelope->attackParam, &gainEnvelope->decayParam, &gainEnvelope->sustainParam,
                                     &gainEnvelope->releaseParam, &gainEnvelope->attackSlopeParam,
                                     &gainEnvelope->decaySlopeParam, &gainEnvelope->releaseSlopeParam };

    for (int i = 0; i < 7; ++i)
        param (attackIndex + i)->linkToParam (gainSources[i], true, true);

    MidiParam* const filterSources[] { &filterEnvelope->attackParam, &filterEnvelope->decayParam,
                                       &filterEnvelope->sustainParam, &filterEnvelope->releaseParam };

    for (int i = 0; i < 4; ++i)
        param (filterEnvAttackIndex + i)->linkToParam (filterSources[i], true, true);

    param (filterAttackSlopeIndex)->linkToParam (&filterEnvelope->attackSlopeParam, true, true);
    param (filterDecaySlopeIndex)->linkToParam (&filterEnvelope->decaySlopeParam, true, true);
    param (filterReleaseSlopeIndex)->linkToParam (&filterEnvelope->releaseSlopeParam, true, true);

    // Both envelopes start at once and fall straight to half their level; they release over
    // half a second, along straight segments.
    for (int first : { (int) attackIndex, (int) filterEnvAttackIndex })
    {
        param (first)->setParamValue (ADSRMod::minTimeMs);
        param (first + 1)->setParamValue (ADSRMod::minTimeMs);
        param (first + 2)->setParamValue (50.0f);
        param (first + 3)->setParamValue (500.0f);
    }

    for (int slope : { (int) attackSlopeIndex, (int) decaySlopeIndex, (int) releaseSlopeIndex,
                       (int) filterAttackSlopeIndex, (int) filterDecaySlopeIndex, (int) filterReleaseSlopeIndex })
        param (slope)->setParamValue (0.0f);

    param (sustainIndex)->setDefaultValue (0.5f, true);

    // The LFO and the two envelopes keep their slots whatever a scene or an editor asks for.
    for (int slot : { filterLfoSlot, gainEnvelopeSlot, filterEnvelopeSlot })
        if (auto mod = getMod (slot))
            mod->builtIn = true;

    voiceGain->getParam()->setModScalar (gainEnvelopeSlot, 1.0f);
    voiceGain->getParam()->setModScalar (10, 1.0f);
    filterFreq->getParam()->setModScalar (filterEnvelopeSlot, 0.5f);
}

int LumenaraSynthAP::getRelevantVoiceParam (int index) noexcept
{
    if (index == filterEnvStrIndex)
        return -1;

    if (index >= voiceGainIndex && index <= filterReleaseSlopeIndex)
        return index - voiceGainIndex;

    if (index >= detuneSemisIndex && index <= detuneDecayIndex)
        return index - 18;

    return -1;
}

juce::String LumenaraSynthAP::emptySlotMacroName (int slot, int control)
{
    return "FX" + juce::String (slot + 1) + " Macro " + juce::String (control + 1);
}

const juce::String LumenaraSynthAP::getParameterName (int index)
{
    auto* p = dynamic_cast<MidiParam*> (getParameters()[index]);
    return p != nullptr ? p->getName() : juce::String();
}

//==============================================================================
void LumenaraSynthAP::parameterValueChanged (int index, float value)
{
    InternalPlugin::parameterValueChanged (index, value);

    if (voicePool.isEmpty())
        return;

    auto* source = param (index);
    if (source == nullptr)
        return;

    if (const auto voiceIndex = getRelevantVoiceParam (index); voiceIndex >= 0)
    {
        const auto follow = [this, voiceIndex, source, value]
        {
            for (auto* voice : voicePool)
            {
                auto* target = voice->getOwnControl (voiceIndex);

                // The voice reads the others' values; only the ones it owns (the detune) follow.
                if (target == nullptr || target->getParam() == source->getParam())
                    continue;

                if (source->getParam()->isQuantizingBeat())
                    target->setBeatQuant (source->getParam()->getBeatQuant());

                target->updateValue (value, false, 0.0);
            }
        };

        // A voice's own control writes each value into the scene state it keeps, which a pool
        // rebuild replaces (on the load/save thread while a state is restored): the two never
        // overlap. The message thread waits for the voices' scenes; any other thread, the
        // audio thread among them (a report made from a block), does not, and has the value
        // reported again instead, which brings it back here once the scenes are in.
        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            const juce::ScopedLock sl (voiceScenesLock);
            follow();
        }
        else if (const juce::ScopedTryLock sl (voiceScenesLock); sl.isLocked())
        {
            follow();
        }
        else
        {
            source->reportAgain();
        }

        return;
    }

    switch (index)
    {
        case filterEnvStrIndex:
            for (auto* voice : voicePool)
                voice->filterEnvStrength = source->getParamValue() / 100.0f;
            break;

        case spreadIndex:
            if (source->getParamValue() == 0.0f)
                for (auto* voice : voicePool)
                    voice->spreadPan = 0.0f;
            break;

        case pitchBendAmountIndex:
        {
            // The MPE instrument locks itself, and calls back the voices, which lock in the
            // other order while they render: the whole change waits for the block in progress
            // instead, and takes the voices' lock first.
            const juce::ScopedLock sl (getBlockLock());
            const juce::ScopedLock voices (synthesiser->getVoicesLock());

            if (mpeEnabled)
            {
                juce::MPEZoneLayout layout;
                layout.setLowerZone (15, 48, (int) source->getParamValue());
                synthesiser->setZoneLayout (layout);
            }
            else
            {
                synthesiser->setLegacyModePitchbendRange (juce::roundToInt (source->getParamValue()));
            }
            break;
        }

        case portamentoSpeedIndex:
            for (auto* voice : voicePool)
                voice->portamentoSpeed = source->getParamValue();
            break;

        default:
            break;
    }
}

void LumenaraSynthAP::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    InternalPlugin::changeListenerCallback (source);

    if (effectsHost != nullptr && source == effectsHost.get())
    {
        // A chain restored with a scene is relinked once the whole scene is in.
        if (isLoading())
        {
            macrosNeedRelink = true;
            keepTidying();
        }
        else
            relinkEffectMacros();
    }
    else if (source == &apiAdaptor)
        handleServiceReplies();
    else if (source == &modsBroadcaster)
        for (auto* voice : voicePool)
            voice->refreshModulators();
    else if (source == &instrument && notificationText == missingInstrumentNotice)
        clearMissingInstrumentNotice();
}

void LumenaraSynthAP::clearMissingInstrumentNotice()
{
    // The instrument sends this once a walk has swapped its sounds in.
    const juce::SpinLock::ScopedLockType sl (instrument.getSoundListLock());
    if (! instrument.getSoundList().isEmpty())
        notificationText = {};
}

void LumenaraSynthAP::relinkEffectMacros()
{
    macrosNeedRelink = false;
    bool renamed = false;

    {
        // The audio thread reads the macros' values: they change owner between blocks.
        const juce::ScopedLock sl (getBlockLock());

        juce::StringArray effectsNamed;

        for (int s = 0; s < juce::jmin (numMacroSlots, effectsHost->getNumEffects()); ++s)
        {
            auto slot = effectsHost->getPluginRef (s);
            auto* effect = slot->getEffect();
            const auto loaded = effect != nullptr && slot->isLoaded();
            const auto effectName = loaded ? effect->getName() : juce::String();

            // Hosts tell parameters apart by their names: a second copy of an effect in an
            // earlier slot carries its slot number, as an empty slot's macros do.
            const auto prefix = "(" + (effectsNamed.contains (effectName) ? "FX" + juce::String (s + 1) + " " + effectName
                                                                          : effectName) + ") ";
            if (loaded)
                effectsNamed.add (effectName);

            for (int n = 0; n < macrosPerSlot; ++n)
            {
                auto* control = slot->getControlParameter (n);
                auto* macro = param (firstMacroIndex + numMacroSlots * s + n);

                if (control == nullptr || macro == nullptr)
                    continue;

                const auto nameBefore = macro->getName();

                // Named after the control it now drives, which for an effect that starts with
                // its "Enabled" switch is not the effect's parameter of the same index.
                if (macro->getParam() != control->getParam())
                    macro->linkToParam (control, true, true);

                // Hosts show these names in their automation lanes: a control that names nothing
                // (an empty slot, or an effect with fewer parameters) keeps a readable one.
                const auto name = loaded && control->getName().isNotEmpty() ? prefix + control->getName()
                                                                            : emptySlotMacroName (s, n);
                renamed = renamed || nameBefore != name;
                macro->setName (name);
            }
        }
    }

    // A host that lists the names again (VST3) shows the new ones.
    if (renamed)
        updateHostDisplay (ChangeDetails().withParameterInfoChanged (true));
}

//==============================================================================
void LumenaraSynthAP::loadInstrument (const juce::File& sfzFile)
{
    loader.load (sfzFile);
}

juce::File LumenaraSynthAP::getChosenInstrumentFile() const
{
    // The default instrument is read through the loader too; a state restores it without
    // naming it, from wherever this installation keeps it.
    if (loader.isBusy())
        if (const auto reading = loader.getLastFile(); reading != defaultInstrument)
            return reading;

    const auto loaded = loader.getLoadedFile();
    return loaded != juce::File() && loaded != defaultInstrument && instrument.getLoadedFile() == loaded ? loaded : juce::File();
}

void LumenaraSynthAP::askForDefaultInstrument() noexcept
{
    auto expected = DefaultInstrument::waiting;

    if (defaultInstrumentState.compare_exchange_strong (expected, DefaultInstrument::asked, std::memory_order_acq_rel))
        defaultInstrumentLoader.trigger();
}

void LumenaraSynthAP::loadDefaultInstrumentIfNeeded()
{
    auto state = defaultInstrumentState.load (std::memory_order_acquire);

    if (state != DefaultInstrument::waiting && state != DefaultInstrument::asked)
        return;

    const auto somethingElse = [this]
    {
        if (loader.isBusy() || isImporting())
            return true;

        const juce::SpinLock::ScopedLockType sl (instrument.getSoundListLock());
        return ! instrument.getSoundList().isEmpty();
    };

    // Whatever plays or loads stands: the default is never read for this processor. A scene
    // being loaded may name an instrument of its own: the first block after it asks again.
    const auto next = somethingElse() ? DefaultInstrument::none
                    : isLoading()     ? DefaultInstrument::waiting
                                      : DefaultInstrument::started;

    if (defaultInstrumentState.compare_exchange_strong (state, next, std::memory_order_acq_rel) && next == DefaultInstrument::started)
        loader.load (defaultInstrument);
}

juce::File LumenaraSynthAP::findDefaultInstrument()
{
    juce::String whyNone;
    return findDefaultInstrument (whyNone);
}

juce::File LumenaraSynthAP::findDefaultInstrument (juce::String& whyNone)
{
    whyNone = {};

    // Set (even to nothing) it decides alone: tests and the renderer choose, or switch the
    // default instrument off.
    if (const auto* chosen = std::getenv ("LUMENARA_DEFAULT_INSTRUMENT"))
    {
        const auto path = juce::String (juce::CharPointer_UTF8 (chosen));
        const juce::File file (juce::File::isAbsolutePath (path) ? path : juce::File::getCurrentWorkingDirectory().getChildFile (path).getFullPathName());

        if (path.isEmpty())
            return {};

        if (! file.existsAsFile())
            whyNone = "LUMENARA_DEFAULT_INSTRUMENT names " + file.getFullPathName() + ", which is not a file";

        return file.existsAsFile() ? file : juce::File();
    }

    // The build puts the instrument's sample bank beside the binaries (made by the importer
    // from the rendered SFZ); a bundle may carry it in Resources.
    constexpr int levels = 8;
    const auto relative = "instruments/SampleBanks/Clean Grand";
    const auto start = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    auto dir = start;

    for (int level = 0; level < levels && dir.exists(); ++level, dir = dir.getParentDirectory())
    {
        for (auto candidate : { dir.getChildFile (relative), dir.getChildFile ("Resources").getChildFile (relative) })
            if (candidate.existsAsFile())
                return candidate;

        if (dir.isRoot())
            break;
    }

    whyNone = "the default instrument \"Clean Grand\" was not found: it was looked for as " + juce::String (relative) + " and as Resources/"
              + relative + " in " + start.getFullPathName() + " and up to " + juce::String (levels - 1) + " folders above it";
    return {};
}

void LumenaraSynthAP::keepTidying()
{
    // Once a second while there is work: a voice lets a sound go when its note has ended, and
    // a scene's load ends by itself, neither with a word to this processor.
    if (! isTimerRunning())
        startTimer (1000);
}

void LumenaraSynthAP::timerCallback()
{
    instrument.releaseRetiredSounds();

    if (macrosNeedRelink && ! isLoading() && effectsHost != nullptr)
        relinkEffectMacros();

    if (instrument.getNumRetiredSounds() == 0 && ! macrosNeedRelink)
        stopTimer();
}
