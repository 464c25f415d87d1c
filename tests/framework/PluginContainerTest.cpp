// The framed holder of an editor: its frame around the content, its size limits and its
// colours.

#include "framework/PluginContainer.h"
#include "framework/MySharedData.h"
#include "ui/style/StyleSheet.h"
#include "ui/style/WidgetTestSupport.h"

namespace pluginContainerTest
{
using namespace lumenara::test;

// The expected sizes follow from the border of 10 on each side: the container takes its own size
// from the editor, 400 + 20 by 300 + 20, and later resizes the editor from its own, 600 − 20 by
// 500 − 20.
TEST (PluginContainer, FramesTheContentTenPixelsAllRoundWithinItsSizeLimits)
{
    juce::SharedResourcePointer<MySharedData> shared;   // installs the style
    juce::Component editor;
    editor.setSize (400, 300);
    PluginContainer container (&editor);

    EXPECT_EQ (container.getBounds(), juce::Rectangle<int> (0, 0, 420, 320));
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (10, 10, 400, 300));
    EXPECT_EQ (editor.getParentComponent(), &container);

    container.setSize (600, 500);
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (10, 10, 580, 480));

    // What the corner may drag it to: 300 × 200 to 1200 × 1000.
    struct Case { juce::Rectangle<int> asked, given; };
    // Each case breaks both limits at once: 2000 × 50 is cut in width and raised in height, 100 ×
    // 1500 the reverse.
    const Case cases[] = { { { 0, 0, 2000, 50 }, { 0, 0, 1200, 200 } }, { { 0, 0, 100, 1500 }, { 0, 0, 300, 1000 } } };
    for (const auto& c : cases)
    {
        // The last two flags name the bottom and right edges as the ones dragged, so the top left
        // corner stays at (0, 0).
        container.getConstrainer().setBoundsForComponent (&container, c.asked, false, false, true, true);
        EXPECT_EQ (container.getBounds(), c.given) << c.asked.toString();
    }
}

TEST (PluginContainer, PaintsAPanelThatDarkensTowardsItsRightEdge)
{
    juce::SharedResourcePointer<MySharedData> shared;
    juce::Component editor;
    editor.setSize (280, 180);
    PluginContainer container (&editor);

    const auto image = snapshot (container);
    const auto panel = container.findColour (StyleSheet::panelColourId);
    // The container is 300 × 200, so both pixels lie in the frame, beside the editor's 10 to 289.
    const auto left = image.getPixelAt (4, 100), right = image.getPixelAt (295, 100);

    EXPECT_TRUE (coloursClose (left, panel, 6));
    EXPECT_NEAR (right.getBrightness(), panel.getBrightness() * 0.76f, 0.04f);
}

} // namespace pluginContainerTest
