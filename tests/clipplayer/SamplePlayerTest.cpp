// The clip player's parameters and the part of tempo sync that sets a loop's length.

#include "clipplayer/SamplePlayer.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace samplePlayerTest
{
namespace
{
    struct FixedPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return PositionInfo(); }
    };

    float valueOf (SamplePlayer& p, int index) { return p.getControlParameter (index)->getParamValue(); }
}

TEST (SamplePlayer, HasItsParametersInHostOrder)
{
    juce::ScopedJuceInitialiser_GUI gui;
    SamplePlayer player;
    EXPECT_EQ (player.getName(), "Sample Player");
    ASSERT_EQ (player.getNumParams(), 42);
    EXPECT_EQ (player.getParameters().size(), 42);

    const std::pair<int, const char*> names[] { { 0, "Launch" }, { 5, "Clear" }, { 6, "Cue1" }, { 13, "Cue8" },
                                                { 14, "Clear Cue1" }, { 22, "Volume" },
                                                { 26, "Stack Decay" }, { 27, "Attack" }, { 30, "Release" },
                                                { 31, "Tempo" }, { 32, "PitchSemis" }, { 33, "Speed" },
                                                { 34, "Freq" }, { 35, "Measure Length Base" }, { 39, "Resync" },
                                                { 40, "Sync Position" }, { 41, "Sync Lock" } };
    for (auto [index, name] : names)
        EXPECT_EQ (player.getControlParameter (index)->getName (100), juce::String (name)) << index;

    // The output stage's copies bear its names and share its values.
    EXPECT_EQ (player.getControlParameter (SamplePlayer::soloParam)->getName (100), player.outNode.solo.getName (100));
    player.getControlParameter (SamplePlayer::panParam)->setParamValue (-40.0f);
    EXPECT_NEAR (player.outNode.pan.getParamValue(), -40.0f, 1.0e-3f);

    EXPECT_EQ (valueOf (player, SamplePlayer::syncLockParam), 1.0f);
    EXPECT_NEAR (valueOf (player, SamplePlayer::tempoParam), 1.0f, 1.0e-4f);
    EXPECT_NEAR (valueOf (player, SamplePlayer::freqParam), 1.0f, 1.0e-4f);
    EXPECT_EQ (player.getControlParameter (SamplePlayer::pitchSemisParam)->getUnits(), "semis");
}

TEST (SamplePlayer, SyncedLengthNeedsAPlayHeadAndResyncLatches)
{
    juce::ScopedJuceInitialiser_GUI gui;
    SamplePlayer player;
    player.setSyncedLength (8.0f);
    EXPECT_EQ (valueOf (player, SamplePlayer::measureLengthBaseParam), 1.0f);

    FixedPlayHead head;
    player.setPlayHead (&head);
    player.setSyncedLength (0.0f);
    EXPECT_EQ (valueOf (player, SamplePlayer::measureLengthBaseParam), 1.0f);

    player.getControlParameter (SamplePlayer::speedParam)->setParamValue (7.0f);
    player.setSyncedLength (8.0f);
    EXPECT_EQ (valueOf (player, SamplePlayer::measureLengthBaseParam), 8.0f);
    EXPECT_EQ (valueOf (player, SamplePlayer::resyncParam), 1.0f);
    EXPECT_EQ (valueOf (player, SamplePlayer::speedParam), 0.0f);

    // While "Resync" is still latched a second resync changes nothing.
    player.getControlParameter (SamplePlayer::speedParam)->setParamValue (7.0f);
    player.resync();
    EXPECT_EQ (valueOf (player, SamplePlayer::speedParam), 7.0f);

    // Unlocked, a new length resyncs nothing.
    player.getControlParameter (SamplePlayer::resyncParam)->setParamValue (0.0f);
    player.getControlParameter (SamplePlayer::syncLockParam)->setParamValue (0.0f);
    player.setSyncedLength (2.0f);
    EXPECT_EQ (valueOf (player, SamplePlayer::measureLengthBaseParam), 2.0f);
    EXPECT_EQ (valueOf (player, SamplePlayer::speedParam), 7.0f);
}

} // namespace samplePlayerTest
