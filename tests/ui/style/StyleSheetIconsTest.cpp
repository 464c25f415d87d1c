/*
 * Checks the icons and typefaces that a StyleSheet hands to views. Icons are reached through
 * member pointers, so tables of them can be run against one style sheet. Colour checks call
 * buildColors and then compare the icon's fill or stroke with buildPalette for the same seed,
 * while shape checks read the path's bounds or ask whether a point is inside. The last test
 * compares typefaces by pointer, which shows that the same object is handed out and not an equal
 * copy.
 */
#include "ui/style/StyleSheet.h"

#include <gtest/gtest.h>

#include <set>

namespace styleSheetIconsTest
{
using juce::Colour;

namespace
{
    using IconMember = juce::DrawablePath StyleSheet::*;

    // Pairs a member pointer, which belongs to no particular style sheet, with the name to print
    // when its check fails.
    struct NamedIcon
    {
        const char* name;
        IconMember member;
    };

   // Makes the printed name and the member pointer from one token, so the two cannot drift apart.
   #define ICON(name) NamedIcon { #name, &StyleSheet::name }
    // The shape test visits just what is listed here, so a new icon needs an entry to be covered.
    const NamedIcon allIcons[] {
        ICON (powerIcon), ICON (powerOnIcon), ICON (liveIcon), ICON (recordIcon), ICON (recordOnIcon),
        ICON (bigCircleIcon), ICON (bigCircleOnIcon), ICON (layersIcon), ICON (playIcon), ICON (pauseIcon),
        ICON (playOnIcon), ICON (playOutlineIcon), ICON (ringIcon), ICON (stopIcon), ICON (deleteIcon),
        ICON (nextIcon), ICON (previousIcon), ICON (stopOnIcon), ICON (uploadIcon), ICON (downloadIcon),
        ICON (saveIcon), ICON (shareIcon), ICON (inputIcon), ICON (outputIcon), ICON (closeIcon),
        ICON (loopDimIcon), ICON (loopIcon), ICON (loopOnIcon), ICON (ringsIcon), ICON (ringsTextIcon),
        ICON (ringsOnIcon), ICON (noEntryIcon), ICON (muteIcon), ICON (rampIcon), ICON (rampOnIcon),
        ICON (swapIcon), ICON (forwardIcon), ICON (forwardOnIcon), ICON (backwardIcon), ICON (backwardOnIcon),
        ICON (windowIcon), ICON (listIcon), ICON (listOnIcon), ICON (layoutIcon), ICON (keyboardIcon),
        ICON (menuIcon), ICON (packIcon), ICON (packOnIcon), ICON (arrowUpIcon), ICON (arrowRightIcon),
        ICON (arrowUpOnIcon), ICON (arrowDownIcon), ICON (arrowDownOnIcon), ICON (homeIcon), ICON (homeOnIcon),
        ICON (starIcon), ICON (midiIcon), ICON (speakerIcon), ICON (gridIcon), ICON (plusIcon),
        ICON (smallCrossIcon), ICON (diagonalArrowIcon), ICON (folderIcon), ICON (fileIcon), ICON (metronomeIcon),
        ICON (mixerIcon), ICON (lockIcon), ICON (velocityIcon), ICON (aftertouchIcon), ICON (mpeXIcon),
        ICON (mpeYIcon), ICON (noteIcon), ICON (releaseIcon), ICON (priceIcon), ICON (checkIcon),
        ICON (searchIcon), ICON (zoomIcon), ICON (cameraIcon), ICON (cloudIcon), ICON (boxIcon),
        ICON (userIcon), ICON (envelopeIcon), ICON (slidersIcon), ICON (waveformIcon), ICON (lfoIcon),
        ICON (colourIcon), ICON (settingsIcon), ICON (linkIcon), ICON (refreshIcon), ICON (stepsIcon),
        ICON (followerIcon), ICON (automationIcon), ICON (lowPassIcon), ICON (highPassIcon), ICON (bandPassIcon),
        ICON (notchIcon), ICON (lowShelfIcon), ICON (highShelfIcon), ICON (peakIcon),
    };
   #undef ICON

    // One seed on each side of half brightness: 0.2 here, and 210 / 255, about 0.82, for the next.
    // Tests that use both run the dark and the light palette rule.
    const Colour darkSeed = Colour (0xff4682b4).withBrightness (0.2f);
    const Colour lightSeed { 0xffd2691e };

    /** The y of each knob bar of the mixer icon: the sub-paths three units wide. */
    std::vector<float> mixerKnobs (const StyleSheet& style)
    {
        std::vector<float> knobs;
        juce::Array<juce::Point<float>> corners;

        // Ends the sub-path gathered so far: its centre y is kept if its corners span three units
        // across, within 0.01, and the list is emptied for the next one. The first call finds no
        // corners and adds nothing.
        const auto finish = [&]
        {
            const auto box = juce::Rectangle<float>::findAreaContainingPoints (corners.getRawDataPointer(), corners.size());
            if (! corners.isEmpty() && std::abs (box.getWidth() - 3.0f) < 0.01f)
                knobs.push_back (box.getCentreY());
            corners.clearQuick();
        };

        // Walks the path once. Each new sub-path first settles the one before it, then adds its
        // own starting point.
        for (juce::Path::Iterator it (style.mixerIcon.getPath()); it.next();)
        {
            if (it.elementType == juce::Path::Iterator::startNewSubPath)
                finish();

            // Starts and straight lines carry their point in x1 and y1. Curves and closing
            // elements add no corner, so a curved sub-path is measured by its straight parts
            // alone.
            if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
                corners.add ({ it.x1, it.y1 });
        }

        // No further start follows the last sub-path, so without this call a knob drawn last would
        // be lost.
        finish();
        return knobs;
    }
}

TEST (StyleSheetIcons, EveryIconHasAShape)
{
    StyleSheet style;

    for (auto& icon : allIcons)
    {
        // The outer parentheses are needed because .* binds less tightly than the call after it.
        const auto& path = (style.*(icon.member)).getPath();
        EXPECT_FALSE (path.isEmpty()) << icon.name;
        // A path with a line in it is not empty, yet a flat line has bounds without height. This
        // check refuses such shapes too.
        EXPECT_FALSE (path.getBounds().isEmpty()) << icon.name;
    }
}

TEST (StyleSheetIcons, PaletteIconsTakeTheNewColoursOnRebuild)
{
    enum Side { stroke, fill };
    // The entry is an index into the palette. An icon with both sides coloured from the palette
    // has one row for each, as shareIcon does.
    struct Case { IconMember icon; Side side; int entry; };
    const Case cases[] {
        { &StyleSheet::pauseIcon, stroke, StyleSheet::ColorPalette::text },
        { &StyleSheet::shareIcon, stroke, StyleSheet::ColorPalette::text },
        { &StyleSheet::shareIcon, fill, StyleSheet::ColorPalette::background },
        { &StyleSheet::closeIcon, stroke, StyleSheet::ColorPalette::text },
        { &StyleSheet::loopIcon, stroke, StyleSheet::ColorPalette::text },
        { &StyleSheet::ringsTextIcon, stroke, StyleSheet::ColorPalette::text },
        { &StyleSheet::noEntryIcon, stroke, StyleSheet::ColorPalette::text },
        { &StyleSheet::rampIcon, stroke, StyleSheet::ColorPalette::raisedPanel },
        { &StyleSheet::forwardIcon, stroke, StyleSheet::ColorPalette::text },
        { &StyleSheet::backwardIcon, stroke, StyleSheet::ColorPalette::text },
        { &StyleSheet::windowIcon, stroke, StyleSheet::ColorPalette::text },
        { &StyleSheet::plusIcon, fill, StyleSheet::ColorPalette::text },
    };

    StyleSheet style;

    // Both seeds go through the same style sheet, so the second round also shows that the colours
    // of the first were replaced.
    for (auto seed : { darkSeed, lightSeed })
    {
        style.buildColors (seed);
        // Built straight from the seed, not read from the style sheet under test.
        const auto palette = StyleSheet::buildPalette (seed);

        for (auto& c : cases)
        {
            const auto& icon = style.*(c.icon);
            const auto& type = c.side == stroke ? icon.getStrokeFill() : icon.getFill();
            // The colour member says what is drawn only while the fill type is a plain colour, so
            // a gradient must stop the test here.
            ASSERT_TRUE (type.isColour());
            EXPECT_EQ (type.colour, palette[c.entry]) << seed.toString() << " entry " << c.entry;
        }

        // The filter shapes fade their text-coloured outline out toward both ends.
        for (auto member : { &StyleSheet::lowPassIcon, &StyleSheet::highPassIcon, &StyleSheet::peakIcon })
        {
            const auto& outline = (style.*member).getStrokeFill();
            // The gradient pointer is null for a plain colour; stopping here keeps the next lines
            // from following it.
            ASSERT_TRUE (outline.isGradient());
            // Palette text has an alpha of about 0.9, but the middle of the outline is fully
            // opaque, hence withAlpha (1.0f).
            EXPECT_EQ (outline.gradient->getColourAtPosition (0.5), palette[StyleSheet::ColorPalette::text].withAlpha (1.0f));
            EXPECT_EQ (outline.gradient->getColourAtPosition (0.0).getAlpha(), 0);
            // The area under the outline uses a weaker gradient, about a third opaque at its
            // middle.
            EXPECT_NEAR ((style.*member).getFill().gradient->getColourAtPosition (0.5).getFloatAlpha(), 0.33f, 0.01f);
        }
    }

    // Fixed colours do not follow the seed.
    EXPECT_EQ (style.muteIcon.getStrokeFill().colour, juce::Colours::red);
    EXPECT_EQ (style.powerOnIcon.getStrokeFill().colour, juce::Colours::gold);
}

// Pins bounds and inside points in each icon's own units. The wave icon, for example, runs from y
// -12 to 12, so its box is centred on y 0 however tall the visible curve is.
TEST (StyleSheetIcons, ShapesThatViewsRelyOn)
{
    StyleSheet style;

    // The wave's empty sub-paths give it a fixed height, so it sits centred when scaled.
    EXPECT_EQ (style.lfoIcon.getPath().getBounds(), (juce::Rectangle<float> (0.0f, -12.0f, 20.0f, 24.0f)));
    EXPECT_EQ (style.plusIcon.getPath().getBounds(), (juce::Rectangle<float> (0.0f, 0.0f, 20.0f, 20.0f)));
    // Compared with a tolerance, unlike the two boxes above, which must match exactly.
    const auto wave = style.waveformIcon.getPath().getBounds();
    EXPECT_NEAR (wave.getX(), 0.0f, 0.01f);
    EXPECT_NEAR (wave.getY(), 0.0f, 0.01f);
    EXPECT_NEAR (wave.getRight(), 200.0f, 0.01f);
    EXPECT_NEAR (wave.getBottom(), 100.0f, 0.01f);

    // The low pass is the high pass mirrored, not shifted out of its box.
    const auto lowPass = style.lowPassIcon.getPath().getBounds();
    EXPECT_NEAR (lowPass.getX(), 0.0f, 0.01f);
    EXPECT_NEAR (lowPass.getY(), 0.0f, 0.01f);
    EXPECT_NEAR (lowPass.getWidth(), 40.0f, 0.01f);
    // The point (5, 5) lies near the top left, where just the low pass is filled. An unmirrored
    // copy would give the same answer for both icons.
    EXPECT_TRUE (style.lowPassIcon.getPath().contains (5.0f, 5.0f));
    EXPECT_FALSE (style.highPassIcon.getPath().contains (5.0f, 5.0f));

    // Holes stay holes: the gear's centre and the camera's lens are not filled.
    EXPECT_FALSE (style.settingsIcon.getPath().contains (10.0f, 10.0f));
    // A point on the gear's body, five units above the centre. Without it a path that fills
    // nothing would pass the hole check.
    EXPECT_TRUE (style.settingsIcon.getPath().contains (10.0f, 5.0f));
    EXPECT_FALSE (style.cameraIcon.getPath().contains (25.0f, 25.0f));

    // Path-only icons keep the drawable's defaults, so views colour them themselves.
    for (auto member : { &StyleSheet::layoutIcon, &StyleSheet::keyboardIcon, &StyleSheet::waveformIcon })
    {
        EXPECT_EQ ((style.*member).getFill().colour, juce::Colours::black);
        EXPECT_EQ ((style.*member).getStrokeType().getStrokeThickness(), 0.0f);
    }
}

TEST (StyleSheetIcons, MixerKnobsMoveOnEveryRebuild)
{
    StyleSheet style;
    // Holds the distinct knob layouts; a layout that comes up again adds nothing.
    std::set<std::vector<float>> seen;

    for (int i = 0; i < 8; ++i)
    {
        // The seed stays the same in each round, so a change of layout cannot come from the
        // colour.
        style.buildColors (darkSeed);
        const auto knobs = mixerKnobs (style);
        // Four bars must be found. A changed bar width would leave the list short and stop the
        // test here instead of passing with nothing checked.
        ASSERT_EQ (knobs.size(), 4u);

        for (auto y : knobs)
        {
            // Knob centres sit on whole units from 2 to 17.
            EXPECT_EQ (y, std::floor (y));
            EXPECT_GE (y, 2.0f);
            EXPECT_LE (y, 17.0f);
        }

        seen.insert (knobs);
    }

    // Two rebuilds may land on the same layout by chance, so eight rounds need to show just more
    // than one.
    EXPECT_GT (seen.size(), 1u);
}

TEST (StyleSheetFonts, ItalicRequestsGetTheItalicCutAndAllOthersTheRegular)
{
    StyleSheet style;
    const auto regular = style.getRegularTypeface();
    const auto italic = style.getItalicTypeface();
    ASSERT_NE (regular, nullptr);
    ASSERT_NE (italic, nullptr);

    // Italic decides alone: adding bold does not change the cut, and in the next line neither do
    // family name and height.
    EXPECT_EQ (style.getTypefaceForFont (juce::Font (12.0f, juce::Font::bold | juce::Font::italic)), italic);
    EXPECT_EQ (style.getTypefaceForFont (juce::Font ("Some Other Family", 30.0f, juce::Font::italic)), italic);
    EXPECT_EQ (style.getTypefaceForFont (juce::Font (12.0f, juce::Font::bold)), regular);
    EXPECT_EQ (style.getTypefaceForFont (juce::Font ("Some Other Family", 30.0f, juce::Font::plain)), regular);

    // Both are the embedded Poppins cuts, which really draw text whatever fonts the system has.
    EXPECT_EQ (regular->getName(), "Poppins");
    EXPECT_EQ (italic->getName(), "Poppins");
    EXPECT_TRUE (regular->getStyle().containsIgnoreCase ("semibold")) << regular->getStyle();
    EXPECT_TRUE (italic->getStyle().containsIgnoreCase ("italic")) << italic->getStyle();

    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    regular->getGlyphPositions ("A", glyphs, offsets);
    // An empty juce::Array would return 0 for glyphs[0], and the outline of glyph 0 would then be
    // tested in place of the letter's.
    ASSERT_FALSE (glyphs.isEmpty());
    juce::Path glyph;
    regular->getOutlineForGlyph (glyphs[0], glyph);
    EXPECT_FALSE (glyph.isEmpty());

    // Every style sheet of the process shares the same two typefaces.
    StyleSheet second;
    // The first style sheet is still alive here, so this shows sharing between two that exist at
    // the same time.
    EXPECT_EQ (second.getRegularTypeface(), regular);
    EXPECT_EQ (second.getItalicTypeface(), italic);
}

} // namespace styleSheetIconsTest
