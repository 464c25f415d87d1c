#pragma once

#include "DecibelGainCurve.h"
#include "PlayingSound.h"
#include "VoiceControl.h"
#include "VoiceFilter.h"
#include "VoiceModStates.h"

#include "framework/ControlGrid.h"
#include "framework/MidiParam.h"
#include "framework/ModSlotList.h"
#include "framework/ZeroedPages.h"
#include "modulation/ADSRMod.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <limits>

class LumenaraSynthAP;

/** One MPE voice of the synthesizer: up to three regions at once for one note, with its own
    filter, its own evaluation states of the synthesizer's modulators, a pitch of its own (the
    note's MPE pitch bend, a decaying detune and a portamento slide) and controls that
    mirror the synthesizer's voice parameters.

    Inside a synthesizer, controls 0 to 22 read the values of the synthesizer's parameters 2
    to 24 (the filter's three once the voice pool links them) and the voice keeps of them only
    a VoiceControl; 23 to 25 (the detune) are parameters the voice owns, into which the
    synthesizer copies its values. A voice alone owns a parameter for every control. At the
    start of each control span the voice writes its modulated values into the shared value
    objects and takes from them at once what its span needs (its envelope's gains, its
    filter's design), before the next voice writes its own.

    Threads: the note and render operations run on the audio thread and neither allocate nor
    wait; prepare(), setCurrentSampleRate(), the modulator syncs and the scene run while the
    voice pool is being built, off the audio thread. */
class ZL_SamplerVoice : public juce::MPESynthesiserVoice,
                        public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ZL_SamplerVoice>;

    enum ParamIndex
    {
        volumeIndex = 0,
        attackIndex, decayIndex, sustainIndex, releaseIndex,
        attackSlopeIndex, decaySlopeIndex, releaseSlopeIndex,
        filterFreqIndex, filterResIndex, filterGainIndex,
        lfoFreqIndex, lfoAmpIndex, lfoWarpIndex, lfoPhaseIndex,
        filterEnvAttackIndex, filterEnvDecayIndex, filterEnvSustainIndex, filterEnvReleaseIndex,
        filterEnvStrIndex,
        filterAttackSlopeIndex, filterDecaySlopeIndex, filterReleaseSlopeIndex,
        detuneSemisIndex, detuneEnvIndex, detuneDecayIndex,
        numVoiceParams
    };

    /** Indices into the MIDI modulator list, in the order the synthesizer builds it. */
    enum MidiStateIndex { velocityState = 0, pressureState, pitchBendState, timbreState, noteState, releaseState };

    /** The gain envelope's place in the modulator list; its state ends the note. */
    static constexpr int gainEnvelopeSlot = 1;

    static constexpr int numSlots = 3;

    /** The voice does its control work (its modulators, pitch, envelope gains, filter
        design) once per control span: from the start of a control block (see ControlGrid), or
        from a note event that starts or ends its note, up to the next control block. Between,
        it only renders audio, so it sounds the same however its frames are cut into calls. */
    static constexpr int maxSpanFrames = ControlGrid::frames;

    explicit ZL_SamplerVoice (LumenaraSynthAP* owner = nullptr);
    ~ZL_SamplerVoice() override;

    //==========================================================================
    void noteStarted() override;
    void noteStopped (bool allowTailOff) override;
    void notePressureChanged() override;
    void notePitchbendChanged() override;
    void noteTimbreChanged() override;
    void noteKeyStateChanged() override {}
    /** Adds the voice's next frames into out, in control spans, the control grid going on
        from where setControlGridOffset() put it. Audio thread. */
    void renderNextBlock (juce::AudioBuffer<float>& out, int startSample, int numSamples) override;
    using juce::MPESynthesiserVoice::renderNextBlock;

    /** renderNextBlock() with the modulator slots as the caller took them from the list the
        voice follows (see syncModulators), held by the caller throughout: a synthesizer takes
        them once for all its voices. Null: no slots. Audio thread. */
    void renderNextBlock (juce::AudioBuffer<float>& out, int startSample, int numSamples,
                          const ModSlotList::Snapshot* modSlots);

    /** Where the next frame rendered lies within its control block; the synthesizer sets it
        before each render from its own grid. Audio thread. */
    void setControlGridOffset (int offset) noexcept  { gridOffset = offset; }

    /** Whether a render would still add sound or settle the voice: it plays a note, its fade
        ring holds a tail, or its output has been silent for less than settleSeconds (a filter
        ringing out after the note, and its smoothing coming to rest). A voice that is done
        renders nothing but silence, so the synthesizer leaves it be. Audio thread. */
    bool hasSoundToRender() const noexcept          { return isActive() || ringPending > 0 || quietFrames < settleFrames; }

    /** The synthesizer renders this voice no more until its next note (another voice took over
        the tail): what it still held is dropped, and its next note starts as a fresh voice's
        does, not from wherever its filter stood when it was left. Audio thread. */
    void comeToRest() noexcept                      { ringPending = 0; quietFrames = settleFrames; }

    /** Whether the voice is within a control span it has begun: it plays that span to its
        end, whatever became of its note meanwhile. Audio thread. */
    bool isMidSpan() const noexcept                 { return spanLeft > 0; }

    static constexpr double settleSeconds = 0.5;

    /** Stores the rate, prepares the filter, sizes the fade ring to one restart tail (50 ms)
        and resets the pitch glide. Not on the audio thread. */
    void setCurrentSampleRate (double rate) override;

    /** Sizes every buffer for its control spans; then setCurrentSampleRate(rate). Not on the
        audio thread. */
    void prepare (double rate);

    //==========================================================================
    /** Puts a region into a slot. retrigger: a slot that already plays the region restarts
        it, its present sound fading out over 50 ms in the fade ring. Otherwise the first free
        slot takes it; with every slot taken the region is not played. */
    void startSound (ZL_SamplerSound::Ptr sound, bool retrigger, int note);

    /** Restarts every region the slots hold at note. */
    void reTriggerAllSounds (int note);

    /** Prepares a glide from the present pitch to note (mono playing). */
    void setPortamentoSlide (int note);

    /** Ends the note at once. */
    void resetVoice();

    /** Anti-alias filtering of every slot's resamplers. */
    void setToUseAAFilters (bool shouldFilter);

    const PlayingSound& getSlot (int index) const noexcept   { return slots[juce::jlimit (0, numSlots - 1, index)]; }

    //==========================================================================
    /** The synthesizer's modulators and MIDI modulators: one state per modulator. Not on the
        audio thread. */
    void syncModulators (ModSlotList* list);
    void syncMidiModulators (juce::ReferenceCountedArray<AutoMod, juce::CriticalSection>* list);

    /** Takes up a change of the modulator list (a modulator added, retyped or removed). */
    void refreshModulators();

    /** Unregisters the voice's states from their modulators and drops them. */
    void clearActiveStates();

    VoiceModStates& getModStates() noexcept       { return modStates; }
    VoiceModStates& getMidiModStates() noexcept   { return midiModStates; }

    void setEnvelopes (ADSRMod* gain, ADSRMod* filterEnv) noexcept;

    /** Whether this voice shows its modulation: its parameters' modulation switches and the
        primary flags of its states, which decide what the modulators' displays follow. */
    void markAsCurrent (bool isCurrent) noexcept;

    //==========================================================================
    /** Control index (see ParamIndex): its value and the identifier scenes store it under. */
    const VoiceControl& getControl (int index) const noexcept   { return controls[(size_t) index]; }

    /** The parameter the voice owns for control index; null where the control reads a
        value of the synthesizer's (see the class notes). */
    MidiParam* getOwnControl (int index) const noexcept         { return ownControls[(size_t) index].get(); }

    /** Control index reads value from now on (the voice pool links the voice). Not on the
        audio thread. */
    void shareControl (int index, ParameterValueObject* value)  { controls[(size_t) index].share (value); }

    /** Saves and loads every control's entry under its identifier, and the filter's and the
        gain envelope's. Not on the audio thread. */
    void loadScene (juce::ValueTree tree);
    void saveScene (juce::ValueTree tree);

    LumenaraSynthAP* getMaster() const noexcept     { return owner; }
    void setOwner (LumenaraSynthAP* newOwner) noexcept { owner = newOwner; }

    VoiceFilter& getFilter() noexcept               { return *filter; }

    /** The playback step, in 96 kHz frames per output frame, for the present pitch. */
    float calculateCurrentFreqTarget() noexcept;
    float getCurrentStep() const noexcept           { return currentStep; }

    /** The gain the note started with, from "Voice Gain". */
    float calculateCurrentVolume (int) const noexcept;

    float getPitchBend() const noexcept             { return pitchBend; }
    float getDetune() const noexcept                { return detune; }
    float getPortamentoSlide() const noexcept       { return portamentoSlide; }
    int getFadeRingLength() const noexcept          { return fadeRing.getNumSamples(); }
    int getRestartTailLength() const noexcept       { return fadeRing.getNumSamples(); }

    //==========================================================================
    // Written by the synthesizer from its parameters, from any thread. The spread pan
    // balances the voice between the channels (-1 left, +1 right); the filter-envelope
    // strength is kept for the synthesizer's editor and does not change the sound.
    std::atomic<float> portamentoSpeed { 100.0f };
    std::atomic<float> filterEnvStrength { 1.0f };
    std::atomic<float> spreadPan { 0.0f };

private:
    void buildParameters();
    void buildOwnSharedParameters();
    MidiParam* addOwnControl (int index, std::unique_ptr<MidiParam>);
    MidiParam* addOwnControl (int index, const juce::String& name);
    MidiParam* filterParameter (int index) const noexcept;

    /** What the control work holds: both lists of modulator states locked (they share one
        lock) and the modulator slots as they stood when it began, kept by whoever made the
        hold. Taken once per render call and once per restart tail, not per span. */
    struct ControlHold
    {
        ControlHold (ZL_SamplerVoice& v, const ModSlotList::Snapshot* modSlots) noexcept
            : states (v.stateLock), slots (modSlots) {}

        const VoiceModStates::Lock::ScopedLockType states;
        const ModSlotList::Snapshot* const slots;
    };

    /** The slots of the list the voice follows, now; null without one. */
    ModSlotList::Snapshot::Ptr acquireModSlots() const noexcept;

    /** The control work of a span of numFrames frames; renderPiece() then plays its frames,
        endSpan() closes it (and may free the voice), cutSpan() ends it early at a note event. */
    void beginSpan (int numFrames, const ControlHold&);
    void renderPiece (juce::AudioBuffer<float>& out, int startSample, int numSamples);
    void endSpan() noexcept;
    void cutSpan() noexcept;

    void setBlockLength (int numSamples) noexcept;

    /** markAsCurrent() as the synthesizer's current voice is this or not; before a
        ControlHold, whose locks it takes itself. */
    void followCurrentVoice() noexcept;

    // The control work of a span, run within a ControlHold.
    void updateVoice (int numSamples, const ControlHold&);
    void takeEnvelopeGains (int numSamples) noexcept;

    /** Tells the slots a span of n frames begins, with the largest step it will give them. */
    void beginSlotSpans (int n) noexcept;
    void processMods (int numSamples, const ModSlotList::Snapshot*) noexcept;
    void processMidiMods (int numSamples) noexcept;
    bool anyStatePlaying() const noexcept;
    bool gainEnvelopeReleasing() const noexcept;

    void renderSounds (int numSamples, bool gainReleasing);
    void applyAmplitudeEnvelope (int fromFrame, int numSamples) noexcept;
    void applyVolumeRamps (int fromFrame, int numSamples) noexcept;
    /** applyVolumeRamps, renderFades and adding the piece into out from startSample, in one
        pass; for a piece that sounds, wholly within out. */
    void mixPieceInto (juce::AudioBuffer<float>& out, int startSample, int fromFrame, int numSamples) noexcept;
    void runFilter() noexcept;
    void addNewFades();
    void renderFades (juce::AudioBuffer<float>& block) noexcept;
    void endNote() noexcept;
    void dropFades() noexcept;
    void setMidiInput (int index, float value) noexcept;
    void updatePitchBend() noexcept;
    float panGain (int channel) const noexcept;
    float parameterValue (int index) const noexcept;
    VoiceControl* voiceParam (int index) const noexcept { return voiceParams[(size_t) index]; }
    void gatherDrivenParams (juce::uint32 layout) noexcept;

    LumenaraSynthAP* owner = nullptr;
    std::unique_ptr<VoiceFilter> filter;

    // The voice's controls, and the parameters it owns for some of them (see the class notes).
    std::array<VoiceControl, numVoiceParams> controls;
    std::array<std::unique_ptr<MidiParam>, numVoiceParams> ownControls;
    std::array<VoiceControl*, numVoiceParams> voiceParams {};   // each control, for the spans

    // The parameters some modulator drives, in index order, and the slots that drive them
    // (the states whose outputs the voice reads), gathered again only when the
    // parameters' modulation may have changed (see ParameterValueObject::getModulationLayoutCount):
    // a span visits these and passes over the rest.
    struct DrivenParams
    {
        std::array<int, numVoiceParams> indices {};
        int count = 0;
        juce::uint64 slots = 0;   // every slot that drives one of them
        juce::uint32 layout = 0;
        bool known = false;
    };
    DrivenParams driven;
    PlayingSound slots[numSlots];
    OversampledSum slotSum;   // the slots' reads at twice the output rate, brought down once

    juce::AudioBuffer<float> blockBuffer { 2, 0 };
    juce::AudioBuffer<float> fadeRing { 2, 0 };   // refers to ringPages; silent past the pending frames
    ZeroedPages ringPages;
    juce::MidiBuffer filterMidi;
    int ringPosition = 0;
    int ringPending = 0;          // frames from ringPosition on that may still hold a tail
    bool hasRendered = false;
    bool tailSinceLastSpan = false;   // a restart tail holds the output as it was when the note came

    // The control span under way: its length, frames played and left, what the silence test
    // and the settling measure gather over it, the envelope's gain for each of its frames
    // (or one for all of them) and the channel gains its volume ramp runs between.
    int gridOffset = 0;
    int spanLength = 0, spanDone = 0, spanLeft = 0;
    double spanSquares[2] {};
    float spanPeak = 0.0f;
    bool spanMayFallSilent = false, spanFilters = false, spanReleasing = false;
    std::array<float, maxSpanFrames> spanGains {};
    DecibelGainCurve gainCurve;
    bool spanGainSteady = true;
    float spanSteadyGain = 1.0f;
    bool volumeFramesHeld = false;   // processMods wrote one value into every frame of "Voice Gain"
    float spanFromLeft = 0.0f, spanFromRight = 0.0f, spanToLeft = 0.0f, spanToRight = 0.0f;
    int quietFrames = 0;            // frames rendered silent since the voice last sounded
    int settleFrames = 0;           // settleSeconds at the voice's rate

    struct HeldPitch
    {
        float shift = std::numeric_limits<float>::quiet_NaN();
        double rate = 0.0;
        float step = 0.0f;
    };
    HeldPitch heldPitch;   // calculateCurrentFreqTarget's last answer

    juce::Array<float> steps;
    bool stepsSteady = false;   // steps holds one step for every frame
    float currentStep = 0.0f, targetStep = 0.0f;
    int glideFramesLeft = 0;
    float glideIncrement = 0.0f;
    int glideLength = 0;

    float portamentoSlide = 0.0f;
    float pitchBend = 0.0f;
    float detune = 0.0f, detuneAtStart = 0.0f;
    float currentGain = 0.0f;
    float previousLeftGain = 0.0f, previousRightGain = 0.0f;

    ModSlotList* modList = nullptr;
    juce::ReferenceCountedArray<AutoMod, juce::CriticalSection>* midiModList = nullptr;
    VoiceModStates::Lock stateLock;
    VoiceModStates modStates { stateLock }, midiModStates { stateLock };
    bool isCurrentVoice = false;

    juce::ReferenceCountedObjectPtr<ADSRMod> gainEnvelope, filterEnvelope;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZL_SamplerVoice)
};
