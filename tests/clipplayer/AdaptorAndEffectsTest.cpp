// The clip player's buttons as the host, MIDI learn and the views press them, and its own
// effects chain with an internal effect and a Debian LV2 plug-in.

#include "ClipTestSupport.h"

#include "clipplayer/SamplePlayerEffectsHost.h"
#include "framework/ChainTestSupport.h"

namespace adaptorAndEffectsTest
{
using namespace lumenara::test;

TEST (ClipAdaptor, ButtonsRecordStopAndClear)
{
    PlayerRig rig;
    auto& p = rig.player;
    auto* record = p.getControlParameter (SamplePlayer::recordParam);

    // "Record" on an empty player starts a recording; pressed again it asks it to stop.
    record->setParamValue (1.0f);
    EXPECT_TRUE (p.isRecording());
    rig.run (4800, nullptr);
    record->setParamValue (0.0f);
    EXPECT_FALSE (p.isRecording());
    EXPECT_EQ (p.getClip().getLength(), 4800);

    // "Stop" stops what plays.
    rig.press (SamplePlayer::launchParam);
    rig.run (512);
    EXPECT_TRUE (p.isPlaying());
    p.getControlParameter (SamplePlayer::stopParam)->setParamValue (1.0f);
    EXPECT_EQ (p.getPlayState(), SamplePlayer::Stopped);

    // "Clear" springs back and empties the player; its release does nothing.
    auto* clear = p.getControlParameter (SamplePlayer::clearParam);
    clear->setParamValue (1.0f);
    EXPECT_EQ (clear->getParamValue(), 0.0f);
    EXPECT_EQ (p.getClip().getLength(), 0);
    EXPECT_EQ (p.getPlayState(), SamplePlayer::Empty);
}

TEST (ClipAdaptor, TheChainNamesItsControlsAndPanels)
{
    SamplePlayer player;
    auto& host = player.getPlayerEffectsHost();

    EXPECT_EQ (host.getControlParameterName (1101), "Volume");
    EXPECT_EQ (host.getControlParameterName (1102), "Pan");
    EXPECT_EQ (host.getControlParameterName (1150), "none");
    EXPECT_EQ (host.getControlParameterName (1500), "none");
    EXPECT_EQ (host.getControlParameter (1102), &player.outNode.pan);
    EXPECT_EQ (host.getControlParameter (1150), &player.outNode.volume);
    EXPECT_EQ (host.getControlParameter (1500), nullptr);

    EXPECT_EQ (host.getListOfControls(), (juce::StringArray { "Mixing", "Transport", "Tempo & Key", "Cues", "Effects Rack", "Automation", "ADSR" }));
    EXPECT_EQ (host.createCustomControl (7), nullptr);
    std::unique_ptr<juce::Component> tempo (host.createCustomControl (2));
    EXPECT_NE (tempo, nullptr);

    // Its copies share the player's values under the player's names.
    ASSERT_EQ (host.getNumPlayerParameterCopies(), SamplePlayer::numPlayerParams);
    host.getPlayerParameterCopy (SamplePlayer::freqParam)->setParamValue (3.0f);
    EXPECT_NEAR (player.paramValue (SamplePlayer::freqParam), 3.0f, 1.0e-4f);
    EXPECT_EQ (host.getPlayerParameterCopy (SamplePlayer::syncLockParam)->getName(), "Sync Lock");
}

namespace
{
    juce::PluginDescription scanLv2 (const juce::String& uri)
    {
        juce::SharedResourcePointer<MySharedData> shared;
        for (auto* format : shared->getFormatManager().getFormats())
        {
            if (format->getName() != "LV2")
                continue;

            juce::OwnedArray<juce::PluginDescription> found;
            format->findAllTypesForFile (found, uri);
            if (auto* d = found.getFirst())
            {
                shared->knownPluginList.addType (*d);
                return *d;
            }
        }
        return {};
    }

    float levelOfLoop (PlayerRig& rig)
    {
        rig.press (SamplePlayer::launchParam);
        const auto out = rig.run (24000);
        double sum = 0.0;
        for (size_t i = 12000; i < out.size(); ++i)
            sum += (double) out[i] * out[i];
        return (float) std::sqrt (sum / (double) (out.size() - 12000));
    }
}

TEST (ClipAdaptor, ThePlayersChainProcessesItsOutput)
{
    PlayerRig rig;
    rig.loadBuffer (sine (2, 96000, 48000.0, 500.0, 0.5f));
    auto& chain = rig.player.getPlayerEffectsHost();
    const auto dry = levelOfLoop (rig);
    ASSERT_GT (dry, 0.1f);

    // An internal effect: the gain stage at -6 dB.
    ASSERT_TRUE (loadInto (*chain.getPluginRef (0), nativeEntry (GAIN_TYPE)));
    gainIn (*chain.getPluginRef (0))->getControlParameter (0)->setParamValue (-6.0f);
    pumpMessages (50);
    EXPECT_NEAR (levelOfLoop (rig) / dry, juce::Decibels::decibelsToGain (-6.0f), 0.02f);

    // A Debian LV2 plug-in after it: x42's balance, trimmed by -6 dB more.
    const auto balance = scanLv2 ("http://gareus.org/oss/lv2/balance");
    ASSERT_TRUE (balance.name.isNotEmpty()) << "x42-plugins is needed (tools/install-deps.sh)";
    chain.addEffect();
    ASSERT_TRUE (loadInto (*chain.getPluginRef (1), balance)) << chain.getPluginRef (1)->getLastLoadError();

    auto* plugin = chain.getEffect (1)->getPlugin();
    ASSERT_NE (plugin, nullptr);
    for (auto* param : plugin->getParameters())
        if (param->getName (100) == "Trim/Gain [dB]")
            chain.getEffect (1)->getControlParameter (param->getParameterIndex())->setParamValue (-6.0f);
    pumpMessages (100);

    EXPECT_NEAR (levelOfLoop (rig) / dry, juce::Decibels::decibelsToGain (-12.0f), 0.03f);
}

} // namespace adaptorAndEffectsTest
