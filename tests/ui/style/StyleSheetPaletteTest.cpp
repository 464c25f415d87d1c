/*
 * Checks how a StyleSheet turns one seed colour into its palette and where it publishes the
 * result. expectedPalette works the fifteen entries out again, and sameColour compares them with a
 * small tolerance. The tests begin with the static buildPalette, go on to the ids that a style
 * sheet sets for its own use and for JUCE components, and end with the style sheet installed as
 * the default look-and-feel. Ids are looked up after buildColors, except where the state left by
 * the constructor is the point.
 */
#include "ui/style/StyleSheet.h"

#include <gtest/gtest.h>

namespace styleSheetPaletteTest
{
using juce::Colour;

namespace
{
    // The palette rules written out step by step, kept apart from the implementation so that a
    // slip in either shows as a difference.
    std::array<Colour, 15> expectedPalette (Colour seed)
    {
        // Entries are filled in order of need, not of index: the blends at 10 to 12 come last
        // because they start from entries 8 and 7.
        std::array<Colour, 15> e {};
        // The seed's alpha is dropped first, so nothing derived from it can be see-through by
        // accident.
        e[1] = seed.withAlpha (1.0f);
        e[0] = e[1];
        // Taken from the seed and kept, so the saturations further down are scaled from the seed
        // and not from tones that were already changed.
        const float b = e[1].getBrightness(), s = e[1].getSaturation();

        Colour bg, deep, panel, raised, strongest;
        if (b < 0.5f)
        {
            // Squeezes dark seeds into a narrow band from 0.1 to about 0.25. A seed of brightness
            // 0.2 gives 0.1 + 0.3 * 0.2 = 0.16. Panels then get brighter step by step as they rise
            // above the background.
            bg = e[1].withBrightness ((float) (0.1 + 0.3 * (double) b));
            deep = bg.darker (0.25f);
            panel = bg.brighter (0.1f);
            raised = panel.brighter (0.25f);
            strongest = raised.brighter (0.1f);
        }
        else
        {
            // Light seeds land between 0.5 and 0.665. A seed of brightness 0.82 gives 0.5 + 0.33 *
            // 0.32, about 0.61. Here the raised tones get darker step by step, the reverse of the
            // dark rule.
            bg = e[1].withBrightness ((float) (0.5 + 0.33 * ((double) b - 0.5)));
            deep = bg.withMultipliedBrightness (0.3f);
            panel = bg.darker (0.1f);
            raised = panel.darker (0.25f);
            strongest = raised.darker (0.4f);
        }

        // Three entries share the text colour. It keeps the hue of the raised tone but is nearly
        // white and slightly see-through.
        e[8] = e[9] = e[13] = raised.withLightness (0.95f).withAlpha (0.9f);
        e[6] = strongest.withSaturation (s);
        // Hue is turned as a fraction of the full circle, so 0.02 is 7.2 degrees, and the 0.04
        // used below is 14.4.
        e[5] = e[14] = raised.withSaturation (0.8f * s).withRotatedHue (0.02f);
        e[4] = panel.withSaturation (0.8f * s).withRotatedHue (0.02f);
        e[2] = bg.withSaturation (0.6f * s).withRotatedHue (0.04f);
        e[3] = deep.withSaturation (0.6f * s).withRotatedHue (0.04f);
        // The accent takes the opposite hue at a fixed brightness. Its saturation is held at 0.5
        // or more, so a grey seed with saturation 0 still gets a coloured accent; the result then
        // moves 15 percent toward a fixed gold.
        e[7] = e[1].withRotatedHue (0.5f).withSaturation (juce::jlimit (0.5f, 1.0f, s)).withBrightness (0.8f)
                   .interpolatedWith (Colour (0xffdaa520), 0.15f);
        // Three even steps from text to accent. Text is not fully opaque and the accent is, so
        // alpha rises along with the change of colour.
        e[10] = e[8].interpolatedWith (e[7], 0.25f);
        e[11] = e[8].interpolatedWith (e[7], 0.5f);
        e[12] = e[8].interpolatedWith (e[7], 0.75f);
        return e;
    }

    ::testing::AssertionResult sameColour (Colour actual, Colour expected)
    {
        // One step of 8 bits is allowed in each channel, for rounding that may fall differently in
        // the two calculations.
        const auto near = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= 1; };

        if (near (actual.getAlpha(), expected.getAlpha()) && near (actual.getRed(), expected.getRed())
            && near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue()))
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << actual.toString() << " instead of " << expected.toString();
    }

    const Colour darkSeed = Colour (0xff4682b4).withBrightness (0.2f);
    const Colour lightSeed { 0xffd2691e };
}

TEST (StyleSheetPalette, DarkAndLightSeedsFollowTheirRules)
{
    // The last seed has a full green channel, so its brightness is 1, the top end of the light
    // rule.
    for (auto seed : { darkSeed, lightSeed, StyleSheet::getFirstSeed(), Colour (0xff20ff40) })
    {
        SCOPED_TRACE (seed.toString().toStdString());
        const auto actual = StyleSheet::buildPalette (seed);
        const auto expected = expectedPalette (seed);

        for (int i = 0; i < 15; ++i)
            EXPECT_TRUE (sameColour (actual[i], expected[(size_t) i])) << "entry " << i;
    }
}

TEST (StyleSheetPalette, EdgeSeeds)
{
    // Half brightness is the border: 8-bit colours fall just either side of it, and only the
    // upper side takes the light rule (background from 0.5 rather than about 0.25).
    const auto justDark = Colour (0xff7f4020), justLight = Colour (0xff804020);
    // The premise of the two checks below: 127 / 255 is about 0.498 and 128 / 255 about 0.502. The
    // backgrounds follow as 0.1 + 0.3 * 0.498, about 0.25, and 0.5 + 0.33 * 0.002, about 0.5.
    ASSERT_LT (justDark.getBrightness(), 0.5f);
    ASSERT_GE (justLight.getBrightness(), 0.5f);
    EXPECT_NEAR (StyleSheet::buildPalette (justDark)[StyleSheet::ColorPalette::background].getBrightness(), 0.25f, 0.01f);
    EXPECT_NEAR (StyleSheet::buildPalette (justLight)[StyleSheet::ColorPalette::background].getBrightness(), 0.5f, 0.01f);

    // The seed's alpha plays no part.
    const auto seeThrough = StyleSheet::buildPalette (darkSeed.withAlpha (0.2f));
    const auto opaque = StyleSheet::buildPalette (darkSeed);
    EXPECT_EQ (seeThrough[0].getAlpha(), 255);
    EXPECT_EQ (seeThrough[1].getAlpha(), 255);
    // Compared exactly, since both palettes come from the same code and differ just in the seed's
    // alpha.
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ (seeThrough[i], opaque[i]) << "entry " << i;

    // A grey seed gives grey panels and a half-saturated accent.
    const auto grey = StyleSheet::buildPalette (Colour (0xff303030));
    // Entries 2 to 6 scale the seed's saturation, which is 0 for a grey, so they must stay without
    // colour.
    for (int i = 2; i <= 6; ++i)
        EXPECT_EQ (grey[i].getSaturation(), 0.0f) << "entry " << i;
    // The accent before its share of gold, with the saturation raised from 0 to the lower limit of
    // 0.5.
    const auto pureAccent = Colour (0xff303030).withRotatedHue (0.5f).withSaturation (0.5f).withBrightness (0.8f);
    EXPECT_TRUE (sameColour (grey[7], pureAccent.interpolatedWith (Colour (0xffdaa520), 0.15f)));

    // Text is near white on every seed.
    for (auto seed : { darkSeed, lightSeed, Colour (0xff000000), Colour (0xffffffff) })
    {
        // Black and white have brightness 0 and 1, the outer ends of the dark and light rules.
        const auto text = StyleSheet::buildPalette (seed)[StyleSheet::ColorPalette::text];
        EXPECT_NEAR (text.getLightness(), 0.95f, 0.01f);
        EXPECT_NEAR (text.getFloatAlpha(), 0.9f, 0.01f);
    }
}

TEST (StyleSheetPalette, PublishesEveryCustomIdAndLeavesTheGapsUnset)
{
    StyleSheet style;
    // Nothing has called buildColors from here yet, so the constructor must have published the
    // palette of the first seed.
    EXPECT_TRUE (sameColour (style.findColour (10005), expectedPalette (StyleSheet::getFirstSeed())[7]));

    style.buildColors (lightSeed);
    const auto e = expectedPalette (lightSeed);

    // Most ids follow the palette. Those from 10024 to 10030 and 10033 are constants that must not
    // move with the seed.
    const std::pair<int, Colour> ids[] {
        { 10000, e[2] }, { 10001, e[4] }, { 10002, e[6] }, { 10005, e[7] }, { 10006, e[8] }, { 10007, e[9] },
        { 10008, e[10] }, { 10009, e[11] }, { 10010, e[12] }, { 10017, e[4].darker (0.4f) }, { 10020, e[5] },
        { 10021, e[1] }, { 10023, Colour (0xffaaaaee).interpolatedWith (e[8], 0.3f) },
        { 10024, Colour (0xffff0000) }, { 10025, Colour (0xff008000) }, { 10026, Colour (0xff0000ff) },
        { 10027, Colour (0xff808080) }, { 10028, Colour (0xffffff00) }, { 10029, Colour (0xffadd8e6) },
        { 10030, Colour (0xffff4500) }, { 10031, e[10].withAlpha (0.15f) }, { 10032, e[11].withLightness (0.9f) },
        { 10033, Colour (0xffffffff) }, { 10034, e[3] },
    };

    for (auto [id, colour] : ids)
        EXPECT_TRUE (sameColour (style.findColour (id), colour)) << "id " << id;

    // Together with the table above, this accounts for every id from 10000 to 10034, so an id that
    // comes into use has to move from here to there. isColourSpecified is asked because findColour
    // asserts on an id without a colour.
    for (int id : { 10003, 10004, 10011, 10012, 10013, 10014, 10015, 10016, 10018, 10019, 10022 })
        EXPECT_FALSE (style.isColourSpecified (id)) << "id " << id;

    // JUCE's own colour scheme has to follow too. Some of its entries come from the palette, and
    // the last three are expected as constants.
    auto& scheme = style.getCurrentColourScheme();
    using UI = juce::LookAndFeel_V4::ColourScheme;
    EXPECT_EQ (scheme.getUIColour (UI::windowBackground), style.getPalette()[2]);
    EXPECT_EQ (scheme.getUIColour (UI::widgetBackground), style.getPalette()[2]);
    EXPECT_EQ (scheme.getUIColour (UI::menuText), style.getPalette()[8]);
    EXPECT_EQ (scheme.getUIColour (UI::defaultText), Colour (0xffffff00));
    EXPECT_EQ (scheme.getUIColour (UI::defaultFill), Colour (0xff008000));
    EXPECT_EQ (scheme.getUIColour (UI::menuBackground), Colour (0xff008000));
}

TEST (StyleSheetPalette, MapsThePaletteOntoJuceComponentColours)
{
    StyleSheet style;
    style.buildColors (darkSeed);
    const auto e = expectedPalette (darkSeed);
    // Fully transparent black, for parts that should not be painted.
    const auto none = Colour();
    // Several box-like backgrounds share this recipe: darkened, then given an alpha of 0.85
    // whatever the source colour had.
    const auto box = [] (Colour c) { return c.darker (0.4f).withAlpha (0.85f); };

    // Expected values are worked out from the seed, apart from 0x1001f00, which reads id 10023
    // back from the style sheet; the test before this one checks that id by itself. withAlpha
    // replaces the alpha instead of scaling it, so text at 0.9 becomes 0.4 and not 0.36.
    const std::pair<int, Colour> ids[] {
        { 0x1000100, e[5].withAlpha (0.5f) }, { 0x1000101, e[5] }, { 0x1000102, e[8].withMultipliedBrightness (0.8f) },
        { 0x1000103, e[8] }, { 0x1000200, e[2] }, { 0x1000201, e[8] }, { 0x1000202, e[8].withAlpha (0.4f) },
        { 0x1000203, e[8] }, { 0x1000204, e[8] }, { 0x1000205, e[5] }, { 0x1000206, e[6] },
        { 0x1000280, e[2] }, { 0x1000281, e[8] }, { 0x1000282, none },
        { 0x1000300, none }, { 0x1000400, e[5] }, { 0x1000401, none },
        { 0x1000500, e[4] }, { 0x1000503, e[5] }, { 0x1000504, e[4].withRotatedHue (0.02f) },
        { 0x1000505, e[4].withRotatedHue (-0.02f) }, { 0x1000540, e[4] }, { 0x1000541, e[8].withBrightness (0.8f) },
        { 0x1000600, e[8] }, { 0x1000601, e[8].brighter (0.4f) }, { 0x1000700, e[3].withAlpha (0.99f) },
        { 0x1000800, e[8].brighter (0.4f) }, { 0x1000850, e[8] }, { 0x1000900, e[6].withAlpha (0.5f) },
        { 0x1000a00, e[8].withBrightness (0.8f) }, { 0x1000b00, e[3].withAlpha (0.66f) }, { 0x1000c00, e[6] },
        { 0x1000d00, e[6] }, { 0x1000e00, e[5] },
        { 0x1001200, e[3] }, { 0x1001300, e[2].withBrightness (0.8f) }, { 0x1001310, e[2].withBrightness (0.66f) },
        { 0x1001311, e[4].brighter (0.4f) }, { 0x1001312, e[4].brighter (0.4f) }, { 0x1001400, box (e[8]) },
        { 0x1001500, box (e[2]) }, { 0x1001600, box (e[8]) }, { 0x1001700, box (e[5]) },
        { 0x1001800, e[2] }, { 0x1001810, e[8] }, { 0x1001820, e[5] }, { 0x1001900, e[2] },
        { 0x1001b00, e[2] }, { 0x1001c00, e[8] }, { 0x1001c10, e[8] }, { 0x1001f00, style.findColour (10023) },
        { 0x1002800, e[3] }, { 0x1002810, e[6] }, { 0x1002820, e[8] },
        { 0x1004000, e[4] }, { 0x1004001, e[8] }, { 0x1004100, e[5] },
        { 0x1005000, e[5].withBrightness (0.75f) }, { 0x1005001, e[5].withBrightness (0.1f) },
        { 0x1005002, e[3].withAlpha (0.5f) }, { 0x1005003, e[7].withAlpha (0.4f) }, { 0x1005004, e[7].withAlpha (0.7f) },
        { 0x1005006, e[3].withAlpha (0.5f) }, { 0x1005700, e[5] }, { 0x1005701, e[8] },
        { 0x1005800, none }, { 0x1005801, none }, { 0x1005812, e[4] }, { 0x1005813, e[8] },
        { 0x1005814, e[4].withMultipliedBrightness (1.3f) }, { 0x1005815, e[7] },
    };

    for (auto [id, colour] : ids)
        EXPECT_TRUE (sameColour (style.findColour (id), colour)) << "id 0x" << std::hex << id;
}

TEST (StyleSheetPalette, ReachableAsTheDefaultLookAndFeel)
{
    // JUCE does not take ownership of the default look-and-feel, so the test deletes it at the
    // end.
    auto* installed = new StyleSheet();
    juce::LookAndFeel::setDefaultLookAndFeel (installed);

    auto* style = dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel());
    ASSERT_EQ (style, installed);

    // Refers to the installed object itself, so lookups through it see a later rebuild without
    // installing it again.
    auto& lf = juce::LookAndFeel::getDefaultLookAndFeel();
    EXPECT_EQ (lf.findColour (10006), style->getPalette()[StyleSheet::ColorPalette::text]);
    EXPECT_EQ (lf.findColour (10028), Colour (0xffffff00));
    EXPECT_EQ (lf.findColour (10029), Colour (0xffadd8e6));
    EXPECT_EQ (lf.findColour (10020), style->getPalette()[StyleSheet::ColorPalette::raisedPanel]);

    // A rebuild is seen through the default look-and-feel at once.
    style->buildColors (lightSeed);
    EXPECT_EQ (lf.findColour (10005), StyleSheet::buildPalette (lightSeed)[StyleSheet::ColorPalette::accent]);

    // The shapes the framework copies into its switches.
    const auto power = style->powerIcon.getPath().getBounds();
    EXPECT_NEAR (power.getY(), -0.5f, 0.01f);
    EXPECT_NEAR (power.getBottom(), 10.0f, 0.01f);
    EXPECT_EQ (style->powerIcon.getStrokeType().getStrokeThickness(), 1.0f);
    EXPECT_EQ (style->liveIcon.getPath().getBounds(), (juce::Rectangle<float> (0.0f, 0.0f, 6.0f, 16.0f)));
    EXPECT_EQ (style->liveIcon.getStrokeType().getStrokeThickness(), 2.0f);
    EXPECT_EQ (style->muteIcon.getPath().getBounds(), (juce::Rectangle<float> (0.0f, 0.0f, 20.0f, 20.0f)));
    EXPECT_EQ (style->muteIcon.getStrokeType().getStrokeThickness(), 3.0f);

    // Null brings back JUCE's built-in look-and-feel. It has to come before the delete, so that
    // the object is no longer the default when it is destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    delete installed;
    // The default is of another type again, so later tests in the same process do not inherit this
    // style sheet.
    EXPECT_EQ (dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}

} // namespace styleSheetPaletteTest
