// The drawer along the bottom of a view: locked open by default, sliding when unlocked, and
// tabs shaded by their distance from the current one.

#include "library/views/AudioSearchUI.h"
#include "ui/editor/LowerSidebar.h"

#include "EditorTestSupport.h"

namespace lowerSidebarTest
{
using namespace lumenara::test;

namespace
{
    // Members are destroyed in reverse order of declaration, so the sidebar, declared last, would
    // go before its parent and referencer even without the reset in TearDown.
    struct Sidebar : public ::testing::Test
    {
        void SetUp() override
        {
            defaultStyle();
            parent.setSize (800, 600);
            // The sidebar gets a raw pointer; the fixture's own Ptr keeps the referencer alive for
            // as long as the sidebar exists.
            sidebar = std::make_unique<LowerSidebar> (referencer.get());
            parent.addAndMakeVisible (*sidebar);
            sidebar->setSize (800, 200);
        }

        void TearDown() override { sidebar.reset(); }

        // Returns at once if nothing is animating. The result of pumpUntil is dropped, so a slide
        // that outlasts the limit shows up only in the position and alpha checks that follow.
        void settle() { pumpUntil ([this] { return ! sidebar->getAnimator().isAnimating (sidebar.get()); }, 5000); }

        juce::Component parent;
        EffectsReferencer::Ptr referencer { new EffectsReferencer() };
        std::unique_ptr<LowerSidebar> sidebar;
    };
}

TEST_F (Sidebar, ItStartsLockedOpenAndStaysWhileLocked)
{
    EXPECT_EQ (sidebar->getName(), "Effect Container");
    EXPECT_TRUE (sidebar->getStayButton().getToggleState());
    EXPECT_EQ (sidebar->getStayButton().getName(), "stay");
    // SetUp sets only a size, yet the sidebar must sit on the parent's bottom edge: 600 - 200 =
    // 400.
    EXPECT_EQ (sidebar->getY(), 400);
    EXPECT_EQ (sidebar->getTabs().getTabNames(), juce::StringArray (" FX Chain "));
    EXPECT_EQ (sidebar->getTabs().getTabbedButtonBar().getX(), 20);
    EXPECT_EQ (sidebar->getStayButton().getBounds(), juce::Rectangle<int> (0, 0, 20, 22));

    sidebar->mouseEnter (mouseEvent (*sidebar, { 5.0f, 5.0f }, { 5.0f, 5.0f }));
    sidebar->mouseExit (mouseEvent (*sidebar, { 5.0f, 5.0f }, { 5.0f, 5.0f }));
    settle();
    EXPECT_EQ (sidebar->getY(), 400);
    EXPECT_FLOAT_EQ (sidebar->getAlpha(), 1.0f);
}

TEST_F (Sidebar, UnlockedItSlidesDownToAHalfOpaqueEdgeAndUpOnEntering)
{
    // Without a notification no listener hears of the change, so the handlers called below must
    // read the button's state themselves.
    sidebar->getStayButton().setToggleState (false, juce::dontSendNotification);

    sidebar->mouseExit (mouseEvent (*sidebar, { 5.0f, 5.0f }, { 5.0f, 5.0f }));
    // Checked before settle(), which would also pass straight through if no slide had begun.
    EXPECT_TRUE (sidebar->getAnimator().isAnimating (sidebar.get()));
    settle();
    // 600 - 20 = 580: a 20 pixel edge stays inside the parent for the mouse to enter.
    EXPECT_EQ (sidebar->getY(), 580);
    // JUCE keeps a component's alpha in 8 bits, so one half comes back only approximately.
    EXPECT_NEAR (sidebar->getAlpha(), 0.5f, 0.01f);

    sidebar->mouseEnter (mouseEvent (*sidebar, { 5.0f, 5.0f }, { 5.0f, 5.0f }));
    settle();
    EXPECT_EQ (sidebar->getY(), 400);
    EXPECT_FLOAT_EQ (sidebar->getAlpha(), 1.0f);
}

TEST_F (Sidebar, TabsDarkenWithTheirDistanceFromTheCurrentOne)
{
    sidebar->addLibraryTabs (nullptr);
    sidebar->addTab (" Three ", new juce::Component());
    sidebar->addTab (" Four ", new juce::Component());
    EXPECT_NE (dynamic_cast<AudioSearchUI*> (sidebar->getTabs().getTabContentComponent (1)), nullptr);

    auto& tabs = sidebar->getTabs();
    // Tab 0 is now two steps away, tabs 1 and 3 one step each.
    tabs.setCurrentTabIndex (2);
    const auto panel = tabs.findColour (StyleSheet::panelColourId);
    // Both sides pass through 8-bit colour: 0.225 is stored as 57 / 255, about 0.2235, so
    // comparing with the plain number would fail.
    EXPECT_FLOAT_EQ (tabs.getTabBackgroundColour (0).getBrightness(), panel.withBrightness (0.15f).getBrightness());
    EXPECT_FLOAT_EQ (tabs.getTabBackgroundColour (1).getBrightness(), panel.withBrightness (0.225f).getBrightness());
    EXPECT_FLOAT_EQ (tabs.getTabBackgroundColour (3).getBrightness(), panel.withBrightness (0.225f).getBrightness());
    EXPECT_EQ (tabs.getTabBackgroundColour (2), tabs.findColour (StyleSheet::backgroundColourId));
}

} // namespace lowerSidebarTest
