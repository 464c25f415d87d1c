#include "synth/OversampledReads.h"
#include "synth/OversampledSum.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace oversampledSumTest
{
namespace
{
    constexpr int evenHistory = OversampledSum::evenHistory;
    constexpr int oddHistory = OversampledSum::oddHistory;

    /** One slot's phases for a block: random reads behind a random history. */
    struct SlotPhases
    {
        SlotPhases (unsigned seed, int frames)
        {
            std::mt19937 random (seed);
            std::uniform_real_distribution<float> value (-1.0f, 1.0f);

            for (int ch = 0; ch < 2; ++ch)
            {
                even[ch].resize ((size_t) (evenHistory + frames));
                odd[ch].resize ((size_t) (oddHistory + frames));

                for (auto* v : { &even[ch], &odd[ch] })
                    for (auto& x : *v)
                        x = value (random);
            }
        }

        const float* evenAt (int ch, int frame) const  { return even[ch].data() + evenHistory + frame; }
        const float* oddAt (int ch, int frame) const   { return odd[ch].data() + oddHistory + frame; }

        /** What the slot's own run of the filter adds. */
        void decimateInto (juce::AudioBuffer<float>& out) const
        {
            for (int ch = 0; ch < 2; ++ch)
                HalfBandDecimator::decimateAdding (evenAt (ch, 0), oddAt (ch, 0), out.getWritePointer (ch), out.getNumSamples());
        }

        std::vector<float> even[2], odd[2];
    };
}

TEST (OversampledSum, OneRunOfTheFilterGivesWhatARunPerSlotGives)
{
    for (const auto frames : { 1, 13, 32, 64, 512 })
    {
        SCOPED_TRACE (frames);
        const SlotPhases slots[] { { 1u, frames }, { 2u, frames }, { 3u, frames } };

        OversampledSum sum;
        sum.prepare (512);

        for (const auto count : { 0, 1, 3 })
        {
            SCOPED_TRACE (count);
            juce::AudioBuffer<float> each (2, frames), once (2, frames);
            each.clear();
            once.clear();
            sum.begin (frames);
            EXPECT_FALSE (sum.holdsReads());

            for (int s = 0; s < count; ++s)
            {
                slots[s].decimateInto (each);

                // The second slot comes in two pieces, as a slot longer than its room plays.
                const auto split = s == 1 ? frames / 2 : 0;

                if (split > 0)
                    sum.add ({ slots[s].evenAt (0, 0), slots[s].evenAt (1, 0) }, { slots[s].oddAt (0, 0), slots[s].oddAt (1, 0) }, 0, split);

                sum.add ({ slots[s].evenAt (0, split), slots[s].evenAt (1, split) },
                         { slots[s].oddAt (0, split), slots[s].oddAt (1, split) }, split, frames - split);
            }

            sum.decimateAdding (once);

            // One slot: the very same values; more: the same within float rounding.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < frames; ++i)
                {
                    if (count <= 1)
                        ASSERT_EQ (once.getSample (ch, i), each.getSample (ch, i)) << i;
                    else
                        ASSERT_NEAR (once.getSample (ch, i), each.getSample (ch, i), 1.0e-6f) << i;
                }
        }
    }
}

TEST (OversampledSum, WholeBlocksAddUpInTheOrderTheSlotsCame)
{
    // Slots that each hand in the whole block are summed in one pass: the values must be those
    // of adding them one by one in order, bit for bit, with more slots than wait at once too,
    // and with a slot in two pieces after them.
    constexpr int frames = 37;
    const SlotPhases slots[] { { 11u, frames }, { 12u, frames }, { 13u, frames }, { 14u, frames }, { 15u, frames }, { 16u, frames } };

    for (const auto count : { 2, 3, 6 })
    for (const auto lastInPieces : { false, true })
    {
        SCOPED_TRACE (testing::Message() << count << " slots" << (lastInPieces ? ", the last in pieces" : ""));
        OversampledSum sum;
        sum.prepare (64);
        sum.begin (frames);

        for (int s = 0; s < count; ++s)
        {
            const auto split = lastInPieces && s == count - 1 ? 10 : 0;

            if (split > 0)
                sum.add ({ slots[s].evenAt (0, 0), slots[s].evenAt (1, 0) }, { slots[s].oddAt (0, 0), slots[s].oddAt (1, 0) }, 0, split);

            sum.add ({ slots[s].evenAt (0, split), slots[s].evenAt (1, split) },
                     { slots[s].oddAt (0, split), slots[s].oddAt (1, split) }, split, frames - split);
        }

        juce::AudioBuffer<float> once (2, frames), expected (2, frames);
        once.clear();
        expected.clear();
        sum.decimateAdding (once);

        for (int ch = 0; ch < 2; ++ch)
        {
            std::vector<float> e (slots[0].even[ch]), o (slots[0].odd[ch]);

            for (int s = 1; s < count; ++s)
                for (size_t i = 0; i < e.size() || i < o.size(); ++i)
                {
                    if (i < e.size())
                        e[i] += slots[s].even[ch][i];
                    if (i < o.size())
                        o[i] += slots[s].odd[ch][i];
                }

            HalfBandDecimator::decimateAdding (e.data() + evenHistory, o.data() + oddHistory, expected.getWritePointer (ch), frames);

            for (int i = 0; i < frames; ++i)
                ASSERT_EQ (once.getSample (ch, i), expected.getSample (ch, i)) << "channel " << ch << " frame " << i;
        }
    }
}

TEST (OversampledReads, HistoryIsTheLastReadsAcrossPiecesAndMovesAndGrowth)
{
    OversampledReads reads;
    reads.prepare (40);

    // Reads numbered as they are written, so the history before each piece must be the
    // numbers just before it, however the memory was moved or grown in between.
    float next = 1.0f;
    const auto play = [&] (int frames)
    {
        reads.begin (frames);

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int k = 1; k <= evenHistory; ++k)
                ASSERT_EQ (reads.even (ch)[-k], next > (float) k ? next - (float) k + (ch == 0 ? 0.0f : 0.5f) : 0.0f) << k;
            for (int k = 1; k <= oddHistory; ++k)
                ASSERT_EQ (reads.odd (ch)[-k], next > (float) k ? -(next - (float) k) - (ch == 0 ? 0.0f : 0.5f) : 0.0f) << k;
        }

        for (int i = 0; i < frames; ++i, next += 1.0f)
            for (int ch = 0; ch < 2; ++ch)
            {
                reads.even (ch)[i] = next + (ch == 0 ? 0.0f : 0.5f);
                reads.odd (ch)[i] = -next - (ch == 0 ? 0.0f : 0.5f);
            }
    };

    play (3);       // less than a history: silence before the first reads
    for (int piece = 0; piece < 40; ++piece)
        play (7 + piece % 33);

    reads.prepare (600);   // grown: the history comes along
    play (600);
    play (1);

    // Silenced, a new region starts from nothing.
    reads.silence();
    next = 1.0f;
    play (5);
}
}
