#include "PreviewLoader.h"

#include "framework/AudioFileOpener.h"
#include "framework/AudioSanity.h"
#include "online/ServiceStream.h"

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

PreviewLoader::PreviewLoader (Delivery d) : LatestJobThread ("Preview Loader"), deliver (std::move (d))
{
}

PreviewLoader::~PreviewLoader()
{
    cancel();
    stopForDestruction();
}

void PreviewLoader::load (PreviewRequest request)
{
    latest = request.generation;
    submit (std::move (request));
    abortStaleFetch();
}

void PreviewLoader::cancel()
{
    // No request has generation 0: whatever is fetched now is stale.
    latest = 0;
    LatestJobThread::cancel();
    abortStaleFetch();
}

void PreviewLoader::abortStaleFetch()
{
    const juce::ScopedLock sl (fetchLock);
    if (fetching != nullptr && fetchingGeneration != latest.load())
        fetching->cancel();
}

//==============================================================================
void PreviewLoader::perform (PreviewRequest& request)
{
    std::unique_ptr<juce::AudioBuffer<float>> preview;

    if (request.url.isEmpty())
    {
        if (! isJobCancelled())
            preview = decode (request.file, request.file.getFullPathName(), request.rate, request.limit);
    }
    else
    {
        // The opener's checks read files: the bytes are one for as long as they are decoded,
        // named as the item is, as its name may be all that says what it holds.
        const juce::TemporaryFile temporary (plainExtensionOf (request.url));

        if (fetch (request, temporary.getFile()) && ! isJobCancelled())
            preview = decode (temporary.getFile(), request.url.toString (true), request.rate, request.limit);
    }

    if (isJobCancelled())
        preview.reset();

    deliver (request, std::move (preview));
}

bool PreviewLoader::fetch (const PreviewRequest& request, const juce::File& into)
{
    // Redirects are followed by the service's own rule, each new address checked before it is
    // contacted, never left to curl.
    ServiceStream connection (request.url, false, webTimeoutMs);
    const auto item = request.url.toString (true);

    {
        const juce::ScopedLock sl (fetchLock);
        if (isJobCancelled() || request.generation != latest.load())
            return false;

        fetching = &connection;
        fetchingGeneration = request.generation;
    }

    struct Unregister
    {
        PreviewLoader& loader;
        ~Unregister()
        {
            const juce::ScopedLock sl (loader.fetchLock);
            loader.fetching = nullptr;
        }
    } unregister { *this };

    if (! connection.connect (nullptr))
    {
        if (! isJobCancelled())
            juce::Logger::writeToLog ("Preview: " + item + ": " + connection.getError() + "; not played");
        return false;
    }

    auto& stream = connection.getStream();

    if (const auto status = stream.getStatusCode(); status < 200 || status >= 300)
    {
        juce::Logger::writeToLog ("Preview: " + item + ": HTTP " + juce::String (status) + "; not played");
        return false;
    }

    // Only the beginning is needed: ten bytes per sample of the preview is room for any
    // format's header and three seconds of uncompressed stereo.
    const auto maxBytes = (size_t) request.limit * 10;
    juce::MemoryBlock data;
    data.ensureSize (maxBytes);
    size_t got = 0;

    while (got < maxBytes && ! stream.isExhausted() && ! isJobCancelled())
    {
        const auto n = stream.read (static_cast<char*> (data.getData()) + got, (int) (maxBytes - got));
        if (n <= 0)
            break;
        got += (size_t) n;
    }

    return ! isJobCancelled() && into.replaceWithData (data.getData(), got);
}

//==============================================================================
std::unique_ptr<juce::AudioBuffer<float>> PreviewLoader::decode (const juce::File& file, const juce::String& item, int rate, int limit)
{
    if (rate <= 0)
        return {};

    // Only what the opener takes is decoded: a pipe named like audio would block this thread,
    // and a damaged file would take the host down.
    AudioFileOpener::Opened opened;
    if (const auto refused = AudioFileOpener::open (file, opened); refused.failed())
    {
        const auto why = refused.getErrorMessage().fromFirstOccurrenceOf (file.getFullPathName() + ": ", false, false);
        juce::Logger::writeToLog ("Preview: " + item + ": " + why + "; not played");
        return {};
    }

    auto& reader = *opened.reader;

    // No more of the source than makes limit samples at the working rate either: a file far
    // below that rate (8 kHz at 192 kHz) would otherwise make a preview many times as long,
    // and as large.
    const auto n = (int) juce::jmin ((double) opened.frames, (double) limit, std::floor (limit * reader.sampleRate / rate));
    if (n <= 0)
        return {};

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

    return decoded;
}
