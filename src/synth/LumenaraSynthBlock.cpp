// The synthesizer's part of the framework's block: preparing, the play head, and the block
// that renders the voices and feeds the editor's displays.

#include "LumenaraSynthAP.h"

namespace
{
    /** Makes the synthesizer the thread's active master for one block, on every way out. */
    struct ScopedActiveMaster
    {
        explicit ScopedActiveMaster (InternalPlugin* p) : previous (InternalPlugin::activeMasterPlugin())
        {
            InternalPlugin::activeMasterPlugin() = p;
        }

        ~ScopedActiveMaster() { InternalPlugin::activeMasterPlugin() = previous; }

        InternalPlugin* previous;
    };

}

std::unique_ptr<FFTProcessor> LumenaraSynthAP::makeAnalyser (bool forVoiceFilters)
{
    auto analyser = FFTProcessor::createEmbedded (0.0, 0, forVoiceFilters ? &sharedData->playHead : getPlayHead());
    prepareAnalyser (*analyser, forVoiceFilters);
    return analyser;
}

void LumenaraSynthAP::prepareAnalyser (FFTProcessor& analyser, bool forVoiceFilters)
{
    // The voices' filters run on the voices' pieces, at 44.1 kHz at least, as the voices do.
    if (forVoiceFilters)
    {
        analyser.prepareEmbedded (juce::jmax (44100.0, getSampleRate()), ZL_SamplerVoice::maxSpanFrames);
        return;
    }

    analyser.prepareEmbedded (getSampleRate(), preparedBlockSize);
    analyser.setResMs (100.0f, true);
}

void LumenaraSynthAP::prepareToPlay_internal (double sampleRate, int blockSize)
{
    preparedBlockSize = blockSize;

    // The rate is already the processor's own (see InternalPlugin::prepareToPlay).
    jassert (juce::approximatelyEqual (getSampleRate(), sampleRate));
    spectrumFeed.visit ([this] (FFTProcessor& analyser) { prepareAnalyser (analyser, false); });
    voiceFilterAnalyser.visit ([this] (FFTProcessor& analyser) { prepareAnalyser (analyser, true); });
    analyserMidi.ensureSize (256);

    {
        // Switching the rate releases every note, taking the voices' lock and then the MPE
        // instrument's, the other order from a block's: no block may run meanwhile, whichever
        // thread the host prepares on.
        const juce::ScopedLock sl (getCallbackLock());
        synthesiser->setCurrentPlaybackSampleRate (sampleRate);

        for (auto* voice : voicePool)
            voice->prepare (sampleRate);
    }

    // Both envelopes keep their times at this processor's rate, whatever other instances in
    // the process run at.
    filterEnvelope->setSampleRate ((int) sampleRate);
    gainEnvelope->setSampleRate ((int) sampleRate);

    // A host that prepares the processor is about to play it.
    if (constructed)
        askForDefaultInstrument();
}

void LumenaraSynthAP::setPlayHead (juce::AudioPlayHead* playHead)
{
    InternalPlugin::setPlayHead (playHead);

    if (effectsHost != nullptr)
        effectsHost->setPlayHead (playHead);

    spectrumFeed.visit ([playHead] (FFTProcessor& analyser) { analyser.setPlayHead (playHead); });

    if (synthesiser->getNumVoices() == 0)
        buildVoices();

    // The voices' filters follow the shared transport, not the host's play head.
    for (auto* voice : voicePool)
        voice->getFilter().setPlayHead (&sharedData->playHead);
}

void LumenaraSynthAP::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const ScopedActiveMaster activeMaster (this);
    const auto n = buffer.getNumSamples();

    // An instrument: its input is not heard.
    if (! buffer.hasBeenCleared())
        buffer.clear();

    if (isLoading() || synthesiser->getNumVoices() == 0)
        return;

    askForDefaultInstrument();

    // The pool is being rebuilt on another thread: this block stays silent rather than wait.
    const juce::ScopedTryLock voicesLock (synthesiser->getVoicesLock());
    if (! voicesLock.isLocked())
        return;

    // Voices ring out through filters and envelopes into values far below hearing: those are
    // flushed to zero for the block rather than computed slowly as denormals, whatever the
    // host left set.
    const juce::ScopedNoDenormals noDenormals;

    // The envelopes take their times and sustain from their parameters in the block that
    // changes them: their own notice of a change comes on the message thread, a block or a
    // note later, or never while a host renders offline with that thread busy.
    gainEnvelope->refreshAllParams();
    filterEnvelope->refreshAllParams();

    // The voices render on this processor's control grid, each MIDI event at its frame; while
    // none is active the voice triggered last plays out its tail, and once that is silence no
    // voice renders at all.
    synthesiser->setControlGridOffset (getControlGridOffset());
    synthesiser->renderNextBlock (buffer, midi, 0, n);

    // The voices left their own modulated values in the parameters they share with this
    // processor; those go back to the processor's. The framework evaluated the modulators
    // for this control block already, so they are not run again: a free-running LFO keeps its
    // rate.
    if (synthesiser->takeVoicesRendered())
        restoreGlobalModulation (n);

    if (const ViewFeed<FFTProcessor>::Use analyser { spectrumFeed })
    {
        analyserMidi.clear();
        analyser->processBlock (buffer, analyserMidi);
    }

    // The output stage runs once, after the effects chain (the framework's): running it here
    // as well would apply "Volume" and "Pan" twice.

    midi.clear();
    feedScope (buffer);
}

bool LumenaraSynthAP::restsOnSilence() noexcept
{
    // Without voices a block plays nothing (see processBlock_internal); the first block asks
    // for the default instrument. An open spectrum takes its silence in restFrames.
    if (synthesiser->getNumVoices() == 0)
        return true;

    if (defaultInstrumentState.load (std::memory_order_acquire) == DefaultInstrument::waiting)
        return false;

    // Voices found at rest stay so until a note starts: they are visited once, not every
    // segment.
    if (synthesiser->isKnownAtRest())
        return true;

    const juce::ScopedTryLock voicesLock (synthesiser->getVoicesLock());
    return voicesLock.isLocked() && synthesiser->isAtRest();
}

bool LumenaraSynthAP::onlyTheSoundReads (const MidiParam& p) const noexcept
{
    // The voices' level and filter (see restoreGlobalModulation), whichever parameter holds
    // the value (the mod wheel may share one). The voices' other values are the envelopes'
    // and the filter LFO's own settings, which those read as they run.
    for (const auto i : { voiceGainIndex, filterFreqIndex, filterResIndex, filterGainIndex })
        if (const auto* own = getControlParameter (i); own != nullptr && own->getParam() == p.getParam())
            return true;

    return false;
}

void LumenaraSynthAP::restFrames (const juce::AudioBuffer<float>& silence) noexcept
{
    // A block without voices returns before it feeds the spectrum and the scope.
    if (synthesiser->getNumVoices() == 0)
        return;

    if (const ViewFeed<FFTProcessor>::Use analyser { spectrumFeed })
        analyser->processSilence (silence);

    feedScope (silence);
}

void LumenaraSynthAP::restoreGlobalModulation (int numSamples) noexcept
{
    const auto slots = mods.acquire();

    // The voices write only the values a modulator drives. Another value holds what the last
    // restore left it while nothing changed since (the count is read before the values, so a
    // change meanwhile has the next block restore them all): it is passed over.
    const auto changeCount = ParameterValueObject::getChangeCount();
    const auto all = ! restored.valid || restored.changeCount != changeCount;
    juce::uint32 driven = 0;
    static_assert (filterReleaseSlopeIndex - voiceGainIndex < 32, "one bit per restored value");

    for (int i = voiceGainIndex; i <= filterReleaseSlopeIndex; ++i)
    {
        auto* p = param (i);
        auto* value = p->getParam();
        const auto modulated = value->getModulatedSlots();
        const auto bit = juce::uint32 (1) << (i - voiceGainIndex);

        if (modulated != 0)
            driven |= bit;
        else if (! all && (restored.driven & bit) == 0)
            continue;

        float sum = 0.0f;

        // Only the slots that hold an amount for this value add to it; most values have none,
        // and a value that stands still keeps its conversion.
        if (p->isModulationOn())
        {
            for (auto bits = modulated; bits != 0; bits &= bits - 1)
            {
                const auto k = (size_t) __builtin_ctzll (bits);   // the lowest slot left, in order
                if (k >= slots->slots.size())
                    break;

                const auto& slot = slots->slots[k];
                if (slot.mod == nullptr || ! slot.mod->shouldRun() || slot.state->getNumOutputs() < numSamples)
                    continue;

                sum += value->readModScalar ((int) k) * slot.state->getLastOutput();
            }
        }

        // Only values something modulates differ from what the processor's pass left, and
        // that pass visits those in every block: the change count stays (see ParameterBlockPass).
        value->setValueInOwnPass (p->blockFrom0to1 (juce::jlimit (0.0f, 1.0f, p->getValue() + sum)));
    }

    restored = { changeCount, driven, true };
}

bool LumenaraSynthAP::readsModulationFrames (const MidiParam& p) const noexcept
{
    // Of the synthesizer's values only the voices' amplitude is applied frame by frame (see
    // ZL_SamplerVoice); every other one takes the block's total.
    return &p == getControlParameter (voiceGainIndex);
}

void LumenaraSynthAP::feedScope (const juce::AudioBuffer<float>& buffer) noexcept
{
    const auto n = buffer.getNumSamples();
    auto i = scopePhase;
    const ViewFeed<LockFreeQueue>::Use scopeQueue { scopeFeed };

    if (scopeQueue && i < n && buffer.getNumChannels() > 0)
    {
        // Every tenth sample of the stream, however it is cut into blocks, handed over a few
        // dozen at a time rather than one by one.
        const auto* left = buffer.getReadPointer (0);
        std::array<float, 64> picked;

        while (i < n)
        {
            int count = 0;
            for (; count < (int) picked.size() && i < n; ++count, i += 10)
                picked[(size_t) count] = left[i];

            scopeQueue->writeTo (picked.data(), count);
        }
    }
    else
    {
        for (; i < n; i += 10) {}
    }

    scopePhase = i - n;
}
