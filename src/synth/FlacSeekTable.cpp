/*
 * Copies a FLAC file and gives the copy a new seek table. A first pass decodes the whole source to
 * learn where its frames lie; a second copies the metadata, appends the table as the last block
 * and then copies the frames byte for byte. Both passes must agree on where the audio starts,
 * since the table's offsets count from there. The target is opened only after the source has
 * passed its checks, so a source that fails them leaves it untouched.
 */
#include "FlacSeekTable.h"

#include "framework/FlacFileReader.h"

#include <memory>
#include <vector>

namespace
{
    constexpr int seekTableType = 3;
    // 8 bytes of sample number, 8 of offset and 2 of frame length, as written at the end of the
    // copy.
    constexpr int seekPointBytes = 18;
    constexpr int largestBlock = (1 << 24) - 1;   // a metadata block's length has 24 bits

    struct SeekPoint
    {
        FLAC__uint64 sample = 0;
        FLAC__uint64 offset = 0;   // bytes from the first frame
        int frames = 0;
    };

    /** What the decoder found in the frame it read last. */
    struct FrameSeen
    {
        // Filled from the metadata before the first frame comes, then the measure for every
        // frame's header.
        FLAC__StreamMetadata_StreamInfo info {};
        // seen is cleared before each decoding step; broken, once set, stays set.
        bool seen = false, broken = false;
        FLAC__uint64 sample = 0;
        int frames = 0;
    };

    // Never aborts the decoder: it notes what it saw, and the loop in findFrames() checks broken
    // after each step.
    FLAC__StreamDecoderWriteStatus onFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const[], void* data)
    {
        auto& found = *static_cast<FrameSeen*> (data);
        found.seen = true;
        found.broken = found.broken || frame->header.number_type != FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER
                    || ! FlacFileReader::hasStreamShape (frame->header, found.info);
        found.sample = frame->header.number.sample_number;
        found.frames = (int) frame->header.blocksize;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    void onMetadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* data)
    {
        if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO)
            static_cast<FrameSeen*> (data)->info = metadata->data.stream_info;
    }

    // libFLAC would find the next frame and go on, but a skipped stretch would leave a gap in the
    // table, so one error refuses the stream.
    void onError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data)
    {
        static_cast<FrameSeen*> (data)->broken = true;
    }

    struct DecoderDeleter
    {
        // Also finishes the decoder and closes its file, whichever way findFrames() returns.
        void operator() (FLAC__StreamDecoder* d) const noexcept { FLAC__stream_decoder_delete (d); }
    };

    /** Decodes the whole stream for where its frames lie: the first frame's place in the file,
        and every frame's first sample, place (from the first frame) and length. */
    juce::Result findFrames (const juce::File& source, FLAC__uint64& audioStart, std::vector<SeekPoint>& points)
    {
        const auto broken = juce::Result::fail (source.getFullPathName() + " is not a FLAC stream that decodes whole");
        std::unique_ptr<FLAC__StreamDecoder, DecoderDeleter> owned (FLAC__stream_decoder_new());
        auto* decoder = owned.get();
        FrameSeen found;

        if (decoder == nullptr)
            return juce::Result::fail ("no FLAC decoder");

        // The decoded audio is thrown away, so no checksum of it is worth computing.
        FLAC__stream_decoder_set_md5_checking (decoder, false);

        if (FLAC__stream_decoder_init_file (decoder, source.getFullPathName().toRawUTF8(), onFrame, onMetadata, onError, &found)
                != FLAC__STREAM_DECODER_INIT_STATUS_OK)
            return juce::Result::fail ("cannot read " + source.getFullPathName());

        if (! FLAC__stream_decoder_process_until_end_of_metadata (decoder) || found.broken
            || ! FLAC__stream_decoder_get_decode_position (decoder, &audioStart))
            return broken;

        auto frameStart = audioStart;

        for (;;)
        {
            // Asked once per frame, so a thread told to stop need not wait for a long file.
            if (juce::Thread::currentThreadShouldExit())
                return juce::Result::fail ("stopped before the seek table of " + source.getFileName() + " was made");

            found.seen = false;

            if (! FLAC__stream_decoder_process_single (decoder) || found.broken)
                return broken;

            if (FLAC__stream_decoder_get_state (decoder) == FLAC__STREAM_DECODER_END_OF_STREAM)
                break;

            // A step may end without a frame; sample and frames would then still be those of the
            // frame before.
            if (! found.seen)
                continue;

            // Frames follow each other without a gap: anything else is no stream to index.
            const auto expected = points.empty() ? FLAC__uint64 (0) : points.back().sample + (FLAC__uint64) points.back().frames;
            FLAC__uint64 frameEnd = 0;

            // With frames of 4096, the samples expected are 0, 4096, 8192; a second frame at 8192
            // is refused.
            if (found.sample != expected || found.frames <= 0 || ! FLAC__stream_decoder_get_decode_position (decoder, &frameEnd))
                return broken;

            // The decoder's position after one frame is the start of the next: audio from byte
            // 8000 and a first frame ending at 9500 give the second point offset 1500.
            points.push_back ({ found.sample, frameStart - audioStart, found.frames });
            frameStart = frameEnd;
        }

        return juce::Result::ok();
    }

    /** At most as many points as one metadata block holds: every n-th frame's when there are more. */
    std::vector<SeekPoint> thinnedToFit (std::vector<SeekPoint> points)
    {
        // 16777215 / 18 gives 932067 whole points.
        constexpr size_t most = largestBlock / seekPointBytes;

        if (points.size() <= most)
            return points;

        // Rounded up, so the result always fits: 1000000 points give step 2 and keep 500000, where
        // rounding down would keep them all.
        const auto step = (points.size() + most - 1) / most;
        std::vector<SeekPoint> kept;

        for (size_t i = 0; i < points.size(); i += step)
            kept.push_back (points[i]);

        return kept;
    }
}

namespace FlacSeekTable
{

juce::Result copyWithSeekTable (const juce::File& source, const juce::File& target)
{
    FLAC__uint64 audioStart = 0;
    std::vector<SeekPoint> points;

    if (auto found = findFrames (source, audioStart, points); found.failed())
        return found;

    points = thinnedToFit (std::move (points));

    juce::FileInputStream in (source);
    const auto broken = juce::Result::fail (source.getFullPathName() + " has metadata that cannot be copied");
    char magic[4] {};

    // The marker must be the very first bytes: a file with an ID3 tag in front, which libFLAC
    // skips, is refused here.
    if (! in.openedOk() || in.read (magic, 4) != 4 || std::memcmp (magic, "fLaC", 4) != 0)
        return broken;

    // The metadata blocks, as they are, but for any seek table; the last one no longer last.
    juce::MemoryOutputStream metadata;

    for (auto last = false; ! last;)
    {
        juce::uint8 header[4] {};
        if (in.read (header, 4) != 4)
            return broken;

        last = (header[0] & 0x80) != 0;
        const auto type = header[0] & 0x7f;
        // Big-endian: the bytes 84 00 00 28 are a last block of type 4 with 40 bytes of body.
        const auto length = (int) ((header[1] << 16) | (header[2] << 8) | header[3]);

        juce::MemoryBlock body;
        if (in.readIntoMemoryBlock (body, length) != (size_t) length)
            return broken;

        // Dropped only after its body is read, so the stream stands at the next header; last is
        // already set, so the loop also ends when the seek table was the final block.
        if (type == seekTableType)
            continue;

        header[0] = (juce::uint8) type;
        metadata.write (header, 4);
        metadata << body;
    }

    // The frames start where the decoder found the first one, so the offsets hold.
    if ((FLAC__uint64) in.getPosition() != audioStart)
        return broken;

    juce::FileOutputStream out (target);

    // JUCE opens an existing file at its end; without the rewind and truncation the copy would
    // follow the old contents.
    if (! out.openedOk() || ! out.setPosition (0) || out.truncate().failed())
        return juce::Result::fail ("cannot write " + target.getFullPathName());

    // Fits the 24-bit length because the points were thinned: 10000 points are 180000 bytes,
    // written as 02, then BF 20.
    const auto tableBytes = (int) points.size() * seekPointBytes;
    out.write ("fLaC", 4);
    out << metadata.getMemoryBlock();
    out.writeByte ((char) (0x80 | seekTableType));
    out.writeByte ((char) (tableBytes >> 16));
    out.writeShortBigEndian ((short) (tableBytes & 0xffff));

    for (const auto& point : points)
    {
        out.writeInt64BigEndian ((juce::int64) point.sample);
        out.writeInt64BigEndian ((juce::int64) point.offset);
        // The cast keeps the low 16 bits, read back as unsigned: 40000 goes out as 9C 40.
        out.writeShortBigEndian ((short) point.frames);
    }

    // Taken before the copy, which moves the read position.
    const auto frameBytes = in.getTotalLength() - in.getPosition();

    if (out.writeFromInputStream (in, -1) != frameBytes)
        return juce::Result::fail ("cannot write " + target.getFullPathName());

    out.flush();

    // Writes are buffered, so a full disk may show only at the flush; the status is asked after
    // it.
    if (out.getStatus().failed())
        return juce::Result::fail ("cannot write " + target.getFullPathName() + ": " + out.getStatus().getErrorMessage());

    return juce::Result::ok();
}

}
