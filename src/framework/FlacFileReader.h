#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <FLAC/stream_decoder.h>

#include <memory>

/** A FLAC file read through libFLAC, made so that every read ends and no frame is taken for
    more than it holds.

    - To read from the middle of a stream libFLAC searches it between the points its seek table
      gives: a position past 2^31 that a damaged seek table leads to, or a read that makes no
      progress before the end of the file, ends the stream for good (libFLAC meets the end and
      gives up), where the search would otherwise run for ever.
    - Every frame must have the shape the STREAMINFO block gives: its channels, sample size and
      rate, and no more frames than the largest block it declares. libFLAC decodes a frame of
      any shape and hands over as many channels as the frame has, while a reader sized by the
      header copies as many as the header says: a mono frame under a stereo STREAMINFO would be
      read through pointers libFLAC never set. A frame of another shape, or one that is not
      the frame asked for, damages the reader for good: the read that met it, and every read
      after it, returns false with silence in its place.

    Samples come as JUCE's integer readers give them: left-justified 32-bit integers.

    Reads from one thread at a time, as every reader; owns its file stream, its decoder and the
    buffer of one decoded frame (allocated when it opens, so a read allocates nothing). */
class FlacFileReader final : public juce::AudioFormatReader
{
public:
    /** A reader of the file, or null when it is not a FLAC stream, its STREAMINFO holds no
        audio libFLAC decodes, or its first frame is not of the STREAMINFO's shape. A stream
        whose STREAMINFO gives no frame count is counted as countFrames() does. */
    static std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file);

    /** The frames the file's audio decodes to, counting every frame from the first up to the
        end of the stream or the first frame that is damaged (0 when it does not open). */
    static juce::int64 countFrames (const juce::File& file);

    /** Whether a frame has the shape the stream's STREAMINFO declares. */
    static bool hasStreamShape (const FLAC__FrameHeader& frame, const FLAC__StreamMetadata_StreamInfo& info) noexcept;

    ~FlacFileReader() override;

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    class Stream;
    struct DecoderDeleter { void operator() (FLAC__StreamDecoder* d) const noexcept { FLAC__stream_decoder_delete (d); } };

    explicit FlacFileReader (const juce::File& file);

    /** Opens the decoder and reads the metadata; false when the stream has no usable STREAMINFO. */
    bool start();

    /** Decodes the next frame into the buffer, which must then start where the last one ended
        (at `from` after a seek). False when nothing was decoded or the reader is damaged. */
    bool decodeNext();
    bool seekTo (juce::int64 frame);
    bool takeFrame (const FLAC__Frame& frame, const FLAC__int32* const buffer[]) noexcept;

    static FLAC__StreamDecoderReadStatus onRead (const FLAC__StreamDecoder*, FLAC__byte[], size_t*, void*);
    static FLAC__StreamDecoderSeekStatus onSeek (const FLAC__StreamDecoder*, FLAC__uint64, void*);
    static FLAC__StreamDecoderTellStatus onTell (const FLAC__StreamDecoder*, FLAC__uint64*, void*);
    static FLAC__StreamDecoderLengthStatus onLength (const FLAC__StreamDecoder*, FLAC__uint64*, void*);
    static FLAC__bool onEnd (const FLAC__StreamDecoder*, void*);
    static FLAC__StreamDecoderWriteStatus onFrame (const FLAC__StreamDecoder*, const FLAC__Frame*, const FLAC__int32* const[], void*);
    static void onMetadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata*, void*);
    static void onError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    std::unique_ptr<Stream> stream;
    std::unique_ptr<FLAC__StreamDecoder, DecoderDeleter> decoder;
    FLAC__StreamMetadata_StreamInfo info {};
    bool hasInfo = false, damaged = false, counting = false;

    juce::HeapBlock<int> decoded;            // one frame: channel after channel, info.max_blocksize each
    juce::int64 decodedStart = 0, expectedStart = 0, counted = 0;
    int decodedFrames = 0;

    JUCE_DECLARE_NON_COPYABLE (FlacFileReader)
};
