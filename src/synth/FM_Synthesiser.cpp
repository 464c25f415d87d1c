#include "FM_Synthesiser.h"

#include "LumenaraSynthAP.h"
#include "Sampler_MPEInstrument.h"
#include "ZL_SamplerVoice.h"

#include <algorithm>

FM_Synthesiser::FM_Synthesiser (LumenaraSynthAP& o, Sampler_MPEInstrument& i)
    : juce::MPESynthesiser (i), owner (o), mpeInstrument (i)
{
    // Every event at its own frame: a block cut into sub-blocks by the host would otherwise
    // move events to other frames than a whole one.
    setMinimumRenderingSubdivisionSize (1, true);
}

FM_Synthesiser::~FM_Synthesiser()
{
    clearVoicesWithoutDeleting();
}

void FM_Synthesiser::clearVoicesWithoutDeleting()
{
    const juce::ScopedLock sl (voicesLock);
    knownAtRest.store (false, std::memory_order_release);
    voices.clear (false);
}

void FM_Synthesiser::addPoolVoice (ZL_SamplerVoice* voice)
{
    const juce::ScopedLock sl (voicesLock);
    knownAtRest.store (false, std::memory_order_release);
    addVoice (voice);
    stealCandidates.ensureStorageAllocated (getNumVoices() + 1);
}

ZL_SamplerVoice* FM_Synthesiser::getSamplerVoice (int index) const
{
    return static_cast<ZL_SamplerVoice*> (getVoice (index));
}

void FM_Synthesiser::renderNextSubBlock (juce::AudioBuffer<float>& out, int startSample, int numSamples)
{
    // The caller holds the voices' lock (see the class notes): neither it nor the voice
    // list's locked lookup is taken again here.
    const auto offset = (gridOffset + startSample) % ControlGrid::frames;

    // Which voices play is settled where spans start (a control block, a MIDI event), never
    // where a host's block happens to end: a voice plays its span to the end, even one whose
    // note ended at its start, and the voice triggered last plays out its tail (its fade
    // ring, its filter ringing out) from such a point while no voice is active.
    const auto choosing = offset == 0 || eventSinceTailChoice;

    if (choosing)
    {
        tailPlays = ! isAnyVoiceActive();
        eventSinceTailChoice = false;
    }

    auto* last = voices[owner.getLastVoiceTriggeredIndex()];

    // The modulator slots once for every voice, rather than once per voice.
    const auto modSlots = owner.mods.acquire();

    for (auto* v : voices)
    {
        auto* voice = static_cast<ZL_SamplerVoice*> (v);
        const auto plays = voice->isActive() || voice->isMidSpan()
                        || (choosing && tailPlays && voice == last && voice->hasSoundToRender());

        if (! plays)
        {
            if (choosing && ! voice->isActive())
                voice->comeToRest();
            continue;
        }

        voice->setControlGridOffset (offset);
        voice->renderNextBlock (out, startSample, numSamples, modSlots.get());
        voicesRendered = true;
    }
}

bool FM_Synthesiser::isAnyVoiceActive() const noexcept
{
    for (auto* voice : voices)
        if (voice->isActive())
            return true;

    return false;
}

bool FM_Synthesiser::isAtRest() noexcept
{
    if (eventSinceTailChoice)
        return false;

    if (knownAtRest.load (std::memory_order_relaxed))
        return true;

    for (auto* v : voices)
        if (auto* voice = static_cast<ZL_SamplerVoice*> (v); voice->hasSoundToRender() || voice->isMidSpan())
            return false;

    knownAtRest.store (true, std::memory_order_release);
    return true;
}

//==============================================================================
void FM_Synthesiser::noteAdded (juce::MPENote note)
{
    const juce::ScopedLock sl (voicesLock);
    knownAtRest.store (false, std::memory_order_release);

    if (mpeInstrument.isPoly())
        startPoly (note);
    else
        startMono (note);
}

void FM_Synthesiser::startPoly (juce::MPENote note)
{
    auto* voice = static_cast<ZL_SamplerVoice*> (findFreeVoice (note, true));
    if (voice == nullptr)
        return;

    if (! startRegions (*voice, note.initialNote, note.noteOnVelocity.as7BitInt(), true))
        return;

    spread (*voice);
    startVoice (voice, note);
    owner.setLastVoiceTriggered (voices.indexOf (voice));
}

void FM_Synthesiser::startMono (juce::MPENote note)
{
    auto* voice = getSamplerVoice (0);
    if (voice == nullptr)
        return;

    const auto key = note.initialNote;

    if (voice->getCurrentlyPlayingNote().initialNote != 0)
        voice->setPortamentoSlide (key);

    // A sounding voice keeps its regions and plays them at the new key: a legato line.
    if (voice->isActive())
        voice->reTriggerAllSounds (key);
    else
        startRegions (*voice, key, note.noteOnVelocity.as7BitInt(), true);

    startVoice (voice, note);
    owner.setLastVoiceTriggered (0);
}

void FM_Synthesiser::startSound (ZL_SamplerVoice& voice, ZL_SamplerSound* sound, int note)
{
    if (owner.isNonRealtime())
        sound->fillFrames();

    voice.startSound (sound, true, note);
}

bool FM_Synthesiser::startRegions (ZL_SamplerVoice& voice, int key, int velocity, bool skipUnbuilt)
{
    auto& instrument = owner.getSfzInstrument();
    const juce::SpinLock::ScopedLockType sl (instrument.getSoundListLock());
    const auto& sounds = instrument.getSoundList();

    if (sounds.isEmpty())
        return false;

    ZL_SamplerSound* best = nullptr;
    int bestDistance = 200;
    bool started = false;

    // From the last region to the first: at equal distances the later region wins.
    for (int i = sounds.size(); --i >= 0;)
    {
        auto* sound = sounds.getObjectPointerUnchecked (i);

        if (skipUnbuilt && ! sound->isBuilt())
            continue;

        if (! sound->appliesToVelocity (velocity))
            continue;

        if (sound->appliesToNote (key))
        {
            startSound (voice, sound, key);
            started = true;
        }
        else if (const auto d = std::abs (sound->getDistanceFromViableNote (key)); d < bestDistance)
        {
            best = sound;
            bestDistance = d;
        }
    }

    if (! started && best != nullptr)
    {
        startSound (voice, best, key);
        started = true;
    }

    return started;
}

void FM_Synthesiser::spread (ZL_SamplerVoice& voice)
{
    const auto amount = owner.getSpreadAmount();
    if (amount == 0.0f)
        return;

    const auto left = spreadToggle;
    spreadToggle = ! spreadToggle;
    voice.spreadPan = left ? -amount : amount;
}

//==============================================================================
void FM_Synthesiser::notePressureChanged (juce::MPENote n)  { juce::MPESynthesiser::notePressureChanged (n); }
void FM_Synthesiser::notePitchbendChanged (juce::MPENote n) { juce::MPESynthesiser::notePitchbendChanged (n); }
void FM_Synthesiser::noteTimbreChanged (juce::MPENote n)    { juce::MPESynthesiser::noteTimbreChanged (n); }
void FM_Synthesiser::noteReleased (juce::MPENote n)         { juce::MPESynthesiser::noteReleased (n); }

void FM_Synthesiser::handleMidiEvent (const juce::MidiMessage& m)
{
    juce::MPESynthesiser::handleMidiEvent (m);
    eventSinceTailChoice = true;

    if (! m.isPitchWheel())
        return;

    const auto layout = mpeInstrument.getZoneLayout();
    const auto channel = m.getChannel();
    const auto onMasterChannel = (layout.getLowerZone().isActive() && layout.getLowerZone().getMasterChannel() == channel)
                              || (layout.getUpperZone().isActive() && layout.getUpperZone().getMasterChannel() == channel);

    if (mpeInstrument.isLegacyModeEnabled() || onMasterChannel)
        owner.followPitchWheel (m.getPitchWheelValue());
}

juce::MPESynthesiserVoice* FM_Synthesiser::findVoiceToSteal (juce::MPENote noteToStealVoiceFor) const
{
    // JUCE's choice (the oldest note that is neither the lowest nor the highest one held,
    // released notes first), made in storage reserved when the voices were added.
    const juce::ScopedLock sl (voicesLock);

    if (voices.isEmpty())
        return nullptr;

    juce::MPESynthesiserVoice* low = nullptr;
    juce::MPESynthesiserVoice* top = nullptr;
    stealCandidates.clearQuick();

    for (auto* voice : voices)
    {
        stealCandidates.add (voice);

        if (! voice->isPlayingButReleased())
        {
            const auto note = voice->getCurrentlyPlayingNote().initialNote;

            if (low == nullptr || note < low->getCurrentlyPlayingNote().initialNote)
                low = voice;

            if (top == nullptr || note > top->getCurrentlyPlayingNote().initialNote)
                top = voice;
        }
    }

    std::sort (stealCandidates.begin(), stealCandidates.end(),
               [] (const juce::MPESynthesiserVoice* a, const juce::MPESynthesiserVoice* b) { return a->noteOnTime < b->noteOnTime; });

    if (top == low)
        top = nullptr;

    if (noteToStealVoiceFor.isValid())
        for (auto* voice : stealCandidates)
            if (voice->getCurrentlyPlayingNote().initialNote == noteToStealVoiceFor.initialNote)
                return voice;

    for (auto* voice : stealCandidates)
        if (voice != low && voice != top && voice->isPlayingButReleased())
            return voice;

    for (auto* voice : stealCandidates)
    {
        const auto keyState = voice->getCurrentlyPlayingNote().keyState;
        if (voice != low && voice != top && keyState != juce::MPENote::keyDown && keyState != juce::MPENote::keyDownAndSustained)
            return voice;
    }

    for (auto* voice : stealCandidates)
        if (voice != low && voice != top)
            return voice;

    return top != nullptr ? top : low;
}
