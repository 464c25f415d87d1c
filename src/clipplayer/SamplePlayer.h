#pragma once

#include "AudioClip.h"
#include "MidiClip.h"
#include "PlayPointList.h"
#include "dsp/SimpleResampler.h"
#include "dsp/SkipFader.h"
#include "framework/AsyncTrigger.h"
#include "framework/InternalPlugin.h"
#include "modulation/ADSRMod.h"

class LoopRecordHelper;
class ScannerPresetUploader;
class SamplePlayerMidiAdaptor;
class SamplePlayerEffectsHost;
class SamplerPad;

/** The clip player: an instrument processor that plays one audio clip as a loop, a drum hit,
    a held sample or a track, jumps to eight hot cues, records and overdubs loops, follows the
    host's tempo and measure, and has an effects chain of its own.

    Who owns what: the player owns its clip (AudioClip), its MIDI clip (the step patterns the
    step editor edits), its MIDI adaptor (parameter presses → actions), its loop-record helper
    thread and its effects host, which replaces the base's chain. Nothing in the synthesizer
    product creates a player; its owner (a host, the offline renderer, a test) does.

    Threads:
    - the audio thread runs processBlock_internal and everything it calls (playback, tempo
      sync, recording of the input); it reads the clip through AudioClip::ReadAccess and never
      waits for another thread;
    - the message thread runs the mode operations, clip loading and service replies, and the
      views; play(), stop() and the cue operations may be called from there (or from the MIDI
      adaptor on any thread): they hand their requests to the audio thread through a
      spin-locked list of play points and atomic flags, so a request made between two blocks
      takes effect at the start of the next one;
    - the load/save thread runs loadScene and saveScene;
    - the clip's loader thread reads files; the loop-record helper folds finished loops.

    Views read the state through the getters below (positions, cues, loop points, flags, the
    clip and its level cache) without locks; a value may be one block old. They change the
    player only through its parameters (launch, record, play, stop, stack, cues). */
class SamplePlayer : public InternalPlugin
{
public:
    /** Positions in the parameter list: the host's parameter index and the MIDI adaptor's. */
    enum ParamIndex
    {
        launchParam = 0, recordParam, playParam, stopParam, stackParam, clearParam,
        firstCueParam = 6, firstClearCueParam = 14, numCues = 8,
        volumeParam = 22, panParam, muteParam, soloParam,
        stackDecayParam = 26,
        attackParam = 27, decayParam, sustainParam, releaseParam,
        tempoParam = 31, pitchSemisParam, speedParam, freqParam, measureLengthBaseParam,
        sliceTriggerParam, sliceLengthParam, sliceOffsetParam,
        resyncParam = 39, syncPositionParam, syncLockParam,
        numPlayerParams
    };

    enum PlayMode
    {
        Loop = 0,     // loops in time with the host's measures, starting and stopping at rollovers
        Drum = 1,     // plays once from the launch point; a release is ignored
        Sample = 2,   // plays while held
        Track = 3     // a clip longer than a minute, played at the host tempo over the clip's own
    };

    enum SamplerState
    {
        Empty = 0,
        Playing = 2,
        Waiting = 7,              // for views only; the player never enters it
        FinishingRecording = 8,   // a loop recording ends at the next measure point
        Stopped = 9
    };

    SamplePlayer();
    ~SamplePlayer() override;

    //==========================================================================
    const juce::String getName() const override { return "Sample Player"; }
    void releaseResources() override {}
    bool hasEditor() const override { return true; }
    void setPlayHead (juce::AudioPlayHead*) override;
    bool isLoading() const override;
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    bool isPresetOwned() const override;
    void setPresetOwned (bool owned) override;
    void uploadAssets (bool staff) override;
    juce::Component* createNativeUI() override;
    void loadAudio (const juce::File&) override;
    void API_InfoFinished (const API_Adaptor::Response&) override;
    void API_DownloadFinished (const API_Adaptor::Response&) override;
    void loadScene (juce::ValueTree) override;
    void saveScene (juce::ValueTree) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeRedirected (juce::ValueTree&) override;

    //==========================================================================
    // Identity and modes (message thread).

    int getIndex() const noexcept { return index; }
    void setIndex (int newIndex);

    /** The player that most recently took the focus; null when it is gone. */
    static SamplePlayer* getFocusedSampler();
    void takeFocus();

    juce::String getTrackTitle() const;
    juce::String getTrackArtist() const;

    void setPlayMode (PlayMode);
    PlayMode getPlayMode() const noexcept { return (PlayMode) playMode.load(); }
    void setLooping (bool loop);
    void toggleMode();
    void refreshMode();
    /** What playback needs of a freshly read clip, set before the audio thread can see it. */
    void takeInClip (int length);
    void setPlayState (SamplerState);
    SamplerState getPlayState() const noexcept { return (SamplerState) samplerState.load(); }
    void toggleOnOff();

    bool isPlaying() const noexcept;
    /** A clip is there to play or show: recording, a loaded file, or unsaved audio. */
    bool isLoaded() const;
    bool PosIsInSample() const noexcept;
    bool isTrack() const noexcept;
    bool isScratching() const noexcept { return scratching.load(); }
    void setScratching (bool);

    //==========================================================================
    // Playback (any thread; see the class notes).

    /** Starts the clip at a position (-1: the first cue) with a velocity's gain. */
    void play (int position, float velocity, bool focus);
    void addPlayPoint (double position, double offset, float velocity);
    void triggerCue (int cue, float velocity, bool focus);
    void setCuePoint (int cue, float fraction);
    float getCuePoint (int cue) const noexcept;
    void stop();
    void releaseSample();
    void resetSampler();

    /** Empties the player: the clip, its metadata and the playback state. Not on the audio
        thread (the block's long press posts it to the message thread). */
    void clear();
    void skipToMeasurePos (float fraction);
    void skipBy (float) {}
    void adjustFreqToGetTo (int target);

    /** Adds the last block's output to out (honouring the shared solo switch). */
    void mixOutputTo (juce::AudioBuffer<float>& out) const;

    //==========================================================================
    // Tempo sync.

    double calculateSyncTempo() const;
    void resync();
    void syncPitch();
    void syncPosition();
    void resetSlipPosToMaster();
    void checkSyncing();
    float getBPM() const;
    double calculateEntryMeterPerc() const;
    void setSyncedLength (float measures);
    void setToLikelyLoopLength (double length);
    void calculateLoopRepeats();
    double getCurrentPlayLength() const;
    void setClipLength (int length, bool clearContent);

    //==========================================================================
    // Loop recording and stacking.

    void recordNewClip();
    void triggerStopRecording();
    void stopRecording();
    void recordFinished();
    void setStacking (bool on, bool fromCurrentPosition);

    bool isRecording() const noexcept  { return recording.load(); }
    bool isStacking() const noexcept   { return stacking.load(); }
    bool isStopRecordingRequested() const noexcept { return stopRecordingRequested.load(); }
    bool isLoopOn() const noexcept     { return isOn.load(); }
    bool isLoopActive() const noexcept { return isActive.load(); }
    int getRecordStartOffset() const noexcept { return recordStartOffset.load(); }
    double getRecordPosition() const noexcept { return recordPosition.load(); }
    bool isRecordThreadRunning() const;

    //==========================================================================
    // Clip loading, ownership and service replies (message thread).

    void loadAudio (juce::ValueTree libraryNode);
    void loadAudio (const juce::AudioBuffer<float>& audio);
    void triggerLoadDialog();
    /** The load menu and what its items do; defined with the views (SamplePlayerLoadMenu.cpp),
        since they open the preset browser and the folder scan. */
    juce::PopupMenu getLoadMenu();
    void loadMenuCallback (int id);
    void loadClipFinished();
    void createBasicMetaData();
    bool exportToFile (const juce::File& file);
    void checkOwnership();
    bool loadedAudioIsPreview() const;
    void purchaseCurrentClip();
    void refreshAssetMeta (bool synchronous) override;
    bool isDownloading() const;
    float getDownloadProgress() const;
    void scanAndUploadPresets();
    juce::Colour getStateColour() const;
    juce::Path getStatePath() const;
    /** The full path of the clip's file when it exists, else empty. */
    juce::String getLoadedFilePath() const;
    /** A new drum pad of this player; the caller owns it. */
    SamplerPad* getPad();

    //==========================================================================
    // Scene and settings.

    void saveSettings (juce::ValueTree tree);
    void loadSettings (juce::ValueTree tree);
    using InternalPlugin::loadSettings;
    using InternalPlugin::saveSettings;
    void refreshState();

    /** Where a clip without a file is written when the scene is saved. */
    juce::File getUnsavedAudioFile() const;

    //==========================================================================
    // Read access for views.

    AudioClip& getClip() noexcept             { return *clip; }
    const AudioClip& getClip() const noexcept { return *clip; }
    MidiClip& getMidiClip() noexcept          { return midiClip; }
    double getPosition() const noexcept       { return position.load(); }
    double getSlipPosition() const noexcept   { return slipPosition.load(); }
    float getLoopIn() const;
    float getLoopOut() const;
    MidiParam& getInParam() noexcept  { return inParam; }
    MidiParam& getOutParam() noexcept { return outParam; }
    float getVelocityGain() const noexcept { return velocityGain.load(); }
    float getClipBpm() const noexcept { return clipBpm.load(); }
    void setClipBpm (float bpm) noexcept { clipBpm = bpm; }
    int getEntranceType() const noexcept { return entranceType.load(); }
    void setEntranceType (int type) noexcept { entranceType = type; }
    bool getDoubleTapStacks() const noexcept { return doubleTapStacks.load(); }
    void setDoubleTapStacks (bool b) noexcept { doubleTapStacks = b; }
    LoopRecordHelper& getRecordHelper() noexcept { return *recordThread; }
    SamplePlayerEffectsHost& getPlayerEffectsHost() noexcept;

    void buildCachedArray (int resolution)                        { clip->buildCachedArray ((float) resolution); }
    float getCachedRMS (int position, int span, int channel)      { return clip->getCachedRMS (position, span, channel); }
    void refreshCache();

    bool isParamOn (int param) const;
    float paramValue (int param) const;
    void setParam (int param, float plainValue, bool notifyHost = true);

    /** The gain envelope whose stages parameters 27 to 30 share. */
    ADSRMod envelope;

    /** The velocity curve: v^(1/5) mapped onto 80 dB, 0 below -100 dB. */
    static float velocityToGain (float velocity) noexcept;

private:
    friend class LoopRecordHelper;

    void addPlayerParameters();
    void setUpTriggers();

    // Playback (audio thread).
    void processInsetLoop (int numSamples);
    void buildPlayRealTime (int numSamples);
    void buildOutput (juce::AudioBuffer<float>& buffer);
    void buildFreqPath (int numSamples);
    void renderSegment (double from, int start, int end, bool lastSegment);
    void applyPendingStop();
    double currentRate() const;
    bool clipReady() const noexcept;
    int clipLength() const noexcept;
    void updateVelocityGain (float velocity);
    bool onAudioThread() const noexcept;

    // Tempo sync (audio thread).
    void checkRollovers (const juce::AudioPlayHead::PositionInfo& pos, int numSamples);
    void followTransportTempo (const juce::AudioPlayHead::PositionInfo& pos);
    double measureLengthAtRate (double rate) const;

    // Recording (audio thread).
    void recordBuffer (juce::AudioBuffer<float>& input);

    // Loading.
    juce::ValueTree assetTree();
    juce::File unsavedFileFor (const juce::ValueTree& meta) const;

    std::unique_ptr<AudioClip> clip;
    MidiClip midiClip { 60, 12 };
    std::unique_ptr<SamplePlayerMidiAdaptor> midiAdaptor;
    std::unique_ptr<LoopRecordHelper> recordThread;
    std::unique_ptr<juce::FileChooser> fileChooser;
    std::unique_ptr<ScannerPresetUploader> scanner;

    SkipFader skipFader;
    SimpleResampler resamplerL, resamplerR;
    juce::AudioBuffer<float> playBuffer;    // the block the player renders into
    juce::AudioBuffer<float> fadeBuffer;    // the outgoing voice handed to the fader at a jump
    juce::Array<float> freqPath, freqSlice;

    struct RateSmoother
    {
        float current = 0.0f, target = 0.0f, step = 0.0f;
        int stepsLeft = 0, rampLength = 0;
        float next() noexcept;
    } rateSmoother;

    PlayPointList pendingPoints;            // requests from any thread, drained by the block
    PlayPointList::Points blockPoints;      // the block's points, audio thread only

    std::array<std::atomic<float>, numCues> cuePoints;
    MidiParam inParam { "In", { 0.0f, 1.0f } }, outParam { "Out", { 0.0f, 1.0f } };

    std::atomic<double> position { 0.0 }, slipPosition { 0.0 }, recordPosition { 0.0 };
    std::atomic<int> recordStartOffset { 0 };
    std::atomic<int> playMode { Drum }, samplerState { Empty };
    std::atomic<bool> recording { false }, stacking { false }, stackAfterRecording { false };
    std::atomic<bool> stopRecordingRequested { false };
    float stackGain = 0.0f;
    std::atomic<bool> isOn { false }, isActive { false };
    std::atomic<bool> doubleTapStacks { true };
    std::atomic<int> entranceType { 1 };
    bool soloEntranceType = false;
    int tempoEntranceType = 1;
    std::atomic<bool> scratching { false };
    std::atomic<float> velocityGain { 1.0f };
    std::atomic<float> clipBpm { 120.0f };
    double sliceStart = -1.0;
    juce::uint32 lastTriggerTime = 0;
    int index = 0;
    int fullClipRequested = -1;   // the asset whose full clip was fetched after a purchase

    // A stop asked for by another thread than the audio thread, done at the next block.
    std::atomic<bool> stopPending { false };

    // Under "Sync Lock" the speed that fits the host's tempo, worked out every block (0 when
    // the player does not follow the host); "Tempo" shows it.
    std::atomic<double> syncedTempo { 0.0 };

    // Samples for which the fader may still have something to add: it is skipped after that.
    int fadeSamplesLeft = 0;
    void addFade (double from, const juce::AudioBuffer<float>& source, float speed, int offset);
    void processFades (int start, int end);
    bool wasPlaying = false;
    double sampleRate = 44100.0;
    std::atomic<juce::Thread::ThreadID> audioThread { nullptr };
    juce::Array<RealTimeCurve> timedPoints;   // scratch for the trigger parameters' points

    AsyncTrigger clearOnMessageThread { [this] { clear(); } };
    AsyncTrigger recordOnMessageThread { [this] { recordNewClip(); } };

    static juce::WeakReference<InternalPlugin>& focusedSampler();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplePlayer)
};
