// The main menu: what it offers to whom, and what each choice does.

#include "ui/editor/ColorShifter.h"
#include "ui/editor/StandaloneAudioSettings.h"
#include "ui/style/CustomMenuItem.h"

#include "EditorTestSupport.h"

namespace editorMenuTest
{
using namespace lumenara::test;

namespace
{
    struct MenuEntry
    {
        int id;
        juce::String text, title;
        bool ticked;
        juce::Colour colour;
    };

    std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
    {
        std::vector<MenuEntry> entries;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            // The main rows are drawn by the style and carry their text themselves.
            const auto& item = it.getItem();
            const auto* row = dynamic_cast<const CustomMenuItem*> (item.customComponent.get());
            entries.push_back ({ item.itemID, row != nullptr ? row->getText() : item.text, item.text, item.isTicked, item.colour });
        }
        return entries;
    }

    struct EditorMenu : public ::testing::Test
    {
        void SetUp() override
        {
            defaultStyle();
            freshSettingsFor ("Menus");
        }

        void TearDown() override
        {
            shared->getUserData().removeProperty ("email", nullptr);
            shared->systemSettings.staffIdentities.clear();
            shared->noGraphPainting = false;
            shared->noAudioProcessing = false;
            shared->showDebug = false;
        }

        juce::SharedResourcePointer<MySharedData> shared;
        ViewProcessor p { "Menus", 400, 300 };
    };
}

TEST_F (EditorMenu, AUserWhoIsNotStaffSeesTheSevenItems)
{
    AP_Layout layout (p.createNativeUI(), &p);

    // Outside a host (the Standalone, or no wrapper) the audio and MIDI item shows.
    auto entries = entriesOf (layout.buildMainMenu());
    ASSERT_EQ (entries.size(), 7u);
    const std::tuple<int, const char*, const char*> expected[] = { { 1, "My Account", "Account" },
                                                                    { 2, "Audio & Midi", "Audio & Midi" },
                                                                    { 3, "Change Colors", "Change Colors" },
                                                                    { 4, "Mix Mods", "Mods" },
                                                                    { 5, "Get Updates", "Get Updates" },
                                                                    { 14, "Library", "Library" },
                                                                    { 15, "About", "About" } };
    for (size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_EQ (entries[i].id, std::get<0> (expected[i]));
        EXPECT_EQ (entries[i].text, std::get<1> (expected[i]));
        EXPECT_EQ (entries[i].title, std::get<2> (expected[i]));
    }

    // Inside a plug-in host it does not.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    ViewProcessor hosted ("Menus", 400, 300);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    AP_Layout hostedLayout (hosted.createNativeUI(), &hosted);
    entries = entriesOf (hostedLayout.buildMainMenu());
    ASSERT_EQ (entries.size(), 6u);
    EXPECT_EQ (entries[1].text, "Change Colors");
}

TEST_F (EditorMenu, StaffComesFromTheStaffSettingAndGetsTheAdminTools)
{
    AP_Layout layout (p.createNativeUI(), &p);
    shared->getUserData().setProperty ("email", "crew@example.org", nullptr);
    EXPECT_EQ (entriesOf (layout.buildMainMenu()).size(), 7u);   // signed in, but not staff

    shared->systemSettings.staffIdentities.add ("Crew@Example.org");
    shared->noAudioProcessing = true;
    const auto menu = layout.buildMainMenu();

    juce::PopupMenu::MenuItemIterator it (menu);
    const juce::PopupMenu* admin = nullptr;
    while (it.next())
        if (it.getItem().text == "Admin")
        {
            EXPECT_EQ (it.getItem().itemID, 0);
            EXPECT_TRUE (it.getItem().isEnabled);
            EXPECT_NE (it.getItem().image, nullptr);
            admin = it.getItem().subMenu.get();
        }
    ASSERT_NE (admin, nullptr);

    const auto tools = entriesOf (*admin);
    ASSERT_EQ (tools.size(), 8u);
    const char* names[] = { "Show Debug", "Refresh Current Preset", "Refresh All Presets", "Download All Pack Presets",
                            "Export Current", "Export All Packs", "No Graph Painting", "No Audio Processing" };
    for (size_t i = 0; i < tools.size(); ++i)
    {
        EXPECT_EQ (tools[i].id, (int) i + 6);
        EXPECT_EQ (tools[i].text, names[i]);
    }

    // Each of the first six a step further round the colour wheel; the switches in orange,
    // ticked as they are.
    EXPECT_EQ (tools[0].colour, layout.findColour (StyleSheet::textColourId));
    EXPECT_EQ (tools[3].colour, layout.findColour (StyleSheet::textColourId).withRotatedHue (0.02f).withRotatedHue (0.02f).withRotatedHue (0.02f));
    EXPECT_EQ (tools[6].colour, juce::Colour (0xffffa500));
    EXPECT_FALSE (tools[6].ticked);
    EXPECT_TRUE (tools[7].ticked);

    // The maintenance tools run the processor's jobs: "Export All Packs" the last of them.
    myMenuCallback (11, &layout);
    ASSERT_NE (p.presetScannerThread, nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return ! p.presetScannerThread->isThreadRunning(); }, 20000));
}

TEST_F (EditorMenu, TheStaffSwitchesFlipAndDismissalsDoNothing)
{
    AP_Layout layout (p.createNativeUI(), &p);

    myMenuCallback (13, &layout);
    EXPECT_TRUE (shared->noAudioProcessing);
    myMenuCallback (13, &layout);
    EXPECT_FALSE (shared->noAudioProcessing);
    myMenuCallback (12, &layout);
    EXPECT_TRUE (shared->noGraphPainting);

    const auto children = layout.getNumChildComponents();
    for (auto result : { 0, -1, 7, 11, 16, 99 })
        myMenuCallback (result, &layout);
    EXPECT_EQ (layout.getNumChildComponents(), children);
    EXPECT_FALSE (shared->showDebug);
    EXPECT_EQ (p.presetScannerThread, nullptr);   // the maintenance tools are for staff only

    // "Audio & Midi" opens the Standalone's device settings, which a plug-in does not have.
    int shown = 0;
    standaloneAudioSettings() = [&shown] { ++shown; };
    myMenuCallback (2, &layout);
    standaloneAudioSettings() = nullptr;
    myMenuCallback (2, &layout);
    EXPECT_EQ (shown, 1);

    // "Show Debug": the framework's debug view is none, so the debug display comes on.
    myMenuCallback (6, &layout);
    EXPECT_TRUE (shared->showDebug);
    EXPECT_EQ (layout.getDebugButton().getParentComponent(), &layout);
}

TEST_F (EditorMenu, ChangeColorsOpensTheChooserCentredAtTheTop)
{
    const auto original = defaultStyle().findColour (StyleSheet::seedColourId);
    AP_Layout layout (p.createNativeUI(), &p);

    myMenuCallback (3, &layout);
    ColorShifter* chooser = nullptr;
    for (auto* c : layout.getChildren())
        if (auto* s = dynamic_cast<ColorShifter*> (c))
            chooser = s;

    ASSERT_NE (chooser, nullptr);
    EXPECT_TRUE (chooser->isVisible());
    // Centred, just under the toolbar, so its header is never hidden by it.
    EXPECT_EQ (chooser->getBounds(), juce::Rectangle<int> (129, 25, 150, 150));
    EXPECT_NEAR (chooser->getHueSlider().getValue(), original.getHue(), 1.0e-3);

    delete chooser;
}

} // namespace editorMenuTest
