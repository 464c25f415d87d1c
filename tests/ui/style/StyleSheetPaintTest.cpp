#include "ui/style/StyleSheet.h"

#include <gtest/gtest.h>

using juce::Colour;

namespace
{
    /** A view as the widget set writes them: it reads palette ids when it paints and draws a
        style sheet icon over them. */
    struct PaletteView : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (findColour (StyleSheet::deepBackgroundColourId));

            if (auto* style = dynamic_cast<StyleSheet*> (&getLookAndFeel()))
                style->plusIcon.drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);
        }
    };

    juce::Image snapshot (juce::Component& c)
    {
        return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    }

    ::testing::AssertionResult closeTo (Colour actual, Colour expected, int tolerance)
    {
        const auto near = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= tolerance; };

        if (near (actual.getAlpha(), expected.getAlpha()) && near (actual.getRed(), expected.getRed())
            && near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue()))
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << actual.toString() << " instead of " << expected.toString();
    }
}

TEST (StyleSheetPaint, StandardControlsPaintInThePaletteAndFollowARebuild)
{
    StyleSheet style;
    juce::Label label;
    juce::ListBox list;
    label.setLookAndFeel (&style);
    list.setLookAndFeel (&style);
    label.setSize (40, 20);
    list.setSize (40, 40);

    using Entry = StyleSheet::ColorPalette::Entry;
    EXPECT_EQ (snapshot (label).getPixelAt (3, 3), style.getPalette()[Entry::background]);
    EXPECT_EQ (snapshot (list).getPixelAt (20, 20), style.getPalette()[Entry::deepBackground]);

    const auto seed = Colour (0xffd2691e);
    style.buildColors (seed);
    label.sendLookAndFeelChange();
    list.sendLookAndFeelChange();

    const auto rebuilt = StyleSheet::buildPalette (seed);
    EXPECT_EQ (snapshot (label).getPixelAt (3, 3), rebuilt[Entry::background]);
    EXPECT_EQ (snapshot (list).getPixelAt (20, 20), rebuilt[Entry::deepBackground]);

    label.setLookAndFeel (nullptr);
    list.setLookAndFeel (nullptr);
}

TEST (StyleSheetPaint, ViewsDrawPaletteIdsAndIconsInTheCurrentColours)
{
    StyleSheet style;
    style.buildColors (Colour (0xff4682b4).withBrightness (0.2f));
    PaletteView view;
    view.setLookAndFeel (&style);
    view.setSize (100, 100);

    const auto& p = style.getPalette();
    using Entry = StyleSheet::ColorPalette::Entry;
    const auto image = snapshot (view);

    // Off the plus: the deep background; on its bar crossing: text blended over it.
    EXPECT_TRUE (closeTo (image.getPixelAt (5, 5), p[Entry::deepBackground], 1));
    EXPECT_TRUE (closeTo (image.getPixelAt (50, 50), p[Entry::deepBackground].overlaidWith (p[Entry::text]), 2));

    view.setLookAndFeel (nullptr);
}
