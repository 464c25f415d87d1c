// The clip player's parameters, identity, facts of its file and play modes, and the part of
// tempo sync that sets a loop's length.

#include "ClipTestSupport.h"

#include "clipplayer/SamplePlayerEffectsHost.h"

namespace samplePlayerTest
{
using namespace lumenara::test;

namespace
{
    struct FixedPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return PositionInfo(); }
    };

    float valueOf (SamplePlayer& p, int index) { return p.getControlParameter (index)->getParamValue(); }

    /** A modulator that counts the frames it is stepped through. */
    struct FrameCountingMod : AutoMod
    {
        FrameCountingMod() { modType = META; }

        void processAutomation (const ModState::Ptr& state) override
        {
            frames += state->numSamples;
            state->setNumOutputs (state->numSamples);
            std::fill (state->outputs.begin(), state->outputs.end(), 0.0f);
        }

        juce::int64 frames = 0;
    };
}

TEST (SamplePlayer, ItsModulatorsStepOnceThroughEveryFrameOfAudio)
{
    // An LFO keeps its rate and an envelope its times: the block steps the modulators no
    // further than the audio it plays.
    PlayerRig rig;
    juce::ReferenceCountedObjectPtr<FrameCountingMod> mod (new FrameCountingMod());
    rig.player.mods.modify ([&] (auto& slots) { slots.clear(); slots.push_back (mod); });

    rig.run (48000);
    EXPECT_EQ (mod->frames, 48000);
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
    player.getControlParameter (SamplePlayer::syncLockParam)->setParamValue (0.0f);
    player.getControlParameter (SamplePlayer::resyncParam)->setParamValue (0.0f);
    player.setSyncedLength (2.0f);
    EXPECT_EQ (valueOf (player, SamplePlayer::measureLengthBaseParam), 2.0f);
    EXPECT_EQ (valueOf (player, SamplePlayer::speedParam), 7.0f);
}

TEST (SamplePlayer, StartsEmptyInDrumModeAndNumbersItsInstances)
{
    SamplePlayer first, second;
    EXPECT_EQ (first.getPlayMode(), SamplePlayer::Drum);
    EXPECT_EQ (first.getPlayState(), SamplePlayer::Empty);
    EXPECT_FALSE (first.isLoaded());
    for (int i = 0; i < SamplePlayer::numCues; ++i)
        EXPECT_FLOAT_EQ (first.getCuePoint (i), (float) i / 8.0f);

    EXPECT_EQ (second.getIndex(), first.getIndex() + 1);
    EXPECT_EQ (first.getPlayerEffectsHost().getName(), "Sampler" + juce::String (first.getIndex()));
    EXPECT_EQ (second.getPlayerEffectsHost().displayName, "Sampler " + juce::String (second.getIndex() + 1));

    // Nothing loaded: the player counts as owning what it plays, and shows its folder.
    EXPECT_TRUE (first.isPresetOwned());
    EXPECT_FALSE (first.getStatePath().isEmpty());
}

TEST (SamplePlayer, ItsFactsGiveTheFilesOwnLengthAndLoop)
{
    // A second at 22.05 kHz in a player at 48 kHz lasts a second, not the 0.46 s its frames
    // would at the working rate. The file's sampler loop ends at its last frame, 1099: its
    // loop points end at the frame after it, as the sampler's do.
    PlayerRig rig;
    const auto file = makeTempFolder ("facts").getChildFile ("tone22k.wav");
    juce::StringPairArray smpl;
    smpl.set ("NumSampleLoops", "1");
    smpl.set ("Loop0Start", "1000");
    smpl.set ("Loop0End", "1099");
    ASSERT_TRUE (writeAudioFile (file, sine (1, 22050, 22050.0, 440.0, 0.5f), 22050.0, smpl));
    ASSERT_TRUE (rig.loadFile (file));

    const auto facts = rig.player.getCurrentMetadata();
    EXPECT_DOUBLE_EQ ((double) facts["duration"], 1.0);
    EXPECT_DOUBLE_EQ ((double) facts["length"], 1.0);
    EXPECT_EQ (facts["loop_start"].toString(), "1000");
    EXPECT_EQ (facts["loop_end"].toString(), "1100");
}

TEST (SamplePlayer, ModesFollowTheClipsLength)
{
    PlayerRig rig;   // 48 kHz, 120 bpm in 4/4: a measure is 96000 samples
    auto& p = rig.player;
    rig.run (512);

    rig.loadBuffer (constantBufferOf (2, 90 * 48000, 0.2f));
    p.refreshMode();
    EXPECT_EQ (p.getPlayMode(), SamplePlayer::Track);
    EXPECT_EQ (p.getBPM(), 0.0f) << "a track has no loop tempo";
    p.toggleMode();
    EXPECT_EQ (p.getPlayMode(), SamplePlayer::Track);

    rig.loadBuffer (constantBufferOf (2, 10 * 48000, 0.2f));
    p.refreshMode();
    EXPECT_EQ (p.getPlayMode(), SamplePlayer::Drum);
    EXPECT_FLOAT_EQ (p.getBPM(), 96.0f);

    struct Step { int clipSamples; SamplePlayer::PlayMode from, to; };
    for (auto step : { Step { 48000, SamplePlayer::Drum, SamplePlayer::Sample },
                       Step { 48000, SamplePlayer::Sample, SamplePlayer::Drum },      // half a measure: no loop
                       Step { 96000, SamplePlayer::Sample, SamplePlayer::Loop },
                       Step { 96000, SamplePlayer::Loop, SamplePlayer::Drum } })
    {
        rig.loadBuffer (constantBufferOf (2, step.clipSamples, 0.2f));
        p.setPlayMode (step.from);
        p.toggleMode();
        EXPECT_EQ (p.getPlayMode(), step.to) << step.from << " with " << step.clipSamples;
    }
}

} // namespace samplePlayerTest
