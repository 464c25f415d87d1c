#include "ClipPlayerHosting.h"

#include "clipplayer/SamplePlayer.h"
#include "framework/BoundedFileRead.h"

#include <set>

namespace lumenara::render
{

namespace ClipPlayerHostingDetail
{
    int playModeFor (const juce::String& name)
    {
        const juce::StringArray names { "loop", "drum", "sample", "track" };
        return names.indexOf (name.trim(), true);
    }
}

bool isClipPlayerName (const juce::String& name)
{
    return name.trim().equalsIgnoreCase ("Sample Player");
}

std::unique_ptr<InternalPlugin> createClipPlayer()
{
    auto player = std::make_unique<SamplePlayer>();
    player->setAsMasterProcessor (true);
    player->initParams();
    return player;
}

ClipPlayerSession::ClipPlayerSession (juce::AudioProcessor& p, const RenderOptions& o, const LoadWaiter& l)
    : player (dynamic_cast<SamplePlayer*> (&p)), options (o), loads (l)
{
}

juce::Result ClipPlayerSession::prepare (const juce::MidiMessageSequence& midi)
{
    if (player == nullptr)
    {
        if (options.clipFile != juce::File() || options.playMode.isNotEmpty() || options.recordSeconds > 0.0)
            return juce::Result::fail ("--clip, --play-mode and --record need --processor \"Sample Player\"");
        return juce::Result::ok();
    }

    if (options.playMode.isNotEmpty())
        LoadWaiter::runOnMessageThread ([this] { player->setPlayMode ((SamplePlayer::PlayMode) ClipPlayerHostingDetail::playModeFor (options.playMode)); });

    if (options.clipFile != juce::File())
    {
        // A pipe would hold the clip's loader in open() for good.
        if (const auto usable = BoundedFileRead::check (options.clipFile); usable.failed())
            return usable;

        // Prepared at the render's rate first, as the render will prepare it, so the clip is
        // read once at that rate: a clip read again after preparing would be taken in (its
        // measures counted) while the render may already run at another tempo.
        player->setNonRealtime (true);
        player->setRateAndBufferSizeDetails (options.sampleRate, options.blockSize);
        player->prepareToPlay (options.sampleRate, options.blockSize);

        LoadWaiter::runOnMessageThread ([this] { player->loadAudio (options.clipFile); });

        loads.waitUntilLoaded();

        // The player takes the loaded clip in (its loop length, its mode) when the clip's
        // change message reaches the message thread, which may be after the first block; a
        // render takes it in here so that it starts from the same loop every time.
        LoadWaiter::runOnMessageThread ([this] { player->loadClipFinished(); });

        if (! player->getClip().hasAudio())
        {
            const auto why = player->getClip().getLoadError();
            return juce::Result::fail (why.isNotEmpty() ? "the clip cannot be played: " + why
                                                        : "not a readable audio file: " + options.clipFile.getFullPathName());
        }
    }

    // Every note of the MIDI plays the clip ("Play", which keeps the note's velocity); its end
    // is a release.
    std::set<std::pair<int, int>> notes;
    for (const auto* e : midi)
        if (e->message.isNoteOn())
            notes.insert ({ e->message.getChannel(), e->message.getNoteNumber() });

    auto* play = player->getControlParameter (SamplePlayer::playParam);
    for (const auto& [channel, note] : notes)
        play->mapMidiCommand (MidiMessageParsed (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100), juce::String()));

    // Offline, blocks follow each other faster than hands: two notes are never a double tap.
    player->setDoubleTapStacks (false);

    launchAtStart = notes.empty();
    recordingAsked = options.recordSeconds > 0.0;
    return juce::Result::ok();
}

double ClipPlayerSession::getContentSeconds() const
{
    if (player == nullptr)
        return 0.0;

    const auto& clip = player->getClip();
    return clip.getSampleRate() > 0.0f ? (double) clip.getLength() / (double) clip.getSampleRate() : 0.0;
}

void ClipPlayerSession::beforeBlock (juce::int64 position)
{
    if (player == nullptr)
        return;

    if (position == 0)
    {
        recordingEnded = false;
        const auto hasClip = player->getClip().hasAudio();

        if (launchAtStart && hasClip)
        {
            auto* launch = player->getControlParameter (SamplePlayer::launchParam);
            launch->updateValue (1.0f, true, 0.0);
            if (player->getPlayMode() != SamplePlayer::Sample)
                launch->updateValue (0.0f, true, 0.0);
        }

        if (recordingAsked)
        {
            if (hasClip)
                player->setStacking (true, true);
            else
                player->recordNewClip();
        }
    }

    if (recordingAsked && ! recordingEnded && (double) position >= options.recordSeconds * options.sampleRate)
    {
        recordingEnded = true;

        if (player->isRecording())
            player->triggerStopRecording();
        else if (player->isStacking())
            player->setStacking (false, true);
    }
}

void ClipPlayerSession::afterBlock()
{
    if (player == nullptr || ! recordingEnded || player->isRecording())
        return;

    // A loop recording has just ended at its measure point: it is folded and starts playing
    // before the next block, as it would in the time a real-time host takes for a block.
    loads.waitWhile ([this] {
        return player->isRecordThreadRunning() || player->isStopRecordingRequested() ? juce::String ("the recorded loop") : juce::String();
    });
}

} // namespace lumenara::render
