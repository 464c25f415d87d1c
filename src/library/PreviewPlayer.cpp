/*
 * Plays short previews of files or web items: request passes one to the loader thread, whose
 * result arrives in delivered, and the audio callback mixes it into the output. Control methods
 * and deliveries change the preview under previewLock, while the audio callback takes no lock and
 * works from atomics. transport holds a play flag in bit 0 and a command count above it;
 * blocksReading tells when an old buffer may be deleted. awaited is the generation whose delivery
 * may still start playing, 0 for none.
 */
#include "PreviewPlayer.h"

#include "online/ServiceEndpoint.h"

#include <thread>

AudioPlayer::AudioPlayer() = default;

AudioPlayer::~AudioPlayer()
{
    // A preview that the loader finishes from here on is dropped; its thread ends with it,
    // the last member.
    dropLoad();

    const juce::ScopedLock sl (previewLock);
    command (false, 0);
    publish (nullptr);
}

void AudioPlayer::prepareToPlay (int, double sampleRate)
{
    const auto rate = (int) sampleRate;
    preparedRate = rate;
    // Three seconds at the working rate: 144000 samples at 48 kHz.
    previewLengthLimit = rate * 3;
}

//==============================================================================
void AudioPlayer::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    auto state = transport.load (std::memory_order_acquire);
    if ((state & 1u) == 0 || info.buffer == nullptr)
        return;

    // Counting in before taking the pointer is what lets publish delete the old buffer; in the
    // reverse order it could be freed between the two steps.
    blocksReading.fetch_add (1);
    const auto* source = live.load();

    auto position = playPosition.load();
    // After a new command the position comes from startPosition, as a block that was finishing may
    // have overwritten playPosition.
    if (commandSeen.exchange (state >> 1) != (state >> 1))
        position = startPosition.load();

    const auto length = source != nullptr ? source->getNumSamples() : 0;
    const auto wanted = info.numSamples;
    // At position 900 of 1000, a block of 256 mixes 100 samples and ends the preview; an exact fit
    // ends it too.
    const auto ends = length == 0 || source->getNumChannels() == 0 || position >= length || position + wanted >= length;

    if (length > 0 && position < length && wanted > 0)
    {
        const auto count = juce::jmin (wanted, length - position);

        // Adds to what the buffer already holds, so clearing it is the caller's part. The modulo
        // puts a mono source on each output channel.
        for (int c = 0; c < info.buffer->getNumChannels(); ++c)
            info.buffer->addFrom (c, info.startSample, *source, c % source->getNumChannels(), position, count);
    }

    blocksReading.fetch_sub (1);

    // State 7 is command 3 playing and becomes 6; had command 4 made it 9 meanwhile, the exchange
    // fails and the new command plays on.
    if (ends)
    {
        playPosition = 0;

        // Stops only when no newer command came meanwhile.
        transport.compare_exchange_strong (state, state & ~1u);
    }
    else
    {
        playPosition = position + wanted;
    }
}

// Callers hold previewLock, as the count is read and stored in two steps. The positions are
// written before the release store, so a block that sees the new count sees them as well.
void AudioPlayer::command (bool play, int position) noexcept
{
    startPosition = position;
    playPosition = position;

    const auto count = (transport.load() >> 1) + 1;
    transport.store ((count << 1) | (play ? 1u : 0u), std::memory_order_release);
}

// Callers stop playback first, so later blocks return early and the wait stays short. The swap
// leaves the old buffer in next, which deletes it on this thread, not the audio thread.
void AudioPlayer::publish (std::unique_ptr<juce::AudioBuffer<float>> next)
{
    live.store (next.get());

    // A block that took the old preview counted itself in before it did: once the count has
    // been zero, nobody reads it.
    while (blocksReading.load() != 0)
        std::this_thread::yield();

    std::swap (preview, next);
}

//==============================================================================
void AudioPlayer::play (const juce::String& path)
{
    requestedItem = path;

    if (! juce::File::isAbsolutePath (path))
        return;

    if (const juce::File file (path); file.existsAsFile())
    {
        loadFile (file);
        // While the file is still being decoded this finds no preview to start; delivered starts
        // it then.
        play();
    }
    else
    {
        unload();
    }
}

void AudioPlayer::play()
{
    if (requestedItem.isEmpty() || ! juce::File::isAbsolutePath (requestedItem))
        return;

    if (const juce::File file (requestedItem); file.exists())
        loadFile (file);

    // A file already loaded is not read again: its preview starts over, also after it ended.
    play (0);
}

void AudioPlayer::play (int position)
{
    const juce::ScopedLock sl (previewLock);
    const auto length = preview != nullptr ? preview->getNumSamples() : 0;

    if (position < 0 || position > length || length == 0)
        return;

    command (true, position);
}

void AudioPlayer::play (const juce::URL& url)
{
    if (! currentURL.isEmpty() && currentURL == url)
    {
        // A second click while the item is still on its way changes nothing.
        if (isLoading())
            return;

        if (isPlaying())
        {
            play (0);
            return;
        }
    }

    // The same address is fetched again once it has ended or was stopped. unload returns early
    // after stopping something, so the address and file are set here in either case.
    unload();
    currentURL = url;
    loadedFile = juce::File();
    request (url, {});
}

void AudioPlayer::stop() noexcept
{
    // A delivery already past its check holds the lock and starts its preview first; the stop
    // below then overrides it.
    dropLoad();

    const juce::ScopedLock sl (previewLock);
    command (false, playPosition.load());
}

void AudioPlayer::unload()
{
    // While something plays, this only stops it and keeps the item's names; they are cleared by a
    // call made when nothing plays.
    if (isPlaying())
    {
        stop();
        return;
    }

    dropLoad();
    currentURL = juce::URL();
    loadedFile = juce::File();
    requestedItem = {};
}

void AudioPlayer::loadFile (const juce::File& file)
{
    // The file loaded, or on its way, is not read again; one whose load was dropped is.
    if (preparedRate.load() == 0 || (file == loadedFile && (isLoading() || getPreviewLength() > 0)))
        return;

    currentURL = juce::URL();
    loadedFile = file.existsAsFile() ? file : juce::File();
    request ({}, loadedFile);
}

//==============================================================================
void AudioPlayer::request (const juce::URL& url, const juce::File& file)
{
    const auto rate = preparedRate.load();
    const auto wanted = rate > 0 && (url.isEmpty() ? file != juce::File() : ServiceEndpoint::isAllowedAddress (url));

    // 0 stands for no request.
    if (wanted && ++lastGeneration == 0)
        ++lastGeneration;

    PreviewRequest next { url, file, rate, previewLengthLimit.load(), wanted ? lastGeneration : 0u };

    {
        // From here on only this request may start a preview.
        const juce::ScopedLock sl (previewLock);
        // Set before the loader gets the request, so even an immediate delivery finds its number.
        // A refused request still silences and removes the old preview.
        awaited = wanted ? next.generation : 0u;
        command (false, 0);
        publish (nullptr);
    }

    if (wanted)
        loader.load (std::move (next));
    else
        loader.cancel();
}

void AudioPlayer::dropLoad()
{
    if (awaited.exchange (0) != 0)
        loader.cancel();
}

void AudioPlayer::delivered (const PreviewRequest& done, std::unique_ptr<juce::AudioBuffer<float>> decoded)
{
    {
        const juce::ScopedLock sl (previewLock);
        // With request 8 awaited, a late delivery of 7 is dropped here, as is one whose load
        // dropLoad gave up.
        if (awaited.load() != done.generation)
            return;

        awaited = 0;
        if (decoded == nullptr)
            return;

        command (false, 0);
        publish (std::move (decoded));

        // Decoding always starts the preview.
        command (true, 0);
    }

    // Reached only when a preview was started; failed or outdated loads send no message.
    sendChangeMessage();
}

//==============================================================================
bool AudioPlayer::isPlaying() const noexcept
{
    return (transport.load (std::memory_order_acquire) & 1u) != 0;
}

juce::String AudioPlayer::getPlayingItem() const
{
    if (! isPlaying())
        return {};

    if (! currentURL.isEmpty())
        return currentURL.toString (true);

    return loadedFile.existsAsFile() ? loadedFile.getFullPathName() : juce::String();
}

bool AudioPlayer::isFileLoaded() const
{
    return loadedFile != juce::File() && loadedFile.existsAsFile();
}

int AudioPlayer::getPreviewLength() const noexcept
{
    // The loader's thread can swap the preview in delivered, so even reading its length needs the
    // lock.
    const juce::ScopedLock sl (previewLock);
    return preview != nullptr ? preview->getNumSamples() : 0;
}

int AudioPlayer::getPreviewChannels() const noexcept
{
    const juce::ScopedLock sl (previewLock);
    return preview != nullptr ? preview->getNumChannels() : 0;
}
