// The preset selector: the name it shows, the menu it builds for a processor of this system
// (one sub-menu per pack) or for another plug-in (its programs), and a pick from that menu.

#include "framework/FrameworkTestProcessors.h"
#include "presets/PresetFolders.h"
#include "presets/views/PresetsComboBox.h"
#include "synth/LumenaraSynthAP.h"
#include "ui/style/StyleSheet.h"

#include <gtest/gtest.h>

namespace presetsComboBoxTest
{
using namespace lumenara::test;

namespace
{
    /** Another plug-in with three programs, the first and last without names. */
    struct ProgramsPlugin : juce::AudioPluginInstance
    {
        const juce::String getName() const override { return "Programs"; }
        void fillInPluginDescription (juce::PluginDescription& d) const override { d.name = getName(); }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 3; }
        int getCurrentProgram() override { return current; }
        void setCurrentProgram (int p) override { current = p; }
        const juce::String getProgramName (int i) override { return i == 1 ? lead : ""; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}

        int current = 0;
        juce::String lead { "Lead" };
    };

    struct Item { juce::String text; int id; bool ticked; };

    /** The menu as sub-menu name -> its items (top-level items under ""). */
    std::vector<std::pair<juce::String, std::vector<Item>>> contentsOf (const juce::PopupMenu& menu)
    {
        std::vector<std::pair<juce::String, std::vector<Item>>> result;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            if (item.subMenu != nullptr)
            {
                std::vector<Item> items;
                for (juce::PopupMenu::MenuItemIterator sub (*item.subMenu); sub.next();)
                    items.push_back ({ sub.getItem().text, sub.getItem().itemID, sub.getItem().isTicked });
                result.emplace_back (item.text, items);
            }
            else
            {
                if (result.empty() || result.back().first.isNotEmpty())
                    result.emplace_back (juce::String(), std::vector<Item>());
                result.back().second.push_back ({ item.text, item.itemID, item.isTicked });
            }
        }
        return result;
    }

    struct PresetsComboBoxTest : ::testing::Test
    {
        void SetUp() override
        {
            PresetFolders::getUserPresets().deleteRecursively();
            const auto plugin = PresetFolders::getUserPresets().getChildFile ("Scaler");
            for (auto path : { "Warm/Pad.fx", "Warm/Soft.fx", "Bright/Lead.fx", "Loose.fx" })
            {
                const auto f = plugin.getChildFile (path);
                f.getParentDirectory().createDirectory();
                f.replaceWithText ("<Preset name=\"" + f.getFileNameWithoutExtension() + "\"/>");
            }
        }
    };
}

TEST_F (PresetsComboBoxTest, OneSubMenuPerPackThenNoPackAndThePickLoads)
{
    ScaleProcessor p;
    p.getControlParameter (0)->setParamValue (4.0f);
    ASSERT_TRUE (p.saveCurrentPresetAs ("Mine").wasOk());    // the user's own, in "User"
    p.refreshPresetsNow();

    PresetsComboBox box (&p);
    box.refreshUI();
    EXPECT_EQ (box.getShownName(), "Mine");

    const auto menu = contentsOf (box.getMenu());
    ASSERT_EQ (menu.size(), 4u);
    EXPECT_EQ (menu[0].first, "Bright");
    EXPECT_EQ (menu[1].first, "User");
    EXPECT_EQ (menu[2].first, "Warm");
    EXPECT_EQ (menu[3].first, "No Pack");
    ASSERT_EQ (menu[2].second.size(), 2u);
    ASSERT_EQ (menu[3].second.size(), 1u);
    EXPECT_EQ (menu[2].second[0].text, "Pad");
    EXPECT_EQ (menu[3].second[0].text, "Loose");

    // Only the current preset is ticked.
    ASSERT_EQ (menu[1].second.size(), 1u);
    EXPECT_TRUE (menu[1].second[0].ticked);
    EXPECT_FALSE (menu[2].second[0].ticked);

    // A change makes it "*Mine*", with nothing ticked; the debug switch adds the version.
    p.getControlParameter (0)->setParamValue (9.0f);
    p.stateTree.setProperty ("touched", 1, nullptr);
    box.refreshUI();
    EXPECT_EQ (box.getShownName(), "*Mine*");
    for (const auto& [pack, items] : contentsOf (box.getMenu()))
        for (const auto& item : items)
            EXPECT_FALSE (item.ticked) << item.text;

    p.sharedData->showDebug = true;
    box.refreshUI();
    EXPECT_EQ (box.getShownName(), "*Mine* - 9.09");
    p.sharedData->showDebug = false;

    // Picking "Pad" loads it by name.
    const auto plugin = PresetFolders::getUserPresets().getChildFile ("Scaler");
    ASSERT_TRUE (plugin.getChildFile ("User/Mine.fx").copyFileTo (plugin.getChildFile ("Warm/Pad.fx")));
    PresetsComboBox::myPopupCallback (menu[2].second[0].id, &box);
    ASSERT_TRUE (waitUntilLoaded (p));
    EXPECT_EQ (p.getCurrentPresetName(), "Pad");
    PresetsComboBox::myPopupCallback (0, &box);   // dismissed
    EXPECT_EQ (p.getCurrentPresetName(), "Pad");
}

TEST_F (PresetsComboBoxTest, AnotherPluginsProgramsAndTheBoxesShape)
{
    ProgramsPlugin programs;
    PresetsComboBox box (&programs);

    const auto menu = contentsOf (box.getMenu());
    ASSERT_EQ (menu.size(), 1u);
    ASSERT_EQ (menu[0].second.size(), 3u);
    EXPECT_EQ (menu[0].second[0].text, "program");
    EXPECT_EQ (menu[0].second[1].text, "Lead");
    EXPECT_EQ (menu[0].second[2].text, "program");
    EXPECT_TRUE (menu[0].second[0].ticked);

    PresetsComboBox::myPopupCallback (2, &box);
    EXPECT_EQ (programs.current, 1);

    box.setSize (200, 150);
    EXPECT_EQ (box.getHeight(), 100);

    // Painted: the arrow sits in the right-hand square, the text in the middle.
    StyleSheet style;
    box.setLookAndFeel (&style);
    const auto image = box.createComponentSnapshot (box.getLocalBounds(), true, 1.0f);
    EXPECT_NE (image.getPixelAt (150, 50), image.getPixelAt (150, 20));
    box.setLookAndFeel (nullptr);
}

TEST_F (PresetsComboBoxTest, APresetThatHoldsLessThanTheProcessorSavesShowsUnchangedOnceLoaded)
{
    // As the service hands some presets out: a state that names its modulators' number and
    // nothing of them, which loading fills in.
    ScaleProcessor p;
    juce::ValueTree state (p.getPlugID());
    state.setProperty ("numOfMods", 3, nullptr);
    state.setProperty ("loaded_preset", "Sparse", nullptr);
    juce::MemoryOutputStream bytes;
    state.writeToStream (bytes);

    const auto file = PresetFolders::getUserPresets().getChildFile ("Scaler/Warm/Sparse.fx");
    file.replaceWithText ("<Preset name=\"Sparse\" preset_name=\"Sparse\" product_name=\"Scaler\" state=\""
                          + juce::String::toHexString (bytes.getData(), (int) bytes.getDataSize(), 1) + "\"/>");
    p.refreshPresetsNow();

    PresetsComboBox box (&p);
    p.loadPreset ("Sparse", false);
    ASSERT_TRUE (waitUntilLoaded (p));
    EXPECT_EQ (p.getNumMods(), 3);
    box.refreshUI();
    EXPECT_EQ (box.getShownName(), "Sparse");
}

TEST_F (PresetsComboBoxTest, AfterARestartOnlyAChangedPresetShowsChanged)
{
    // A restart as the Standalone makes one: the state saved on quit restores a new processor
    // (each saves and reads its settings as it goes). The synthesizer's preset comes from a
    // new processor, as the factory's does; a state saved once a preset is loaded writes the
    // effects chain after the rest, where the preset's file holds it among the other children.
    {
        LumenaraSynthAP fresh;
        ASSERT_TRUE (waitUntilLoaded (fresh));
        ASSERT_TRUE (fresh.saveCurrentPresetAs ("Plain").wasOk());
    }

    for (const auto changed : { false, true })
    {
        juce::MemoryBlock session;
        {
            LumenaraSynthAP before;
            ASSERT_TRUE (waitUntilLoaded (before));
            before.loadPreset ("Plain", false);
            ASSERT_TRUE (waitUntilLoaded (before));
            ASSERT_EQ (before.getCurrentPresetName(), "Plain");
            if (changed)
                before.getControlParameter (LumenaraSynthAP::volumeIndex)->setParamValue (-6.0f);
            before.getStateInformation (session);
        }

        LumenaraSynthAP after;
        ASSERT_TRUE (waitUntilLoaded (after));
        after.setStateInformation (session.getData(), (int) session.getSize());
        ASSERT_TRUE (waitUntilLoaded (after));

        PresetsComboBox box (&after);
        box.refreshUI();
        EXPECT_EQ (box.getShownName(), changed ? "*Plain*" : "Plain");
    }
}

TEST_F (PresetsComboBoxTest, ANameAsLongAsTheServicesShowsWholeInTheToolbarsBox)
{
    // In the toolbar's box (100 by 21): two names that differ only in their last characters
    // paint differently only when those characters show.
    StyleSheet style;
    const auto painted = [&style] (const juce::String& name)
    {
        ProgramsPlugin programs;
        programs.lead = name;
        programs.current = 1;
        PresetsComboBox box (&programs);
        box.setLookAndFeel (&style);
        box.setSize (100, 21);
        const auto image = box.createComponentSnapshot (box.getLocalBounds(), true, 1.0f);
        box.setLookAndFeel (nullptr);
        return image;
    };

    const auto differ = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return true;
        return false;
    };

    EXPECT_TRUE (differ (painted ("*Standin Preset 03*"), painted ("*Standin Preset 04*")));
    EXPECT_TRUE (differ (painted ("Standin Preset 03"), painted ("Standin Preset 04")));
}

} // namespace presetsComboBoxTest
