#include "PreviewPlayer.h"

#include "framework/AudioFileOpener.h"
#include "framework/AudioSanity.h"
#include "online/ServiceEndpoint.h"
#include "online/ServiceStream.h"

#include <thread>

namespace
{
    /** The extension of the item's name when it is a plain one (".mp3"), else none. */
    juce::String plainExtensionOf (const juce::URL& url)
    {
        const auto extension = juce::File::createLegalFileName (url.getFileName()).fromLastOccurrenceOf (".", true, false);
        const auto plain = extension.length() <= 8 && extension.substring (1).containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
        return plain ? extension : juce::String();
    }
}

AudioPlayer::AudioPlayer() = default;

AudioPlayer::~AudioPlayer()
{
    command (false, 0);
    publish (nullptr);
}

void AudioPlayer::prepareToPlay (int, double sampleRate)
{
    const auto rate = (int) sampleRate;
    preparedRate = rate;
    previewLengthLimit = rate * 3;
}

//==============================================================================
void AudioPlayer::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    auto state = transport.load (std::memory_order_acquire);
    if ((state & 1u) == 0 || info.buffer == nullptr)
        return;

    blocksReading.fetch_add (1);
    const auto* source = live.load();

    auto position = playPosition.load();
    if (commandSeen.exchange (state >> 1) != (state >> 1))
        position = startPosition.load();

    const auto length = source != nullptr ? source->getNumSamples() : 0;
    const auto wanted = info.numSamples;
    const auto ends = length == 0 || source->getNumChannels() == 0 || position >= length || position + wanted >= length;

    if (length > 0 && position < length && wanted > 0)
    {
        const auto count = juce::jmin (wanted, length - position);

        for (int c = 0; c < info.buffer->getNumChannels(); ++c)
            info.buffer->addFrom (c, info.startSample, *source, c % source->getNumChannels(), position, count);
    }

    blocksReading.fetch_sub (1);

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

void AudioPlayer::command (bool play, int position) noexcept
{
    startPosition = position;
    playPosition = position;

    const auto count = (transport.load() >> 1) + 1;
    transport.store ((count << 1) | (play ? 1u : 0u), std::memory_order_release);
}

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
    if (position < 0 || position > getPreviewLength() || getPreviewLength() == 0)
        return;

    command (true, position);
}

void AudioPlayer::play (const juce::URL& url)
{
    if (isPlaying() && ! currentURL.isEmpty() && currentURL == url)
    {
        play (0);
        return;
    }

    unload();
    command (false, 0);
    publish (nullptr);
    currentURL = url;
    loadedFile = juce::File();

    if (preparedRate.load() == 0 || ! ServiceEndpoint::isAllowedAddress (url))
        return;

    // Redirects are followed by the service's own rule, each new address checked before it is
    // contacted, never left to curl.
    ServiceStream connection (url, false, webTimeoutMs);
    const auto item = url.toString (true);

    if (! connection.connect (nullptr))
    {
        juce::Logger::writeToLog ("Preview: " + item + ": " + connection.getError() + "; not played");
        return;
    }

    auto& stream = connection.getStream();

    if (const auto status = stream.getStatusCode(); status < 200 || status >= 300)
    {
        juce::Logger::writeToLog ("Preview: " + item + ": HTTP " + juce::String (status) + "; not played");
        return;
    }

    // Only the beginning is needed: ten bytes per sample of the preview is room for any
    // format's header and three seconds of uncompressed stereo.
    const auto maxBytes = (size_t) previewLengthLimit.load() * 10;
    juce::MemoryBlock data;
    data.ensureSize (maxBytes);
    size_t got = 0;

    while (got < maxBytes && ! stream.isExhausted())
    {
        const auto n = stream.read (static_cast<char*> (data.getData()) + got, (int) (maxBytes - got));
        if (n <= 0)
            break;
        got += (size_t) n;
    }

    // The opener's checks read files: the bytes are one for as long as they are decoded, named
    // as the item is, as its name may be all that says what it holds.
    const juce::TemporaryFile temporary (plainExtensionOf (url));

    if (temporary.getFile().replaceWithData (data.getData(), got) && readToPreviewBuffer (temporary.getFile(), item))
        sendChangeMessage();
}

void AudioPlayer::stop() noexcept
{
    command (false, playPosition.load());
}

void AudioPlayer::unload()
{
    if (isPlaying())
    {
        stop();
        return;
    }

    currentURL = juce::URL();
    loadedFile = juce::File();
    requestedItem = {};
}

void AudioPlayer::loadFile (const juce::File& file)
{
    if (preparedRate.load() == 0 || file == loadedFile)
        return;

    currentURL = juce::URL();
    command (false, 0);
    publish (nullptr);

    if (! file.existsAsFile())
        return;

    loadedFile = file;

    if (! readToPreviewBuffer (file, file.getFullPathName()))
    {
        requestedItem = {};
        return;
    }

    sendChangeMessage();
}

//==============================================================================
bool AudioPlayer::readToPreviewBuffer (const juce::File& file, const juce::String& item)
{
    const auto rate = preparedRate.load();
    if (rate <= 0)
        return false;

    // Only what the opener takes is decoded: a pipe named like audio would block this thread,
    // and a damaged file would take the host down.
    AudioFileOpener::Opened opened;
    if (const auto refused = AudioFileOpener::open (file, opened); refused.failed())
    {
        const auto why = refused.getErrorMessage().fromFirstOccurrenceOf (file.getFullPathName() + ": ", false, false);
        juce::Logger::writeToLog ("Preview: " + item + ": " + why + "; not played");
        return false;
    }

    auto& reader = *opened.reader;
    const auto n = (int) juce::jmin ((float) opened.frames, (float) previewLengthLimit.load());
    if (n <= 0)
        return false;

    auto decoded = std::make_unique<juce::AudioBuffer<float>> (juce::jmin (2, (int) reader.numChannels), n);
    decoded->clear();
    reader.read (decoded.get(), 0, n, 0, true, true);

    // A clip is audio from outside: what is not audio plays as silence.
    AudioSanity::silenceNonAudio (*decoded, n);

    const auto ratio = (float) reader.sampleRate / (float) rate;

    if (ratio != 1.0f)
    {
        const auto outLength = juce::jmax (0, (int) ((1.0f / ratio) * (float) n));
        auto resampled = std::make_unique<juce::AudioBuffer<float>> (2, outLength);

        for (int c = 0; c < 2; ++c)
        {
            juce::Interpolators::Lagrange interpolator;
            interpolator.process (ratio, decoded->getReadPointer (c % decoded->getNumChannels()),
                                  resampled->getWritePointer (c), outLength, n, 0);
        }

        decoded = std::move (resampled);
    }

    // The preview may cut a sound in the middle: the last moments fade out.
    const auto fade = juce::jmin (decoded->getNumSamples(), (int) (rate * endFadeMs / 1000.0));
    if (fade > 0)
        decoded->applyGainRamp (decoded->getNumSamples() - fade, fade, 1.0f, 0.0f);

    command (false, 0);
    publish (std::move (decoded));

    // Decoding always starts the preview.
    command (true, 0);
    return true;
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
    return preview != nullptr ? preview->getNumSamples() : 0;
}

int AudioPlayer::getPreviewChannels() const noexcept
{
    return preview != nullptr ? preview->getNumChannels() : 0;
}
