/*
 * Paints components with a StyleSheet into images and compares chosen pixels with the expected
 * colours. Each test attaches a style sheet, sets a size, takes a snapshot and reads points picked
 * to lie clearly inside one part of the drawing. A component has to be detached from its style
 * sheet before that is destroyed: the tests with separate objects do so in their last lines, and
 * Styled does it in its destructor.
 */
#include "ui/style/StyleSheet.h"

#include <gtest/gtest.h>

namespace styleSheetPaintTest
{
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

            // The look-and-feel may be inherited or be the default one, so the cast can fail; the
            // view then paints its background without the icon.
            if (auto* style = dynamic_cast<StyleSheet*> (&getLookAndFeel()))
                style->plusIcon.drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);
        }
    };

    juce::Image snapshot (juce::Component& c)
    {
        // At scale 1 an image pixel has the same coordinates as the component, so the tests can
        // name points in component units.
        return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    }

    // Counts pixels with any alpha at all, so even a very faint trace shows up.
    int paintedPixels (const juce::Image& image)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        return n;
    }

    ::testing::AssertionResult closeTo (Colour actual, Colour expected, int tolerance)
    {
        // The tolerance is in 8-bit steps and applies to each channel separately, alpha included.
        const auto near = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= tolerance; };

        if (near (actual.getAlpha(), expected.getAlpha()) && near (actual.getRed(), expected.getRed())
            && near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue()))
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << actual.toString() << " instead of " << expected.toString();
    }
}

TEST (StyleSheetPaint, StandardControlsPaintInThePaletteAndFollowARebuild)
{
    // Declared before the components, so it is destroyed after them.
    StyleSheet style;
    juce::TextEditor editor;
    juce::ListBox list;
    editor.setLookAndFeel (&style);
    list.setLookAndFeel (&style);
    editor.setSize (40, 20);
    list.setSize (40, 40);

    using Entry = StyleSheet::ColorPalette::Entry;
    // The point (3, 3) is near the corner of an editor without text, and (20, 20) is the middle of
    // a list without rows, so both show plain background.
    EXPECT_EQ (snapshot (editor).getPixelAt (3, 3), style.getPalette()[Entry::background]);
    EXPECT_EQ (snapshot (list).getPixelAt (20, 20), style.getPalette()[Entry::deepBackground]);

    const auto seed = Colour (0xffd2691e);
    style.buildColors (seed);
    // Sent after the rebuild, so that a component which takes colours over when notified reads the
    // new ones.
    editor.sendLookAndFeelChange();
    list.sendLookAndFeelChange();

    const auto rebuilt = StyleSheet::buildPalette (seed);
    EXPECT_EQ (snapshot (editor).getPixelAt (3, 3), rebuilt[Entry::background]);
    EXPECT_EQ (snapshot (list).getPixelAt (20, 20), rebuilt[Entry::deepBackground]);

    // A disabled editor shows the panel tone instead.
    editor.setEnabled (false);
    EXPECT_EQ (snapshot (editor).getPixelAt (3, 3), rebuilt[Entry::panel]);

    editor.setLookAndFeel (nullptr);
    list.setLookAndFeel (nullptr);
}

TEST (StyleSheetPaint, ViewsDrawPaletteIdsAndIconsInTheCurrentColours)
{
    StyleSheet style;
    style.buildColors (Colour (0xff4682b4).withBrightness (0.2f));
    PaletteView view;
    view.setLookAndFeel (&style);
    view.setSize (100, 100);

    // A reference to the style sheet's own palette, not a copy, so it would show a later rebuild
    // as well.
    const auto& p = style.getPalette();
    using Entry = StyleSheet::ColorPalette::Entry;
    const auto image = snapshot (view);

    // Off the plus: the deep background; on its bar crossing: text blended over it.
    EXPECT_TRUE (closeTo (image.getPixelAt (5, 5), p[Entry::deepBackground], 1));
    // Text is about 0.9 opaque, so the fill beneath shows through and the expected colour is a
    // blend. The icon is stretched over the whole view, which puts its middle at (50, 50).
    EXPECT_TRUE (closeTo (image.getPixelAt (50, 50), p[Entry::deepBackground].overlaidWith (p[Entry::text]), 2));

    view.setLookAndFeel (nullptr);
}

//==============================================================================
namespace
{
    /** A component drawn with its own style sheet, released before the style goes. */
    template <typename ComponentType>
    struct Styled
    {
        // Passes its arguments on to the component's constructor, then attaches the style sheet,
        // which is already complete because it is declared first.
        template <typename... Args>
        explicit Styled (Args&&... args) : component (std::forward<Args> (args)...) { component.setLookAndFeel (&style); }
        // Runs while both members still exist. After it the component is destroyed first, then the
        // style sheet.
        ~Styled() { component.setLookAndFeel (nullptr); }

        StyleSheet style;
        ComponentType component;
    };
}

TEST (StyleSheetPaint, AToggleThatIsOnIsDrawnInGold)
{
    Styled<juce::ToggleButton> toggle ("Loop");
    toggle.component.setSize (80, 24);

    toggle.component.setToggleState (true, juce::dontSendNotification);
    const auto on = snapshot (toggle.component);
    int strong = 0;
    // Only pixels more than half opaque are compared. Colours are stored premultiplied, so at
    // alpha 129 one stored step is worth 255 / 129, about 2 steps of colour, which the tolerance
    // of 2 allows; fainter pixels would be coarser still.
    for (int y = 0; y < on.getHeight(); ++y)
        for (int x = 0; x < on.getWidth(); ++x)
            if (const auto c = on.getPixelAt (x, y); c.getAlpha() > 128)
            {
                ++strong;
                // The expected gold takes the pixel's own alpha, so soft edges are judged by their
                // colour alone.
                EXPECT_TRUE (closeTo (c, Colour (0xffffd700).withAlpha (c.getAlpha()), 2));
            }
    // Without a strong pixel the loop above compares nothing, and a blank image would pass.
    EXPECT_GT (strong, 0);

    // Off: the text colour, faded to a third.
    toggle.component.setToggleState (false, juce::dontSendNotification);
    const auto off = snapshot (toggle.component);
    // The limit leaves room for rounding: an alpha of 86 / 255 is about 0.337 and passes, 87 / 255
    // is about 0.341 and fails.
    for (int y = 0; y < off.getHeight(); ++y)
        for (int x = 0; x < off.getWidth(); ++x)
            EXPECT_LE (off.getPixelAt (x, y).getFloatAlpha(), 0.34f);
}

TEST (StyleSheetPaint, AComboBoxArrowFadesWhenDisabled)
{
    // On an opaque black parent, so the blend can be computed exactly.
    struct Black : juce::Component { void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); } };
    // Declared before the box, so the box is destroyed first and takes itself out of a parent that
    // still exists.
    Black parent;
    Styled<juce::ComboBox> box ("Shape");
    parent.setSize (100, 20);
    parent.addAndMakeVisible (box.component);
    box.component.setBounds (0, 0, 100, 20);

    const auto text = box.style.findColour (StyleSheet::textColourId);
    // The box's background is laid at half strength over the parent's black.
    const auto fill = juce::Colours::black.overlaidWith (box.style.findColour (juce::ComboBox::backgroundColourId).withAlpha (0.5f));

    // The arrow sits in the right-hand 20 x 20 square; (90, 10) is inside it, (60, 10) is not.
    for (auto enabled : { true, false })
    {
        box.component.setEnabled (enabled);
        // Taken from the parent, so that its black is in the image under the box.
        const auto image = snapshot (parent);
        EXPECT_TRUE (closeTo (image.getPixelAt (60, 10), fill, 1));
        // Disabling cuts the arrow to three tenths of its strength: 0.15 * 0.3 = 0.045.
        EXPECT_TRUE (closeTo (image.getPixelAt (90, 10), fill.overlaidWith (text.withAlpha (enabled ? 0.15f : 0.045f)), 1))
            << (enabled ? "enabled" : "disabled");
    }
}

TEST (StyleSheetPaint, ButtonsBelowTheirSizeDrawNothing)
{
    Styled<juce::TextButton> button ("Go");
    button.component.setColour (juce::TextButton::buttonColourId, juce::Colours::red);

    // Too narrow at 9 pixels, though 40 high: one short side is enough to leave the button blank.
    button.component.setSize (9, 40);
    EXPECT_EQ (paintedPixels (snapshot (button.component)), 0);

    // 11 pixels high: the face, but no text.
    button.component.setSize (40, 11);
    const auto face = snapshot (button.component);
    // Palette text is about 0.9 opaque, so letters drawn over the face would rise well above the
    // 0.46 allowed here.
    for (int y = 0; y < face.getHeight(); ++y)
        for (int x = 0; x < face.getWidth(); ++x)
            EXPECT_LE (face.getPixelAt (x, y).getFloatAlpha(), 0.46f);
}

TEST (StyleSheetPaint, APasswordLabelNeverShowsItsText)
{
    // Each label lives just for one call; the returned image holds its own pixels and outlives it.
    auto render = [] (const juce::String& name, const juce::String& text)
    {
        Styled<juce::Label> label (name, text);
        label.component.setSize (120, 20);
        return snapshot (label.component);
    };

    // Nine asterisks under another name, to match the nine characters of each text below. A
    // different length would give a different picture even with masking at work.
    const auto masked = render ("plain", "*********");
    for (auto text : { "hunter2xy", "password1" })
    {
        const auto image = render ("Password", text);
        bool same = true;
        // Exact equality, with no tolerance: both pictures should come from drawing the same
        // string.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                same = same && image.getPixelAt (x, y) == masked.getPixelAt (x, y);
        EXPECT_TRUE (same) << text;
    }
}

TEST (StyleSheetPaint, ALinearSliderFillsFromZero)
{
    Styled<juce::Slider> slider (juce::Slider::LinearBarVertical, juce::Slider::NoTextBox);
    auto& s = slider.component;
    s.setSliderStyle (juce::Slider::LinearHorizontal);
    s.setSize (200, 20);
    const auto track = slider.style.findColour (juce::Slider::trackColourId);
    const auto back = slider.style.findColour (juce::Slider::backgroundColourId);

    // Spanning zero: from the middle to three quarters.
    s.setRange (-1.0, 1.0);
    // Zero lies near x 100 and 0.5 near x 150, so 120 is inside the filled part and 80 is on the
    // empty side of zero.
    s.setValue (0.5);
    auto image = snapshot (s);
    EXPECT_TRUE (closeTo (image.getPixelAt (120, 10), track, 1));
    EXPECT_TRUE (closeTo (image.getPixelAt (80, 10), back, 1));

    // From the left edge otherwise.
    s.setRange (0.0, 1.0);
    // The value now lies near x 100: 40 is between the left edge and it, 160 is beyond it.
    s.setValue (0.5);
    image = snapshot (s);
    EXPECT_TRUE (closeTo (image.getPixelAt (40, 10), track, 1));
    EXPECT_TRUE (closeTo (image.getPixelAt (160, 10), back, 1));

    s.setEnabled (false);
    // The image is not looked at; the call makes the slider paint before its alpha is read.
    snapshot (s);
    EXPECT_NEAR (s.getAlpha(), 0.5f, 0.01f);
}

TEST (StyleSheetPaint, ARotarySliderHasNoTextBox)
{
    // Asks for a text box below on purpose, so that its absence after painting is the style
    // sheet's doing.
    Styled<juce::Slider> slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    slider.component.setSize (60, 60);
    snapshot (slider.component);
    EXPECT_EQ (slider.component.getTextBoxPosition(), juce::Slider::NoTextBox);
}

// Calls the width method directly, without attaching the style sheet to the bar. One letter is
// held up to the lower limit of 80 and sixty wide letters down to the upper limit of 260, both for
// a tab depth of 30.
TEST (StyleSheetPaint, TabsAreAsWideAsTheirTextWithinLimits)
{
    StyleSheet style;
    juce::TabbedButtonBar bar (juce::TabbedButtonBar::TabsAtTop);
    bar.addTab ("a", juce::Colours::grey, -1);
    bar.addTab (juce::String::repeatedString ("W", 60), juce::Colours::grey, -1);

    EXPECT_EQ (style.getTabButtonBestWidth (*bar.getTabButton (0), 30), 80);
    EXPECT_EQ (style.getTabButtonBestWidth (*bar.getTabButton (1), 30), 260);
}

} // namespace styleSheetPaintTest
