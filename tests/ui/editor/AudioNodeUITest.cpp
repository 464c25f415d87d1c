// The mixing strip of an audio node: its fixed width and layout, its title, its fade.

#include "ui/editor/AudioNodeUI.h"

#include "EditorTestSupport.h"

namespace audioNodeUITest
{
using namespace lumenara::test;

// Fixes the strip's geometry from the size it is asked for, then the title bar and the fade: the
// width ends at 100 whatever is requested, but the meter still takes its width from the request.
TEST (AudioNodeUI, StaysAHundredWideWithMeterMuteAndPanInPlace)
{
    defaultStyle();
    AudioNode node ("Player");
    AudioNodeUI strip (&node, "Player");

    EXPECT_EQ (strip.getTooltip(), "Mixing Control\nThe typical mixing controls for an audio node, see the mixer for more");
    EXPECT_FLOAT_EQ (node.pan.getDefaultValue(), 0.5f);

    // In the first case the meter is 0.4 * 100 = 40 wide, in the second 0.4 * 200 = 80. The pan
    // knob starts 2 pixels after it (5 + 80 + 2 = 87) and stops 2 short of the forced width,
    // leaving 11.
    struct Case { int w, h; juce::Rectangle<int> meter, mute, pan; };
    const Case cases[] = {
        { 100, 100, { 5, 20, 40, 76 }, { 59, 19, 25, 25 }, { 47, 49, 51, 51 } },
        { 200, 150, { 5, 20, 80, 126 }, { 89, 129, 5, 5 }, { 87, 139, 11, 11 } },
    };
    for (const auto& c : cases)
    {
        strip.setSize (c.w, c.h);
        EXPECT_EQ (strip.getWidth(), 100);
        EXPECT_EQ (strip.getMeter().getBounds(), c.meter) << c.w;
        EXPECT_EQ (strip.getMuteButton().getBounds(), c.mute) << c.w;
        EXPECT_EQ (strip.getPanKnob().getBounds(), c.pan) << c.w;
    }

    // Narrower than 80 on entry: the meter spans the forced width under the title.
    strip.setSize (60, 150);
    EXPECT_EQ (strip.getWidth(), 100);
    EXPECT_EQ (strip.getMeter().getBounds(), juce::Rectangle<int> (2, 30, 96, 100));
}

TEST (AudioNodeUI, DrawsItsTitleBarAndFadesItsTextUntilTheHueIsReached)
{
    defaultStyle();
    AudioNode node ("Player");
    AudioNodeUI strip (&node, "player");

    const auto image = snapshot (strip);
    EXPECT_TRUE (coloursClose (image.getPixelAt (13, 7), strip.findColour (StyleSheet::paleAccentTextColourId), 8));
    // Counts the pixels in the title area that differ from the bar's own colour at (13, 7).
    int titlePixels = 0;
    for (int x = 20; x < 80; ++x)
        for (int y = 2; y < 13; ++y)
            titlePixels += image.getPixelAt (x, y) != image.getPixelAt (13, 7) ? 1 : 0;
    EXPECT_GT (titlePixels, 20);

    ASSERT_TRUE (strip.isFading());
    // The timer is driven by hand; 200 ticks bound the loop.
    for (int i = 0; i < 200 && strip.isFading(); ++i)
        strip.timerCallback();
    EXPECT_FALSE (strip.isFading());
}

} // namespace audioNodeUITest
