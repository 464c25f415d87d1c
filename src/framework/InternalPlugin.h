#pragma once

#include "AudioNode.h"
#include "ControlGrid.h"
#include "EffectsHost.h"
#include "HostRateOversampler.h"
#include "IdleStretch.h"
#include "ModSlotList.h"
#include "ObjectWithParamArray.h"
#include "PlugLoadSave.h"
#include "online/API_Adaptor.h"
#include "presets/ChangeCallback.h"
#include "presets/PresetSearcher.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The base of every processor: the synthesizer, the clip player and every internal effect.

    It gives a processor host parameters over shared values, MIDI learn, an input and an output
    stage, modulator slots, the block callback with its fades and dry/wet mix, host state and
    per-plugin settings applied on a load/save thread of its own, and for the master the
    effects chain. Subclasses supply prepareToPlay_internal, processBlock_internal and
    createNativeUI, build their own parameters in their constructors and call initParams(). */
class InternalPlugin : public juce::AudioPluginInstance,
                       public juce::Value::Listener,
                       public juce::ChangeBroadcaster,
                       public ObjectWithParamArray,
                       public juce::ChangeListener,
                       public juce::ValueTree::Listener,
                       public juce::AudioProcessorParameter::Listener
{
public:
    explicit InternalPlugin (const BusesProperties& buses);
    ~InternalPlugin() override;

    //==========================================================================
    void initParams();

    /** Hosts read the values the host parameters hold now as their defaults, so that a host's
        "reset to default" gives back what a new instance starts with. The processor calls it
        once it is built. */
    void takeStartValuesAsHostDefaults();

    /** For a host that hears of values only through the plug-in's reports (LV2): every host
        parameter of the master tells it its value again in the next block, changed or not.
        The master does so when it is prepared and when a state has been accepted and again
        once it is applied, so that such a host shows the values that play, not the ones its
        description lists. Nothing for other hosts, which read the values. Any thread. */
    void reportValuesToLv2Host() noexcept;

    void refreshUserMeta (bool synchronous);
    void setAsMasterProcessor (bool master);
    bool isMasterProcessor() const noexcept { return isMaster; }
    void loadSettingsIfNeeded();

    /** On the load/save thread: reads the per-plugin settings when they are still to be read. */
    void loadPendingSettings();
    EffectsHost* getEffectsHost();
    void setSetting (const juce::String& key, const juce::var& value);

    void focus();
    bool isFocused() const;
    void setDirty (bool);
    juce::String getCurrentPresetName() const;
    bool isLoadingOrSaving() const { return isLoading() || isSaving(); }
    void stopLoadThreads();

    /** The processor identifier in states: the name keeping only a-z, A-Z, 0-9 and "_". */
    juce::Identifier getPlugID() const;

    //==========================================================================
    const juce::String getName() const override { return "Plugin"; }
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;

    /** For a processor that another one runs inside its own block (a voice's filter): only
        processBlock_internal(), in place, while the framework's steps around it would leave
        the audio as it is (no MIDI, not the master, no effects or dry/wet mix of its own, not
        loading, the start fade and both nodes settled at unity gain, no scope to feed);
        otherwise the whole processBlock(). The nodes' meters are not fed on the short way.
        Audio thread. */
    void processEmbeddedBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&);

    /** After prepareToPlay: the next block plays at full level at once instead of fading in
        from the dry signal, for a processor embedded in another's sound whose first block
        already counts (a voice's filter). Not while a block runs. */
    void startFadedIn() noexcept;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}

    /** Where the running segment of the block starts within its control block: a processor
        that keeps per-frame control values for a control block (the voices) reads them from
        there. Audio thread, within processBlock_internal. */
    int getControlGridOffset() const noexcept                { return controlGrid.offset(); }

    /** Makes this processor's control blocks start where a caller's do, for a processor run
        inside another's block (an effect in a slot, one loaded after the chain's owner was
        prepared). Audio thread, before processBlock. */
    void alignControlGrid (const ControlGrid& caller) noexcept { controlGrid.alignWith (caller); }
    using juce::AudioPluginInstance::processBlock;
    using juce::AudioPluginInstance::processBlockBypassed;
    double getTailLengthSeconds() const override { return 1.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }

    /** The one program is number 0: a host that looks up the current program's name must
        find it (program 1 would be past the end of a list of one). */
    int getCurrentProgram() override { return 0; }

    /** An LV2 host that applies the factory preset its bundle lists sets program 0: the
        bundle is described by a new instance, whose one program is the default preset, which
        then loads (on the message thread). Other hosts set the program a state already holds,
        and nothing happens. */
    void setCurrentProgram (int) override;

    /** The one program is the sound that plays: hosts list it under the current preset's
        name, or the default preset's before any is named; never under an empty one. */
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void* data, int size) override;
    void setPlayHead (juce::AudioPlayHead*) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override;
    const juce::String getParameterName (int index) override;
    const juce::String getInputChannelName (int channel) const override  { return juce::String (channel + 1); }
    const juce::String getOutputChannelName (int channel) const override { return juce::String (channel + 1); }
    void fillInPluginDescription (juce::PluginDescription&) const override;

    //==========================================================================
    virtual bool loadEffect (std::unique_ptr<juce::PluginDescription> description);
    virtual void globalFocusChanged() {}
    virtual bool isLoading() const;
    virtual bool isSaving() const;

    /** Whether anything this instance loads is still on its way: a state or preset being
        applied, the default preset asked for by the first block, the per-plugin settings,
        the effects chain, the tables its wave generators are drawing; a processor adds its own (the synthesizer its instrument). A block
        rendered offline waits for these (see setOfflineLoadWait). Any thread. */
    virtual bool hasPendingLoads() const;

    /** Asks for the default preset, as every block of the master does, while nothing has named
        the sound yet (no preset, no host state, no load asked for); the load runs on the message
        thread. A host that plays no blocks asks itself: the Standalone without an audio device.
        Any thread. */
    void postDefaultPresetLoad();

    /** How long a block rendered offline (isNonRealtime()) waits for pending loads before it
        plays what is loaded, with a line in the log; 30 s unless set. In real time a block
        never waits. */
    void setOfflineLoadWait (int milliseconds) noexcept  { offlineLoadWaitMs = milliseconds; }

    /** Held by the audio thread while a block processes (not while it waits for loads): what
        changes what the block reads, from another thread, takes it instead of the host's
        callback lock, which the host holds also while a block waits. */
    juce::CriticalSection& getBlockLock() noexcept        { return blockLock; }

    virtual void prepareToPlay_internal (double sampleRate, int blockSize) = 0;

    /** The processor's own sound for one segment of a host block: at most ControlGrid::frames
        frames, never across the start of a control block, with the segment's MIDI at its
        offsets. The modulators and the learnt controls have run at the start of the control
        block, so a parameter's value holds for the whole of it (save for a host moving it);
        what is smoothed should step frame by frame (see SmoothedRamp), so that the sound does
        not depend on how the host cut the stream. Audio thread. */
    virtual void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) = 0;

    /** Whether processBlock_internal, handed silence and no MIDI now, would leave the buffer
        silent and change nothing but what restFrames keeps in step. A segment where that holds
        for everything on the way (see playsAtRest) is played as silence without running the
        way: an idle instance costs next to nothing. False by default. Audio thread, after the
        control block's work. */
    virtual bool restsOnSilence() noexcept { return false; }

    /** What processBlock_internal would have moved for a segment of silence played at rest
        (a phase counted in frames), kept in step. Audio thread. */
    virtual void restFrames (const juce::AudioBuffer<float>& silence) noexcept { juce::ignoreUnused (silence); }

    /** Whether this processor's sound reads a parameter's modulation frame by frame (its
        value's readModBuffer) rather than only the block's total. The block writes the
        modulators' frames only for those, and a modulator that drives none of them gives
        just its last output. Every parameter by default. Audio thread. */
    virtual bool readsModulationFrames (const MidiParam&) const noexcept { return true; }

    /** Whether only the way a segment played at rest leaves out (processBlock_internal and
        what it runs), and views, read a parameter's modulated value: while the processor rests
        and no editor is open, a control block that modulates only such values moves its
        modulators on without working out their outputs or the values (see processSegment).
        None by default. Audio thread. */
    virtual bool onlyTheSoundReads (const MidiParam&) const noexcept { return false; }

    /** An editor of this processor opened or closed; while one is open every control block
        works out its values, since the editor shows their modulation. Message thread. */
    void editorOpened() noexcept { openEditors.fetch_add (1, std::memory_order_relaxed); }
    void editorClosed() noexcept { openEditors.fetch_sub (1, std::memory_order_relaxed); }

    virtual bool isPresetOwned() const;
    virtual void setPresetOwned (bool owned);
    virtual bool isAssetOwned();
    virtual void setAssetOwned (bool owned);
    /** Asks the service about the preset's asset: by its clip number, else by the bank audio
        that "SampleBankName" names. Synchronous, the answer is in the asset when this returns
        (the caller waits for the service: never the audio thread); otherwise the request is
        queued, the asset stays as it is meanwhile and the reply is merged when it comes (see
        APIAdaptorFinished). */
    virtual void refreshAssetMeta (bool synchronous);
    virtual void refreshPreset();
    virtual juce::String getCurrentPresetDebug();

    /** The staff maintenance's repair of the loaded preset (message thread): lines for the
        staff's report go into report; true when something changed that is worth saving.
        Processors without a repair change nothing. */
    virtual bool repairLoadedPreset (juce::StringArray& report) { juce::ignoreUnused (report); return false; }
    virtual void uploadAssets (bool) {}
    void valueChanged (juce::Value&) override {}
    void parameterValueChanged (int index, float value) override;
    void parameterGestureChanged (int index, bool starting) override;
    virtual juce::Component* createNativeUI() = 0;
    virtual juce::Component* getDebugView();
    virtual void settingsLoaded (juce::ValueTree) {}

    /** Takes an audio file (a clip the browser found, a download): processors that play
        audio load it; the base does nothing with it. Message thread. */
    virtual void loadAudio (const juce::File&) {}

    /** Each service reply about presets, packs, clips and purchases, once, after the base has
        acted on it (see APIAdaptorFinished); nothing in the base. Message thread. */
    virtual void API_InfoFinished (const API_Adaptor::Response&) {}

    /** Each finished download of the processor's own client, once; nothing in the base. */
    virtual void API_DownloadFinished (const API_Adaptor::Response&) {}
    virtual void loadSettings();
    virtual void saveSettings();
    virtual void loadScene (juce::ValueTree) {}
    virtual void saveScene (juce::ValueTree) {}
    virtual void loadSession (juce::ValueTree) {}
    virtual void saveSession (juce::ValueTree) {}
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { sendChangeMessage(); }
    void valueTreeParentChanged (juce::ValueTree&) override { sendChangeMessage(); }
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeRedirected (juce::ValueTree&) override { sendChangeMessage(); }

    //==========================================================================
    /** The dry/wet mix of the block's frames (the wet in the buffer, the dry its copy from
        before processBlock_internal), stepping frame by frame toward "Mix" (0 while "Enabled"
        is off). */
    void mixToBuffer (juce::AudioBuffer<float>&);

    /** Where mixToBuffer heads the mix: "Mix" as a proportion, 0 while "Enabled" is off. */
    float mixTarget() const noexcept;

    /** The MIDI and modulation pass of one control block of numFrames frames: the learnt
        controls take midi (what came since the last control block), every modulator but the
        MIDI ones is evaluated for the block, fed inputLevel (an effect: the RMS of the last
        complete control block of its input) or whether a note is held (an instrument), and,
        when applyToParameters, adds amount × output into each parameter whose modulation is
        on. With outputsUnread nothing reads the block's outputs or values: each modulator only
        moves on by the frames (AutoMod::ModState::outputsUnread) and the parameters are left as
        they are. heldSlots: the modulator list a caller holds over several control blocks, or
        nullptr for the current one. Audio thread, at the start of a control block. */
    void processMods (int numFrames, juce::MidiBuffer& midi, float inputLevel, bool applyToParameters,
                      bool outputsUnread = false, const ModSlotList::Snapshot* heldSlots = nullptr);

    //==========================================================================
    juce::ValueTree SaveVar (bool session);
    void LoadVar (juce::ValueTree tree, bool);
    void LoadXml (const juce::XmlElement* xml, bool session);
    void saveToTree (juce::ValueTree& parent);
    void loadFromTree (juce::ValueTree& parent);
    /** Accepts a state (see acceptParametersAndLoad); false for an empty or damaged one,
        which leaves the current state as it is. */
    bool setStateFromData (const void* data, int size, bool session);

    /** Applies the accepted state tree; run by the load/save thread (see PlugLoadSave). */
    void applyStateTree (juce::ValueTree tree);

    //==========================================================================
    // Presets (InternalPluginPresets.cpp). The files, folders, search and merge rules live in
    // src/presets; these members hand them the processor's trees and act on what they find.
    // Message thread unless said otherwise.

    /** Loads a preset by name (proper-cased first); unless forced, the current preset again
        does nothing. A preset not on disk is asked for from the service and loaded when it
        arrives. A file that cannot be read, is another product's or holds a state this
        processor cannot take is reported and left alone, and nothing of it is applied. */
    void loadPreset (const juce::String& name, bool force);
    void setPreset (int index);
    void nextPreset();
    void prevPreset();
    void downloadPreset (const juce::String& name);

    /** The file of a preset: the per-user copy, else the machine-wide one, else the factory's;
        of several copies in one of them the newest (the others are left as they are, and
        logged). Any thread. */
    juce::File getPresetFile (const juce::String& name) const;

    /** A preset file's tree, or an invalid tree (reported; the file is kept). Any thread. */
    juce::ValueTree loadPresetXml (const juce::File&) const;

    juce::ValueTree getMetaForPreset (const juce::String& name);
    void addPreset (const juce::File&);
    void refreshPresetFromFile (const juce::String& name);
    void removePreset (const juce::String& name);
    void renamePreset (const juce::String& oldName, const juce::String& newPath);

    /** Writes the current state and metadata as <user Presets>/<getName()>/<pack>/<name>.fx
        (pack "User"; a staff user's the metadata's "pack", else "Core"). Same-named files of
        other packs there are set aside. Nothing is written while the processor loads, without
        a state or without a name. Any thread; holds the load/save lock while it writes. */
    juce::Result saveCurrentPreset();

    /** Saves the current sound as a new user preset of that name (proper-cased) and makes it
        the current preset. */
    juce::Result saveCurrentPresetAs (const juce::String& name);

    void clearMetaAndState();
    void newProgram();
    void setPresetsTree (juce::ValueTree);
    juce::StringArray getPresetsList();
    void refreshPresetsTree();

    /** Rebuilds the preset list from disk on this thread (the message thread). */
    void refreshPresetsNow();

    /** This processor's library entries: the content library's preset list of getName(),
        shared by every processor of that name (taken on first use; entries made before join
        it). Changed on the message thread under the library's lock. */
    juce::ValueTree getPresetsTree();

    juce::StringArray getPresetPacks();
    juce::StringArray getPresetsInPack (const juce::String& pack);
    void setFavorite (int index, const juce::String& name);
    juce::String getFavorite (int index);
    void setCurrentAsFavorite (int index);
    void setLiveMode (bool live);

    // Metadata and assets.
    juce::ValueTree getCurrentMetadata() const { return metaTree; }
    void updateLibraryMeta (juce::ValueTree src);
    void refreshPresetMeta (bool synchronous);
    void setMetadata (juce::ValueTree);
    void copyPresetMeta (juce::ValueTree src, juce::ValueTree target);
    juce::ValueTree getPackTree (bool);
    juce::var getPresetProperty (const juce::String& key, const juce::var& fallback) const;
    void setPresetProperty (const juce::String& key, const juce::var& value);
    int getAssetId();
    juce::ValueTree getAssetMetaData (juce::ValueTree = {});
    juce::ValueTree getAssetForPreset (const juce::String& name);
    juce::URL getAssetURL();
    juce::File getAssetFile();
    void addAssetMetaData (juce::ValueTree clip, bool force);
    bool purchaseCurrentPreset();

    // Searching: matches are appended to results on the message thread.
    void getPresetsMatching (const juce::String& text, juce::ValueTree results);
    void checkOnlineForPresets();
    void searchForPresets (juce::ValueTree query);
    PresetSearcher& getPresetSearcher() noexcept { return *presetSearcher; }

    /** Acts on the service client's replies that concern presets, newest first, each once. */
    void APIAdaptorFinished();

    /** Staff tools: 0 refresh the current preset, 1 refresh all, 2 download the pack's
        presets, 3 export the current preset, 4 export all packs. */
    void launchPresetScanner (int mode);

    //==========================================================================
    void setNumMods (int count);
    AutoMod::Ptr addMod (AutoMod::MOD_TYPE kind);
    void removeMod (int index);
    AutoMod::Ptr getOrCreateModFor (AutoMod::MOD_TYPE kind, MidiParam* param);

    /** The first built-in modulator of a kind in the slots (one an effect locked in place for
        its own use, such as a filter's LFO), or null. */
    AutoMod::Ptr findBuiltInMod (AutoMod::MOD_TYPE kind) const;

    /** Replaces every modulator whose kind was changed from its editor (flagged "rebuild") by
        a new one of that kind. Message thread; the views call it before building editors. */
    void rebuildFlaggedMods();
    void setMod (int index, AutoMod::MOD_TYPE kind);
    AutoMod::Ptr getMod (int index) const { return mods.getMod (index); }
    int getNumMods() const noexcept { return mods.size(); }
    void clearMods();
    void setRecordMods (bool record);

    /** Builds a modulator of a kind; null for an unknown kind. */
    static AutoMod::Ptr createModulator (int kind);

    /** Builds the internal effect of a type number (INTERNAL_PLUGIN_TYPE) with its parameters
        registered; null for a number that has no processor. */
    static std::unique_ptr<InternalPlugin> CreatePluginInstance (int type);

    /** Every type number CreatePluginInstance() builds, ascending; builds nothing itself. */
    static std::vector<int> getBuildableTypes();

    /** The name a processor of the type reports (getName()), without building one, so any
        thread may ask; empty for a type without a processor. */
    static juce::String getTypeName (int type);

    //==========================================================================
    static constexpr int maxModSlots = 64;

    /** The largest host state a processor reads: twelve hosted plug-ins' states of up to
        16 MiB each, with room for everything else. */
    static constexpr juce::int64 maxStateBytes = juce::int64 (256) * 1024 * 1024;

    std::unique_ptr<juce::Thread> presetScannerThread;
    AudioNode inNode { "in" }, outNode { "out" };
    bool syncToHost = true;
    float currentRate = 44100.0f;
    ModSlotList mods;
    juce::ReferenceCountedArray<AutoMod, juce::CriticalSection> midiMods;
    bool recordMods = false;
    MidiParam recordLength { "none", { 0.0f, 1.0f } };
    MidiParam recordSync { "none", { 0.0f, 1.0f } };
    std::atomic<bool> runsModulators { false };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> fadeLevel { 0.0f };
    std::atomic<bool> fadedOut { false };   // the audio thread's word that the last block ended silent
    std::atomic<float> midiInLevel { 0.0f }, midiOutLevel { 0.0f };
    juce::MidiKeyboardState keyboardState;
    juce::ChangeBroadcaster loadRequest, saveRequest;
    std::atomic<float> cpuLoad { 0.0f };   // share of the block's time its last block took, measured while an editor is open
    bool isMaster = false;
    juce::WeakReference<InternalPlugin> masterPlugin;
    bool armToRec = false;
    int lastProgramNumber = -1;
    juce::AudioBuffer<float> workBuffer;
    std::unique_ptr<PlugLoadSave> loadSaveThread;
    juce::CriticalSection loadSaveLock;
    juce::ValueTree packsTree { "packs" }, presetsTree { "presets" }, metaTree { "meta" },
                    stateTree { "state" }, settingsTree { "settings" }, presetTree { "preset" };
    juce::StringArray packNames, presetNames, favourites;
    bool loadsDefaultPreset = true;
    juce::String defaultPresetName { "Default" };
    std::atomic<bool> loadRequested { false };
    juce::String requestedPresetName;
    juce::uint32 lastStateTime = 0;
    int pluginId = -1;
    API_Adaptor apiAdaptor;
    juce::SharedResourcePointer<MySharedData> sharedData;
    juce::ChangeBroadcaster modsBroadcaster;
    std::unique_ptr<EffectsHost> effectsHost;
    bool mixInBase = false;
    MidiParam enabledParam { "intPlugEnabled", { 0.0f, 1.0f } };
    MidiParam gainParam { "Gain", { 0.0f, 1.0f } };
    MidiParam mixParam { "Mix", { 0.0f, 1.0f } };
    juce::AudioBuffer<float> dryBuffer;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> mixSmoother { 0.0f };
    MidiParam liveParam { "live", { 0.0f, 1.0f } };
    juce::String notificationText;
    float notificationLevel = 0.0f;

    /** The synthesizer whose block runs on this thread, if any. */
    static InternalPlugin*& activeMasterPlugin() noexcept;

    /** Whether the last gesture-tracking step left any parameter in a gesture. */
    bool isAnyParameterGesturing() const;

protected:
    /** The delay the processor's own processing adds, in frames of its working rate (what
        prepareToPlay_internal is given): the host is told it in its own frames, with the
        delay of the resampling a host rate below 44.1 kHz needs (see HostRateOversampler).
        Any thread the processor sets its latency on. */
    void setLatencyAtWorkingRate (int frames);

    /** A processor's display name as an identifier (used for the plug ID and settings names). */
    static juce::String toIdentifierText (const juce::String& text);

    /** Ends the calls this processor made on the message thread for itself (its settings, its
        preset steps, its default and factory presets): one running is finished, none runs after. First
        thing in a processor's destructor, on whatever thread a host destroys it; the base's
        destructor does it again for processors that have nothing of their own to end. */
    void closeMessageThreadCalls() noexcept;

private:
    void applyLiveMode();
    void startPendingSettingsLoad();
    void softClip (juce::AudioBuffer<float>&) noexcept;
    bool waitForLoadToFinish (int timeoutMs);

    void startRecordingGesture (MidiParam&);
    void requestLoad (juce::ValueTree tree);
    void acceptParametersAndLoad (juce::ValueTree tree);
    void applyParameters (juce::ValueTree tree);
    void saveParameters (juce::ValueTree& root, bool session);
    void saveParametersAndStages (juce::ValueTree& root, bool session);
    bool isReceivingBlocks() const noexcept;
    std::atomic<juce::uint32> lastBlockMs { 0 };
    /** Reads the clock once as a block starts: for isReceivingBlocks() and for the stamps of
        the values the block's own pass writes (see ParameterValueObject::setBlockStartMs). */
    void stampBlockStart() noexcept;
    void applyPresetSteps();

    /** The file name the service knows the bank audio of "SampleBankName" by. */
    juce::String bankAudioLookupName() const;
    /** Whether a clip reply answers refreshAssetMeta's look-up by that file name. */
    bool answersAssetLookup (const API_Adaptor::Response&);

    juce::Array<int> gesturingParams;
    juce::SpinLock gestureLock;

    // The block's MIDI as the processor sees it; preallocated so copying it does not allocate.
    juce::MidiBuffer processorMidi, midiScratch, emptyMidi;

    // The control grid the block runs on, the segment's MIDI, the MIDI that came since the
    // control block started (for the learnt controls at the next start), the master's MIDI
    // out gathered over the segments, and the input's level over the running control block.
    // Audio thread only.
    ControlGrid controlGrid;
    IdleStretch idleStretch;
    int restControlBlocks = 0;   // of the running host block, passed at rest with their values standing
    juce::MidiBuffer segmentMidi, controlMidi, midiOut;
    double inputSquares = 0.0;
    bool measuresInput = false;
    float blockNoteHeld = -1.0f;   // 1 while the keyboard holds a note, 0 if not, -1 not yet looked up
    float lastBlockNoteHeld = -1.0f;   // the answer the last block ended with
    void playSegments (juce::AudioBuffer<float>&, const juce::MidiBuffer&, bool movesTransport, int midiOutStart);

    // Below 44.1 kHz, the resampling to the working rate (made in prepareToPlay, used on the
    // audio thread), and the processor's own latency in working frames (setLatencyAtWorkingRate).
    HostRateOversampler hostRateOversampler;
    std::atomic<int> workingLatency { 0 };
    void passIdle (int numSamples, bool movesTransport);
    void processSegment (juce::AudioBuffer<float>&, juce::MidiBuffer&);
    bool playsAtRest (juce::AudioBuffer<float>& segment, const juce::MidiBuffer& segMidi, bool loading,
                      bool valuesStand = false);
    bool mayPassQuietly (bool loading) const noexcept;
    bool staysIdle (const juce::AudioBuffer<float>&, const juce::MidiBuffer&, int numSamples) noexcept;
    void startControlBlock (bool loading, bool quiet, const ModSlotList::Snapshot* heldSlots = nullptr);
    std::atomic<int> openEditors { 0 };
    void watchHostMidi (const juce::MidiBuffer&);

    // Work the audio thread hands to the message thread, with messages allocated once.
    std::atomic<int> pendingPresetSteps { 0 };
    std::atomic<bool> settingsRequested { false }, settingsLoadPending { false };
    std::atomic<int> parametersArriving { 0 };   // a state's parameters are being set on the caller's thread

    // A host's state and a preset are accepted one at a time; the default preset gives way to
    // a host's state (see loadPreset).
    juce::CriticalSection stateAcceptLock;
    std::atomic<int> hostStatesReceived { 0 };
    std::atomic<bool> hostStateAccepted { false };

    // While a preset is accepted (under stateAcceptLock), the load of its state waits until
    // the preset's metadata is written (see loadPreset and requestLoad); loadWaiting holds the
    // state that arrived meanwhile.
    bool loadStartHeld = false;
    juce::ValueTree loadWaiting;

    // The host-move clock's reading when the state being applied was accepted: values a host
    // sets after it stand over what the rest of the load brings (see keepValuesSetByHost).
    std::atomic<std::uint64_t> stateAcceptedReading { 0 };
    void keepValuesSetByHost();
    bool isApplyingState() const;
    juce::ValueTree saveAcceptedState (bool session);

    // The block's own lock, and the wait of a block rendered offline for what is loading.
    juce::CriticalSection blockLock;
    std::atomic<int> offlineLoadWaitMs { 30000 };
    std::atomic<int> presetLoadsStarting { 0 };   // presets being read and accepted
    std::atomic<bool> blockWaitsForLoads { false };
    bool offlineWaitGaveUp = false;                // audio thread only
    void waitForPendingLoads();

    // The modulator slots some parameter reads frame by frame (bit k for slot k), as last
    // gathered from the parameters; audio thread only.
    struct FramewiseModSlots
    {
        juce::uint64 bits = 0;
        juce::uint32 layout = 0;
        int numParams = 0;
        bool known = false;
    };
    FramewiseModSlots framewiseCache;
    juce::uint64 framewiseModSlots() noexcept;

    /** The master's parameters that a block must visit while the values' change count
        (ParameterValueObject::getChangeCount) stands still: those something modulates, or
        whose display still shows modulation. Gathered by the last block that visited every
        parameter and applied them, at the change count read before it; the room is made in
        prepareToPlay. onlyTheSoundReads: so say all of them (onlyTheSoundReads). Audio thread
        only. */
    struct LiveParameters
    {
        std::vector<MidiParam*> params;
        juce::uint32 changeCount = 0;
        int numParams = 0;
        bool known = false;
        bool onlyTheSoundReads = false;
    };
    LiveParameters liveParams;

    AsyncTrigger settingsLoadStarter { [this] { startPendingSettingsLoad(); } };
    AsyncTrigger presetStepper { [this] { applyPresetSteps(); } };
    AsyncTrigger defaultPresetLoader { [this] { if (! loadRequested) loadPreset (defaultPresetName, false); } };
    AsyncTrigger factoryPresetLoader { [this] { loadPreset (defaultPresetName, true); } };

    // Presets (InternalPluginPresets.cpp).
    std::unique_ptr<PresetSearcher> presetSearcher { createPresetSearcher() };
    ChangeCallback replyWatcher { apiAdaptor, [this] { APIAdaptorFinished(); } };

    // The library's messages: what another processor, the pack downloader or the library's
    // own client changed is looked at again (replies, and the preset folders).
    std::unique_ptr<ChangeCallback> libraryWatcher;   // made by the constructor
    bool presetListAttached = false;
    void attachPresetList();
    void libraryChanged();
    juce::Array<int> handledReplySerials;
    PresetIndexCache presetIndex;
    std::unique_ptr<PresetSearcher> createPresetSearcher();
    void applyPresetScan (const std::vector<PresetScanner::Found>&);
    void applyPresetFiles (const juce::Array<juce::ValueTree>&);
    void addPresetName (const juce::String& name);
    bool acceptPresetState (const juce::ValueTree& preset, const juce::File& file, juce::MemoryBlock& state) const;
    void setAsideOtherCopies (const juce::String& name, const juce::File& kept) const;
    void reportCopies (const juce::String& name, const juce::File& used, const juce::Array<juce::File>& copies) const;
    juce::File downloadTargetFor (const juce::String& name);

    JUCE_DECLARE_WEAK_REFERENCEABLE (InternalPlugin)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InternalPlugin)
};
