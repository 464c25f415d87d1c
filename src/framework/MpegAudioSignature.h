#pragma once

#include <juce_core/juce_core.h>

/** Where MPEG audio (MP3, and the layer I and II files that share its frames) starts in a
    file, so that only such a file is handed to libmpg123, and from its first frame: the
    decoder looks for frames wherever they may be, and finds some in noise, in PCM samples and
    in other formats' data.

    The audio starts:
    - where the file begins, or its ID3v2 tag ends, with a frame header that a second one
      confirms: the next frame's header, of the same version, layer, rate and channel count,
      where the first one's length says it starts (for a free-format stream, whose headers give
      no length, the next such header within the longest frame libmpg123 reads), or the end
      of the file inside the first frame: a genuine file too short for more is still read;
    - or else at the first of three frames in a row, each header where the one before's length
      says, found within the first searchedBytes after the start or the tag: a stream capture
      that begins inside a frame, or audio behind some junk. Three headers in a row are what
      noise and other formats' data do not hold by chance.
    A file that begins with an ID3v2 tag is taken as MPEG audio even where no frame is found
    after it, and left to libmpg123 to find what it may.

    Any thread; nothing is kept between calls. */
struct MpegAudioSignature
{
    /** How far past the start, or the ID3v2 tag, a first frame is looked for. */
    static constexpr int searchedBytes = 65536;

    /** Where in the stream, from its position, the MPEG audio starts: the stream's position
        itself for a file that begins with a confirmed frame or an ID3v2 tag (which libmpg123
        skips), the first frame of three in a row further on, or -1 when it holds none. The
        stream is left where it was. */
    static juce::int64 audioStart (juce::InputStream& in);

    /** The bytes of the ID3v2 tag that data begins with (its header, body and footer), or 0
        when it begins with none. */
    static juce::int64 id3v2TagBytes (const juce::uint8* data, size_t size) noexcept;
};
