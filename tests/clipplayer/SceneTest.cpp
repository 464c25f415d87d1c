// How a clip player stores itself: the host state brings back the clip, cues, loop points,
// mode, tempo settings and effects chain, and renders the same; recordings are written to
// disk; settings live under the player's instance number.

#include "ClipTestSupport.h"

#include "clipplayer/SamplePlayerEffectsHost.h"
#include "framework/ChainTestSupport.h"
#include "framework/globals.h"

namespace sceneTest
{
using namespace lumenara::test;

namespace
{
    // Taking the state does more than read: a clip held only in memory is written to disk on the
    // way and gets a file. The recordings test below counts on this and calls the helper without
    // using its result.
    juce::MemoryBlock stateOfPlayer (SamplePlayer& p)
    {
        juce::MemoryBlock m;
        p.getStateInformation (m);
        return m;
    }

    // Restoring goes on after setStateInformation returns, so the rig has to settle before
    // anything is checked. A failed ASSERT leaves only this helper, not the test that called it.
    void restore (PlayerRig& rig, const juce::MemoryBlock& state)
    {
        rig.player.setStateInformation (state.getData(), (int) state.getSize());
        ASSERT_TRUE (rig.settle (20000));
    }
}

TEST (ClipScene, AStateBringsBackEverythingAndRendersTheSame)
{
    const auto file = makeTempFolder ("scene-clip").getChildFile ("phrase.flac");
    ASSERT_TRUE (writeAudioFile (file, sine (2, 96000, 48000.0, 220.0, 0.4f), 48000.0));

    PlayerRig first;
    auto& a = first.player;
    ASSERT_TRUE (first.loadFile (file));

    // A fresh player has cue i at i / 8, so cue 0 would stand at 0 and cue 6 at 0.75; the values
    // set here can only reach the second player through the state. Cue 3 is left alone to show
    // that an untouched cue survives too.
    a.setCuePoint (0, 0.25f);
    a.setCuePoint (6, -1.0f);
    a.getInParam().setParamValue (0.125f);
    a.getOutParam().setParamValue (0.75f);
    a.setEntranceType (0);
    a.getControlParameter (SamplePlayer::syncLockParam)->setParamValue (0.0f);
    a.getControlParameter (SamplePlayer::tempoParam)->setParamValue (1.5f);
    a.getControlParameter (SamplePlayer::speedParam)->setParamValue (2.0f);

    auto& chain = a.getPlayerEffectsHost();
    ASSERT_TRUE (loadInto (*chain.getPluginRef (0), nativeEntry (GAIN_TYPE)));
    gainIn (*chain.getPluginRef (0))->getControlParameter (0)->setParamValue (-6.0f);
    pumpMessages (50);

    const auto state = stateOfPlayer (a);

    PlayerRig second;
    restore (second, state);
    auto& b = second.player;
    // The effect may arrive later than the clip, so the wait covers the slot and then the gain
    // inside it. The null check comes first because gainIn dereferences the slot's plugin.
    ASSERT_TRUE (pumpUntil ([&] { return b.getPlayerEffectsHost().getEffect (0) != nullptr
                                         && gainIn (*b.getPlayerEffectsHost().getPluginRef (0)) != nullptr; }, 20000));
    second.settle();

    EXPECT_EQ (b.getClip().getFile(), file);
    EXPECT_EQ (b.getClip().getLength(), 96000);
    EXPECT_EQ (b.getPlayMode(), SamplePlayer::Drum);
    EXPECT_FLOAT_EQ (b.getCuePoint (0), 0.25f);
    EXPECT_FLOAT_EQ (b.getCuePoint (6), -1.0f);
    EXPECT_FLOAT_EQ (b.getCuePoint (3), a.getCuePoint (3));
    EXPECT_FLOAT_EQ (b.getLoopIn(), 0.125f);
    EXPECT_FLOAT_EQ (b.getLoopOut(), 0.75f);
    EXPECT_EQ (b.getEntranceType(), 0);
    EXPECT_EQ (b.paramValue (SamplePlayer::syncLockParam), 0.0f);
    EXPECT_NEAR (b.paramValue (SamplePlayer::tempoParam), 1.5f, 1.0e-4f);
    EXPECT_NEAR (b.paramValue (SamplePlayer::speedParam), 2.0f, 1.0e-4f);
    EXPECT_NEAR (gainIn (*b.getPlayerEffectsHost().getPluginRef (0))->getControlParameter (0)->getParamValue(), -6.0f, 0.01f);

    // Both launched from the same point of the host's time give the same audio.
    first.press (SamplePlayer::launchParam);
    second.press (SamplePlayer::launchParam);
    const auto outA = first.run (48000);
    const auto outB = second.run (48000);
    float peak = 0.0f, difference = 0.0f;
    for (size_t i = 0; i < outA.size(); ++i)
    {
        peak = juce::jmax (peak, std::abs (outA[i]));
        difference = juce::jmax (difference, std::abs (outA[i] - outB[i]));
    }
    // Two silent outputs would also differ by nothing; the peak shows that there was sound to
    // compare.
    EXPECT_GT (peak, 0.1f);
    EXPECT_LT (difference, 1.0e-5f);
}

TEST (ClipScene, RecordingsAreWrittenWithoutReplacingEachOther)
{
    // The names expected below hold only if this folder has no untitled.wav when the test starts.
    const auto folder = SharedFolders::getUserFolder ("Downloads/API/Media").getChildFile ("-1").getChildFile ("User");

    PlayerRig first;
    first.loadBuffer (constantBufferOf (2, 4800, 0.3f));
    const auto state = stateOfPlayer (first.player);
    EXPECT_EQ (first.player.getClip().getFile(), folder.getChildFile ("untitled.wav"));

    PlayerRig second;
    // Twice the first clip's length: had this recording replaced untitled.wav, the restore at the
    // end would find 9600 samples, not 4800.
    second.loadBuffer (constantBufferOf (2, 9600, 0.1f));
    stateOfPlayer (second.player);
    EXPECT_EQ (second.player.getClip().getFile(), folder.getChildFile ("untitled 2.wav"));

    // A title from a file's tags cannot lead the file out of its folder.
    PlayerRig third;
    third.loadBuffer (constantBufferOf (2, 4800, 0.2f));
    third.player.getCurrentMetadata().setProperty ("title", "../../escape", nullptr);
    third.player.getCurrentMetadata().setProperty ("pack", "..", nullptr);
    stateOfPlayer (third.player);
    EXPECT_TRUE (third.player.getClip().getFile().isAChildOf (folder));

    PlayerRig restored;
    restore (restored, state);
    EXPECT_EQ (restored.player.getClip().getFile(), folder.getChildFile ("untitled.wav"));
    EXPECT_EQ (restored.player.getClip().getLength(), 4800);
}

TEST (ClipScene, MissingAndEmptyKeysTakeTheirDefaults)
{
    PlayerRig rig;
    auto& p = rig.player;

    juce::ValueTree host ("SamplePlayer");
    auto scene = host.getOrCreateChildWithName ("samplePlayer", nullptr);
    // The same -1 is read in two ways: cue 2 goes to its quarter, 2 / 4 = 0.5, while cue 6 stays
    // unset. A fresh cue 2 stands at 2 / 8 = 0.25, so 0.5 cannot be a leftover.
    scene.setProperty ("playPoint2", -1.0, nullptr);
    scene.setProperty ("playPoint6", -1.0, nullptr);
    scene.setProperty ("playMode", 0, nullptr);
    // Moved off zero first, so that 0 after the load proves a missing key resets the loop point
    // and does not just leave it as it was.
    p.getInParam().setParamValue (0.5f);

    p.loadScene (host);
    EXPECT_FLOAT_EQ (p.getCuePoint (2), 0.5f) << "cues 0 to 3 come back at quarters";
    EXPECT_FLOAT_EQ (p.getCuePoint (6), -1.0f);
    EXPECT_FLOAT_EQ (p.getLoopIn(), 0.0f);
    EXPECT_FLOAT_EQ (p.getLoopOut(), 0.0f);
    // The stored 0 stands for Loop; a fresh player is in Drum mode, so the key was really read.
    EXPECT_EQ (p.getPlayMode(), SamplePlayer::Loop);
    EXPECT_EQ (p.getEntranceType(), 1);
}

TEST (ClipScene, SyncLockDisablesTheManualTempoOfLoopsAndTracks)
{
    // Sync lock is on from the start. The first two cases share Drum mode and differ only in
    // length: 61 seconds count as a track whatever mode was set, 10 seconds do not.
    struct Case { const char* what; int seconds; SamplePlayer::PlayMode mode; bool disabled; };
    for (auto c : { Case { "a track", 61, SamplePlayer::Drum, true }, Case { "a short drum hit", 10, SamplePlayer::Drum, false },
                    Case { "a loop", 4, SamplePlayer::Loop, true } })
    {
        PlayerRig rig;
        rig.loadBuffer (constantBufferOf (2, c.seconds * 48000, 0.2f));
        rig.player.setPlayMode (c.mode);
        rig.player.refreshState();

        for (auto i : { (int) SamplePlayer::tempoParam, (int) SamplePlayer::pitchSemisParam, (int) SamplePlayer::speedParam })
            EXPECT_EQ (rig.player.getControlParameter (i)->isEnabled(), ! c.disabled) << c.what << " " << i;
    }
}

TEST (ClipScene, SettingsLiveUnderThePlayersInstanceNumber)
{
    SamplePlayer player;
    juce::ValueTree settings ("settings");
    player.loadSettings (settings);   // what is learned from now on goes into these settings

    auto* launch = player.getControlParameter (SamplePlayer::launchParam);
    launch->mapMidiCommand (MidiMessageParsed (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100), juce::String()));
    player.saveSettings (settings);
    // The index is part of the child's name, so a player with index 3 keeps its settings under
    // "samplePlayer3", and several players can share one settings tree.
    const auto child = settings.getChildWithName ("samplePlayer" + juce::String (player.getIndex()));
    ASSERT_TRUE (child.isValid());

    SamplePlayer other;
    // Each new player takes a number of its own, so the index has to be set before loading;
    // otherwise the lookup would go to another child and find no mapping.
    other.setIndex (player.getIndex());
    other.loadSettings (settings);
    EXPECT_TRUE (other.getControlParameter (SamplePlayer::launchParam)->isMappedToMidi());
    // Only launch was mapped, so a mapping on play would mean that settings spill from one
    // parameter to another.
    EXPECT_FALSE (other.getControlParameter (SamplePlayer::playParam)->isMappedToMidi());
}

} // namespace sceneTest
