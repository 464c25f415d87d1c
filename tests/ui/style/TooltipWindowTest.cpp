// The value pop-up fades through a proxy window, which needs a display (the program runs under Xvfb).

#include "ui/style/Tooltip.h"

#include "WidgetTestSupport.h"

namespace tooltipWindowTest
{
TEST (Tooltip, ShowsTheSlidersValueOnlyWhenEnabled)
{
    lumenara::test::defaultStyle();
    juce::Slider slider ("Cutoff");
    slider.setRange (0.0, 1.0);
    slider.setBounds (10, 20, 100, 30);
    Tooltip tip;

    tip.sliderValueChanged (&slider);
    EXPECT_TRUE (tip.getText().isEmpty());

    tip.enabled = true;
    slider.setValue (0.5, juce::dontSendNotification);
    tip.sliderValueChanged (&slider);
    EXPECT_EQ (tip.getText(), "Cutoff: 0.50");
    EXPECT_EQ (tip.getWidth(), 15 * 12 + 20);
    EXPECT_EQ (tip.getHeight(), 50);
    EXPECT_FALSE (tip.isVisible());  // its fade ends with the call
}

} // namespace tooltipWindowTest
