#include "MpegAudioSignature.h"

namespace
{
    /** The fields of a four-byte MPEG audio frame header that say how long its frame is. */
    struct MpegFrameHeader
    {
        int version = 0;        // 1 for MPEG-1, 2 for MPEG-2, 3 for MPEG-2.5
        int layer = 0;          // 1, 2 or 3
        int rate = 0;
        int bitrateIndex = 0;   // 0: free format
        int padding = 0;

        bool sameStreamAs (const MpegFrameHeader& other) const noexcept
        {
            return version == other.version && layer == other.layer && rate == other.rate
                && (bitrateIndex == 0) == (other.bitrateIndex == 0);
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
            return true;
        }
    };

    /** The longest free-format frame libmpg123 reads, and then some. */
    constexpr int longestFreeFormatFrame = 4096;

    /** Whether a header of the first frame's stream follows it: where its length says, or
        (free format) anywhere within the longest frame; or the file ends inside the frame. */
    bool confirmedByNextFrame (juce::InputStream& in, juce::int64 start, const MpegFrameHeader& first)
    {
        MpegFrameHeader next;

        if (const auto bytes = first.frameBytes(); bytes > 0)
        {
            juce::uint8 header[4];
            if (! in.setPosition (start + bytes) || in.read (header, 4) < 4)
                return true;

            return MpegFrameHeader::read (header, next) && next.sameStreamAs (first);
        }

        juce::HeapBlock<juce::uint8> frame (longestFreeFormatFrame);
        if (! in.setPosition (start))
            return false;

        const auto got = in.read (frame, longestFreeFormatFrame);
        for (int at = 4; at + 4 <= got; ++at)
            if (MpegFrameHeader::read (frame + at, next) && next.sameStreamAs (first))
                return true;

        return got < longestFreeFormatFrame;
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

bool MpegAudioSignature::begins (juce::InputStream& in)
{
    const auto start = in.getPosition();
    juce::uint8 head[10] {};
    const auto got = in.read (head, (int) sizeof (head));

    MpegFrameHeader first;
    const auto result = id3v2TagBytes (head, (size_t) juce::jmax (0, got)) > 0
                     || (got >= 4 && MpegFrameHeader::read (head, first) && confirmedByNextFrame (in, start, first));

    in.setPosition (start);
    return result;
}
