/*
 * Tests the parameter-bound buttons by sending them synthetic mouse and key calls, then reading
 * back the parameter, the click callback count or pixels of a rendered snapshot. Presses travel
 * from the button into the MidiParam, while updateValue goes the other way and puts the parameter
 * on before a face is painted. Colour changes need refreshUI before the snapshot, since the tests
 * set the colour on the parameter and not on the button.
 */
#include "ui/style/TriggerButton.h"
#include "ui/style/VQ_TabButton.h"

#include "WidgetTestSupport.h"

namespace vQ_ButtonTest
{
using namespace lumenara::test;

namespace
{
    // The button takes the address of param, so param is declared first and destroyed last.
    struct ButtonFixture : ::testing::Test
    {
        ButtonFixture()
        {
            defaultStyle();
            button.setSize (40, 30);
        }

        MidiParam param { "Power", { 0.0f, 1.0f } };
        VQ_Button button { &param };
    };
}

TEST_F (ButtonFixture, AMomentaryButtonIsOnWhileHeld)
{
    VQ_Button momentary (&param);
    momentary.setAsButton (true);
    momentary.setSize (40, 30);

    const juce::Point<float> at (20.0f, 15.0f);
    momentary.mouseDown (mouseEvent (momentary, at, at));
    EXPECT_EQ (param.getParamValue(), 1.0f);
    EXPECT_TRUE (param.isGesturing());
    momentary.mouseUp (mouseEvent (momentary, at, at));
    EXPECT_EQ (param.getParamValue(), 0.0f);
    EXPECT_FALSE (param.isGesturing());

    // Held on by a MIDI trigger, a press switches it off and the release changes nothing.
    param.updateValue (1.0f, true, 0.0);
    momentary.mouseDown (mouseEvent (momentary, at, at));
    EXPECT_EQ (param.getParamValue(), 0.0f);
    momentary.mouseUp (mouseEvent (momentary, at, at));
    EXPECT_EQ (param.getParamValue(), 0.0f);
}

TEST_F (ButtonFixture, AToggleFlipsOnEachPressAndCallsItsOwner)
{
    button.setAsButton (false);
    int clicks = 0;
    button.onClick = [&clicks] { ++clicks; };

    click (button, { 20.0f, 15.0f });
    EXPECT_EQ (param.getParamValue(), 1.0f);
    click (button, { 20.0f, 15.0f });
    EXPECT_EQ (param.getParamValue(), 0.0f);
    EXPECT_EQ (clicks, 2);
    EXPECT_TRUE (param.isBoolean());
}

TEST_F (ButtonFixture, ClicksTakenByMidiLearnOrWhileDisabledChangeNothing)
{
    int clicks = 0;
    button.onClick = [&clicks] { ++clicks; };

    // Each obstacle is tried alone: the button is enabled again before MIDI learn is armed, so the
    // second unchanged value can only be due to learn.
    button.setEnabled (false);
    click (button, { 20.0f, 15.0f });
    EXPECT_EQ (param.getParamValue(), 0.0f);
    button.setEnabled (true);

    param.mapNextMidi();
    click (button, { 20.0f, 15.0f });
    EXPECT_EQ (param.getParamValue(), 0.0f);
    EXPECT_TRUE (param.isMidiLearnEnabled());
    EXPECT_FALSE (param.isGesturing());
    EXPECT_EQ (clicks, 0);
}

TEST_F (ButtonFixture, ATinyButtonPaintsNothingAndFacesFadeOut)
{
    // One side is 9 pixels and the other 40 in both cases, so either side being too small is
    // enough to leave the image empty.
    button.setSize (9, 40);
    EXPECT_EQ (paintedPixels (snapshot (button)), 0);

    button.setSize (40, 9);
    EXPECT_EQ (paintedPixels (snapshot (button)), 0);

    // A face colour of full alpha is drawn at 0.45 at the top.
    button.setSize (40, 40);
    param.getParam()->setColor (juce::Colours::red, true);
    button.refreshUI();
    param.updateValue (1.0f, true, 0.0);
    EXPECT_NEAR (snapshot (button).getPixelAt (20, 1).getFloatAlpha(), 0.45f, 0.03f);
}

TEST_F (ButtonFixture, NeighboursDifferSlightlyInHue)
{
    juce::Component parent;
    parent.setSize (400, 400);
    // Both buttons share one parameter and so one colour, which leaves their position as the only
    // difference.
    VQ_Button a (&param), b (&param);
    parent.addAndMakeVisible (a);
    parent.addAndMakeVisible (b);
    a.setBounds (0, 0, 40, 40);
    b.setBounds (300, 0, 40, 40);
    param.getParam()->setColor (juce::Colours::blue.withBrightness (0.5f), true);
    a.refreshUI();
    b.refreshUI();

    const auto ca = snapshot (a).getPixelAt (20, 2), cb = snapshot (b).getPixelAt (20, 2);
    EXPECT_NE (ca, cb);
    // The hue shift follows the distance in x: 300 / 15000 = 0.02. The tolerance of 0.01 still
    // rules out equal hues.
    EXPECT_NEAR (cb.getHue() - ca.getHue(), 300.0f / 15000.0f, 0.01f);
}

TEST_F (ButtonFixture, ConnectedEdgesSquareTheCorners)
{
    // 12 is ConnectedOnTop (4) plus ConnectedOnBottom (8). The "square" property does not exist
    // until setConnectedEdges is called.
    EXPECT_EQ (button.getConnectedEdges(), 12);
    EXPECT_FALSE (button.getProperties().contains ("square"));

    button.setConnectedEdges (0);
    EXPECT_FALSE ((bool) button.getProperties()["square"]);
    button.setConnectedEdges (juce::Button::ConnectedOnLeft);
    EXPECT_TRUE ((bool) button.getProperties()["square"]);

    // Square corners fill the corner pixel, rounded ones leave it.
    button.setSize (40, 40);
    param.getParam()->setColor (juce::Colours::red, true);
    button.refreshUI();
    param.updateValue (1.0f, true, 0.0);
    // The left edge set above is still connected here, so this is the square case.
    EXPECT_GT (snapshot (button).getPixelAt (1, 1).getAlpha(), 0);
    button.setConnectedEdges (0);
    EXPECT_EQ (snapshot (button).getPixelAt (1, 1).getAlpha(), 0);
}

TEST_F (ButtonFixture, ShortcutsAreKeptOnceAndLetKeysThrough)
{
    juce::Component top;
    top.addAndMakeVisible (button);

    button.addShortcut (juce::KeyPress ('a'));
    button.addShortcut (juce::KeyPress ('a'));
    button.addShortcut (juce::KeyPress (0));
    // The repeated key and the invalid key code 0 are both dropped, leaving one of three.
    EXPECT_EQ (button.getShortcuts().size(), 1);

    // Returning false passes the key on to the next handler, and the button itself does not act on
    // it.
    EXPECT_FALSE (button.keyPressed (juce::KeyPress ('a'), &top));
    EXPECT_FALSE (button.keyStateChanged (true, &top));
    EXPECT_EQ (param.getParamValue(), 0.0f);
}

TEST_F (ButtonFixture, AButtonWhoseParameterWentAwayUsesItsOwn)
{
    auto temporary = std::make_unique<MidiParam> ("Temp", juce::NormalisableRange<float> (0.0f, 1.0f));
    VQ_Button orphan (temporary.get());
    temporary.reset();

    // The parameter died before the button did. The button answers with a substitute named
    // "button", and asking twice must give the same object.
    auto* own = orphan.getMidiParam();
    ASSERT_NE (own, nullptr);
    EXPECT_EQ (own->getName(), "button");
    EXPECT_EQ (orphan.getMidiParam(), own);
}

TEST_F (ButtonFixture, ATriggerButtonsRightHalfOnlyCallsItsOwner)
{
    TriggerButton trigger (&param);
    trigger.setSize (100, 30);
    int clicks = 0;
    trigger.onClick = [&clicks] { ++clicks; };

    // With a width of 100, x = 80 lies in the right half and leaves the value alone, while x = 20
    // below flips it. The owner is called for both, hence two clicks.
    click (trigger, { 80.0f, 15.0f });
    EXPECT_EQ (param.getParamValue(), 0.0f);
    EXPECT_EQ (clicks, 1);

    click (trigger, { 20.0f, 15.0f });
    EXPECT_EQ (param.getParamValue(), 1.0f);
    EXPECT_EQ (clicks, 2);
}

TEST (VQ_TabButton, AnOffTabIsDimmerThanAnOnTab)
{
    defaultStyle();
    VQ_TabButton tab ("Tab");
    tab.setName ("Tab");
    tab.setSize (60, 20);

    tab.setToggleState (true, juce::dontSendNotification);
    // The same pixel is read in both states, so only the toggle state can change its alpha.
    const auto on = snapshot (tab).getPixelAt (30, 3);
    tab.setToggleState (false, juce::dontSendNotification);
    const auto off = snapshot (tab).getPixelAt (30, 3);

    EXPECT_GT (on.getAlpha(), off.getAlpha());
}

} // namespace vQ_ButtonTest
