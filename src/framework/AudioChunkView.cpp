/*
 * Presents a file with ranges removed and blocks inserted as one continuous stream, leaving the
 * file itself unchanged. The constructor turns the edits into consecutive pieces, which read()
 * then walks. Pieces point into the blocks held by the edits, so these must stay in place
 * afterwards.
 */
#include "AudioChunkView.h"

#include <algorithm>
#include <cstring>

AudioChunkView::AudioChunkView (const juce::File& file, std::vector<Edit> editsToApply)
    : in (file), edits (std::move (editsToApply))
{
    // Stable, so blocks inserted at the same position keep the order they were given in.
    std::stable_sort (edits.begin(), edits.end(), [] (const Edit& a, const Edit& b) { return a.position < b.position; });

    const auto fileSize = in.getTotalLength();
    juce::int64 fileAt = 0;

    const auto add = [this] (juce::int64 size, juce::int64 fileStart, const juce::MemoryBlock* inserted)
    {
        // Without empty pieces every start is distinct, so the search in read() finds one piece
        // for a position.
        if (size > 0)
        {
            pieces.push_back ({ length, size, fileStart, inserted });
            length += size;
        }
    };

    for (const auto& edit : edits)
    {
        // An edit inside a range already removed moves to its end: after 8 bytes removed at 10, an
        // edit at 12 applies at 18.
        const auto at = juce::jlimit (fileAt, fileSize, edit.position);
        add (at - fileAt, fileAt, nullptr);
        add ((juce::int64) edit.inserted.getSize(), -1, &edit.inserted);
        fileAt = juce::jmin (fileSize, at + edit.removed);
    }

    add (fileSize - fileAt, fileAt, nullptr);
}

bool AudioChunkView::setPosition (juce::int64 newPosition)
{
    position = juce::jlimit ((juce::int64) 0, length, newPosition);
    return position == newPosition;
}

int AudioChunkView::read (void* destination, int bytes)
{
    auto* to = static_cast<char*> (destination);
    int done = 0;

    // The piece holding the position: the last one that starts at or before it.
    auto piece = std::upper_bound (pieces.begin(), pieces.end(), position,
                                   [] (juce::int64 p, const Piece& q) { return p < q.start; });

    // With pieces starting at 0, 10 and 25, position 12 finds the third; one step back gives the
    // second, at offset 2.
    for (piece = piece == pieces.begin() ? piece : piece - 1; done < bytes && piece != pieces.end() && position < length; ++piece)
    {
        const auto offset = position - piece->start;
        const auto n = (int) juce::jmin ((juce::int64) (bytes - done), piece->size - offset);

        if (n <= 0)
            continue;

        if (piece->inserted != nullptr)
        {
            std::memcpy (to + done, static_cast<const char*> (piece->inserted->getData()) + offset, (size_t) n);
        }
        else if (! in.setPosition (piece->fileStart + offset) || in.read (to + done, n) != n)
        {
            // The file changed under the view: what is left of it reads as nothing.
            length = position;
            break;
        }

        done += n;
        position += n;
    }

    return done;
}
