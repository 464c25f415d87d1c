#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** A file as a reader is handed it, with some of its byte ranges replaced: what AudioChunkWalk
    mends in a WAV or AIFF file (a missing pad byte put in, a chunk of damaged text given as
    valid UTF-8, a damaged chunk after the audio left out, the outer size made to match) reaches
    JUCE's readers this way, while the file stays as it is.

    Made on the thread that opens the file; then read from one thread at a time, as every
    stream. A read allocates nothing: the replacements are kept from the start. */
class AudioChunkView final : public juce::InputStream
{
public:
    /** The bytes [position, position + removed) of the file give way to `inserted`. */
    struct Edit
    {
        juce::int64 position = 0, removed = 0;
        juce::MemoryBlock inserted;
    };

    /** The file with the edits, which must not overlap, applied in the order of their positions
        (those at one position in the order given). */
    AudioChunkView (const juce::File& file, std::vector<Edit> edits);

    bool openedOk() const noexcept               { return in.openedOk(); }

    juce::int64 getTotalLength() override        { return length; }
    juce::int64 getPosition() override           { return position; }
    bool isExhausted() override                  { return position >= length; }
    bool setPosition (juce::int64 newPosition) override;
    int read (void* destination, int bytes) override;

private:
    /** A run of the view: bytes of the file from fileStart on, or of an edit's insertion. */
    struct Piece
    {
        juce::int64 start = 0, size = 0, fileStart = -1;
        const juce::MemoryBlock* inserted = nullptr;
    };

    juce::FileInputStream in;
    std::vector<Edit> edits;
    std::vector<Piece> pieces;
    juce::int64 length = 0, position = 0;
};
