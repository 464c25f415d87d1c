// The synthesizer's voice pool: building it, linking the voices to the processor's
// parameters and modulators, poly and mono, MPE and legacy channel mode, the voice filters
// and the voice the displays follow.

#include "LumenaraSynthAP.h"

void LumenaraSynthAP::buildVoices()
{
    const auto rate = sharedData->getSampleRate();
    if (! (rate > 0.0))
        return;

    // New voices first, under the message-thread lock, and before the voices' lock is taken:
    // the message thread may be waiting for that one. The lock is taken once for all of them:
    // a host that makes the processor on a thread of its own would otherwise wait for the
    // message thread once per voice.
    if (voicePool.size() < maxVoices)
    {
        const juce::MessageManagerLock mml (juce::Thread::getCurrentThread());
        if (! mml.lockWasGained())
            return;

        while (voicePool.size() < maxVoices)
            voicePool.add (ZL_SamplerVoice::Ptr (new ZL_SamplerVoice (this)));
    }

    const juce::ScopedLock sl (synthesiser->getVoicesLock());

    mpeInstrument->setPoly (poly);

    for (int i = 0; i < synthesiser->getNumVoices(); ++i)
        synthesiser->getSamplerVoice (i)->resetVoice();

    for (int j = 0; j < (poly ? maxVoices : 1); ++j)
    {
        if (synthesiser->getNumVoices() == j)
            synthesiser->addPoolVoice (voicePool[j].get());

        auto& voice = *synthesiser->getSamplerVoice (j);
        voice.setOwner (this);
        voice.resetVoice();
        voice.setEnvelopes (gainEnvelope, filterEnvelope);
        voice.prepare (getSampleRate() > 0.0 ? getSampleRate() : rate);

        if (voiceTree.isValid())
        {
            // Not while the processor's values are being copied into the voice's own controls
            // (see parameterValueChanged): the scene replaces the state those write into.
            const juce::ScopedLock sceneLoad (voiceScenesLock);
            voice.loadScene (voiceTree.createCopy());
        }

        voice.getFilter().setPlayHead (&sharedData->playHead);
        voice.getFilter().reset();

        voice.syncMidiModulators (&midiMods);
        voice.syncModulators (&mods);
        voice.portamentoSpeed = param (portamentoSpeedIndex)->getParamValue();
        linkVoice (voice);
    }

    setCurrentVoice (synthesiser->getSamplerVoice (0));
    synthesiser->setVoiceStealingEnabled (true);
    lastVoiceTriggered = 0;

    sendChangeMessage();
}

void LumenaraSynthAP::linkVoice (ZL_SamplerVoice& voice)
{
    for (int i = 0; i <= ZL_SamplerVoice::filterReleaseSlopeIndex; ++i)
        voice.shareControl (i, param (voiceGainIndex + i)->getParam());

    auto& filter = voice.getFilter();
    filter.getFrequencyParam()->linkToParam (param (filterFreqIndex), true, true);
    filter.getResonanceParam()->linkToParam (param (filterResIndex), true, true);
    filter.getGainParam()->linkToParam (param (filterGainIndex), true, true);
}

void LumenaraSynthAP::setPolyNote (bool shouldBePoly)
{
    poly = shouldBePoly;
    buildVoices();
}

void LumenaraSynthAP::setMPEEnabled (bool shouldUseMPE)
{
    // Tracking modes are plain fields the audio thread reads: the change waits for the block
    // in progress. The voices' lock goes before the MPE instrument's, as in a block.
    const juce::ScopedLock sl (getBlockLock());
    const juce::ScopedLock voices (synthesiser->getVoicesLock());

    mpeEnabled = shouldUseMPE;
    const auto bendRange = param (pitchBendAmountIndex)->getParamValue();

    if (shouldUseMPE)
    {
        juce::MPEZoneLayout layout;
        layout.setLowerZone (15, 48, (int) (2.0f * bendRange));
        synthesiser->setZoneLayout (layout);
    }
    else
    {
        const juce::Range<int> allChannels (1, 17);
        synthesiser->enableLegacyMode (24, allChannels);
        synthesiser->setLegacyModeChannelRange (allChannels);
        synthesiser->setPressureTrackingMode (juce::MPEInstrument::allNotesOnChannel);
        synthesiser->setPitchbendTrackingMode (juce::MPEInstrument::allNotesOnChannel);
        synthesiser->setTimbreTrackingMode (juce::MPEInstrument::allNotesOnChannel);
        synthesiser->setLegacyModePitchbendRange ((int) bendRange);
    }

    mpeInstrument->releaseAllNotes();

    for (int i = 0; i < synthesiser->getNumVoices(); ++i)
        synthesiser->getSamplerVoice (i)->notePitchbendChanged();

    sendChangeMessage();
}

void LumenaraSynthAP::rebuildFilter (int type, int order)
{
    if (! FilterBand::isValidFilterType (type) || ! FilterBand::isValidOrder (order))
        return;

    // A filter takes a new design from any thread, so the voices keep playing meanwhile.
    for (auto* voice : voicePool)
    {
        voice->getFilter().setFilterType (type);
        voice->getFilter().setFilterOrder (order);
    }

    param (filterGainIndex)->setEnabled (type != FilterBand::lowPass && type != FilterBand::highPass);
    filterType = type;
}

void LumenaraSynthAP::toggleVoiceFilters (bool useAntiAliasFilters)
{
    for (auto* voice : voicePool)
        voice->setToUseAAFilters (useAntiAliasFilters);
}

ZL_SamplerVoice* LumenaraSynthAP::getLastVoiceTriggered() const
{
    return synthesiser->getSamplerVoice (lastVoiceTriggered);
}

void LumenaraSynthAP::setLastVoiceTriggered (int index)
{
    const auto previous = lastVoiceTriggered.load();
    if (index == previous)
        return;

    const juce::ScopedLock sl (synthesiser->getVoicesLock());
    markVoice (previous, false);
    lastVoiceTriggered = index;
    markVoice (index, true);
}

void LumenaraSynthAP::markVoice (int index, bool on)
{
    if (auto* voice = synthesiser->getSamplerVoice (index))
        voice->markAsCurrent (on);
}

float LumenaraSynthAP::getSpreadAmount() const noexcept
{
    return param (spreadIndex)->getParamValue() / 100.0f;
}

void LumenaraSynthAP::followPitchWheel (int wheelValue) noexcept
{
    auto* bend = param (pitchBendIndex);
    const auto x = (float) wheelValue / 16383.0f;

    if (std::abs (x - bend->getValue()) >= 1.0f / 16383.0f)
        bend->updateValue (x, false, 0.0);
}
