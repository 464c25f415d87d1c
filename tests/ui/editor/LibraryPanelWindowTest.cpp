// The library as the editor's main menu opens it, on a real display: the tree above a lower
// sidebar with the audio search and the effects chain, the tree giving way to the sidebar while
// it is locked open, and "About" opening the about box.

#include "library/views/AudioSearchUI.h"
#include "online/views/AboutBox.h"
#include "ui/editor/EditorDialogs.h"
#include "ui/editor/LibraryPanel.h"
#include "ui/style/CustomMenuItem.h"
#include "ui/style/SettingsWindow.h"

#include "EditorTestSupport.h"

namespace libraryPanelWindowTest
{
using namespace lumenara::test;

namespace
{
    using R = juce::Rectangle<int>;

    /** The id of the main menu's row with the text, or 0. */
    int menuIdOf (const juce::PopupMenu& menu, const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (auto* row = dynamic_cast<const CustomMenuItem*> (it.getItem().customComponent.get()); row != nullptr && row->getText() == text)
                return it.getItem().itemID;
        return 0;
    }

    template <typename Type>
    Type* findInside (juce::Component* root)
    {
        if (root == nullptr)
            return nullptr;
        if (auto* t = dynamic_cast<Type*> (root))
            return t;
        for (auto* c : root->getChildren())
            if (auto* t = findInside<Type> (c))
                return t;
        return nullptr;
    }

    struct LibraryFromTheEditor : ::testing::Test
    {
        void SetUp() override
        {
            defaultStyle();
            freshSettingsFor ("Shelved");
        }

        void TearDown() override { delete findEditorDialog ("Library"); }

        ViewProcessor p { "Shelved", 400, 300 };
    };
}

TEST_F (LibraryFromTheEditor, TheMenuOpensTheTreeAboveTheSearchAndTheChain)
{
    AP_Layout layout (p.createNativeUI(), &p);
    const auto id = menuIdOf (layout.buildMainMenu(), "Library");
    ASSERT_NE (id, 0);

    myMenuCallback (id, &layout);
    ASSERT_TRUE (pumpUntil ([] { return findEditorDialog ("Library") != nullptr; }));
    auto* panel = findInside<LibraryPanel> (findEditorDialog ("Library"));
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getTreeView().getProcessor(), &p);

    auto& sidebar = panel->getSidebar();
    EXPECT_EQ (sidebar.getTabs().getTabNames(), juce::StringArray (" FX Chain ", " Library "));
    EXPECT_EQ (sidebar.getTabs().getCurrentTabIndex(), 1);
    EXPECT_NE (dynamic_cast<AudioSearchUI*> (sidebar.getTabs().getCurrentContentComponent()), nullptr);

    // Locked open, the sidebar takes the bottom 200 pixels and the tree the rest.
    const auto w = panel->getWidth(), h = panel->getHeight();
    EXPECT_EQ (sidebar.getBounds(), R (0, h - 200, w, 200));
    EXPECT_EQ (panel->getTreeView().getBounds(), R (0, 0, w, h - 200));

    // Unlocked, the tree runs down to the tab bar; the sidebar slides over it when entered.
    sidebar.getStayButton().triggerClick();
    pumpMessages (20);
    EXPECT_FALSE (sidebar.getStayButton().getToggleState());
    EXPECT_EQ (panel->getTreeView().getBounds(), R (0, 0, w, h - 22));

    sidebar.getStayButton().triggerClick();
    pumpMessages (20);
    EXPECT_EQ (panel->getTreeView().getBounds(), R (0, 0, w, h - 200));
}

TEST_F (LibraryFromTheEditor, AboutOpensTheAboutBoxOnTheDesktop)
{
    AP_Layout layout (p.createNativeUI(), &p);
    const auto id = menuIdOf (layout.buildMainMenu(), "About");
    ASSERT_NE (id, 0);

    myMenuCallback (id, &layout);
    AboutBox* box = nullptr;
    for (int i = 0; box == nullptr && i < juce::Desktop::getInstance().getNumComponents(); ++i)
        box = dynamic_cast<AboutBox*> (juce::Desktop::getInstance().getComponent (i));
    ASSERT_NE (box, nullptr);
    EXPECT_TRUE (box->isShowing());
    delete box;
}

} // namespace libraryPanelWindowTest
