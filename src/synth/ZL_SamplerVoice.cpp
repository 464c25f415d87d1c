// The voice's parameters, note events, pitch and scene. Rendering is in
// ZL_SamplerVoiceRender.cpp, the per-voice modulation in ZL_SamplerVoiceMods.cpp.

#include "ZL_SamplerVoice.h"

#include "LumenaraSynthAP.h"

#include "modulation/MidiMod.h"

#include <cmath>
#include <iterator>

namespace
{
    constexpr double internalRate = 96000.0;

    /** The lowest and highest playback speed of a voice, relative to a region's own pitch. */
    constexpr float minPitchFactor = 1.0f / 64.0f;
    constexpr float maxPitchFactor = 64.0f;

    /** Pitch bends and detunes smaller than this are no bend at all. */
    constexpr float smallestShift = 0.001f;

    MidiParam* setUp (MidiParam* p, float lo, float hi, const juce::String& units, float defaultProportion)
    {
        p->setRange (lo, hi);
        p->setUnits (units);
        if (defaultProportion >= 0.0f)
            p->setDefaultValue (defaultProportion, true);
        return p;
    }
}

ZL_SamplerVoice::ZL_SamplerVoice (LumenaraSynthAP* o)
    : owner (o),
      filter (std::make_unique<VoiceFilter> (o != nullptr ? &o->getVoiceFilterAnalyserFeed() : nullptr))
{
    buildParameters();

    for (int i = 0; i < numVoiceParams; ++i)
        voiceParams[(size_t) i] = &controls[(size_t) i];

    steps.ensureStorageAllocated (maxSpanFrames);
}

ZL_SamplerVoice::~ZL_SamplerVoice()
{
    clearActiveStates();
}

MidiParam* ZL_SamplerVoice::addOwnControl (int index, std::unique_ptr<MidiParam> p)
{
    auto& own = ownControls[(size_t) index];
    own = std::move (p);
    controls[(size_t) index].share (own->getParam(), own->getId());
    return own.get();
}

MidiParam* ZL_SamplerVoice::addOwnControl (int index, const juce::String& name)
{
    return addOwnControl (index, std::make_unique<MidiParam> (name, juce::NormalisableRange<float> (0.0f, 1.0f)));
}

MidiParam* ZL_SamplerVoice::filterParameter (int index) const noexcept
{
    return index == filterFreqIndex ? filter->getFrequencyParam()
         : index == filterResIndex  ? filter->getResonanceParam()
                                    : filter->getGainParam();
}

void ZL_SamplerVoice::buildParameters()
{
    // Inside a synthesizer, controls 0 to 22 read the synthesizer's values (see
    // LumenaraSynthAP::linkVoice) from the start: values of their own would be dropped as soon
    // as the pool links the voice. The filter's three read the filter's own until then.
    if (owner != nullptr)
    {
        static const char* const ids[] = { "Volume", "Attack", "Decay", "Sustain", "Release",
                                           "Attack Slope", "Decay Slope", "Release Slope",
                                           nullptr, nullptr, nullptr,   // the filter's own
                                           "Filter LFO Freq", "Filter LFO Amp", "Filter LFO Warp", "Filter LFO Phase",
                                           "Filter Env Attack", "Filter Env Decay", "Filter Env Sustain",
                                           "Filter Env Release", "Filter Env Str",
                                           "Filter Attack Slope", "Filter Decay Slope", "Filter Release Slope" };
        static_assert (std::size (ids) == filterReleaseSlopeIndex + 1);

        for (int i = 0; i <= filterReleaseSlopeIndex; ++i)
        {
            if (ids[i] == nullptr)
            {
                auto* source = filterParameter (i);
                controls[(size_t) i].share (source->getParam(), MidiLearner::makeIdentifierText (source->getName()));
                continue;
            }

            auto* source = owner->getControlParameter (LumenaraSynthAP::voiceGainIndex + i);
            jassert (source != nullptr);
            controls[(size_t) i].share (source->getParam(), MidiLearner::makeIdentifierText (ids[i]));
        }
    }
    else
    {
        buildOwnSharedParameters();
    }

    auto* semis = setUp (addOwnControl (detuneSemisIndex, "Detune Semis"), -12.0f, 12.0f, "semis", -1.0f);
    semis->setDefaultValue (0.0f, false);
    semis->setParamValue (0.0f);

    auto* cents = setUp (addOwnControl (detuneEnvIndex, "Detune Env"), -100.0f, 100.0f, "cents", -1.0f);
    cents->setName ("Detune Cents");
    cents->setParamValue (0.0f);

    auto* decay = setUp (addOwnControl (detuneDecayIndex, "Detune Decay"), 5.0f, 500.0f, "ms", -1.0f);
    decay->setParamValue (5.0f);
}

void ZL_SamplerVoice::buildOwnSharedParameters()
{
    auto* volume = setUp (addOwnControl (volumeIndex, "Volume"), -100.0f, 0.0f, "dB", -1.0f);
    volume->setSkewFactorFromMidPoint (-30.0);
    volume->setDefaultValue (0.8f, true);
    volume->setParamValue (0.0f);

    addOwnControl (attackIndex, "Attack")->setDefaultValue (0.2f, true);
    addOwnControl (decayIndex, "Decay")->setDefaultValue (0.0f, true);
    auto* sustain = setUp (addOwnControl (sustainIndex, "Sustain"), -100.0f, 0.0f, "dB", 1.0f);
    sustain->setMaxRange (-100.0f, 0.0f);
    sustain->setSkewFactor (5.0);
    addOwnControl (releaseIndex, "Release")->setDefaultValue (0.2f, true);

    for (int i = attackSlopeIndex; i <= releaseSlopeIndex; ++i)
        setUp (addOwnControl (i, i == attackSlopeIndex ? "Attack Slope" : i == decaySlopeIndex ? "Decay Slope" : "Release Slope"),
               -100.0f, 100.0f, "%", -1.0f);

    // The filter's frequency, resonance and gain, shared under their own names.
    for (int i = filterFreqIndex; i <= filterGainIndex; ++i)
    {
        auto* source = filterParameter (i);
        addOwnControl (i, std::make_unique<MidiParam> (source->getName(), *source));
    }

    // The filter LFO's rate, amount, warp and phase: the voice runs no LFO of its own.
    addOwnControl (lfoFreqIndex, "Filter LFO Freq");
    addOwnControl (lfoAmpIndex, "Filter LFO Amp");
    addOwnControl (lfoWarpIndex, "Filter LFO Warp");
    addOwnControl (lfoPhaseIndex, "Filter LFO Phase");

    addOwnControl (filterEnvAttackIndex, "Filter Env Attack")->setDefaultValue (0.2f, true);
    addOwnControl (filterEnvDecayIndex, "Filter Env Decay")->setDefaultValue (0.0f, true);
    auto* filterSustain = setUp (addOwnControl (filterEnvSustainIndex, "Filter Env Sustain"), 0.0f, 100.0f, "%", 0.5f);
    filterSustain->setMaxRange (0.0f, 100.0f);
    addOwnControl (filterEnvReleaseIndex, "Filter Env Release")->setDefaultValue (0.2f, true);
    auto* strength = addOwnControl (filterEnvStrIndex, "Filter Env Str");
    strength->setDefaultValue (0.5f, true);
    strength->setParamValue (0.5f);

    for (int i = filterAttackSlopeIndex; i <= filterReleaseSlopeIndex; ++i)
        setUp (addOwnControl (i, i == filterAttackSlopeIndex ? "Filter Attack Slope"
                               : i == filterDecaySlopeIndex ? "Filter Decay Slope" : "Filter Release Slope"),
               -100.0f, 100.0f, "%", -1.0f);
}

float ZL_SamplerVoice::parameterValue (int index) const noexcept
{
    auto* p = voiceParam (index);
    return p != nullptr ? p->getParamValue() : 0.0f;
}

void ZL_SamplerVoice::setEnvelopes (ADSRMod* gain, ADSRMod* filterEnv) noexcept
{
    gainEnvelope = gain;
    filterEnvelope = filterEnv;
}

//==============================================================================
void ZL_SamplerVoice::prepare (double rate)
{
    blockBuffer.setSize (2, maxSpanFrames, false, true, false);
    blockBuffer.clear();
    steps.ensureStorageAllocated (maxSpanFrames);

    for (auto& slot : slots)
        slot.prepare (maxSpanFrames);

    // A slot reads what the one before it doubled (regions over one sample often read alike).
    for (int s = 1; s < numSlots; ++s)
        slots[s].readDoubledFramesOf (&slots[s - 1]);

    slotSum.prepare (maxSpanFrames);

    for (auto* states : { &modStates, &midiModStates })
        states->setFramesPerBlock (maxSpanFrames);

    setCurrentSampleRate (rate);
}

void ZL_SamplerVoice::setCurrentSampleRate (double rate)
{
    juce::MPESynthesiserVoice::setCurrentSampleRate (rate);

    if (! (rate > 0.0))
        return;

    // The filter runs on the voice's pieces, so it is prepared for the largest one. The first
    // note a voice plays is filtered from its first frame, like every later one.
    filter->prepare (rate, maxSpanFrames);

    // A filter's first blocks glide its coefficients in from its initial design: it runs
    // that glide on silence now, so that no note depends on whether the voice played before.
    // 20 ms (the glide takes 10), and no more: past the glide silence leaves the filter as it is.
    const auto settleLength = (int) (rate * 0.02);

    for (int done = 0; done < settleLength && filter->enabledParam.getParamValue() != 0.0f;)
    {
        const auto n = juce::jmin (maxSpanFrames, settleLength - done);
        setBlockLength (n);
        blockBuffer.clear();
        filter->steer (n);
        runFilter();
        done += n;
    }

    blockBuffer.clear();

    glideLength = (int) std::floor (rate * 0.01);
    targetStep = currentStep = calculateCurrentFreqTarget();
    glideFramesLeft = 0;

    // One restart tail (50 ms): a tail is always played from the ring position on, and every
    // frame past the pending ones is silence, so a longer ring would only hold zeros. The ring
    // starts as pages of zeros that take up memory only once a restart writes a tail: most
    // voices of an instance never restart a note.
    const auto ringLength = (int) (rate / 20.0);

    if (fadeRing.getNumSamples() != ringLength)
    {
        const auto channelFloats = ((size_t) ringLength + 3) & ~(size_t) 3;
        ZeroedPages pages (2 * channelFloats * sizeof (float));
        auto* first = static_cast<float*> (pages.get());
        float* channels[] = { first, first + channelFloats };
        fadeRing.setDataToReferTo (channels, 2, ringLength);
        ringPages = std::move (pages);
    }
    else
    {
        dropFades();
    }

    ringPosition = 0;
    ringPending = 0;

    // A voice that has not played yet has nothing to settle, and starts its spans afresh.
    settleFrames = quietFrames = (int) (rate * settleSeconds);
    spanLeft = 0;
    gridOffset = 0;
}

//==============================================================================
void ZL_SamplerVoice::noteStarted()
{
    cutSpan();

    if (owner != nullptr)
        owner->setCurrentVoice (this);

    {
        const VoiceModStates::Lock::ScopedLockType sl (stateLock);

        for (auto& e : modStates.entries())
        {
            e.state->inputValue = 1.0f;
            e.state->sampleCount = 0;
        }
    }

    {
        const auto note = getCurrentlyPlayingNote();
        const VoiceModStates::Lock::ScopedLockType sl (stateLock);
        const auto& entries = midiModStates.entries();

        for (int i = 0; i < (int) entries.size(); ++i)
        {
            auto& s = *entries[(size_t) i].state;
            s.sampleCount = 0;

            // Every source on the MIDI modulators' one scale, 0 to 1; signed ones centred at 0.5.
            switch (i)
            {
                case velocityState:  s.inputValue = note.noteOnVelocity.asUnsignedFloat(); break;
                case pressureState:  s.inputValue = note.pressure.asUnsignedFloat(); break;
                case pitchBendState: s.inputValue = MidiMod::unitFromSigned (note.pitchbend.asSignedFloat()); break;
                case timbreState:    s.inputValue = MidiMod::unitFromSigned ((note.timbre.asUnsignedFloat() - 0.5f) * 2.0f); break;
                case noteState:      s.inputValue = (float) note.initialNote / 127.0f; break;
                default:             s.inputValue = 0.0f; break;
            }
        }
    }

    currentGain = calculateCurrentVolume (0);
    updatePitchBend();
    detune = detuneAtStart = parameterValue (detuneSemisIndex) + parameterValue (detuneEnvIndex) / 100.0f;

    targetStep = currentStep = calculateCurrentFreqTarget();
    glideFramesLeft = 0;

    previousLeftGain = currentGain * panGain (0);
    previousRightGain = currentGain * panGain (1);
    filter->reset();

    // A voice at rest follows no parameter, so its filter still stands where the voice last
    // played, however the cut-off has moved since. Holding silence, it starts the note where a
    // filter prepared now starts (as in an instance that restored these settings), rather
    // than gliding in from the old ones.
    if (ringPending == 0 && quietFrames >= settleFrames)
        filter->startAtParameters();
}

void ZL_SamplerVoice::noteStopped (bool allowTailOff)
{
    cutSpan();

    const auto releaseVelocity = getCurrentlyPlayingNote().noteOffVelocity.asUnsignedFloat();

    if (allowTailOff)
    {
        const VoiceModStates::Lock::ScopedLockType sl (stateLock);

        for (auto& e : modStates.entries())
        {
            e.state->inputValue = 0.0f;
            e.state->sampleCount = 0;
        }
    }
    else
    {
        clearCurrentNote();
        filter->reset();
        dropFades();

        for (auto& slot : slots)
            slot.resetSound();
    }

    setMidiInput (releaseState, releaseVelocity);
}

void ZL_SamplerVoice::resetVoice()
{
    noteStopped (false);
}

void ZL_SamplerVoice::notePitchbendChanged()
{
    updatePitchBend();
    setMidiInput (pitchBendState, MidiMod::unitFromSigned (getCurrentlyPlayingNote().pitchbend.asSignedFloat()));
}

void ZL_SamplerVoice::noteTimbreChanged()
{
    setMidiInput (timbreState, MidiMod::unitFromSigned ((getCurrentlyPlayingNote().timbre.asUnsignedFloat() - 0.5f) * 2.0f));
}

void ZL_SamplerVoice::notePressureChanged()
{
    setMidiInput (pressureState, getCurrentlyPlayingNote().pressure.asUnsignedFloat());
}

void ZL_SamplerVoice::updatePitchBend() noexcept
{
    if (isActive())
        pitchBend = (float) getCurrentlyPlayingNote().totalPitchbendInSemitones;
}

void ZL_SamplerVoice::setMidiInput (int index, float value) noexcept
{
    const VoiceModStates::Lock::ScopedLockType sl (stateLock);

    if (auto* s = midiModStates.stateAt (index))
        s->inputValue = value;
}

//==============================================================================
float ZL_SamplerVoice::calculateCurrentFreqTarget() noexcept
{
    if (std::abs (pitchBend) < smallestShift)
        pitchBend = 0.0f;

    if (std::abs (detune) < smallestShift)
        detune = 0.0f;

    // Asked every control span, and the pitch seldom moves: the last answer stands while
    // the shift and the rate do.
    const auto shift = pitchBend + detune + portamentoSlide;
    const auto rate = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;

    if (! (shift == heldPitch.shift && rate == heldPitch.rate))
    {
        const auto factor = juce::jlimit (minPitchFactor, maxPitchFactor, std::pow (2.0f, shift / 12.0f));
        heldPitch = { shift, rate, factor * (float) (internalRate / rate) };
    }

    return heldPitch.step;
}

float ZL_SamplerVoice::calculateCurrentVolume (int) const noexcept
{
    // The level the user set, not the value some other voice's envelope last left in the
    // shared parameter: otherwise a note's loudness would depend on what else is playing.
    auto* p = voiceParam (volumeIndex);
    if (p == nullptr)
        return 0.0f;

    const auto db = p->from0to1 (p->getValue());
    return db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f);
}

float ZL_SamplerVoice::panGain (int channel) const noexcept
{
    // A balance: the far side is turned down, the near side stays at unity, so a centred
    // voice sounds as it would without spread.
    const auto pan = juce::jlimit (-1.0f, 1.0f, spreadPan.load (std::memory_order_relaxed));
    return channel == 0 ? juce::jmin (1.0f, 1.0f - pan) : juce::jmin (1.0f, 1.0f + pan);
}

void ZL_SamplerVoice::setPortamentoSlide (int note)
{
    const auto base = (float) (internalRate / (getSampleRate() > 0.0 ? getSampleRate() : 44100.0));
    const auto from = currentStep > 0.0f ? 12.0f * std::log2 (currentStep / base) : 0.0f;
    portamentoSlide = from - (float) (note - getCurrentlyPlayingNote().initialNote);
}

//==============================================================================
void ZL_SamplerVoice::startSound (ZL_SamplerSound::Ptr sound, bool retrigger, int note)
{
    if (sound == nullptr)
        return;

    if (retrigger)
    {
        bool restarted = false;

        for (auto& slot : slots)
        {
            if (slot.getSound() != sound)
                continue;

            addNewFades();
            filter->reset();
            slot.startSound (sound, note);
            restarted = true;
        }

        if (restarted)
            return;
    }

    for (auto& slot : slots)
    {
        if (! slot.holdsSound())
        {
            slot.startSound (sound, note);
            return;
        }
    }
}

void ZL_SamplerVoice::reTriggerAllSounds (int note)
{
    for (auto& slot : slots)
        if (slot.holdsSound())
            startSound (slot.getSound(), true, note);
}

void ZL_SamplerVoice::setToUseAAFilters (bool shouldFilter)
{
    for (auto& slot : slots)
        slot.setUseAntiAliasFilters (shouldFilter);
}

//==============================================================================
namespace
{
    /** Runs scene on the voice's own parameter for control, or on one made for the moment over
        the value the control reads, under the control's identifier. */
    template <typename SceneWork>
    void withSceneParameter (const VoiceControl& control, MidiParam* own, SceneWork&& scene)
    {
        if (own != nullptr)
        {
            scene (*own);
            return;
        }

        MidiParam stand (control.getId().toString(), control.getParam(), MidiParam::SceneEntryOnly {});
        scene (stand);
    }
}

void ZL_SamplerVoice::saveScene (juce::ValueTree tree)
{
    if (gainEnvelope != nullptr)
        gainEnvelope->saveScene (tree.getOrCreateChildWithName ("volEnv", nullptr));

    filter->saveScene (tree);

    for (int i = 0; i < numVoiceParams; ++i)
        withSceneParameter (controls[(size_t) i], getOwnControl (i), [&tree] (MidiParam& p) { p.saveScene (tree); });
}

void ZL_SamplerVoice::loadScene (juce::ValueTree tree)
{
    resetVoice();

    if (gainEnvelope != nullptr)
        gainEnvelope->loadScene (tree.getOrCreateChildWithName ("volEnv", nullptr));

    filter->loadScene (tree);

    for (int i = 0; i < numVoiceParams; ++i)
        withSceneParameter (controls[(size_t) i], getOwnControl (i), [&tree] (MidiParam& p) { p.loadScene (tree); });

    withSceneParameter (controls[(size_t) filterFreqIndex], getOwnControl (filterFreqIndex), [] (MidiParam& frequency)
    {
        frequency.setRange (20.0f, 20000.0f);
        frequency.setUnits ("Hz");
    });
}
