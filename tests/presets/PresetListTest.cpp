// The preset list: refreshing it from disk, stepping through it (by the editor's arrows and
// by MIDI program changes), favourites, and presets that are not on disk yet (from the
// service's stand-in, over real HTTP).

#include "framework/FrameworkTestProcessors.h"
#include "support/StandinServer.h"
#include "presets/PresetFolders.h"
#include "synth/LumenaraSynthAP.h"

#include <gtest/gtest.h>

namespace presetListTest
{
using namespace lumenara::test;

namespace
{
    juce::File userPlugin() { return PresetFolders::getUserPresets().getChildFile ("Scaler"); }

    struct PresetListTest : ::testing::Test
    {
        void SetUp() override
        {
            PresetFolders::getUserPresets().deleteRecursively();
            PresetFolders::getMachinePresets().deleteRecursively();
        }

        /** Saves presets of the given names, each with its own amount (its position + 1). */
        void savePresets (ScaleProcessor& p, const juce::StringArray& names)
        {
            for (int i = 0; i < names.size(); ++i)
            {
                p.getControlParameter (0)->setParamValue ((float) i + 1.0f);
                ASSERT_TRUE (p.saveCurrentPresetAs (names[i]).wasOk());
            }
        }

        /** The current preset after a step has been applied. */
        static juce::String after (ScaleProcessor& p, std::function<void()> step)
        {
            step();
            waitUntilLoaded (p);
            return p.getCurrentPresetName();
        }
    };
}

TEST_F (PresetListTest, SteppingWrapsAroundTheList)
{
    ScaleProcessor p;
    savePresets (p, { "A", "B", "C" });
    ASSERT_EQ (p.presetNames, juce::StringArray ({ "A", "B", "C" }));

    p.loadPreset ("C", false);
    ASSERT_TRUE (waitUntilLoaded (p));
    EXPECT_EQ (after (p, [&] { p.nextPreset(); }), "A");
    EXPECT_FLOAT_EQ (p.getControlParameter (0)->getParamValue(), 1.0f);
    EXPECT_EQ (after (p, [&] { p.prevPreset(); }), "C");
    EXPECT_EQ (after (p, [&] { p.prevPreset(); }), "B");
    EXPECT_EQ (after (p, [&] { p.setPreset (0); }), "A");

    // With no preset of the list loaded: next is the first, previous the one before the last.
    p.clearMetaAndState();
    EXPECT_EQ (after (p, [&] { p.nextPreset(); }), "A");
    p.clearMetaAndState();
    EXPECT_EQ (after (p, [&] { p.prevPreset(); }), "B");

    // An empty list does nothing.
    ScaleProcessor empty ("Nothing");
    empty.nextPreset();
    empty.prevPreset();
    EXPECT_TRUE (empty.getCurrentPresetName().isEmpty());
}

TEST_F (PresetListTest, ProgramChangesStepOnlyTheMaster)
{
    ScaleProcessor master, other;
    savePresets (master, { "A", "B", "C" });
    other.presetNames = master.presetNames;
    master.setAsMasterProcessor (true);

    for (auto* p : { &master, &other })
    {
        p->loadRequested = true;   // no default preset in the way
        p->prepareToPlay (44100.0, 256);
        ASSERT_TRUE (waitUntilLoaded (*p));
        p->loadPreset ("A", false);
        ASSERT_TRUE (waitUntilLoaded (*p));
    }

    auto programChange = [] (ScaleProcessor& p, int program)
    {
        juce::AudioBuffer<float> b (2, 256);
        b.clear();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::programChange (1, program), 0);
        p.processBlock (b, midi);
        pumpMessages (20);
        waitUntilLoaded (p);
    };

    for (auto* p : { &master, &other })
    {
        programChange (*p, 3);   // the reference
        programChange (*p, 4);   // one up: next
    }

    EXPECT_EQ (master.getCurrentPresetName(), "B");
    EXPECT_EQ (other.getCurrentPresetName(), "A");
}

TEST_F (PresetListTest, TheFirstBlockLoadsTheDefaultPresetButNeverOverValuesAHostHasSet)
{
    {
        ScaleProcessor source;
        source.getControlParameter (0)->setParamValue (6.0f);
        ASSERT_TRUE (source.saveCurrentPresetAs ("Default").wasOk());
    }

    auto firstBlock = [] (ScaleProcessor& p)
    {
        p.setAsMasterProcessor (true);
        p.prepareToPlay (44100.0, 256);
        ASSERT_TRUE (waitUntilLoaded (p));
        runBlocks (p, 1, 256);
        pumpMessages (100);
        ASSERT_TRUE (waitUntilLoaded (p));
    };

    ScaleProcessor fresh;
    firstBlock (fresh);
    EXPECT_EQ (fresh.getCurrentPresetName(), "Default");
    EXPECT_FLOAT_EQ (fresh.getControlParameter (0)->getParamValue(), 6.0f);

    // A host that sets a value before the first block (and restores no state) keeps it.
    ScaleProcessor moved;
    moved.getControlParameter (0)->setValueNotifyingHost (0.2f);
    firstBlock (moved);
    EXPECT_TRUE (moved.getCurrentPresetName().isEmpty());
    EXPECT_NEAR (moved.getControlParameter (0)->getValue(), 0.2f, 1.0e-6f);
}

TEST_F (PresetListTest, TheRefreshGivesFilesTheirProperNamesAndNeverDeletesOne)
{
    const auto pack = userPlugin().getChildFile ("Warm");
    pack.createDirectory();
    pack.getChildFile ("my_pad.fx").replaceWithText ("<Preset name=\"mine\"/>");
    pack.getChildFile ("old_keys.fx").replaceWithText ("<Preset name=\"old\"/>");
    pack.getChildFile ("Old Keys.fx").replaceWithText ("<Preset name=\"Old Keys\"/>");
    PresetFolders::getMachinePresets().getChildFile ("Scaler/Core/shared_bass.fx").create();

    ScaleProcessor p;
    p.refreshPresetsNow();

    EXPECT_TRUE (pack.getChildFile ("My Pad.fx").existsAsFile());
    EXPECT_FALSE (pack.getChildFile ("my_pad.fx").exists());
    EXPECT_TRUE (pack.getChildFile ("Old Keys.fx").existsAsFile());
    EXPECT_EQ (PresetFolders::getUserPresets().getChildFile ("Set Aside/Scaler/Warm/old_keys.fx").loadFileAsString(), "<Preset name=\"old\"/>");
    EXPECT_TRUE (PresetFolders::getMachinePresets().getChildFile ("Scaler/Core/shared_bass.fx").existsAsFile());   // read only

    EXPECT_EQ (p.presetNames, juce::StringArray ({ "My Pad", "Old Keys", "Shared Bass" }));
    EXPECT_EQ (p.getMetaForPreset ("My Pad")["pack"].toString(), "Warm");
    EXPECT_EQ (p.getPresetPacks(), juce::StringArray ({ "Core", "Warm" }));
    EXPECT_EQ (p.getPresetsInPack ("Warm"), juce::StringArray ({ "My Pad", "Old Keys" }));

    // The searcher's refresh reaches the list on the message thread.
    ScaleProcessor q;
    EXPECT_TRUE (q.getPresetsList().isEmpty());
    EXPECT_TRUE (pumpUntil ([&] { return q.presetNames.size() == 3; }, 5000));
}

TEST_F (PresetListTest, APresetNotOnDiskIsAskedForAndLoadedWhenItArrives)
{
    ScaleProcessor p;
    auto asked = [&p]
    {
        int n = 0;
        for (const auto& r : p.apiAdaptor.getUnsentRequests())
            n += r.contains ("presets/download_preset/: Far Pad") ? 1 : 0;
        return n;
    };

    p.loadPreset ("far_pad", false);
    EXPECT_EQ (asked(), 1);
    p.loadPreset ("far_pad", false);   // the same name twice in a row: dropped
    EXPECT_EQ (asked(), 1);
    p.loadPreset ("far_pad", false);
    EXPECT_EQ (asked(), 2);
    EXPECT_TRUE (p.getCurrentPresetName().isEmpty());

    // The download lands in the plug-in folder, as the client files it; an unrequested one
    // is only listed, the requested one is loaded.
    ScaleProcessor source;
    source.getControlParameter (0)->setParamValue (8.0f);
    ASSERT_TRUE (source.saveCurrentPresetAs ("Far Pad").wasOk());
    ASSERT_TRUE (source.saveCurrentPresetAs ("Near").wasOk());
    const auto far = userPlugin().getChildFile ("Far Pad.fx");
    const auto near = userPlugin().getChildFile ("Near.fx");
    ASSERT_TRUE (userPlugin().getChildFile ("User/Far Pad.fx").moveFileTo (far));
    ASSERT_TRUE (userPlugin().getChildFile ("User/Near.fx").moveFileTo (near));

    for (auto f : { near, far })
    {
        API_Adaptor::Response reply;
        reply.url = juce::URL (f);
        reply.text = f.getFullPathName();
        p.apiAdaptor.addResponse (reply);
        pumpMessages (50);
        waitUntilLoaded (p);
    }

    EXPECT_EQ (p.getCurrentPresetName(), "Far Pad");
    EXPECT_FLOAT_EQ (p.getControlParameter (0)->getParamValue(), 8.0f);
    EXPECT_TRUE (p.presetNames.contains ("Near"));
    EXPECT_TRUE (userPlugin().getChildFile ("User/Near.fx").existsAsFile());
}

TEST_F (PresetListTest, Favourites)
{
    ScaleProcessor p;
    for (int i = 0; i < 10; ++i)
        p.setFavorite (i, {});

    p.setFavorite (3, "Warm Pad");
    EXPECT_EQ (p.getFavorite (3), "Warm Pad");
    EXPECT_EQ (p.getFavorite (4), "");
    EXPECT_EQ (p.getFavorite (10), "");

    // A slot past the end is added at the end.
    p.setFavorite (15, "Far");
    EXPECT_EQ (p.getFavorite (10), "Far");
    EXPECT_EQ (p.getFavorite (15), "");

    p.metaTree.setProperty ("name", "Bright", nullptr);
    p.setCurrentAsFavorite (5);
    EXPECT_EQ (p.getFavorite (5), "Bright");
}

TEST (PresetDownloads, AStorePresetNotOnDiskArrivesInItsPackAndIsLoaded)
{
    StandinServer standin;
    ASSERT_TRUE (standin.isRunning()) << "python3 and tools/service-standin/standin.py are needed";

    LumenaraSynthAP synth;
    ASSERT_TRUE (waitUntilLoaded (synth));

    synth.loadPreset ("standin_preset 03", false);
    ASSERT_TRUE (pumpUntil ([&] { return synth.getCurrentPresetName() == "Standin Preset 03" && ! synth.isLoading(); }, 30000))
        << synth.apiAdaptor.getLastError();

    // Asked for once, filed in the pack the file names, and listed.
    EXPECT_EQ (standin.requestsTo ("presets/download_preset/").size(), 1);
    const auto file = PresetFolders::getUserPresets().getChildFile ("Lumenara Synth/Night Pack/Standin Preset 03.fx");
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (synth.getPresetFile ("Standin Preset 03"), file);
    EXPECT_TRUE (synth.presetNames.contains ("Standin Preset 03"));
    EXPECT_EQ (synth.getCurrentMetadata()["pack"].toString(), "Night Pack");

    // A name the store does not know leaves the sound as it is.
    synth.loadPreset ("No Such Preset", false);
    pumpUntil ([&] { return ! synth.apiAdaptor.isDownloading(); }, 10000);
    pumpMessages (200);
    EXPECT_EQ (synth.getCurrentPresetName(), "Standin Preset 03");
    EXPECT_FALSE (PresetFolders::getUserPresets().getChildFile ("Lumenara Synth/No Such Preset.fx").exists());
}

} // namespace presetListTest
