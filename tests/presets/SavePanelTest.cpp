// The save panel and the preset browser window: what "save" writes and refuses, and a preset
// saved from the panel that the browser then lists and loads.

#include "framework/FrameworkTestProcessors.h"
#include "presets/views/PresetBrowserLayout.h"
#include "presets/PresetFolders.h"
#include "presets/views/PresetItem.h"
#include "presets/views/PresetSavePanel.h"
#include "support/StandinServer.h"

#include <gtest/gtest.h>

namespace savePanelTest
{
using namespace lumenara::test;

namespace
{
    // Makes a press without a real mouse. The position is relative to c, which is also given as
    // the event's origin, and clicks is the click count the receiver sees, so 2 stands for a
    // double click.
    juce::MouseEvent pressAt (juce::Component& c, juce::Point<int> p, int clicks)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(), juce::ModifierKeys(),
                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                 &c, &c, now, p.toFloat(), now, clicks, false };
    }

    struct SavePanelTest : ::testing::Test
    {
        void SetUp() override
        {
            // Preset files outlast a test, so both folders are emptied before each one. A test
            // that stops halfway then leaves nothing behind that the next would find.
            PresetFolders::getUserPresets().deleteRecursively();
            PresetFolders::getMachinePresets().deleteRecursively();
        }

        void TearDown() override
        {
            // Signs the user out again, since the user data is shared and the "id" in it is what
            // enables the save button.
            shared->getUserData().removeAllProperties (nullptr);
        }

        juce::File userFile (const juce::String& name) const
        {
            return PresetFolders::getUserPresets().getChildFile ("Scaler").getChildFile ("User").getChildFile (name + ".fx");
        }

        juce::SharedResourcePointer<MySharedData> shared;
        LogCapture log;
    };
}

TEST_F (SavePanelTest, SaveWritesTheLegalNameWithTheFieldsOrSaysWhyNot)
{
    struct Case { juce::String title, savedAs, message; };
    const Case cases[] = {
        { "name",        {},           "You must name the preset" },
        { "Night: Pad?", "Night Pad",  {} },
        { "???",         {},           "The preset was not saved" },
    };

    for (const auto& c : cases)
    {
        ScaleProcessor p;
        ASSERT_TRUE (waitUntilLoaded (p));
        // Cleared after loading, so that a message found later comes from this case's panel.
        log.clear();

        PresetSavePanel panel (&p);
        EXPECT_EQ (panel.getNameField().getText(), "name") << "a processor without a preset name offers the placeholder";
        EXPECT_FALSE (panel.getPackBox().isEnabled());
        EXPECT_EQ (panel.getPackBox().getText(), "User");

        // A refused title has no file name to look for, so the number of preset files before and
        // after shows that nothing was written.
        const auto filesBefore = PresetFolders::getUserPresets().findChildFiles (juce::File::findFiles, true, "*.fx").size();
        panel.setVisible (true);
        panel.getNameField().setText (c.title);
        const auto saved = panel.save();

        EXPECT_EQ (saved, c.savedAs.isNotEmpty()) << c.title;
        EXPECT_EQ (panel.isVisible(), ! saved) << "a failed save keeps the panel open: " << c.title;

        if (c.message.isNotEmpty())
        {
            EXPECT_TRUE (log.getLines().joinIntoString ("|").contains (c.message)) << c.title;
            EXPECT_EQ (PresetFolders::getUserPresets().findChildFiles (juce::File::findFiles, true, "*.fx").size(), filesBefore) << c.title;
            continue;
        }

        const auto file = userFile (c.savedAs);
        ASSERT_TRUE (file.existsAsFile()) << c.title;
        EXPECT_EQ (panel.getSavedFile(), file);

        // Read back from the file, so the checks below cover what was written to disk. Both name
        // properties hold the cleaned name, not the title as typed.
        const auto tree = p.loadPresetXml (file);
        EXPECT_EQ (tree["name"].toString(), c.savedAs);
        EXPECT_EQ (tree["preset_name"].toString(), c.savedAs);
        EXPECT_EQ (tree["tags"].toString(), "tags") << "untouched placeholders are saved as they stand";
        EXPECT_EQ (tree["comments"].toString(), "comments");
        EXPECT_EQ (tree["pack"].toString(), "User");
        EXPECT_TRUE (p.presetNames.contains (c.savedAs));
    }
}

TEST_F (SavePanelTest, OnlyASignedInUserCanPressSave)
{
    ScaleProcessor p;
    PresetSavePanel panel (&p);
    panel.resized();
    EXPECT_FALSE (panel.getSaveButton().isEnabled());

    shared->getUserData().setProperty ("id", 7, nullptr);
    // Called by hand to make the panel look at the user data again; the test does not rely on the
    // new id alone to update the button.
    panel.resized();
    EXPECT_TRUE (panel.getSaveButton().isEnabled());
}

TEST_F (SavePanelTest, APresetSavedFromThePanelIsListedByTheBrowserAndLoadsOnADoubleClick)
{
    ScaleProcessor p;
    ASSERT_TRUE (waitUntilLoaded (p));
    auto* amount = p.getControlParameter (0);

    amount->setParamValue (7.0f);
    {
        PresetSavePanel panel (&p);
        panel.getNameField().setText ("Night Drive");
        panel.getTagsField().setText ("dark slow");
        ASSERT_TRUE (panel.save());
    }
    EXPECT_EQ (p.loadPresetXml (userFile ("Night Drive"))["tags"].toString(), "dark slow");

    // Changes the parameter from 7 to 1 and makes "Other" the current preset. Loading "Night
    // Drive" later therefore has to change both the name and the value to pass.
    amount->setParamValue (1.0f);
    const auto other = p.saveCurrentPresetAs ("Other");
    ASSERT_TRUE (other.wasOk()) << other.getErrorMessage();

    PresetBrowserLayout browser (&p);
    browser.setSize (450, 600);
    EXPECT_EQ (browser.getTitle(), "Scaler Presets");
    EXPECT_FALSE (browser.getLoadButton().isVisible());
    EXPECT_FALSE (browser.getPropertiesBox().isVisible());

    auto& items = browser.getSearchView().getColumns().getPresetColumn();
    SearchCols::PresetColumn::PresetItem* row = nullptr;
    // The rows arrive some time after the browser is made, so the list is searched again on each
    // pass until the label turns up.
    ASSERT_TRUE (pumpUntil ([&]
    {
        for (int i = 0; i < items.getNumRows(); ++i)
            if (items.getRow (i)->getLabel() == "Night Drive")
                row = items.getRow (i);
        return row != nullptr;
    }, 10000));

    // The event goes to the columns with the row as its component, because the columns handle the
    // mouse for their rows and tell from the event which one was meant.
    browser.getSearchView().getColumns().mouseDoubleClick (pressAt (*row, { 40, 5 }, 2));
    // Both conditions are needed: before the load begins, isLoading() may still be false while
    // "Other" is the current preset.
    EXPECT_TRUE (pumpUntil ([&] { return ! p.isLoading() && p.getCurrentPresetName() == "Night Drive"; }, 10000));
    EXPECT_FLOAT_EQ (amount->getParamValue(), 7.0f);
}

TEST_F (SavePanelTest, TheBrowsersLoadActionLoadsTheFocusedPresetByItsFirstName)
{
    ScaleProcessor p;
    ASSERT_TRUE (waitUntilLoaded (p));
    p.getControlParameter (0)->setParamValue (4.0f);
    ASSERT_TRUE (p.saveCurrentPresetAs ("Glass").wasOk());
    p.getControlParameter (0)->setParamValue (2.0f);
    ASSERT_TRUE (p.saveCurrentPresetAs ("Other").wasOk());

    PresetBrowserLayout browser (&p);
    browser.setVisible (true);
    auto focused = browser.getSearchView().getFocusedTree();
    // Three properties could name the preset. The empty preset_name is passed over, and presetName
    // comes before name, so "Glass" is loaded and not "Other".
    focused.setProperty ("preset_name", "", nullptr).setProperty ("presetName", "Glass", nullptr).setProperty ("name", "Other", nullptr);

    browser.loadFocusedItem();
    EXPECT_FALSE (browser.isVisible());
    EXPECT_TRUE (pumpUntil ([&] { return ! p.isLoading() && p.getCurrentPresetName() == "Glass"; }, 10000));
}

} // namespace savePanelTest
