/*
 * Puts a level meter over an AudioNode and checks the gain fader it carries. The node's volume
 * parameter gives the meter its dB range and the fader its reset value, and the fader's visibility
 * follows both the show flag and the meter's size.
 */
#include "framework/views/AudioLevelIndicator.h"

#include "WidgetTestSupport.h"

namespace audioLevelIndicatorTest
{
using namespace lumenara::test;

TEST (AudioLevelIndicator, TheNodesVolumeFaderSetsTheScaleAndItsDefaultToUnity)
{
    defaultStyle();
    AudioNode node ("Out");
    AudioLevelIndicator meter (&node, "Out");
    meter.setSize (30, 200);

    EXPECT_EQ (meter.getMinDb(), -80.0f);
    EXPECT_EQ (meter.getMaxDb(), 6.0f);
    ASSERT_NE (meter.getGainSlider(), nullptr);
    EXPECT_EQ (meter.getGainSlider()->sliderStyle, (int) juce::Slider::LinearVertical);
    EXPECT_EQ (meter.getGainSlider()->getName(), "Out");

    // The fader's double-click goes back to 0 dB.
    node.volume.setParamValue (-30.0f);
    // The volume is moved to -30 dB first, so a double-click that did nothing would leave it there
    // and fail the check.
    meter.getGainSlider()->mouseDoubleClick (mouseEvent (*meter.getGainSlider(), { 15.0f, 100.0f }, { 15.0f, 100.0f }, {}, 2));
    EXPECT_NEAR (node.volume.getParamValue(), 0.0f, 0.01f);
}

TEST (AudioLevelIndicator, TheFaderShowsOnlyWhenAskedAndWhenItFits)
{
    defaultStyle();
    AudioNode node ("In");
    AudioLevelIndicator meter (&node, {});
    meter.setSize (30, 200);
    EXPECT_EQ (meter.getName(), "Volume");
    EXPECT_TRUE (meter.getGainSlider()->isVisible());

    meter.setSliderVisible (false);
    EXPECT_FALSE (meter.getGainSlider()->isVisible());

    MidiParam drive ("Drive", { -24.0f, 24.0f });
    meter.addSliderParam (&drive, false);
    EXPECT_TRUE (meter.getGainSlider()->isVisible());
    // The added parameter ends at 24 dB, yet the scale still ends at the volume's 6 dB.
    EXPECT_EQ (meter.getMaxDb(), 6.0f);

    // One dimension is too small at a time: first 10 pixels of width at full height, then 30 of
    // height at a usable width.
    meter.setSize (10, 200);
    EXPECT_FALSE (meter.getGainSlider()->isVisible());
    meter.setSize (30, 30);
    EXPECT_FALSE (meter.getGainSlider()->isVisible());
}

} // namespace audioLevelIndicatorTest
