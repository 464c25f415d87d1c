/*
 * Copies runs out of a small ring whose samples encode their own channel and index, checking that
 * a run wraps past the ring's end and that a refused request leaves its destination as it was.
 */
#include "dsp/CopyFromCircularBuffer.h"

#include <gtest/gtest.h>

namespace copyFromCircularBufferTest
{
TEST (CopyFromCircularBuffer, ReadsARunAcrossTheRingsEnd)
{
    juce::AudioBuffer<float> ring (2, 8);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 8; ++i)
            ring.setSample (c, i, (float) (10 * c + i));

    juce::AudioBuffer<float> run (3, 5);
    run.clear();
    CopyFromCircularBuffer (&run, &ring, 6);

    // From position 6 of 8, two samples remain before the end, then reading resumes at index 0.
    const float expected[] { 6, 7, 0, 1, 2 };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (run.getSample (0, i), expected[i]);
        EXPECT_EQ (run.getSample (1, i), expected[i] + 10.0f);
        EXPECT_EQ (run.getSample (2, i), 0.0f);   // beyond the ring's channels
    }

    // JUCE treats a buffer still flagged clear as silence, so the copy must drop the flag set by
    // clear().
    EXPECT_FALSE (run.hasBeenCleared());
}

TEST (CopyFromCircularBuffer, RefusesWhatTheRingCannotHold)
{
    juce::AudioBuffer<float> ring (2, 8);
    ring.clear();

    // Positions just outside 0 to 7, a run longer than the ring, and no channels.
    const struct { int channels, length, position; } refused[] {
        { 2, 4, -1 }, { 2, 4, 8 }, { 2, 9, 0 }, { 0, 4, 0 },
    };

    for (const auto& r : refused)
    {
        juce::AudioBuffer<float> run (r.channels, r.length);
        for (int c = 0; c < r.channels; ++c)
            juce::FloatVectorOperations::fill (run.getWritePointer (c), 5.0f, r.length);

        CopyFromCircularBuffer (&run, &ring, r.position);

        for (int c = 0; c < r.channels; ++c)
            EXPECT_EQ (run.getMagnitude (c, 0, r.length), 5.0f) << r.length << " from " << r.position;
    }
}

} // namespace copyFromCircularBufferTest
