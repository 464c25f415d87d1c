// Link mode on a real screen: a press on a knob arrives from the window system and reaches
// the toolbar's tiles through the desktop's global mouse listeners, as it does in a host.

#include "ModUITestSupport.h"

#include "ui/modulation/AutoModLayout.h"
#include "ui/modulation/ModToolbar.h"
#include "ui/style/VQ_Slider.h"

namespace modulationViewsWindowTest
{
using namespace lumenara::test;

namespace
{
    /** A window holding a toolbar over a knob of the same processor. */
    struct EditorStandIn : juce::Component
    {
        EditorStandIn (InternalPlugin& p, MidiParam& param) : toolbar (&p), knob (&param)
        {
            addAndMakeVisible (toolbar);
            addAndMakeVisible (knob);
            setSize (430, 200);
        }

        void resized() override
        {
            toolbar.setBounds (0, 0, 430, 45);
            knob.setBounds (200, 100, 60, 60);
        }

        ModToolbar toolbar;
        VQ_Slider knob;
    };

    void clickAt (juce::Component& window, juce::Point<int> at, juce::ModifierKeys keys = {})
    {
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);
        const auto pos = at.toFloat();
        const auto t = juce::Time::currentTimeMillis();
        const auto down = keys.withFlags (juce::ModifierKeys::leftButtonModifier);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, pos, keys, 0.0f, 0.0f, t);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, pos, down, 0.0f, 0.0f, t + 1);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, pos, keys, 0.0f, 0.0f, t + 2);
        pumpMessages (30);
    }
}

using LinkingOnScreen = ModUITest;

TEST_F (LinkingOnScreen, TheLinkButtonThenAKnobPressLinksThroughTheDesktop)
{
    setSlots ({ AutoMod::LFO, AutoMod::ADSR });
    EditorStandIn window (processor, param (0));
    window.setTopLeftPosition (100, 100);
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_TRUE (pumpUntil ([&window] { return window.isShowing(); }));
    window.toolbar.rebuildEditors();

    auto* tile = window.toolbar.getTile (0);
    ASSERT_NE (tile, nullptr);
    tile->linkButton.setToggleState (true, juce::sendNotificationSync);
    ASSERT_TRUE (shared->linkMode);
    ASSERT_EQ (shared->linkingMod.get(), mod (0).get());

    const auto before = param (0).getValue();
    clickAt (window, { 230, 130 });

    EXPECT_FLOAT_EQ (amount (0, 0), 1.0f);
    EXPECT_FALSE (shared->linkMode);
    EXPECT_EQ (param (0).getValue(), before);

    window.removeFromDesktop();
}

TEST_F (LinkingOnScreen, ThePanelPaintsItsTabsOverItsBackground)
{
    setSlots ({ AutoMod::LFO, AutoMod::ADSR });
    AutoModLayout panel (&processor, 0);
    panel.setTopLeftPosition (100, 100);
    panel.addToDesktop (0);
    panel.setVisible (true);
    ASSERT_TRUE (pumpUntil ([&panel] { return panel.isShowing(); }));
    panel.rebuildEditors();
    pumpMessages (100);

    const auto image = snapshot (panel);
    // Right of the "+" button the top row is the panel's plain background.
    EXPECT_TRUE (coloursClose (image.getPixelAt (300, 5), panel.findColour (10000), 3));
    // The focused tab is filled, so it differs from the background.
    EXPECT_FALSE (coloursClose (image.getPixelAt (40, 15), panel.findColour (10000), 3));

    panel.removeFromDesktop();
}

} // namespace modulationViewsWindowTest
