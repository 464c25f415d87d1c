/*
 * Checks a transport's musical position in the two ways it can move: fed from a host's play head,
 * or advanced by sample counts on its own. Fixed host positions test the beat and bar queries, and
 * free running tests the arithmetic over a long span. The last two tests alternate followHost,
 * once per host block, with advance for each piece played, so a position asked for inside a block
 * comes from the transport and not from the host.
 */
#include "framework/CustomPlayHead.h"

#include <gtest/gtest.h>

#include <map>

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

    // In 4/4, 5.5 quarter notes are one whole bar plus 1.5. The beat counts from 1, so 1.5 gives
    // beat 2, while measure, eighth and sixteenth count from 0: 1, 1.5 * 2 = 3 and 1.5 * 4 = 6.
    // The share of the bar is 1.5 / 4 = 0.375.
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

    // An empty optional stands for a host that reports no position; the last known one, 13.0, has
    // to survive it.
    host.info.setPpqPosition ({});
    p.updateFromDAW (&host);
    EXPECT_EQ (*p.getPosition()->getPpqPosition(), 13.0);
}

TEST (CustomPlayHead, FreeRunningAdvancesByTempoWithoutDrift)
{
    CustomPlayHead p;
    p.moveMarkers (512, 44100.0f);
    EXPECT_NEAR (*p.getPosition()->getPpqPosition(), 512.0 / 44100.0 * 2.0, 1e-12);

    // 90 bpm is 1.5 quarter notes per second. The difference is measured from the position before
    // the move, so the new tempo must apply to the new samples without rescaling those already
    // played.
    p.setBpm (90.0f);
    const auto before = *p.getPosition()->getPpqPosition();
    p.moveMarkers (512, 44100.0f);
    EXPECT_NEAR (*p.getPosition()->getPpqPosition() - before, 512.0 / 44100.0 * 1.5, 1e-12);

    // Twenty minutes of odd-sized blocks: the sample count stays exact and the position in
    // quarter notes follows it.
    CustomPlayHead longRun;
    juce::int64 total = 0;
    // The loop ends after 119459 blocks at 52920337 samples, about 2400 quarter notes. Rounding
    // errors that added up per block would show against the 1e-6 tolerance.
    while (total < 44100LL * 60 * 20)
    {
        longRun.moveMarkers (441 + 2, 44100.0f);
        total += 443;
    }
    EXPECT_EQ (*longRun.getPosition()->getTimeInSamples(), total);
    EXPECT_NEAR (*longRun.getPosition()->getPpqPosition(), (double) total / 44100.0 * 2.0, 1e-6);
}

TEST (CustomPlayHead, AFramesPositionDoesNotDependOnTheHostsBlocks)
{
    // A host that plays on at 48 kHz, 120 bpm: each block starts where the last one ended.
    struct PlayingHost : juce::AudioPlayHead
    {
        juce::int64 samples = 0;
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (120.0);
            info.setTimeSignature (TimeSignature { 4, 4 });
            info.setTimeInSamples (samples);
            info.setTimeInSeconds ((double) samples / 48000.0);
            info.setPpqPosition ((double) samples / 24000.0);
            info.setPpqPositionOfLastBarStart (std::floor ((double) samples / 96000.0) * 4.0);
            info.setIsPlaying (true);
            return info;
        }
    };

    // The position at the start of every piece, followed in host blocks of a size and played
    // in pieces of at most 32 frames, as the block callback plays them.
    auto positions = [] (int blockSize)
    {
        CustomPlayHead transport;
        PlayingHost host;
        std::map<juce::int64, double> ppq;

        for (juce::int64 frame = 0; frame < 96000;)
        {
            transport.followHost (&host, 48000.0);

            for (int done = 0; done < blockSize;)
            {
                // A piece ends at the next multiple of 32 frames or at the end of the host block,
                // whichever comes first. Blocks of 100 give 32, 32, 32, 4 and then, from frame
                // 100, 28, 32, 32, 8, so each multiple of 32 is recorded whatever the block size.
                const auto piece = juce::jmin (32 - (int) (frame % 32), blockSize - done);
                ppq[frame] = *transport.getPosition()->getPpqPosition();
                transport.advance (piece);
                frame += piece;
                done += piece;
            }

            host.samples += blockSize;
        }

        return ppq;
    };

    const auto whole = positions (4096);
    for (const auto blockSize : { 1, 7, 100, 512 })
    {
        int compared = 0;
        for (const auto& [frame, ppq] : positions (blockSize))
        {
            // 4096 is a multiple of 32, so the reference run holds grid frames alone; piece starts
            // off the grid, such as frame 100, have no counterpart and are passed over.
            if (const auto other = whole.find (frame); other != whole.end())
            {
                // The comparison is exact, not within a tolerance: the same frame must give the
                // same double for each block size.
                ASSERT_EQ (ppq, other->second) << blockSize << " at frame " << frame;
                ++compared;
            }
        }
        EXPECT_GE (compared, 96000 / 32) << blockSize;   // every control block start
    }
}

TEST (CustomPlayHead, AHostThatJumpsOrChangesTempoIsFollowedAtOnce)
{
    HostPlayHead host;
    host.info.setBpm (120.0);
    host.info.setTimeInSamples (0);
    host.info.setPpqPosition (0.0);
    host.info.setIsPlaying (true);

    CustomPlayHead transport;
    transport.followHost (&host, 48000.0);
    transport.advance (24000);
    EXPECT_DOUBLE_EQ (*transport.getPosition()->getPpqPosition(), 1.0);

    // A loop back to the start.
    host.info.setTimeInSamples (0);
    host.info.setPpqPosition (0.0);
    transport.followHost (&host, 48000.0);
    EXPECT_EQ (*transport.getPosition()->getPpqPosition(), 0.0);

    // A new tempo from where the host stands.
    transport.advance (24000);
    host.info.setTimeInSamples (24000);
    host.info.setPpqPosition (1.0);
    host.info.setBpm (60.0);
    // The host stands at the sample the transport has reached, so the tempo is what changes: 48000
    // samples at 60 bpm add one quarter note to 1.0.
    transport.followHost (&host, 48000.0);
    transport.advance (48000);
    EXPECT_DOUBLE_EQ (*transport.getPosition()->getPpqPosition(), 2.0);

    // Stopped, the position stands.
    host.info.setIsPlaying (false);
    transport.followHost (&host, 48000.0);
    const auto stopped = *transport.getPosition()->getPpqPosition();
    transport.advance (4800);
    EXPECT_EQ (*transport.getPosition()->getPpqPosition(), stopped);
}

} // namespace customPlayHeadTest
