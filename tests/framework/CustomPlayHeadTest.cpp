#include "framework/CustomPlayHead.h"

#include <gtest/gtest.h>

namespace customPlayHeadTest
{
namespace
{
    struct HostPlayHead : juce::AudioPlayHead
    {
        PositionInfo info;
        juce::Optional<PositionInfo> getPosition() const override { return info; }
    };
}

TEST (CustomPlayHead, StartsAt120In44AndAnswersMusicalQueries)
{
    CustomPlayHead p;
    const auto pos = p.getPosition();
    ASSERT_TRUE (pos.hasValue());
    EXPECT_EQ (*pos->getBpm(), 120.0);
    EXPECT_EQ (pos->getTimeSignature()->numerator, 4);
    EXPECT_TRUE (pos->getIsPlaying());
    EXPECT_EQ (p.getCurrentBeat(), 1);

    HostPlayHead host;
    host.info.setPpqPosition (5.5);
    host.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
    p.updateFromDAW (&host);

    EXPECT_EQ (p.getCurrentBeat(), 2);
    EXPECT_EQ (p.getCurrentMeasure(), 1);
    EXPECT_EQ (p.getCurrentEigth(), 3);
    EXPECT_EQ (p.getCurrentSixteenth(), 6);
    EXPECT_DOUBLE_EQ (p.getMeterPercentage(), 0.375);
    EXPECT_FALSE (p.isCrossingEigthNote());
    EXPECT_EQ (*p.getPosition()->getBpm(), 120.0);      // the host gave no tempo

    host.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 6, 8 });
    host.info.setPpqPosition (13.0);
    p.updateFromDAW (&host);
    EXPECT_EQ (p.getCurrentMeasure(), 2);

    host.info.setPpqPosition ({});
    p.updateFromDAW (&host);
    EXPECT_EQ (*p.getPosition()->getPpqPosition(), 13.0);
}

TEST (CustomPlayHead, FreeRunningAdvancesByTempoWithoutDrift)
{
    CustomPlayHead p;
    p.moveMarkers (512, 44100.0f);
    EXPECT_NEAR (*p.getPosition()->getPpqPosition(), 512.0 / 44100.0 * 2.0, 1e-12);

    p.setBpm (90.0f);
    const auto before = *p.getPosition()->getPpqPosition();
    p.moveMarkers (512, 44100.0f);
    EXPECT_NEAR (*p.getPosition()->getPpqPosition() - before, 512.0 / 44100.0 * 1.5, 1e-12);

    // Twenty minutes of odd-sized blocks: the sample count stays exact and the position in
    // quarter notes follows it.
    CustomPlayHead longRun;
    juce::int64 total = 0;
    while (total < 44100LL * 60 * 20)
    {
        longRun.moveMarkers (441 + 2, 44100.0f);
        total += 443;
    }
    EXPECT_EQ (*longRun.getPosition()->getTimeInSamples(), total);
    EXPECT_NEAR (*longRun.getPosition()->getPpqPosition(), (double) total / 44100.0 * 2.0, 1e-6);
}

} // namespace customPlayHeadTest
