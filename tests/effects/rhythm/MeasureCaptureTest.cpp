// The measure capture the stutter and the grain effect record into, and the grain cut.

#include "effects/rhythm/GrainCut.h"
#include "effects/rhythm/MeasureCapture.h"

#include <gtest/gtest.h>

namespace measureCaptureTest
{
namespace
{
    // Each value tells where it came from: it grows by 1 per sample from the given start, and
    // channel 1 lies 1000 higher. Sample 29 of counting (30, 100.0f) on channel 1 is 1129.
    juce::AudioBuffer<float> counting (int n, float from)
    {
        juce::AudioBuffer<float> b (2, n);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                b.setSample (c, i, from + (float) i + (float) c * 1000.0f);
        return b;
    }
}

TEST (MeasureCapture, TheTransportPlacesEachBlockInTheMeasure)
{
    // The expected place is the position modulo the measure in quarter notes, divided by that
    // measure: 4.5 in 3/4 leaves 1.5 of 3, so 0.5, and -1 in 4/4 wraps to 3 of 4, so 0.75.
    const struct { double q; int beats; bool signature; double bpm; float expected; } cases[] = {
        { 4.5, 3, true, 120.0, 0.5f },     // 3/4
        { 1.0, 4, true, 120.0, 0.25f },
        { 3.0, 4, false, 120.0, 0.5f },    // no time signature: two quarter notes
        { -1.0, 4, true, 120.0, 0.75f },   // a pre-roll counts back from the bar
        { 2.0, 4, true, 0.0, 0.0f },       // a tempo of 0 stands at the start
        { 8.0, 4, true, 120.0, 0.0f },
    };

    for (const auto& c : cases)
    {
        juce::AudioPlayHead::PositionInfo info;
        info.setPpqPosition (c.q);
        info.setBpm (c.bpm);
        if (c.signature)
            info.setTimeSignature (juce::AudioPlayHead::TimeSignature { c.beats, 4 });
        EXPECT_DOUBLE_EQ (MeasureCapture::positionInMeasure (info), (double) c.expected) << c.q << " in " << c.beats;
    }
}

TEST (MeasureCapture, ABlockOverTheEndWrapsAndHandsOnTheCompletedHalf)
{
    MeasureCapture capture;
    capture.prepare (100, 1000);

    capture.record (counting (30, 1.0f), 0.2f);   // 20 .. 49
    EXPECT_EQ (capture.getWritePosition(), 50);
    EXPECT_EQ (capture.getLastMeasure().getSample (0, 21), 2.0f) << "the first half is complete at 50";

    capture.record (counting (30, 100.0f), 0.8f);   // 80 .. 99, then 0 .. 9
    EXPECT_EQ (capture.getWritePosition(), 10);
    EXPECT_EQ (capture.getCapture().getSample (0, 99), 119.0f);
    EXPECT_EQ (capture.getCapture().getSample (1, 9), 1129.0f);
    EXPECT_EQ (capture.getLastMeasure().getSample (0, 85), 105.0f) << "the second half was handed on";
    // Sample 5 of the running capture already holds 125, but the last measure takes a half over
    // only when it is full.
    EXPECT_EQ (capture.getLastMeasure().getSample (0, 5), 0.0f) << "the first half of the new measure is not complete";

    // The flag decides whether the recording is kept or cleared, and the result tells whether the
    // length changed, so the repeated 50 returns false.
    EXPECT_TRUE (capture.setMeasureLength (200, true));
    EXPECT_EQ (capture.getCapture().getSample (0, 99), 119.0f) << "kept where it fits";
    EXPECT_EQ (capture.getCapture().getSample (0, 150), 0.0f);
    EXPECT_TRUE (capture.setMeasureLength (50, false));
    EXPECT_EQ (capture.getCapture().getMagnitude (0, 0, 50), 0.0f);
    EXPECT_FALSE (capture.setMeasureLength (50, false));
}

TEST (GrainCut, AGrainWrapsAsOftenAsItNeedsAndItsWindowStaysInside)
{
    const auto source = counting (100, 0.0f);

    juce::AudioBuffer<float> grain (2, 250);
    // Sample i comes from (90 + i) modulo 100: sample 10 wraps to 0, and sample 249 reads 339
    // modulo 100, which is 39.
    GrainCut::copyFrom (grain, source, 90);
    EXPECT_EQ (grain.getSample (0, 0), 90.0f);
    EXPECT_EQ (grain.getSample (0, 10), 0.0f);
    EXPECT_EQ (grain.getSample (0, 249), 39.0f) << "a grain longer than the source repeats it";

    // Valid starts run from 0 to 99 here. The grain still holds the previous cut, so silence has
    // to be written over it.
    GrainCut::copyFrom (grain, source, 100);
    EXPECT_EQ (grain.getMagnitude (0, 0, 250), 0.0f) << "a start outside the source gives silence";

    juce::AudioBuffer<float> ones (1, 10);
    juce::FloatVectorOperations::fill (ones.getWritePointer (0), 1.0f, 10);
    // The fade in is i / 4 and the fade out (10 - i) / 4, so the last sample stands at 0.25 and
    // zero would fall one past the end.
    GrainCut::applyWindow (ones, 4);
    const float expected[] = { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 1.0f, 0.75f, 0.5f, 0.25f };
    for (int i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ (ones.getSample (0, i), expected[i]) << i;

    GrainCut::applyWindow (ones, 1000);   // limited to the grain: no write outside it
    EXPECT_EQ (ones.getSample (0, 0), 0.0f);
}

} // namespace measureCaptureTest
