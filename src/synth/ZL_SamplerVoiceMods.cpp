// The voice's own evaluation of the synthesizer's modulators, and what it writes into the
// parameter values it shares with the synthesizer.

#include "ZL_SamplerVoice.h"

#include "dsp/VectorUnits.h"

#if LUMENARA_HAS_AVX2_FORMS
 #include <immintrin.h>
#endif

namespace
{
   #if LUMENARA_HAS_AVX2_FORMS
    /** addScaled eight frames at a time, lane by lane in its float operations; returns the
        frames it did, a multiple of eight. */
    LUMENARA_AVX2_TARGET int addScaledEight (float* to, const float* from, float amount, int n) noexcept
    {
        int k = 0;
        const auto a = _mm256_set1_ps (amount);

        for (; k + 8 <= n; k += 8)
            _mm256_storeu_ps (to + k, _mm256_add_ps (_mm256_loadu_ps (to + k), _mm256_mul_ps (a, _mm256_loadu_ps (from + k))));

        return k;
    }

    /** storeScaled eight frames at a time, lane by lane in its float operations; returns the
        frames it did, a multiple of eight. */
    LUMENARA_AVX2_TARGET int storeScaledEight (float* to, const float* from, float amount, int n) noexcept
    {
        int k = 0;
        const auto a = _mm256_set1_ps (amount);
        const auto zero = _mm256_setzero_ps();

        for (; k + 8 <= n; k += 8)
            _mm256_storeu_ps (to + k, _mm256_add_ps (zero, _mm256_mul_ps (a, _mm256_loadu_ps (from + k))));

        return k;
    }
   #endif

    /** to[k] = 0.0f + amount * from[k]: the first modulator's frames into a value's
        modulation, bit for bit what adding them into a cleared buffer gives (the sum turns a
        product of -0 into +0). */
    void storeScaled (float* to, const float* from, float amount, int n) noexcept
    {
        int k = 0;

       #if LUMENARA_HAS_AVX2_FORMS
        if (VectorUnits::useAvx2())
            k = storeScaledEight (to, from, amount, n);
       #endif

        for (; k < n; ++k)
            to[k] = 0.0f + amount * from[k];
    }

    /** to[k] += amount * from[k]: a modulator's frames into a value's modulation. */
    void addScaled (float* to, const float* from, float amount, int n) noexcept
    {
        int k = 0;

       #if LUMENARA_HAS_AVX2_FORMS
        if (VectorUnits::useAvx2())
            k = addScaledEight (to, from, amount, n);
       #endif

        for (; k < n; ++k)
            to[k] += amount * from[k];
    }
}

void ZL_SamplerVoice::syncModulators (ModSlotList* list)
{
    modList = list;
    refreshModulators();
}

void ZL_SamplerVoice::refreshModulators()
{
    std::vector<AutoMod::Ptr> mods;

    if (modList != nullptr)
        for (auto& slot : modList->acquire()->slots)
            mods.push_back (slot.mod);

    modStates.sync (mods);
}

ModSlotList::Snapshot::Ptr ZL_SamplerVoice::acquireModSlots() const noexcept
{
    return modList != nullptr ? modList->acquire() : nullptr;
}

void ZL_SamplerVoice::syncMidiModulators (juce::ReferenceCountedArray<AutoMod, juce::CriticalSection>* list)
{
    midiModList = list;

    std::vector<AutoMod::Ptr> mods;

    if (list != nullptr)
    {
        const juce::ScopedLock sl (list->getLock());
        for (auto* mod : *list)
            mods.push_back (mod);
    }

    midiModStates.sync (mods);
}

void ZL_SamplerVoice::clearActiveStates()
{
    modStates.clear();
    midiModStates.clear();
}

void ZL_SamplerVoice::markAsCurrent (bool isCurrent) noexcept
{
    if (isCurrent == isCurrentVoice)
        return;

    isCurrentVoice = isCurrent;

    // Views show the current voice's filter: the others leave its analyser alone.
    filter->setAnalysing (isCurrent);

    for (auto* p : voiceParams)
        p->setModulationOn (isCurrent);

    const VoiceModStates::Lock::ScopedLockType sl (stateLock);

    for (auto* states : { &modStates, &midiModStates })
        for (auto& e : states->entries())
            e.state->isPrimary = isCurrent;
}

bool ZL_SamplerVoice::anyStatePlaying() const noexcept
{
    for (auto& e : modStates.entries())
        if (e.state->playing)
            return true;

    return false;
}

bool ZL_SamplerVoice::gainEnvelopeReleasing() const noexcept
{
    const auto* s = modStates.stateAt (gainEnvelopeSlot);
    return s != nullptr && s->phase == ADSRMod::release;
}

void ZL_SamplerVoice::processMods (int numSamples, const ModSlotList::Snapshot* snapshot) noexcept
{
    volumeFramesHeld = false;

    if (snapshot == nullptr)
        return;

    const auto& slots = snapshot->slots;

    const auto& entries = modStates.entries();
    const auto count = juce::jmin (entries.size(), slots.size());

    // A state evaluates only the modulator it was made for: after a change of the list the
    // entries that moved wait until the message thread has taken the change up.
    auto inStep = [&] (size_t i) { return entries[i].mod != nullptr && entries[i].mod == slots[i].mod; };

    // Only the amplitude envelope reads a parameter frame by frame ("Voice Gain"); every other
    // parameter takes the block's last value. A modulator that drives none of the frame-by-
    // frame ones need give this voice no more than its last output.
    const auto* volume = voiceParam (volumeIndex);
    const auto framewise = volume != nullptr && volume->getParam() != nullptr ? volume->getParam()->getModulatedSlots() : 0;

    if (const auto layout = ParameterValueObject::getModulationLayoutCount(); ! driven.known || driven.layout != layout)
        gatherDrivenParams (layout);

    // The slots whose outputs the values below take (bit i for slot i): in step and running.
    // A modulator switched on or off meanwhile is taken up by the next span.
    juce::uint64 live = 0;

    for (size_t i = 0; i < count; ++i)
    {
        // An empty slot evaluates nothing, and the MIDI modulators are processMidiMods' work.
        if (! inStep (i))
            continue;

        if (i < 64 && entries[i].mod->shouldRun())
            live |= juce::uint64 (1) << i;

        if (const auto type = entries[i].mod->getType(); type == AutoMod::MIDI || type == AutoMod::NONE)
            continue;

        auto& state = *entries[i].state;
        state.numSamples = numSamples;
        state.lastOutputOnly = i < 64 && (framewise & (juce::uint64 (1) << i)) == 0;
        state.outputsUnread = i < 64 && (int) i != gainEnvelopeSlot && (driven.slots & (juce::uint64 (1) << i)) == 0;
        entries[i].mod->processAutomation (entries[i].state);

        if ((int) i == gainEnvelopeSlot && state.phase == ADSRMod::release && state.playing
             && (state.getNumOutputs() < 1 || state.getLastOutput() < 0.001f))
        {
            // The note has faded out.
            endNote();
            state.playing = false;
        }
    }

    const auto n = juce::jlimit (0, ParameterValueObject::maxBlockSize, numSamples);
    const auto slotsInStep = count >= 64 ? ~juce::uint64 (0) : (juce::uint64 (1) << count) - 1;

    for (int d = 0; d < driven.count; ++d)
    {
        const auto p = driven.indices[(size_t) d];
        auto* param = voiceParam (p);
        auto* value = param->getParam();
        if (value == nullptr)
            continue;

        // A value no modulator drives holds its own setting and an empty buffer already (the
        // processor clears the buffers it shares at every block start): nothing to redo.
        const auto driving = value->getModulatedSlots() & slotsInStep;
        if (driving == 0)
            continue;

        // Every driven value starts the block from nothing; only "Voice Gain" gets its frames
        // written, since nothing reads the others' frames. Its first modulator with frames
        // stores them in place of a clearing and an adding (see replaceModBufferInOwnPass);
        // with none, it is cleared after all.
        // A driven value is one the synthesizer's own pass visits in every block while it is
        // modulated, so these writes leave the change count be (see ParameterBlockPass): a
        // count moved on by every voice in every span would make each block visit them all.
        const auto perFrame = p == volumeIndex;
        if (! perFrame)
            value->clearModBuffer (n);

        float* buffer = nullptr;
        float sum = 0.0f;
        auto held = false;   // the frames are one modulator's held output (one value in all)

        for (auto bits = driving & live; bits != 0; bits &= bits - 1)
        {
            const auto j = (size_t) __builtin_ctzll (bits);   // the lowest slot left, in order
            const auto amount = value->readModScalar ((int) j);
            if (amount == 0.0f)
                continue;

            const auto& state = *entries[j].state;

            if (perFrame && state.getNumOutputs() >= n)
            {
                if (buffer == nullptr)
                {
                    buffer = value->replaceModBufferInOwnPass (n);
                    storeScaled (buffer, state.outputs.data(), amount, n);
                    held = state.outputsHeld;
                }
                else
                {
                    addScaled (buffer, state.outputs.data(), amount, n);
                    held = false;
                }
            }

            const auto c = amount * state.getLastOutput();
            sum += c;

            // Only the current voice shows its modulation (its switch is on), highlight
            // included; every voice plays with its own.
            if (param->isModulationOn())
                param->modColour = param->modColour.interpolatedWith (entries[j].mod->colour, std::abs (c) * 0.4f);
        }

        if (perFrame && buffer == nullptr)
            value->clearModBuffer (n);

        if (perFrame)
            volumeFramesHeld = held;

        if (param->isModulationOn() && sum != 0.0f)
            value->addToModTotalInOwnPass (sum);

        // A value that stands still (a held envelope, a modulator at rest) keeps its conversion.
        value->setValueInOwnPass (param->blockFrom0to1 (juce::jlimit (0.0f, 1.0f, param->getValue() + sum)));
    }
}

void ZL_SamplerVoice::gatherDrivenParams (juce::uint32 layout) noexcept
{
    // The count is read before the parameters: a change meanwhile gathers them again next span.
    driven.count = 0;
    driven.slots = 0;

    for (int p = 0; p < numVoiceParams; ++p)
    {
        if (const auto* value = voiceParam (p)->getParam(); value != nullptr && value->getModulatedSlots() != 0)
        {
            driven.indices[(size_t) driven.count++] = p;
            driven.slots |= value->getModulatedSlots();
        }
    }

    driven.layout = layout;
    driven.known = true;
}

void ZL_SamplerVoice::processMidiMods (int numSamples) noexcept
{
    // The voice reads only the last value of each, and of its own only the velocity's (which
    // scales its envelope); the others are there for the modulators' displays and questions,
    // which follow the current voice alone.
    const auto& entries = midiModStates.entries();
    const auto count = isCurrentVoice ? entries.size() : juce::jmin (entries.size(), (size_t) velocityState + 1);

    for (size_t i = 0; i < count; ++i)
    {
        const auto& e = entries[i];

        if (e.mod == nullptr || ((int) i != velocityState && ! isCurrentVoice))
            continue;

        e.state->numSamples = numSamples;
        e.state->lastOutputOnly = true;
        e.mod->processAutomation (e.state);
    }
}
