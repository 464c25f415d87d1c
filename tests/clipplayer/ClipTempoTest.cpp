// The arithmetic of tempo sync: measures from a host position, a clip's tempo and its likely
// number of measures.

#include "clipplayer/ClipTempo.h"

#include <gtest/gtest.h>

namespace clipTempoTest
{
namespace
{
    // The denominator is fixed at 4, so one ppq is one beat of the measure and the expected values
    // below can be worked out in quarter notes.
    ClipTempo::Position position (double bpm, int numerator, double ppq)
    {
        ClipTempo::Position p;
        p.setBpm (bpm);
        p.setTimeSignature (juce::AudioPlayHead::TimeSignature { numerator, 4 });
        p.setPpqPosition (ppq);
        return p;
    }
}

TEST (ClipTempo, ClipLengthsGiveTempoMeasuresAndRepeats)
{
    struct Bpm { double seconds; float bpm; };
    // Each non-zero length holds a power-of-two number of 4/4 measures at its tempo: 1.5 s at 160
    // is 4 beats, 10 s at 96 is 16 beats, 0.1 s at 150 is a quarter beat. An empty clip gets 120.
    for (auto c : { Bpm { 1.5, 160.0f }, Bpm { 10.0, 96.0f }, Bpm { 0.1, 150.0f }, Bpm { 2.0, 120.0f }, Bpm { 0.0, 120.0f } })
        EXPECT_FLOAT_EQ (ClipTempo::estimateBpm (c.seconds * 48000.0, 48000), c.bpm) << c.seconds << " s";

    EXPECT_FLOAT_EQ (ClipTempo::estimateBpm (48000.0, 0), 120.0f) << "no rate";

    struct Measures { double seconds; double measures; };
    // 6 s counts as 2 measures of 3 s (80 bpm in 4/4), not 3 of 2 s; the other lengths come out at
    // 2 s a measure.
    for (auto c : { Measures { 6.0, 2.0 }, Measures { 1.0, 0.5 }, Measures { 4.0, 2.0 }, Measures { 2.0, 1.0 }, Measures { 16.0, 8.0 } })
        EXPECT_DOUBLE_EQ (ClipTempo::likelyMeasures (c.seconds * 44100.0, 44100), c.measures) << c.seconds << " s";

    // Without a rate nothing can be told (and nothing loops for ever).
    EXPECT_EQ (ClipTempo::likelyMeasures (44100.0, 0), 0.0);

    struct Repeats { double measures; int repeats; };
    // Repeats are the largest power of two that fits, and at least 1: 3 measures give 2, half a
    // measure still gives 1.
    for (auto c : { Repeats { 3.0, 2 }, Repeats { 4.0, 4 }, Repeats { 1.5, 1 }, Repeats { 0.5, 1 }, Repeats { 8.0, 8 } })
        EXPECT_EQ (ClipTempo::loopRepeats (c.measures * 96000.0, 96000.0), c.repeats) << c.measures << " measures";
}

TEST (ClipTempo, MeasuresFollowTheHostsTempoAndMetre)
{
    // 60 / 120 × 48000 is 24000 samples a beat, times 4 beats.
    EXPECT_DOUBLE_EQ (ClipTempo::measureLength (48000.0, position (120.0, 4, 0.0)), 96000.0);
    EXPECT_DOUBLE_EQ (ClipTempo::measureLength (48000.0, position (90.0, 4, 0.0)), 128000.0);
    EXPECT_NEAR (ClipTempo::measureLength (48000.0, position (140.0, 4, 0.0)), 82285.714, 0.001);
    EXPECT_DOUBLE_EQ (ClipTempo::measureLength (48000.0, position (120.0, 1, 0.0)), 48000.0) << "at least 2 beats";

    // A host without a time signature, or a tempo of 0, gives a measure that ends.
    EXPECT_DOUBLE_EQ (ClipTempo::measureLength (48000.0, ClipTempo::Position()), 44100.0);
    EXPECT_DOUBLE_EQ (ClipTempo::measureLength (48000.0, position (0.0, 4, 0.0)), 96000.0);
    EXPECT_DOUBLE_EQ (ClipTempo::measureLength (0.0, position (120.0, 4, 0.0)), 44100.0);

    // 5 beats are one whole measure and 1 beat of 4 into the next.
    EXPECT_DOUBLE_EQ (ClipTempo::measurePhaseOf (position (120.0, 4, 5.0)), 0.25);
    EXPECT_DOUBLE_EQ (ClipTempo::measurePhaseOf (position (120.0, 4, 8.0)), 0.0);
    // The same ppq gives 0.25 at 120 bpm; a tempo of 0 puts the phase at the measure's start.
    EXPECT_DOUBLE_EQ (ClipTempo::measurePhaseOf (position (0.0, 4, 5.0)), 0.0);
    EXPECT_DOUBLE_EQ (ClipTempo::measurePhaseOf (ClipTempo::Position()), 0.0);
}

} // namespace clipTempoTest
