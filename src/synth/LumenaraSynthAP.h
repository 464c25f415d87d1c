#pragma once

#include "FM_Synthesiser.h"
#include "InstrumentLoader.h"
#include "SFZLoader.h"
#include "SFZ_Batch_Uploader.h"
#include "Sampler_MPEInstrument.h"
#include "SfzInstrument.h"
#include "ZL_SamplerVoice.h"

#include "dsp/FFTProcessor.h"
#include "dsp/LockFreeQueue.h"
#include "framework/InternalPlugin.h"
#include "framework/QuietTimer.h"
#include "framework/ViewFeed.h"
#include "modulation/ADSRMod.h"

#include <atomic>

/** "Lumenara Synth", the product's instrument and the master processor of an instance: up to
    fifteen MPE sampler voices play the regions of the loaded instrument through their own
    filters and envelopes, and the result runs through the framework's effects chain.

    It owns the note machinery (Sampler_MPEInstrument, FM_Synthesiser), the voice pool, the
    loaded instrument (SfzInstrument), a spectrum analyser and an oscilloscope feed for its
    editor (made only while a view shows them, see ViewFeed), forty-nine host parameters and its locked modulators: the filter LFO in slot 0,
    the gain envelope in slot 1 and the filter envelope in slot 2, plus six MIDI modulators
    that the voices evaluate per note.

    Threads: the block runs on the audio thread and neither allocates nor waits for another
    thread (a voice pool being rebuilt makes it skip a block; JUCE's MPE note list, which grows
    and shrinks with the notes held, is the one allocation left there). The pool is built on the
    message thread or the load/save thread; instruments are read on a loader thread of their
    own and swapped in whole; sounds that a voice may still hold are released on the message
    thread, by a timer that runs only while such sounds or effect macros wait (an idle
    processor without an editor runs no timer). */
class LumenaraSynthAP : public InternalPlugin,
                        private QuietTimer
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

    /** Whether the synthesizer takes a stereo audio input beside its MIDI. Inside a host's
        plug-in formats it takes none: a host that routes channels strictly (Ardour by default)
        gives a plug-in only as many outputs as it is fed inputs, and a MIDI track feeds none, so
        an instrument with inputs would sound nowhere. Without inputs it counts as an
        instrument, and its global modulators follow the notes held rather than an input's level. */
    enum class AudioInput { stereo, none };

    explicit LumenaraSynthAP (AudioInput input = AudioInput::stereo);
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
    bool restsOnSilence() noexcept override;
    bool onlyTheSoundReads (const MidiParam&) const noexcept override;
    void restFrames (const juce::AudioBuffer<float>& silence) noexcept override;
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
    int getLastVoiceTriggeredIndex() const noexcept            { return lastVoiceTriggered.load (std::memory_order_relaxed); }

    /** Moves the display marks (modulation switches, primary states) to the voice at index. */
    void setLastVoiceTriggered (int index);

    /** The name an effect macro has while its control names nothing: "FX1 Macro 1" for the
        first control of the first slot. */
    static juce::String emptySlotMacroName (int slot, int control);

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

    /** Replaces the instrument with an SFZ file or a stored sample bank (any file not ending
        in ".sfz"), read on the loader thread. A saved state names the file while its sounds
        play, and a restored one reads it again. */
    void loadInstrument (const juce::File& instrumentFile);

    /** The file the last loadInstrument() (or a restored state) read, while its sounds are the
        ones that play or it is still being read; empty when a preset's bank, an import or the
        default instrument plays. Any thread but the audio thread. */
    juce::File getChosenInstrumentFile() const;

    /** True while an instrument is read, and from the moment the default instrument is asked
        for until its read has started. */
    bool isLoadingInstrument() const noexcept
    {
        return loader.isBusy() || defaultInstrumentState.load (std::memory_order_acquire) == DefaultInstrument::asked;
    }

    /** Starts reading the default instrument unless another one plays or is on its way (read
        by the loader, an import or a scene load). The default is read at most once, and only
        when the processor is about to play: the host's first prepareToPlay and first block ask
        for it, so an instrument that a host state, a preset or the renderer gives before then
        replaces nothing. Message thread (or a worker thread that owns the processor). */
    void loadDefaultInstrumentIfNeeded();

    /** The framework's pending loads and the instrument being read. */
    bool hasPendingLoads() const override                      { return InternalPlugin::hasPendingLoads() || loader.isBusy(); }

    /** How the last loadInstrument() ended; a failed one left the instrument that played. */
    juce::Result getLastInstrumentResult() const               { return loader.getLastResult(); }

    /** Whether the effect macros still wait to be relinked to a chain that a scene restored
        (a timer does it once nothing loads any more); until then they keep the names and
        ranges of the chain before. Any thread. */
    bool areEffectMacrosPending() const noexcept               { return macrosNeedRelink.load(); }

    /** The instrument played when no other is loaded: LUMENARA_DEFAULT_INSTRUMENT when set
        (an SFZ file or a sample bank), else the sample bank "instruments/SampleBanks/Clean
        Grand" next to the running binary or bundle (or a folder above it). An empty File when
        there is none. */
    static juce::File findDefaultInstrument();

    /** The same, and when there is none although one is wanted, why: where it was looked
        for, or the file LUMENARA_DEFAULT_INSTRUMENT names that is not there. Nothing is
        wanted when that variable is set to nothing. */
    static juce::File findDefaultInstrument (juce::String& whyNone);

    /** Why this processor found no default instrument to play (see findDefaultInstrument),
        or empty. Fixed when the processor is made; any thread. While no instrument has been
        loaded the editor's notice says so too. */
    const juce::String& getMissingInstrumentReason() const noexcept { return missingInstrumentReason; }

    //==========================================================================
    // Sample banks: the stored form of an imported instrument (LumenaraSynthBank.cpp).

    /** Writes the bank of the current sounds: the tree as treeFile, the audio beside it as
        the tree file's name + "_sample.flac". Encodes from the sounds themselves, which are
        never changed once built, so the audio thread plays on meanwhile. Worker threads only. */
    juce::Result saveSFZToFile (const juce::File& treeFile);

    /** Rebuilds the sounds from the current preset's bank, or asks the service for what is
        missing of it. A preset that names no bank leaves the instrument that plays. Runs on
        the load/save thread within a scene load. */
    void loadSampleBank();

    /** The current preset's bank name (from its asset's audio file, else "SampleBankName" of
        its metadata or of the stored state), proper-cased and safe as a file name; or empty.
        An asset without a title is asked about (queued, once for each asset). */
    juce::String getSampleBankName();

    /** The newest downloaded copy of the bank's tree ("<bank>.fx" below "Presets/SFZ", the
        per-user root first); else the bank an import wrote on this machine ("SampleBanks");
        else the default instrument's bank when it is the one named (the factory preset's);
        else no file. */
    juce::File getSampleBankSFZFile();

    /** Where the bank's audio is downloaded to (the media folder of the asset's producer);
        no file when the asset names no producer. */
    juce::File getSampleBankAudioFile();

    /** Throws the downloaded copies of the bank away and reloads the preset, which asks for
        them again. The bank files an import wrote on this machine are never deleted. */
    void refreshPreset() override;

    /** The preset name, its product version, the asset's artist and the bank name with the
        bank's product version, one per line; a missing value shows as 0. */
    juce::String getCurrentPresetDebug() override;

    /** The staff's repair of presets before they go back to the store (LumenaraSynthRepair.cpp):
        older presets are reported ("NO ASSET ??!", "NO SOUNDS ??!", "NO ASSET !!") and their
        instrument imported again; a filter whose envelope opens it past the top, effect slots
        left live or switched on without a share, and a few effect settings that drown the
        sound are set back; long releases and low sustains are eased. Message thread. */
    bool repairLoadedPreset (juce::StringArray& report) override;

    //==========================================================================
    // SFZ import (LumenaraSynthImport.cpp).

    /** Imports an SFZ file: its sounds replace the instrument, the metadata names the new
        bank (and, for a new preset, describes the preset), and the bank is written into
        "SampleBanks". Refused (false) while the processor loads. On the message thread the
        import is handed to an SFZLoader and false means another import still runs; on any
        other thread it runs before the call returns, after any import already running. */
    bool loadSFZFile (const juce::File& sfzFile, bool newPreset);

    /** Whether an import runs (on a loader or inline on a worker). */
    bool isImporting() const;

    /** How the last import ended. */
    juce::Result getLastImportResult() const;

    /** The staff re-import: finds the SFZ file of the current bank (or preset) in the folder
        "SFZ" of the home folder and imports it again, keeping the preset's metadata. */
    void reimportSFZ();

    /** Empties the sound list. */
    void clearSounds();

    /** Asks the service for the clip whose file name is audioFile's (then with blanks as "_")
        and downloads it into the media folder; "Clip Not Found" when the service knows none.
        Waits for the service: worker threads only. */
    void downloadSampleBank (const juce::File& audioFile);

    /** Writes every sound as "<root key>.wav" (48 kHz, 32-bit float) into the folder "drums"
        on the desktop, in a subfolder named after the preset ("preset_name"). */
    juce::Result exportAsDrumset();

    /** The "Load SFZ File" chooser of the editor's "sfz" button: a chosen file is imported as
        a new preset (importChosenSFZ). */
    void launchSFZChooser();
    void importChosenSFZ (const juce::File& chosen);

    /** Starts the staff batch import of a folder of SFZ files (see SFZ_Batch_Uploader); false
        while a batch still runs. */
    bool startBatchImport (const juce::File& folder);
    SFZ_Batch_Uploader* getBatchImport() const noexcept         { return batchUploader.get(); }

    //==========================================================================
    // Scene and service replies (LumenaraSynthScene.cpp).

    void saveScene (juce::ValueTree tree) override;
    void loadScene (juce::ValueTree tree) override;

    /** Uploads the bank as the preset's asset (see uploadSampleBank); failures are logged. */
    void uploadAssets (bool force) override;

    /** Uploads the bank an import wrote: its audio as a clip of the pack "Lumenara Synth",
        then its tree as a preset of the product "SFZ" pointing at that clip. Nothing is sent
        when the preset already has an asset (unless force); the tree is not sent when the
        audio upload failed. */
    juce::Result uploadSampleBank (bool force);

    void API_InfoFinished (const API_Adaptor::Response& reply) override;
    void API_DownloadFinished (const API_Adaptor::Response& reply) override;

    //==========================================================================
    /** Every tenth sample of the left output, for the editor's oscilloscope: a queue of 512
        values while a scope is attached. */
    ViewFeed<LockFreeQueue>& getScopeFeed() noexcept           { return scopeFeed; }

    /** The output's spectrum analyser, while the editor's spectrum view is attached. */
    ViewFeed<FFTProcessor>& getSpectrumFeed() noexcept         { return spectrumFeed; }

    /** The analyser every voice's filter feeds while its voice is the one shown and a filter
        graph is attached: one for the whole pool rather than one per voice. */
    ViewFeed<FFTProcessor>& getVoiceFilterAnalyserFeed() noexcept { return voiceFilterAnalyser; }

private:
    void buildParameters();
    void setUpModulators();
    void linkVoice (ZL_SamplerVoice& voice);
    void markVoice (int index, bool on);
    void relinkEffectMacros();
    void clearMissingInstrumentNotice();
    void restoreGlobalModulation (int numSamples) noexcept;
    void feedScope (const juce::AudioBuffer<float>& buffer) noexcept;
    std::unique_ptr<FFTProcessor> makeAnalyser (bool forVoiceFilters);
    void prepareAnalyser (FFTProcessor&, bool forVoiceFilters);
    bool readsModulationFrames (const MidiParam&) const noexcept override;
    void timerCallback() override;
    void keepTidying();
    void askForDefaultInstrument() noexcept;

    juce::Result importSFZ (const juce::File& sfzFile, bool newPreset);
    void setImportResult (const juce::Result& r);
    /** The bank audio the preset's asset links to, once downloaded. An asset without any
        property is first asked about, synchronously: the walk's worker thread waits. */
    juce::File findPresetBankAudio (const juce::String& sample);
    void askAboutUntitledAsset();
    void requestBankAudio (const juce::String& sample);
    void handleServiceReplies();
    void loadChosenInstrument (const juce::File& file);
    void applySceneCorrections();
    void applyUnsavedSceneDefaults();

    /** "Mod Wheel" shares the value of the parameter at index (its own value for any index
        that is not another parameter's). */
    void linkModWheel (int index);

    MidiParam* param (int index) const noexcept               { return getControlParameter (index); }

    std::atomic<int> lastVoiceTriggered { 0 };
    // The views' feeds (the voice filters' analyser before the voices, which refer to it).
    ViewFeed<FFTProcessor> voiceFilterAnalyser { [this] { return makeAnalyser (true); } };
    ViewFeed<FFTProcessor> spectrumFeed { [this] { return makeAnalyser (false); } };
    ViewFeed<LockFreeQueue> scopeFeed { [] { return std::make_unique<LockFreeQueue> (512); } };
    std::unique_ptr<Sampler_MPEInstrument> mpeInstrument;
    std::unique_ptr<FM_Synthesiser> synthesiser;
    juce::ReferenceCountedArray<ZL_SamplerVoice> voicePool;
    juce::ValueTree voiceTree;
    // Held while a voice loads the voice scene, and while the voices' own controls take a
    // processor value (see parameterValueChanged): both write the controls' kept scene state.
    // Never waited for on the audio thread.
    juce::CriticalSection voiceScenesLock;
    bool mpeEnabled = false;
    std::atomic<bool> macrosNeedRelink { false };
    int filterType = 0;
    bool poly = true;
    int scopePhase = 0;

    // What restoreGlobalModulation() last left: the change count it saw (see
    // ParameterValueObject::getChangeCount) and the values a modulator drove (bit i - voiceGainIndex).
    // Audio thread.
    struct Restored
    {
        juce::uint32 changeCount = 0;
        juce::uint32 driven = 0;
        bool valid = false;
    };
    Restored restored;
    std::atomic<ZL_SamplerVoice*> currentVoice { nullptr };
    ADSRMod* gainEnvelope = nullptr;
    ADSRMod* filterEnvelope = nullptr;
    int preparedBlockSize = 512;

    SfzInstrument instrument;
    InstrumentLoader loader { instrument };

    // The default instrument is found when the processor is made, and read once it is about to
    // play with nothing else to play (see loadDefaultInstrumentIfNeeded).
    enum class DefaultInstrument { none, waiting, asked, started };
    juce::File defaultInstrument;
    juce::String missingInstrumentReason, missingInstrumentNotice;
    std::atomic<DefaultInstrument> defaultInstrumentState { DefaultInstrument::none };
    bool constructed = false;
    AsyncTrigger defaultInstrumentLoader { [this] { loadDefaultInstrumentIfNeeded(); } };
    juce::MidiBuffer analyserMidi;

    std::unique_ptr<SFZLoader> sfzLoader;
    std::unique_ptr<SFZ_Batch_Uploader> batchUploader;
    std::unique_ptr<juce::FileChooser> sfzChooser;
    std::unique_ptr<juce::TextButton> sfzButton;   // lives in the editor's toolbar while one is open
    std::atomic<int> importsRunning { 0 };
    mutable juce::CriticalSection importResultLock;
    juce::Result lastImportResult { juce::Result::ok() };

    // The asset last asked about for its title (see askAboutUntitledAsset); the message thread
    // and the load/save thread both ask for the bank name.
    juce::SpinLock untitledAssetLock;
    juce::String untitledAssetAsked;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumenaraSynthAP)
};
