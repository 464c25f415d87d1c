// The base of the chain views' rows and the container that shows one named control of a chain.

#include "ui/editor/DynamicControl.h"

#include "framework/ChainTestSupport.h"
#include "EditorTestSupport.h"

namespace dynamicControlTest
{
using namespace lumenara::test;

namespace
{
    /** A chain that lists named controls, as the clip player's does; each control is a plain
        component of that name. */
    class ListingHost : public EffectsHost
    {
    public:
        using EffectsHost::EffectsHost;

        juce::StringArray getListOfControls() override
        {
            return { "Mixing", "Transport", "Tempo & Key", "Cues", "Effects Rack", "Automation", "ADSR" };
        }

        juce::Component* createCustomControl (int index) override
        {
            const auto names = getListOfControls();
            if (! juce::isPositiveAndBelow (index, names.size()))
                return nullptr;

            auto* c = new juce::Component (names[index]);
            c->setSize (150, 100);
            return c;
        }
    };

    const juce::KeyPress deleteKey (juce::KeyPress::deleteKey);

    /** Releases a click at x in the control, as a chain row delivers it, and waits for any
        animation to end. */
    void clickAt (DynamicControl& c, float x, juce::Component* pressedOn = nullptr, float movedBy = 0.0f)
    {
        const juce::Point<float> down (x, 50.0f), up (x + movedBy, 50.0f);
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), up, juce::ModifierKeys::leftButtonModifier,
                                  1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, pressedOn != nullptr ? pressedOn : &c, now, down, now, 1, movedBy > 0.0f);
        c.mouseUp (e);
        EXPECT_TRUE (pumpUntil ([&] { return ! c.getAnimator().isAnimating(); }, 10000));
    }
}

//==============================================================================
TEST (DynamicControl, ClicksInAChainRowCollapseAndExpandIt)
{
    defaultStyle();
    ChainMaster master;
    juce::Component row;
    row.getProperties().set (DynamicControl::rowMarker, true);
    row.setSize (1000, 200);

    DynamicControl control ("Row", &master.chain());
    control.addEnableButton (&master.slot (0).getEffect()->enabledParam);
    row.addAndMakeVisible (control);
    control.setBounds (0, 0, 300, 120);
    ASSERT_TRUE (control.isInRow());
    EXPECT_EQ (control.getEnableButton()->getBounds(), juce::Rectangle<int> (2, 2, 16, 16));

    clickAt (control, 100.0f);   // right of the strip: nothing
    EXPECT_EQ (control.getWidth(), 300);
    clickAt (control, 5.0f, nullptr, 15.0f);   // a drag: nothing
    EXPECT_EQ (control.getWidth(), 300);
    clickAt (control, 5.0f, control.getEnableButton());   // a click on a child: nothing
    EXPECT_EQ (control.getWidth(), 300);

    clickAt (control, 5.0f);
    EXPECT_EQ (control.getWidth(), DynamicControl::collapsedWidth);
    EXPECT_FALSE (control.getResizer().isVisible());
    EXPECT_EQ (control.getExpandedWidth(), 300);

    clickAt (control, 10.0f);
    EXPECT_EQ (control.getWidth(), 300);
    EXPECT_TRUE (control.getResizer().isVisible());

    // Outside a chain row a click never collapses it.
    juce::Component plain;
    plain.addAndMakeVisible (control);
    clickAt (control, 5.0f);
    EXPECT_EQ (control.getWidth(), 300);
}

TEST (DynamicControl, DeleteClosesItAndStopsTheKey)
{
    defaultStyle();
    juce::Component parent;
    auto* control = new DynamicControl ("Row");
    parent.addAndMakeVisible (control);

    EXPECT_FALSE (control->keyPressed (juce::KeyPress ('a'), control));
    EXPECT_FALSE (control->keyPressed (deleteKey, &parent));
    EXPECT_TRUE (control->keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey), control));
    EXPECT_EQ (parent.getNumChildComponents(), 0);
}

TEST (DynamicControl, PaintsItsFrameAndName)
{
    defaultStyle();
    DynamicControl control ("Row");
    control.setSize (200, 100);
    auto image = snapshot (control);
    EXPECT_TRUE (coloursClose (image.getPixelAt (150, 50), control.findColour (StyleSheet::panelColourId), 3));

    // The name is written near the top left, nowhere else near the top.
    int written = 0;
    for (int y = 4; y < 19; ++y)
        for (int x = 20; x < 60; ++x)
            written += image.getPixelAt (x, y) != image.getPixelAt (150, 50) ? 1 : 0;
    EXPECT_GT (written, 10);
}

//==============================================================================
TEST (ControlsContainer, ListsTheChainsControlsInColumns)
{
    defaultStyle();
    ChainMaster master;
    ListingHost host (&master);
    ControlsContainer container (&host);

    EXPECT_EQ (container.getName(), "Control");
    ASSERT_EQ (container.getNumControlButtons(), 7);
    EXPECT_EQ (container.getHeight(), 150);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (container.getControlButton (i)->getBounds(), juce::Rectangle<int> (20, 20 + 21 * i, 70, 21)) << i;
    EXPECT_EQ (container.getControlButton (6)->getBounds(), juce::Rectangle<int> (90, 20, 70, 21));
    EXPECT_EQ (container.getWidth(), 180);

    // Too low for a full row: the buttons sit side by side rather than crash.
    container.setSize (180, 40);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (container.getControlButton (i)->getY(), 20) << i;
}

TEST (ControlsContainer, ShowsAControlAndGoesBackToTheList)
{
    defaultStyle();
    ChainMaster master;
    ListingHost host (&master);
    juce::Component parent;
    auto* container = new ControlsContainer (&host);
    parent.addAndMakeVisible (container);

    container->getControlButton (3)->triggerClick();
    pumpMessages (50);
    ASSERT_NE (container->getCurrentControl(), nullptr);
    EXPECT_EQ (container->getName(), "Cues");
    EXPECT_EQ (container->getWidth(), 175);
    EXPECT_EQ (container->getBackButton().getBounds(), juce::Rectangle<int> (158, 2, 15, 15));
    EXPECT_EQ (container->getCurrentControl()->getBounds(), juce::Rectangle<int> (20, 20, 145, 125));
    EXPECT_FALSE (container->getControlButton (0)->isVisible());

    // A name listed only in another case shows nothing new; an unlisted one goes back to the list.
    container->setControlToView (juce::String ("tempo & key"));
    EXPECT_EQ (container->getName(), "Cues");
    container->setControlToView (juce::String ("Control"));
    EXPECT_EQ (container->getName(), "Control");
    EXPECT_EQ (container->getCurrentControl(), nullptr);

    // Delete first returns to the list, then closes the container; in a chain row it stays.
    container->setControlToView (juce::String ("Tempo & Key"));
    EXPECT_EQ (container->getName(), "Tempo & Key");
    parent.getProperties().set (DynamicControl::rowMarker, true);
    EXPECT_TRUE (container->keyPressed (deleteKey, container));
    EXPECT_EQ (container->getName(), "Control");
    EXPECT_TRUE (container->keyPressed (deleteKey, container));
    ASSERT_EQ (parent.getNumChildComponents(), 1);

    parent.getProperties().set (DynamicControl::rowMarker, false);
    EXPECT_TRUE (container->keyPressed (deleteKey, container));
    EXPECT_EQ (parent.getNumChildComponents(), 0);
}

} // namespace dynamicControlTest
