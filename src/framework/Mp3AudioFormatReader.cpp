#include "Mp3AudioFormatReader.h"

#include "MpegAudioSignature.h"

#include <mpg123.h>

#include <climits>
#include <cstdio>

namespace
{
    /** libmpg123's reader on the JUCE stream handed to it as its handle. */
    mpg123_ssize_t readMp3Stream (void* stream, void* destination, size_t bytes)
    {
        return static_cast<juce::InputStream*> (stream)->read (destination, (int) juce::jmin (bytes, (size_t) INT_MAX));
    }

    off_t seekMp3Stream (void* stream, off_t offset, int whence)
    {
        auto& in = *static_cast<juce::InputStream*> (stream);
        const auto base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? in.getPosition() : in.getTotalLength();

        if (base < 0 || base + offset < 0 || ! in.setPosition (base + offset))
            return -1;

        return (off_t) in.getPosition();
    }

    /** Frames a decode must run through before the first sample it gives is the one a decode
        from the start gives. A layer III frame's data may begin up to 511 bytes (MPEG-1) or
        255 bytes (MPEG-2 and 2.5) back, in the frames before it, and it overlaps with the one
        before it: so the reach is that many bytes of the smallest frames the stream's version
        and rate allow (the lowest bit rate, which a variable bit rate reaches in silence),
        plus one. Layers I and II keep only the filter bank's 512 samples from frame to frame. */
    int mp3FramesBeforeAStart (const mpg123_frameinfo2& info)
    {
        if (info.layer != 3)
            return 2;

        const auto mpeg1 = info.version == MPG123_1_0;
        const auto mono = info.mode == MPG123_M_MONO;
        const auto smallestFrame = (int) ((mpeg1 ? 144 * 32000 : 72 * 8000) / juce::jmax (1L, info.rate));
        const auto sideInformation = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
        const auto dataPerFrame = juce::jmax (1, smallestFrame - 4 - 2 - sideInformation);   // less header and checksum
        const auto reservoir = mpeg1 ? 511 : 255;

        return (reservoir + dataPerFrame - 1) / dataPerFrame + 1;
    }

    /** Makes the decoder give floats at any rate libmpg123 decodes, in the channel counts
        given (MPG123_MONO, MPG123_STEREO or both), never anything else. */
    bool takeFloatsAtEveryRate (mpg123_handle* handle, int channels)
    {
        if (mpg123_format_none (handle) != MPG123_OK)
            return false;

        const long* rates = nullptr;
        size_t numRates = 0;
        mpg123_rates (&rates, &numRates);

        for (size_t i = 0; i < numRates; ++i)
            mpg123_format (handle, rates[i], channels, MPG123_ENC_FLOAT_32);

        return true;
    }
}

void Mp3AudioFormatReader::DecoderDeleter::operator() (mpg123_handle_struct* handle) const noexcept
{
    mpg123_delete (handle);
}

std::unique_ptr<Mp3AudioFormatReader> Mp3AudioFormatReader::create (juce::InputStream* stream, bool deleteStreamIfRefused)
{
    if (stream == nullptr)
        return {};

    std::unique_ptr<Mp3AudioFormatReader> reader (new Mp3AudioFormatReader (stream));
    if (const auto start = MpegAudioSignature::audioStart (*stream); start >= 0 && reader->openDecoder (start))
        return reader;

    // The decoder, which reads through the stream, goes first.
    reader->decoder.reset();
    reader->audio.reset();

    if (! deleteStreamIfRefused)
        reader->input = nullptr;

    return {};
}

Mp3AudioFormatReader::Mp3AudioFormatReader (juce::InputStream* stream)
    : juce::AudioFormatReader (stream, formatName)
{
}

Mp3AudioFormatReader::~Mp3AudioFormatReader()
{
    // The decoder reads through the stream that the base class deletes.
    decoder.reset();
}

bool Mp3AudioFormatReader::openDecoder (juce::int64 audioStart)
{
    audio.emplace (input, audioStart, -1, false);

    // Files joined end to end (podcasts, audiobooks) read to the end of their last part, with
    // each part's encoder delay and padding kept: told to read no stream of joined parts,
    // libmpg123 stops where the first part's Info header says it ends, and gapless, it takes
    // the first part's padding off the end of the last. A part at another rate than the
    // first's cannot give the format the reader reports: such a file reads only as far as its
    // first part, as before it was joined. So does a stream whose frames change length (a
    // layer or MPEG version of the same rate) where libmpg123 sees no second part, as its
    // longer frames may not be decoded.
    if (! startDecoder (Decode::gapless))
        return false;

    const auto joined = isJoined();
    if (! startDecoder (! keepsItsFormat() ? Decode::firstPart : joined ? Decode::joinedParts : Decode::gapless))
        return false;

    auto* handle = decoder.get();
    long rate = 0;
    int channels = 0, encoding = 0;
    const auto length = mpg123_length (handle);
    mpg123_frameinfo2 info {};
    if (mpg123_getformat (handle, &rate, &channels, &encoding) != MPG123_OK || length < 0 || mpg123_info (handle, &info) != MPG123_OK)
        return false;

    sampleRate = (double) rate;
    numChannels = (unsigned int) channels;
    bitsPerSample = 32;
    usesFloatingPointData = true;
    lengthInSamples = (juce::int64) length;
    leadIn = (juce::int64) mp3FramesBeforeAStart (info) * juce::jmax (1, mpg123_spf (handle));
    decoded.malloc ((size_t) (decodedCapacity * channels));
    return true;
}

bool Mp3AudioFormatReader::startDecoder (Decode decode)
{
    int error = MPG123_OK;
    decoder.reset (mpg123_new (nullptr, &error));
    if (decoder == nullptr)
        return false;

    auto* handle = decoder.get();

    // Floats at the stream's own rate and channels, never resampled; tags are skipped, not read.
    const auto flags = MPG123_QUIET | MPG123_FORCE_FLOAT | MPG123_SKIP_ID3V2
                     | (decode == Decode::joinedParts ? 0 : MPG123_GAPLESS)
                     | (decode == Decode::firstPart ? MPG123_NO_FRANKENSTEIN : 0);
    if (mpg123_param (handle, MPG123_FLAGS, flags, 0.0) != MPG123_OK || ! takeFloatsAtEveryRate (handle, MPG123_MONO | MPG123_STEREO))
        return false;

    if (! audio->setPosition (0)
        || mpg123_replace_reader_handle (handle, readMp3Stream, seekMp3Stream, nullptr) != MPG123_OK
        || mpg123_open_handle (handle, static_cast<juce::InputStream*> (&*audio)) != MPG123_OK)
        return false;

    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat (handle, &rate, &channels, &encoding) != MPG123_OK || encoding != MPG123_ENC_FLOAT_32
        || channels < 1 || channels > 2)
        return false;

    // The format of the first frame only: a later part in the other channel count is
    // converted to it, one at another rate cannot be.
    if (mpg123_format_none (handle) != MPG123_OK || mpg123_format (handle, rate, channels, MPG123_ENC_FLOAT_32) != MPG123_OK)
        return false;

    // Every frame counted: a Xing or Info count is not believed over the file.
    return mpg123_scan (handle) == MPG123_OK;
}

bool Mp3AudioFormatReader::isJoined() const noexcept
{
    long joined = 0;
    return mpg123_getstate (decoder.get(), MPG123_FRANKENSTEIN, &joined, nullptr) == MPG123_OK && joined != 0;
}

bool Mp3AudioFormatReader::keepsItsFormat()
{
    // The frames are parsed, not decoded. The decoder takes the first frame's channel count
    // at any rate, so that only a frame at another rate is a new format. It holds the samples
    // of one frame of the first one's length: after a seek, libmpg123 decodes a frame of more
    // samples (another layer or MPEG version) into that space and past its end.
    auto* handle = decoder.get();
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat (handle, &rate, &channels, &encoding) != MPG123_OK || ! takeFloatsAtEveryRate (handle, channels))
        return false;

    const auto samplesPerFrame = mpg123_spf (handle);
    int result = MPG123_OK;
    while ((result = mpg123_framebyframe_next (handle)) == MPG123_OK)
        if (mpg123_spf (handle) != samplesPerFrame)
            return false;

    return result == MPG123_DONE;
}

bool Mp3AudioFormatReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                        juce::int64 startSampleInFile, int numSamples)
{
    clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile,
                                       numSamples, lengthInSamples);

    const auto clearRest = [&]
    {
        for (int c = 0; c < numDestChannels; ++c)
            if (destChannels[c] != nullptr)
                juce::zeromem (destChannels[c] + startOffsetInDestBuffer, sizeof (float) * (size_t) juce::jmax (0, numSamples));
    };

    if (numSamples <= 0)
        return true;

    if (startSampleInFile != position && ! moveTo (startSampleInFile))
    {
        clearRest();
        return false;
    }

    const auto channels = (int) numChannels;

    while (numSamples > 0)
    {
        const auto got = decode (numSamples);
        if (got == 0)
        {
            // The stream ended before its counted length: it changed or broke since it was
            // counted. What it does not give is silence.
            clearRest();
            return false;
        }

        for (int c = 0; c < numDestChannels; ++c)
        {
            if (destChannels[c] == nullptr)
                continue;

            auto* out = reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer;
            const auto* in = decoded.get() + juce::jmin (c, channels - 1);

            for (int i = 0; i < got; ++i)
                out[i] = in[i * channels];
        }

        startOffsetInDestBuffer += got;
        numSamples -= got;
    }

    return true;
}

bool Mp3AudioFormatReader::moveTo (juce::int64 sample)
{
    // Going on decoding is what a decode from the start does; it costs no more than the
    // lead-in a new start would decode.
    if (position >= 0 && sample > position && sample - position <= leadIn)
        return skip (sample - position);

    const auto start = juce::jmax ((juce::int64) 0, sample - leadIn);
    if (mpg123_seek (decoder.get(), (off_t) start, SEEK_SET) != (off_t) start)
    {
        position = -1;
        return false;
    }

    position = start;
    return skip (sample - start);
}

bool Mp3AudioFormatReader::skip (juce::int64 frames)
{
    while (frames > 0)
    {
        const auto got = decode ((int) juce::jmin (frames, (juce::int64) decodedCapacity));
        if (got == 0)
            return false;

        frames -= got;
    }

    return true;
}

int Mp3AudioFormatReader::decode (int maxFrames)
{
    const auto frameBytes = sizeof (float) * numChannels;
    size_t bytes = 0;
    mpg123_read (decoder.get(), decoded.get(), (size_t) juce::jmin (maxFrames, decodedCapacity) * frameBytes, &bytes);

    const auto got = (int) (bytes / frameBytes);
    position = got > 0 ? position + got : -1;
    return got;
}
