#pragma once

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
    never waits, never locks, never touches a file and never allocates. Everything is decoded
    on the calling thread into a preview of its own, which is then handed to the audio thread
    through an atomic pointer; the preview it replaces is freed by the message thread once no
    block reads it any more (at most the few microseconds one block's mix takes). Starting and
    stopping are commands the audio thread picks up at its next block. A web preview is
    fetched on the calling thread with a time-out, only over https (or http on this machine),
    through redirects only to such addresses (ServiceStream), and only its first bytes are
    read; an answer other than a success is not played, with its reason in the log; the
    preview that played before stops meanwhile. */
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

    /** Plays a web item; the item playing now restarts without being fetched again. */
    void play (const juce::URL& url);

    void stop() noexcept;

    /** While playing, only stops; otherwise forgets the item. */
    void unload();

    /** Decodes a local file into the preview and starts it; nothing while unprepared or when
        the file is the one loaded. */
    void loadFile (const juce::File&);

    //==========================================================================
    bool isPlaying() const noexcept;
    int getPlayPosition() const noexcept        { return playPosition.load(); }

    /** The playing item's address (with its fields) or path; empty when nothing plays. */
    juce::String getPlayingItem() const;

    bool isFileLoaded() const;

    /** The preview's length in samples at the working rate, and its channels. */
    int getPreviewLength() const noexcept;
    int getPreviewChannels() const noexcept;

    int getPreparedSampleRate() const noexcept  { return preparedRate.load(); }

    /** Longest fade at the end of a preview, in milliseconds. */
    static constexpr double endFadeMs = 5.0;
    static constexpr int webTimeoutMs = 5000;

private:
    /** Opens the file through the opener, decodes its beginning into a new preview and starts
        it; false, with the reason logged under the item's name, when the opener refuses it. */
    bool readToPreviewBuffer (const juce::File&, const juce::String& item);

    /** Hands a preview (or none) to the audio thread and frees the one it replaces. */
    void publish (std::unique_ptr<juce::AudioBuffer<float>>);

    /** Tells the audio thread to play from a position, or to stop. */
    void command (bool play, int position) noexcept;

    juce::String requestedItem;
    juce::URL currentURL;
    juce::File loadedFile;

    std::atomic<int> preparedRate { 0 };
    std::atomic<int> previewLengthLimit { 10000 };

    // The preview: owned here and read by the audio thread through `live` while
    // `blocksReading` counts it in.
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

    JUCE_DECLARE_NON_COPYABLE (AudioPlayer)
};
