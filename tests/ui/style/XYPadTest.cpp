/*
 * Drives an XY pad with made-up mouse events and reads the result back from its parameters. The
 * first test uses an unlinked pad with parameters of its own; the second links the pad to one
 * effects host and then swaps that host for another.
 */
#include "framework/views/XY.h"

#include "support/MessagePump.h"
#include "WidgetTestSupport.h"

namespace xYPadTest
{
using namespace lumenara::test;

TEST (XYPad, ThePointerSetsItsOwnParametersRightOfTheSliderStrip)
{
    defaultStyle();
    XY pad;
    pad.setSize (200, 100);
    ASSERT_NE (pad.getXParam(), nullptr);
    EXPECT_EQ (pad.getXParam()->getName (10), "X");
    EXPECT_EQ (pad.getYSlider().getBounds(), juce::Rectangle<int> (5, 5, 10, 85));
    EXPECT_EQ (pad.getXSlider().getBounds(), juce::Rectangle<int> (15, 85, 180, 10));

    // Counted from the pad's left edge, 70 of 200 would be 0.35; the expected 0.25 shows that the
    // slider strip is left out. Y grows upwards, so a point near the top gives 0.75.
    pad.mouseDown (mouseEvent (pad, { 70.0f, 25.0f }, { 70.0f, 25.0f }));
    EXPECT_FLOAT_EQ (pad.getXParam()->getValue(), 0.25f);
    EXPECT_FLOAT_EQ (pad.getYParam()->getValue(), 0.75f);
    EXPECT_TRUE ((bool) pad.pressed.getValue());

    pad.mouseDrag (mouseEvent (pad, { 500.0f, 300.0f }, { 70.0f, 25.0f }, juce::ModifierKeys::leftButtonModifier, 1, true));
    EXPECT_FLOAT_EQ (pad.getXParam()->getValue(), 1.0f);
    EXPECT_FLOAT_EQ (pad.getYParam()->getValue(), 0.0f);

    pad.mouseUp (mouseEvent (pad, { 500.0f, 300.0f }, { 70.0f, 25.0f }, juce::ModifierKeys::leftButtonModifier, 1, true));
    EXPECT_FALSE ((bool) pad.pressed.getValue());
    EXPECT_GT (paintedPixels (snapshot (pad)), 0);
}

TEST (XYPad, FollowsTheFirstTwoParametersOfTheReferencedChain)
{
    defaultStyle();
    juce::SharedResourcePointer<MySharedData> shared;
    EffectsHost first (nullptr), second (nullptr);
    EffectsReferencer::Ptr referencer (new EffectsReferencer (&first));

    XY pad;
    pad.setFXRef (referencer.get());
    EXPECT_EQ (pad.getXParam(), first.getMidiParam (0));
    EXPECT_EQ (pad.getYParam(), first.getMidiParam (1));
    EXPECT_EQ (pad.getXSlider().getMidiParam(), first.getMidiParam (0));

    referencer->setEffectsHost (&second);
    // The pad may follow the swap only once messages have run, so the test pumps them until the
    // new parameter shows.
    EXPECT_TRUE (pumpUntil ([&] { return pad.getXParam() == second.getMidiParam (0); }));

    pad.setFXRef (nullptr);
}

} // namespace xYPadTest
