// Scratching live input: a ring of the last minute read back at a turntable's speeds, never
// past the live input.

#include "clipplayer/ScratchableStream.h"

#include <gtest/gtest.h>

namespace scratchableStreamTest
{
namespace
{
    constexpr double rate = 8000.0;
    constexpr int block = 100;

    /** A block whose samples count up from first (the ring position they land at). */
    juce::AudioBuffer<float> numbered (int first)
    {
        juce::AudioBuffer<float> b (2, block);
        for (int i = 0; i < block; ++i)
            for (int c = 0; c < 2; ++c)
                b.setSample (c, i, (float) (first + i) / 100000.0f);
        return b;
    }

    struct Deck
    {
        Deck()
        {
            stream.prepareToPlay (rate, block);
            stream.linkToTurntable (&turntable);
        }

        juce::AudioBuffer<float> play (float speed)
        {
            turntable.setConstantSpeed (speed, block);
            auto b = numbered (written);
            juce::MidiBuffer midi;
            stream.processBlock (b, midi);
            written += block;
            return b;
        }

        ScratchableStream stream;
        Turntable turntable;
        int written = 0;
    };
}

TEST (ScratchableStream, PlaysTheRingAtTheTurntablesSpeedNeverPastTheInput)
{
    // One block behind the input at speed 1: the input, one block late.
    {
        Deck deck;
        deck.play (0.0f);
        for (int k = 0; k < 3; ++k)
        {
            const auto out = deck.play (1.0f);
            EXPECT_NEAR (out.getSample (0, 50), (float) (deck.written - 2 * block + 50) / 100000.0f, 2.0e-5f) << k;
        }
    }

    // Speeds that would overtake the input stop exactly at the write head.
    {
        Deck deck;
        deck.play (0.0f);
        deck.play (4.0f);
        EXPECT_DOUBLE_EQ (deck.stream.getReadPosition(), (double) deck.stream.getWritePosition());

        // Jumped to the live input, a block at speed 1 plays up to it and not beyond.
        deck.stream.resync();
        deck.play (1.0f);
        EXPECT_DOUBLE_EQ (deck.stream.getReadPosition(), (double) deck.stream.getWritePosition());
    }

    // Backwards from the read head.
    {
        Deck deck;
        for (int k = 0; k < 5; ++k)
            deck.play (0.0f);
        deck.play (1.0f);
        deck.play (1.0f);
        const auto head = deck.stream.getReadPosition();
        const auto out = deck.play (-1.0f);
        EXPECT_NEAR (deck.stream.getReadPosition(), head - block, 1.0e-6);
        EXPECT_GT (out.getSample (0, 10), out.getSample (0, 90));
    }
}

TEST (ScratchableStream, GivesItsRecentAudioAndLevels)
{
    Deck deck;
    for (int k = 0; k < 4; ++k)
        deck.play (0.0f);
    deck.play (1.0f);   // read head 100, write head 500

    juce::AudioBuffer<float> copy (2, 300);
    copy.clear();
    const auto after = deck.stream.copyAudioTo (&copy, 50);
    EXPECT_EQ (after, 250);
    EXPECT_NEAR (copy.getSample (0, 50), (float) deck.stream.getReadPosition() / 100000.0f, 1.0e-6f);

    juce::Array<float> values;
    values.insertMultiple (0, 0.0f, 10);
    deck.stream.addToRMSArray (&values, 5);
    for (auto v : values)
        EXPECT_EQ (v, 0.0f) << "a span smaller than the values adds nothing";

    deck.stream.addToRMSArray (&values, 200);
    EXPECT_GT (values[9], 0.0f);
}

} // namespace scratchableStreamTest
