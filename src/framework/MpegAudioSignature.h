#pragma once

#include <juce_core/juce_core.h>

/** How an MPEG audio file (MP3, and the layer I and II files that share its frames) begins,
    so that only such a file is handed to libmpg123: the decoder looks for frames wherever
    they may be, and finds some in noise, in PCM samples and in other formats' data.

    A file begins as MPEG audio with an ID3v2 tag, or with a frame header that a second one
    confirms: the next frame's header, of the same version, layer and rate, where the first
    one's length says it starts (for a free-format stream, whose headers give no length, the
    next such header within the longest frame libmpg123 reads), or the end of the file inside
    the first frame.

    Any thread; nothing is kept between calls. */
struct MpegAudioSignature
{
    /** Whether the stream, from its position, begins as MPEG audio. The stream is left where
        it was. */
    static bool begins (juce::InputStream& in);

    /** The bytes of the ID3v2 tag that data begins with (its header, body and footer), or 0
        when it begins with none. */
    static juce::int64 id3v2TagBytes (const juce::uint8* data, size_t size) noexcept;
};
