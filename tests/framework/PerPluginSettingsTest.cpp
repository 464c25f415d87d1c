#include "FrameworkTestProcessors.h"

#include <gtest/gtest.h>

namespace perPluginSettingsTest
{
using namespace lumenara::test;

namespace
{
    /** Each test starts where no plug-in has stored settings yet. */
    struct PerPluginSettings : ::testing::Test
    {
        PerPluginSettings() { forgetPerPluginSettings(); }
    };
}

TEST_F (PerPluginSettings, TheMasterWritesThemWhenItClosesAndReadsThemAtStart)
{
    const auto file = MySharedData::getSettingsFileFor ("Scaler");
    {
        ScaleProcessor master;
        master.setAsMasterProcessor (true);
        ASSERT_TRUE (waitUntilLoaded (master));
        EXPECT_EQ (master.favourites.size(), 10);

        master.setFavorite (3, "Warm Pad");
        master.armToRec = true;
        master.getControlParameter (0)->setInverted (true);
        master.getControlParameter (2)->setParamValue (8.0f);    // saved in the settings only
        EXPECT_FALSE (file.exists());
    }

    ASSERT_TRUE (file.existsAsFile());
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    const auto tree = juce::ValueTree::readFromData (data.getData(), data.getSize());
    EXPECT_EQ (tree.getType().toString(), "Scaler");
    EXPECT_EQ (tree["favorite3"].toString(), "Warm Pad");
    EXPECT_TRUE (tree.hasProperty ("favorite9"));
    EXPECT_TRUE ((bool) tree["armToRec"]);
    EXPECT_TRUE (tree.getChildWithName ("live").isValid());
    EXPECT_TRUE ((bool) tree.getChildWithName ("Amount")["inverted"]);
    EXPECT_FALSE (tree.hasProperty ("loaded"));

    // The cache of this process holds the entry; a new process reads it from the file.
    juce::SharedResourcePointer<MySharedData> shared;
    shared->allSettings.removeAllChildren (nullptr);

    ScaleProcessor again;
    again.setAsMasterProcessor (true);
    ASSERT_TRUE (waitUntilLoaded (again));
    EXPECT_EQ (again.getFavorite (3), "Warm Pad");
    EXPECT_TRUE (again.armToRec);
    EXPECT_TRUE (again.getControlParameter (0)->isInverted());
    EXPECT_EQ (again.getControlParameter (2)->getParamValue(), 8.0f);
}

TEST_F (PerPluginSettings, AFolderInTheWayIsReportedAndKept)
{
    const auto file = MySharedData::getSettingsFileFor ("Scaler");
    file.getChildFile ("keep.txt").create();

    {
        ScaleProcessor master;
        master.setAsMasterProcessor (true);
        ASSERT_TRUE (waitUntilLoaded (master));
    }

    EXPECT_TRUE (file.getChildFile ("keep.txt").existsAsFile());
}

TEST_F (PerPluginSettings, ValuesTheyNeverStoredStayAsTheProcessorBuiltThem)
{
    // The first instance ever, with no settings file: a value saved in sessions and settings
    // (as an effect's enable switch is) keeps what the constructor gave it, not its default 0.
    ScaleProcessor first ("First Start");
    first.getControlParameter (1)->setParamValue (3.0f);
    first.setAsMasterProcessor (true);
    ASSERT_TRUE (waitUntilLoaded (first));

    EXPECT_EQ (first.getControlParameter (1)->getParamValue(), 3.0f);
}

TEST_F (PerPluginSettings, AControlLearntInABlockIsMappedAgainInTheNextInstance)
{
    const auto ccAt = [] (int value)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (3, 21, value), 0);
        return midi;
    };

    juce::AudioBuffer<float> block (2, 512);
    const auto play = [&] (InternalPlugin& p, juce::MidiBuffer midi)
    {
        block.clear();
        p.processBlock (block, midi);
    };

    {
        ScaleProcessor master ("Learnt Controls");
        master.setAsMasterProcessor (true);
        ASSERT_TRUE (waitUntilLoaded (master));
        master.prepareToPlay (48000.0, 512);

        auto& amount = *master.getControlParameter (0);
        EXPECT_FALSE (amount.isMappedToMidi());
        amount.mapNextMidi();
        play (master, ccAt (10));
        play (master, {});
        ASSERT_TRUE (amount.isMappedToMidi());

        // The map reaches the settings on the message thread.
        ASSERT_TRUE (pumpUntil ([&] { return amount.getMapTree().getNumChildren() == 1; }));
    }

    // From the file, as a new process reads it.
    juce::SharedResourcePointer<MySharedData> shared;
    shared->allSettings.removeAllChildren (nullptr);

    ScaleProcessor again ("Learnt Controls");
    again.setAsMasterProcessor (true);
    ASSERT_TRUE (waitUntilLoaded (again));
    again.prepareToPlay (48000.0, 512);

    auto& amount = *again.getControlParameter (0);
    auto& other = *again.getControlParameter (1);
    ASSERT_TRUE (amount.isMappedToMidi());
    EXPECT_FALSE (other.isMappedToMidi());
    const auto otherBefore = other.getValue();

    play (again, ccAt (127));
    play (again, {});
    EXPECT_FLOAT_EQ (amount.getValue(), 1.0f);
    EXPECT_EQ (other.getValue(), otherBefore);

    // A control learnt after the load writes into the same settings, beside the loaded map.
    const auto mapOf = [&again] (const char* id)
    {
        return again.settingsTree.getChildWithName (id).getChildWithName (id).getChildWithName ("midiMap");
    };

    other.mapMidiCommand (MidiMessageParsed (juce::MidiMessage::controllerEvent (3, 22, 0), juce::String()));
    EXPECT_EQ (mapOf ("SessionOnly").getNumChildren(), 1);
    EXPECT_EQ (mapOf ("Amount").getNumChildren(), 1);
}
} // namespace perPluginSettingsTest
