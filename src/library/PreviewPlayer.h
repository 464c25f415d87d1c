#pragma once

#include "PreviewLoader.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

/** The shared preview player: lets the user hear the first seconds of a local audio file or
    of a store clip before loading or buying it. One per process, owned by the shared data;
    the master processor prepares it and adds it into its output.

    A preview is the beginning of the item, at most three times the working rate in samples of
    the source (three seconds at the working rate), decoded in one go, resampled to the working
    rate (Lagrange) and played once. Its last few milliseconds are faded out, so a preview that
    cuts a longer sound ends without a click. A mono source plays on both channels. Every item
    is opened through AudioFileOpener and its checks, a web item's bytes from a temporary file
    named as the item is; an item it refuses is not played, with the reason in the log.

    Threads: play, stop, unload, loadFile and the queries on the message thread; prepareToPlay
    on the thread that prepares the master; getNextAudioBlock on the audio thread, where it
    never waits, never locks, never touches a file and never allocates. A web item is fetched,
    and a file opened and decoded, on the loader's thread (PreviewLoader), so play returns at
    once and the preview starts when it is ready, with a change message; the preview that
    played before stops at once. Only the latest request is played: a newer one breaks off the
    older one's fetch, and an older preview that is ready late is dropped. A web preview is
    fetched once a request, with a time-out, only over https (or http on this machine),
    through redirects only to such addresses; an answer other than a success is not played,
    with its reason in the log.

    A preview is handed to the audio thread through an atomic pointer; the preview it replaces
    is freed by the thread that replaced it once no block reads it any more (at most the few
    microseconds one block's mix takes). The preview lock orders the message thread and the
    loader's thread around the preview and the transport, for the moments a swap or a command
    takes; the audio thread never takes it. Starting and stopping are commands the audio
    thread picks up at its next block. */
class AudioPlayer : public juce::ChangeBroadcaster,
                    public juce::AudioSource
{
public:
    AudioPlayer();
    ~AudioPlayer() override;

    /** Stores the working rate; the preview limit becomes three times it. The block size is
        not needed. */
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override {}

    /** Adds the preview's next samples into the block's range while one plays. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo&) override;

    //==========================================================================
    /** Plays a local file from its start (an absolute path); a missing file unloads. */
    void play (const juce::String& path);

    /** Plays the requested item again from its start. */
    void play();

    /** Plays the loaded preview from a position (0 to its length). */
    void play (int position);

    /** Plays a web item once it has been fetched; returns at once. The item playing now
        restarts, and the item being fetched goes on, without being fetched again. */
    void play (const juce::URL& url);

    /** Stops the preview, and drops the one being loaded. */
    void stop() noexcept;

    /** While playing, only stops; otherwise forgets the item (and drops its load). */
    void unload();

    /** Has a local file decoded into the preview, which starts once ready; returns at once.
        Nothing while unprepared or when the file is the one loaded. */
    void loadFile (const juce::File&);

    //==========================================================================
    bool isPlaying() const noexcept;

    /** Whether the latest item asked for is still being fetched or decoded. */
    bool isLoading() const noexcept             { return awaited.load() != 0; }
    int getPlayPosition() const noexcept        { return playPosition.load(); }

    /** The playing item's address (with its fields) or path; empty when nothing plays. */
    juce::String getPlayingItem() const;

    bool isFileLoaded() const;

    /** The preview's length in samples at the working rate, and its channels. */
    int getPreviewLength() const noexcept;
    int getPreviewChannels() const noexcept;

    int getPreparedSampleRate() const noexcept  { return preparedRate.load(); }

    /** Longest fade at the end of a preview, in milliseconds. */
    static constexpr double endFadeMs = PreviewLoader::endFadeMs;
    static constexpr int webTimeoutMs = PreviewLoader::webTimeoutMs;

private:
    /** Stops what plays and has the loader fetch or decode the item (a web item when the
        address is not empty). */
    void request (const juce::URL&, const juce::File&);

    /** Drops the load under way, if any. */
    void dropLoad();

    /** The loader's outcome, on its thread: the preview starts when it answers the latest
        request. */
    void delivered (const PreviewRequest&, std::unique_ptr<juce::AudioBuffer<float>>);

    /** Hands a preview (or none) to the audio thread and frees the one it replaces. Called
        with the preview lock held. */
    void publish (std::unique_ptr<juce::AudioBuffer<float>>);

    /** Tells the audio thread to play from a position, or to stop. Called with the preview
        lock held. */
    void command (bool play, int position) noexcept;

    // What was asked for last: message thread only.
    juce::String requestedItem;
    juce::URL currentURL;
    juce::File loadedFile;
    juce::uint32 lastGeneration = 0;

    // The generation of the request being loaded; 0 when none is. Set by the message thread;
    // the loader's delivery compares and clears it under the preview lock.
    std::atomic<juce::uint32> awaited { 0 };

    mutable juce::CriticalSection previewLock;

    std::atomic<int> preparedRate { 0 };
    std::atomic<int> previewLengthLimit { 10000 };

    // The preview: owned here, changed under the preview lock, and read by the audio thread
    // through `live` while `blocksReading` counts it in.
    std::unique_ptr<juce::AudioBuffer<float>> preview;
    std::atomic<juce::AudioBuffer<float>*> live { nullptr };
    std::atomic<int> blocksReading { 0 };

    // The transport: bit 0 is "playing", the bits above count the commands, so that the audio
    // thread ends a preview only when no newer command came meanwhile, and takes the start
    // position of each command once.
    std::atomic<juce::uint32> transport { 0 };
    std::atomic<int> startPosition { 0 };
    std::atomic<int> playPosition { 0 };
    std::atomic<juce::uint32> commandSeen { 0 };   // audio threads (every master of the process mixes it)

    // Last: its thread stops before anything it delivers to goes.
    PreviewLoader loader { [this] (const PreviewRequest& r, std::unique_ptr<juce::AudioBuffer<float>> b) { delivered (r, std::move (b)); } };

    JUCE_DECLARE_NON_COPYABLE (AudioPlayer)
};
