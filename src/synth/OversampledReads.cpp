#include "OversampledReads.h"

#include <algorithm>

void OversampledReads::prepare (int frames)
{
    frames = juce::jmax (1, frames);

    if (frames <= maxFrames)
        return;

    // Room for at least two pieces, and for a good many short ones. The history comes along;
    // the reads behind it are always written before they are read, so they are left as they
    // come: a slot that never plays never touches their memory.
    const auto newRoom = juce::jmax (2 * frames, 256);

    for (auto [buffer, history] : { std::pair (&evens, evenHistory), std::pair (&odds, oddHistory) })
    {
        juce::AudioBuffer<float> grown (2, history + newRoom);

        for (int ch = 0; ch < 2; ++ch)
        {
            auto* to = grown.getWritePointer (ch);

            if (buffer->getNumSamples() >= history + cursor + lastPiece)
                std::copy_n (buffer->getReadPointer (ch, cursor + lastPiece), history, to);
            else
                std::fill (to, to + history, 0.0f);
        }

        *buffer = std::move (grown);
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        evenData[ch] = evens.getWritePointer (ch);
        oddData[ch] = odds.getWritePointer (ch);
    }

    maxFrames = frames;
    room = newRoom;
    cursor = lastPiece = 0;
}

void OversampledReads::silence() noexcept
{
    cursor = lastPiece = 0;

    for (int ch = 0; ch < evens.getNumChannels(); ++ch)
    {
        std::fill_n (evens.getWritePointer (ch), juce::jmin (evenHistory, evens.getNumSamples()), 0.0f);
        std::fill_n (odds.getWritePointer (ch), juce::jmin (oddHistory, odds.getNumSamples()), 0.0f);
    }
}

bool OversampledReads::begin (int numFrames, int kept, int reach) noexcept
{
    jassert (numFrames <= reach && kept <= reach && reach <= maxFrames);
    cursor += lastPiece;
    lastPiece = numFrames;

    if (cursor + reach <= room)
        return false;

    // Out of room: the history (the last reads) moves to the front, with the reads made ahead.
    for (int ch = 0; ch < 2; ++ch)
    {
        auto* e = evenData[ch];
        auto* o = oddData[ch];
        std::copy_n (e + cursor, evenHistory + kept, e);
        std::copy_n (o + cursor, oddHistory + kept, o);
    }

    cursor = 0;
    return true;
}
