#include "MpegAudioSignature.h"

namespace
{
    /** The fields of a four-byte MPEG audio frame header that say how long its frame is and
        which stream it belongs to. */
    struct MpegFrameHeader
    {
        int version = 0;        // 1 for MPEG-1, 2 for MPEG-2, 3 for MPEG-2.5
        int layer = 0;          // 1, 2 or 3
        int rate = 0;
        int bitrateIndex = 0;   // 0: free format
        int padding = 0;
        int channels = 0;       // 1 for mono, 2 for stereo, joint stereo or dual channel

        /** Whether the frame is of the same stream as the other one. The channel count is
            compared, not the mode: an encoder may switch between stereo and joint stereo. */
        bool sameStreamAs (const MpegFrameHeader& other) const noexcept
        {
            return version == other.version && layer == other.layer && rate == other.rate
                && channels == other.channels && (bitrateIndex == 0) == (other.bitrateIndex == 0);
        }

        /** The frame's bytes, header included; 0 for a free-format frame. */
        int frameBytes() const noexcept
        {
            // Kilobits per second by bit-rate index, for MPEG-1 and for MPEG-2 and 2.5, by layer.
            static constexpr short kbps[2][3][15] {
                { { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 },
                  { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384 },
                  { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 } },
                { { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256 },
                  { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 },
                  { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 } },
            };

            // The padding bit says nothing of a length that the header does not give.
            if (bitrateIndex == 0)
                return 0;

            const auto bitsPerSecond = 1000 * kbps[version == 1 ? 0 : 1][layer - 1][bitrateIndex];

            if (layer == 1)
                return (12 * bitsPerSecond / rate + padding) * 4;

            // A layer III frame of MPEG-2 and 2.5 holds half the samples of one of MPEG-1.
            return (layer == 3 && version != 1 ? 72 : 144) * bitsPerSecond / rate + padding;
        }

        /** The header at p, or false when the four bytes are none: no sync word, or a field
            that only reserved or forbidden values fill. */
        static bool read (const juce::uint8* p, MpegFrameHeader& header) noexcept
        {
            if (p[0] != 0xff || (p[1] & 0xe0) != 0xe0)
                return false;

            const auto versionBits = (p[1] >> 3) & 3, layerBits = (p[1] >> 1) & 3;
            const auto bitrateBits = p[2] >> 4, rateBits = (p[2] >> 2) & 3;

            if (versionBits == 1 || layerBits == 0 || bitrateBits == 15 || rateBits == 3 || (p[3] & 3) == 2)
                return false;

            static constexpr int mpeg1Rates[3] { 44100, 48000, 32000 };
            header.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 3;
            header.layer = 4 - layerBits;
            header.rate = mpeg1Rates[rateBits] >> (header.version - 1);
            header.bitrateIndex = bitrateBits;
            header.padding = (p[2] >> 1) & 1;
            header.channels = (p[3] >> 6) == 3 ? 1 : 2;
            return true;
        }
    };

    /** The longest free-format frame libmpg123 reads, and then some; no frame a header gives
        a length is longer. */
    constexpr int longestFreeFormatFrame = 4096;

    /** Frames of one stream that follow each other in some bytes read from a file. */
    struct FrameRun
    {
        int frames = 0;

        /** Whether the bytes, and the file with them, end inside the last frame counted. */
        bool fileEndsInLastFrame = false;
    };

    /** Counts up to `wanted` frames of the stream of the header at `at`, each header where the
        one before's length says. A free-format stream's first frame is measured to the next
        header of its stream within the longest frame, and the others take that length and
        their own padding. fileEnds says whether the file ends with the bytes. */
    FrameRun runOfFrames (const juce::uint8* bytes, int size, bool fileEnds, int at, int wanted) noexcept
    {
        FrameRun run;
        MpegFrameHeader first, current, next;
        if (at + 4 > size || ! MpegFrameHeader::read (bytes + at, first))
            return run;

        current = first;
        run.frames = 1;
        int freeFormatBytes = 0;   // a free-format frame without its padding, once measured

        while (run.frames < wanted)
        {
            auto frameBytes = current.frameBytes();

            if (frameBytes == 0)
            {
                if (freeFormatBytes == 0)
                {
                    const auto last = juce::jmin (size - 4, at + longestFreeFormatFrame);
                    for (auto candidate = at + 4; candidate <= last && freeFormatBytes == 0; ++candidate)
                        if (MpegFrameHeader::read (bytes + candidate, next) && next.sameStreamAs (first))
                            freeFormatBytes = candidate - at - current.padding;

                    if (freeFormatBytes <= 0)
                    {
                        run.fileEndsInLastFrame = fileEnds && at + longestFreeFormatFrame > size;
                        return run;
                    }
                }

                frameBytes = freeFormatBytes + current.padding;
            }

            at += frameBytes;
            if (at + 4 > size)
            {
                run.fileEndsInLastFrame = fileEnds;
                return run;
            }

            if (! MpegFrameHeader::read (bytes + at, next) || ! next.sameStreamAs (first))
                return run;

            current = next;
            ++run.frames;
        }

        return run;
    }
}

juce::int64 MpegAudioSignature::id3v2TagBytes (const juce::uint8* data, size_t size) noexcept
{
    // "ID3", a version and revision that are not 0xff, flags, and a 28-bit size in four
    // bytes of seven bits each.
    if (size < 10 || data[0] != 'I' || data[1] != 'D' || data[2] != '3' || data[3] == 0xff || data[4] == 0xff)
        return 0;

    juce::int64 body = 0;
    for (int i = 6; i < 10; ++i)
    {
        if (data[i] >= 0x80)
            return 0;

        body = (body << 7) | data[i];
    }

    const auto hasFooter = (data[5] & 0x10) != 0;
    return 10 + body + (hasFooter ? 10 : 0);
}

juce::int64 MpegAudioSignature::audioStart (juce::InputStream& in)
{
    const auto start = in.getPosition();
    juce::uint8 head[10] {};
    const auto tag = id3v2TagBytes (head, (size_t) juce::jmax (0, in.read (head, (int) sizeof (head))));

    // Enough for a run of three frames that starts at the last byte searched.
    constexpr int wanted = searchedBytes + 3 * (longestFreeFormatFrame + 1) + 4;
    juce::HeapBlock<juce::uint8> bytes (wanted);
    const auto size = in.setPosition (start + tag) ? juce::jmax (0, in.read (bytes, wanted)) : 0;
    const auto fileEnds = size < wanted;
    in.setPosition (start);

    if (const auto run = runOfFrames (bytes, size, fileEnds, 0, 2); run.frames == 2 || (run.frames == 1 && run.fileEndsInLastFrame))
        return start;

    for (int at = 1; at <= searchedBytes && at + 4 <= size; ++at)
        if (runOfFrames (bytes, size, fileEnds, at, 3).frames == 3)
            return start + tag + at;

    return tag > 0 ? start : -1;
}
