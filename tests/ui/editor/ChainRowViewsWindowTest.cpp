// A chain's strip in a real window (the program runs under Xvfb): an item dragged out of the
// window and released there is torn off into a window of its own, or opens its plug-in.

#include "ui/editor/CollapsingRowUI.h"
#include "ui/editor/DynamicControl.h"
#include "ui/editor/EffectRowUI.h"

#include "framework/ChainTestSupport.h"
#include "framework/views/PluginWindow.h"
#include "ui/style/SettingsWindow.h"
#include "EditorTestSupport.h"

namespace chainRowViewsWindowTest
{
using namespace lumenara::test;

namespace
{
    void sendMouse (juce::Component& target, juce::Point<int> local, juce::ModifierKeys mods)
    {
        auto* peer = target.getPeer();
        ASSERT_NE (peer, nullptr);
        const auto position = peer->getComponent().getLocalPoint (&target, local.toFloat());
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    }

    /** Presses on the item, drags far below the window and releases there. */
    void dragOutOfTheWindow (juce::Component& item, juce::Point<int> pressAt)
    {
        const juce::Point<int> outside (pressAt.x + 200, pressAt.y + 600);
        sendMouse (item, pressAt, juce::ModifierKeys::leftButtonModifier);
        pumpMessages (20);
        sendMouse (item, pressAt + juce::Point<int> (30, 30), juce::ModifierKeys::leftButtonModifier);
        sendMouse (item, outside, juce::ModifierKeys::leftButtonModifier);
        pumpMessages (20);
        sendMouse (item, outside, {});
        pumpMessages (100);
    }
}

TEST (ChainRowWindow, AnItemReleasedOutsideTheWindowIsTornOffOrOpensItsPlugin)
{
    defaultStyle();
    ChainMaster master;
    EffectsHost chain (&master);
    ASSERT_TRUE (loadInto (*chain.getPluginRef (0), nativeEntry (GAIN_TYPE)));

    juce::Component window;
    window.setBounds (50, 50, 900, 320);
    CollapsingRowUI row (&chain);
    window.addAndMakeVisible (row);
    row.setBounds (0, 0, 100, 300);
    window.addToDesktop (0);
    window.setVisible (true);
    pumpMessages (200);
    ASSERT_EQ (row.getNumItems(), 3);

    struct Case { int item; int settingsWindows, pluginWindows; };
    const Case cases[] { { 1, 1, 0 },    // the chain's control container becomes a "Control" window
                         { 2, 0, 1 } };  // a slot's row opens the plug-in's own window instead

    for (const auto& c : cases)
    {
        auto& item = *row.getItem (c.item);
        dragOutOfTheWindow (item, { 8, item.getHeight() / 2 });

        EXPECT_EQ (SettingsWindow::getNumWindowsOnDesktop(), c.settingsWindows) << c.item;
        EXPECT_EQ (PluginWindow::getNumOpenWindows(), c.pluginWindows) << c.item;

        if (c.settingsWindows > 0)
        {
            auto* torn = dynamic_cast<SettingsWindow*> (juce::Desktop::getInstance().getComponent (
                             juce::Desktop::getInstance().getNumComponents() - 1));
            ASSERT_NE (torn, nullptr);
            EXPECT_EQ (torn->getTitle(), "Control");
            EXPECT_NE (dynamic_cast<ControlsContainer*> (torn->getContent()), nullptr);
        }

        SettingsWindow::closeAllSettingsWindows();
        PluginWindow::closeAllCurrentlyOpenWindows();
        pumpMessages (50);
    }

    window.removeFromDesktop();
}

} // namespace chainRowViewsWindowTest
