#pragma once

#include "FM_Synthesiser.h"
#include "InstrumentLoader.h"
#include "Sampler_MPEInstrument.h"
#include "SfzInstrument.h"
#include "ZL_SamplerVoice.h"

#include "dsp/FFTProcessor.h"
#include "dsp/LockFreeQueue.h"
#include "framework/InternalPlugin.h"
#include "modulation/ADSRMod.h"

#include <atomic>

/** "Lumenara Synth", the product's instrument and the master processor of an instance: up to
    fifteen MPE sampler voices play the regions of the loaded instrument through their own
    filters and envelopes, and the result runs through the framework's effects chain.

    It owns the note machinery (Sampler_MPEInstrument, FM_Synthesiser), the voice pool, the
    loaded instrument (SfzInstrument), a spectrum analyser and an oscilloscope feed for its
    editor, forty-nine host parameters and its locked modulators: the filter LFO in slot 0,
    the gain envelope in slot 1 and the filter envelope in slot 2, plus six MIDI modulators
    that the voices evaluate per note.

    Threads: the block runs on the audio thread and neither allocates nor waits for another
    thread (a voice pool being rebuilt makes it skip a block; JUCE's MPE note list, which grows
    and shrinks with the notes held, is the one allocation left there). The pool is built on the
    message thread or the load/save thread; instruments are read on a loader thread of their
    own and swapped in whole; sounds that a voice may still hold are released on the message
    thread. */
class LumenaraSynthAP : public InternalPlugin,
                        private juce::Timer
{
public:
    enum ParamIndex
    {
        volumeIndex = 0, panIndex, voiceGainIndex,
        attackIndex, decayIndex, sustainIndex, releaseIndex, attackSlopeIndex, decaySlopeIndex, releaseSlopeIndex,
        filterFreqIndex, filterResIndex, filterGainIndex,
        filterLfoFreqIndex, filterLfoAmpIndex, filterLfoWarpIndex, filterLfoPhaseIndex,
        filterEnvAttackIndex, filterEnvDecayIndex, filterEnvSustainIndex, filterEnvReleaseIndex, filterEnvStrIndex,
        filterAttackSlopeIndex, filterDecaySlopeIndex, filterReleaseSlopeIndex,
        firstMacroIndex = 25,
        detuneSemisIndex = 41, detuneAmountIndex, detuneDecayIndex,
        spreadIndex, pitchBendIndex, modWheelIndex, pitchBendAmountIndex, portamentoSpeedIndex,
        numParameters
    };

    static constexpr int maxVoices = 15;
    static constexpr int numMacroSlots = 4;
    static constexpr int macrosPerSlot = 4;
    static constexpr int pluginIdNumber = 33;

    /** The modulator slots the synthesizer fixes. */
    static constexpr int filterLfoSlot = 0, gainEnvelopeSlot = 1, filterEnvelopeSlot = 2;

    LumenaraSynthAP();
    ~LumenaraSynthAP() override;

    //==========================================================================
    const juce::String getName() const override    { return "Lumenara Synth"; }
    void* getPlatformSpecificData() override        { return nullptr; }
    void releaseResources() override {}
    bool hasEditor() const override                 { return true; }
    juce::AudioProcessorEditor* createEditor() override;
    void setPlayHead (juce::AudioPlayHead*) override;
    const juce::String getParameterName (int index) override;
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    juce::Component* createNativeUI() override;
    void parameterValueChanged (int index, float value) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    //==========================================================================
    /** Builds the pool up to fifteen voices (each under the message-thread lock) and hands
        the synthesiser its voices: all fifteen when poly, only the first otherwise. Nothing
        happens while no sample rate is known. */
    void buildVoices();

    void setPolyNote (bool shouldBePoly);
    bool isPoly() const noexcept                    { return poly; }

    /** MPE zones (15 member channels of the lower zone) or legacy channel mode (channels 1 to
        16, pitch-bend range from "Pitch Bend Amount"). */
    void setMPEEnabled (bool shouldUseMPE);
    bool isMPEEnabled() const noexcept              { return mpeEnabled; }

    /** Shape and order of every voice filter; "Filter Gain" only for shapes that use it. */
    void rebuildFilter (int type, int order);
    int getFilterType() const noexcept              { return filterType; }

    void toggleVoiceFilters (bool useAntiAliasFilters);

    ZL_SamplerVoice* getLastVoiceTriggered() const;

    /** Moves the display marks (modulation switches, primary states) to the voice at index. */
    void setLastVoiceTriggered (int index);

    /** The voice parameter a processor parameter is mirrored by, or -1. */
    static int getRelevantVoiceParam (int index) noexcept;

    FM_Synthesiser& getSynthesiser() noexcept                  { return *synthesiser; }
    Sampler_MPEInstrument& getMPEInstrument() noexcept         { return *mpeInstrument; }
    int getNumPoolVoices() const noexcept                      { return voicePool.size(); }
    ZL_SamplerVoice* getPoolVoice (int index) const noexcept   { return voicePool[index].get(); }

    /** The voice that started the latest note. */
    ZL_SamplerVoice* getCurrentVoice() const noexcept          { return currentVoice.load (std::memory_order_acquire); }
    void setCurrentVoice (ZL_SamplerVoice* v) noexcept         { currentVoice.store (v, std::memory_order_release); }

    ADSRMod* getGainEnvelope() const noexcept                  { return gainEnvelope; }
    ADSRMod* getFilterEnvelope() const noexcept                { return filterEnvelope; }

    /** "Spread" as a fraction, 0 to 1. */
    float getSpreadAmount() const noexcept;

    /** A pitch-wheel position (0 to 16383) moves "Pitch Bend" unless it is the same. */
    void followPitchWheel (int wheelValue) noexcept;

    //==========================================================================
    /** The loaded instrument. The forwarders run on the caller's thread, which must be a
        worker thread, and not while loadInstrument() is at work. */
    SfzInstrument& getSfzInstrument() noexcept                 { return instrument; }
    void readSFZFile (const juce::File& sfzFile)               { instrument.readSFZFile (sfzFile); }
    void parseSFZValueTree (juce::ValueTree& tree, const juce::File& source) { instrument.parseSFZValueTree (tree, source); }
    void loadAudioToBuffer (const juce::File& file, juce::ValueTree limits)  { instrument.loadAudioToBuffer (file, limits); }

    /** Replaces the instrument with an SFZ file, read on the loader thread. */
    void loadInstrument (const juce::File& sfzFile);
    bool isLoadingInstrument() const noexcept                  { return loader.isBusy(); }

    /** The instrument played when no other is loaded: LUMENARA_DEFAULT_INSTRUMENT when set,
        else "instruments/Clean Grand/Clean Grand.sfz" next to the running binary or bundle
        (or a folder above it). An empty File when there is none. */
    static juce::File findDefaultInstrument();

    //==========================================================================
    LockFreeQueue::Ptr getScopeQueue() const noexcept          { return scopeQueue; }
    FFTProcessor& getSpectrumAnalyser() noexcept               { return spectrumAnalyser; }

private:
    void buildParameters();
    void setUpModulators();
    void linkVoice (ZL_SamplerVoice& voice);
    void markVoice (int index, bool on);
    void relinkEffectMacros();
    void restoreGlobalModulation (int numSamples) noexcept;
    void feedScope (const juce::AudioBuffer<float>& buffer) noexcept;
    void timerCallback() override;

    MidiParam* param (int index) const noexcept               { return getControlParameter (index); }

    std::atomic<int> lastVoiceTriggered { 0 };
    std::unique_ptr<Sampler_MPEInstrument> mpeInstrument;
    std::unique_ptr<FM_Synthesiser> synthesiser;
    FFTProcessor spectrumAnalyser;
    juce::ReferenceCountedArray<ZL_SamplerVoice> voicePool;
    juce::ValueTree voiceTree;
    bool mpeEnabled = false;
    int filterType = 0;
    bool poly = true;
    LockFreeQueue::Ptr scopeQueue;
    int scopePhase = 0;
    std::atomic<ZL_SamplerVoice*> currentVoice { nullptr };
    ADSRMod* gainEnvelope = nullptr;
    ADSRMod* filterEnvelope = nullptr;
    int preparedBlockSize = 512;

    SfzInstrument instrument;
    InstrumentLoader loader { instrument };
    juce::MidiBuffer analyserMidi;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumenaraSynthAP)
};
