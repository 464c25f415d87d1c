/*
 * Decodes a FLAC stream one frame at a time into a buffer and serves reads by copying out of it.
 * libFLAC calls the static callbacks, which reach the reader through their data pointer: bytes
 * come in through Stream, and decoded frames go to takeFrame(), which checks them before storing
 * them. start() has to succeed before anything is decoded, since it makes the decoder and sizes
 * the buffer. readSamples() decodes on when the wanted frame follows the buffered ones and seeks
 * otherwise. The flags for damage and for an ended stream are never cleared once set.
 */
#include "FlacFileReader.h"

#include <cstring>

/** The file as libFLAC is handed it, ending for good at the first seek outside the file or
    read without progress before its end. */
class FlacFileReader::Stream final
{
public:
    explicit Stream (const juce::File& file) : in (file) {}

    bool openedOk() const noexcept               { return in.openedOk(); }
    bool hasEnded() const noexcept               { return ended; }

    juce::int64 getTotalLength()                 { return in.getTotalLength(); }
    juce::int64 getPosition()                    { return in.getPosition(); }
    bool isExhausted()                           { return ended || in.isExhausted(); }

    // The position is compared unsigned before it is cast, so a huge value cannot turn negative
    // and slip through. The exact end of the file is still a valid position.
    bool setPosition (juce::uint64 position)
    {
        if (ended || position > (juce::uint64) in.getTotalLength() || ! in.setPosition ((juce::int64) position))
            ended = true;

        return ! ended;
    }

    size_t read (void* destination, size_t bytes)
    {
        if (ended)
            return 0;

        // FileInputStream takes an int count, so one read is capped at 2^30 bytes. A negative
        // result becomes 0 here, as it would otherwise turn into an enormous size_t.
        const auto got = juce::jmax (0, in.read (destination, (int) juce::jmin (bytes, (size_t) 1 << 30)));

        if (got == 0 && bytes > 0 && ! in.isExhausted())
            ended = true;

        return (size_t) got;
    }

private:
    juce::FileInputStream in;
    bool ended = false;
};

FlacFileReader::FlacFileReader (const juce::File& file)
    : juce::AudioFormatReader (nullptr, "FLAC file"),
      stream (std::make_unique<Stream> (file))
{
}

FlacFileReader::~FlacFileReader() = default;

// A block may be shorter than the maximum, as a stream's last one usually is, but not longer:
// takeFrame() writes it into a buffer with room for max_blocksize samples per channel.
bool FlacFileReader::hasStreamShape (const FLAC__FrameHeader& frame, const FLAC__StreamMetadata_StreamInfo& info) noexcept
{
    return frame.channels == info.channels
        && frame.bits_per_sample == info.bits_per_sample
        && frame.sample_rate == info.sample_rate
        && frame.blocksize <= info.max_blocksize;
}

bool FlacFileReader::start()
{
    if (! stream->openedOk())
        return false;

    decoder.reset (FLAC__stream_decoder_new());

    // Processing the metadata calls onMetadata(), which sets info and hasInfo. Everything below is
    // taken from that info.
    if (decoder == nullptr
         || FLAC__stream_decoder_init_stream (decoder.get(), onRead, onSeek, onTell, onLength, onEnd, onFrame, onMetadata, onError, this)
              != FLAC__STREAM_DECODER_INIT_STATUS_OK
         || ! FLAC__stream_decoder_process_until_end_of_metadata (decoder.get())
         || ! hasInfo)
        return false;

    sampleRate = info.sample_rate;
    bitsPerSample = info.bits_per_sample;
    numChannels = info.channels;
    lengthInSamples = (juce::int64) info.total_samples;
    usesFloatingPointData = false;

    // Stereo with blocks of up to 4096 gets 8192 ints, the second channel starting at index 4096.
    decoded.malloc ((size_t) info.channels * info.max_blocksize);
    return true;
}

std::unique_ptr<juce::AudioFormatReader> FlacFileReader::open (const juce::File& file)
{
    std::unique_ptr<FlacFileReader> reader (new FlacFileReader (file));

    if (! reader->start())
        return {};

    // The first frame shows whether the frames are what the header says; a stream without
    // frames opens, to be refused for holding none.
    if (! reader->decodeNext() && reader->damaged)
        return {};

    // A STREAMINFO total of 0 means the length is unknown. Counting runs on a second reader, so
    // this one keeps its place and its decoded first frame.
    if (reader->lengthInSamples == 0)
        reader->lengthInSamples = countFrames (file);

    return reader;
}

juce::int64 FlacFileReader::countFrames (const juce::File& file)
{
    FlacFileReader reader (file);

    if (! reader.start())
        return 0;

    // From here takeFrame() only adds up block sizes. A frame it refuses aborts the decoder, so
    // counted keeps the total up to that point.
    reader.counting = true;
    FLAC__stream_decoder_process_until_end_of_stream (reader.decoder.get());
    return reader.counted;
}

FLAC__StreamDecoderWriteStatus FlacFileReader::onFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const buffer[], void* data)
{
    return static_cast<FlacFileReader*> (data)->takeFrame (*frame, buffer) ? FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE
                                                                           : FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
}

// Runs inside the libFLAC calls made by decodeNext(), seekTo() and countFrames(). Returning false
// makes onFrame() abort the decoder.
bool FlacFileReader::takeFrame (const FLAC__Frame& frame, const FLAC__int32* const buffer[]) noexcept
{
    const auto& header = frame.header;

    // Only the frame asked for, of the stream's shape: anything else is damage libFLAC took for a frame.
    if (! hasStreamShape (header, info) || header.number_type != FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER
         || (juce::int64) header.number.sample_number != (counting ? counted : expectedStart))
    {
        damaged = true;
        return false;
    }

    if (counting)
    {
        counted += header.blocksize;
        return true;
    }

    // Moves the sample to the top of the 32 bits: for 16-bit audio the shift is 16, so 1 becomes
    // 65536 and -1 becomes -65536. The shift is done unsigned, as shifting a negative int left was
    // undefined before C++20.
    const auto shift = 32 - (int) info.bits_per_sample;
    const auto frames = (int) header.blocksize;

    for (unsigned int channel = 0; channel < info.channels; ++channel)
    {
        auto* to = decoded.get() + (size_t) channel * info.max_blocksize;

        for (int i = 0; i < frames; ++i)
            to[i] = (int) ((juce::uint32) buffer[channel][i] << shift);
    }

    decodedStart = expectedStart;
    decodedFrames = frames;
    return true;
}

bool FlacFileReader::decodeNext()
{
    if (damaged)
        return false;

    // After a buffer holding frames 0 to 4095, both positions become 4096. Zeroing the count
    // empties the buffered range, so a failed decode cannot leave old samples to be served under
    // the new position.
    expectedStart = decodedStart = decodedStart + decodedFrames;
    decodedFrames = 0;

    // libFLAC also reports success when it meets the end of the stream without a frame, so the
    // result rests on whether takeFrame() filled the buffer.
    if (! FLAC__stream_decoder_process_single (decoder.get()) || damaged)
        return false;

    return decodedFrames > 0;
}

bool FlacFileReader::seekTo (juce::int64 frame)
{
    if (damaged)
        return false;

    // Set before the seek, because libFLAC delivers the target's frame from within it. That frame
    // arrives trimmed to begin at the target: seeking to 5000 in a block of 4096 to 8191 gives
    // 3192 frames starting at 5000, which passes the position check.
    expectedStart = decodedStart = frame;
    decodedFrames = 0;

    if (FLAC__stream_decoder_seek_absolute (decoder.get(), (FLAC__uint64) frame) && decodedFrames > 0)
        return true;

    // A decoder whose seek failed takes no more frames until it is flushed.
    if (FLAC__stream_decoder_get_state (decoder.get()) == FLAC__STREAM_DECODER_SEEK_ERROR)
        FLAC__stream_decoder_flush (decoder.get());

    return false;
}

bool FlacFileReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                  juce::int64 startSampleInFile, int numSamples)
{
    auto at = startSampleInFile;
    auto done = 0;
    auto ok = true;

    // Each pass either copies what the buffer holds or refills it. Asking for 200 frames from 4000
    // with 0 to 4095 buffered copies 96, decodes the next block, then copies the other 104.
    while (done < numSamples)
    {
        const auto end = decodedStart + decodedFrames;

        if (at >= decodedStart && at < end)
        {
            const auto n = (int) juce::jmin ((juce::int64) (numSamples - done), end - at);

            for (int channel = 0; channel < juce::jmin (numDestChannels, (int) info.channels); ++channel)
                if (auto* dest = destChannels[channel])
                    std::memcpy (dest + startOffsetInDestBuffer + done,
                                 decoded.get() + (size_t) channel * info.max_blocksize + (at - decodedStart),
                                 sizeof (int) * (size_t) n);

            at += n;
            done += n;
            continue;
        }

        // What lies past the audio the header counts is silence; what cannot be decoded is
        // silence too, and the read says so.
        if (at >= lengthInSamples)
            break;

        if (! (at == end ? decodeNext() : seekTo (at)))
        {
            // A stream that ends cleanly before the header's frame count is still a good read,
            // with silence for the rest. Damage, an ended Stream or any other decoder state is a
            // failure.
            ok = ! damaged && ! stream->hasEnded()
                 && FLAC__stream_decoder_get_state (decoder.get()) == FLAC__STREAM_DECODER_END_OF_STREAM;
            break;
        }
    }

    // Only the part after the frames already copied is silenced.
    if (done < numSamples)
        for (int channel = 0; channel < numDestChannels; ++channel)
            if (auto* dest = destChannels[channel])
                std::memset (dest + startOffsetInDestBuffer + done, 0, sizeof (int) * (size_t) (numSamples - done));

    return ok && ! stream->hasEnded();
}

void FlacFileReader::onMetadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* data)
{
    auto& reader = *static_cast<FlacFileReader*> (data);

    if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
        return;

    const auto& info = metadata->data.stream_info;

    // libFLAC reads any numbers here: a reader sizes its frame buffer and its samples by them.
    if (info.channels >= 1 && info.channels <= FLAC__MAX_CHANNELS && info.bits_per_sample >= 4 && info.bits_per_sample <= 32
         && info.sample_rate > 0 && info.max_blocksize >= 16)
    {
        // Copied, because the metadata belongs to libFLAC and is valid only during the callback. A
        // block that fails the check leaves hasInfo false, which makes start() fail.
        reader.info = info;
        reader.hasInfo = true;
    }
}

FLAC__StreamDecoderReadStatus FlacFileReader::onRead (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* data)
{
    auto& in = *static_cast<FlacFileReader*> (data)->stream;
    *bytes = in.read (buffer, *bytes);

    if (*bytes > 0)
        return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;

    // An abort keeps a broken stream distinct from a normal end, which readSamples() relies on to
    // choose its result.
    return in.hasEnded() ? FLAC__STREAM_DECODER_READ_STATUS_ABORT : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
}

FLAC__StreamDecoderSeekStatus FlacFileReader::onSeek (const FLAC__StreamDecoder*, FLAC__uint64 position, void* data)
{
    return static_cast<FlacFileReader*> (data)->stream->setPosition (position) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                                                              : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
}

FLAC__StreamDecoderTellStatus FlacFileReader::onTell (const FLAC__StreamDecoder*, FLAC__uint64* position, void* data)
{
    *position = (FLAC__uint64) static_cast<FlacFileReader*> (data)->stream->getPosition();
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus FlacFileReader::onLength (const FLAC__StreamDecoder*, FLAC__uint64* length, void* data)
{
    *length = (FLAC__uint64) static_cast<FlacFileReader*> (data)->stream->getTotalLength();
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

// Also true once the Stream has ended, so libFLAC stops looking for more data.
FLAC__bool FlacFileReader::onEnd (const FLAC__StreamDecoder*, void* data)
{
    return static_cast<FlacFileReader*> (data)->stream->isExhausted();
}
