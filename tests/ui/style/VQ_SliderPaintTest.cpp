#include "ui/style/VQ_Slider.h"

#include "WidgetTestSupport.h"

namespace vQ_SliderPaintTest
{
using namespace lumenara::test;

namespace
{
    struct SliderFixture : ::testing::Test
    {
        SliderFixture() { defaultStyle(); }

        juce::Image paint (juce::Rectangle<int> size, float value, bool forceRotary = false)
        {
            VQ_Slider slider (&param);
            slider.hideLabels();
            slider.forceRotary = forceRotary;
            slider.setSize (size.getWidth(), size.getHeight());
            param.updateValue (value, true, 0.0);
            return snapshot (slider);
        }

        juce::Colour deep() const { return juce::LookAndFeel::getDefaultLookAndFeel().findColour (StyleSheet::deepBackgroundColourId); }

        MidiParam param { "Cutoff", { 0.0f, 100.0f } };
    };

    float brightness (const juce::Image& image, int x, int y)
    {
        return image.getPixelAt (x, y).getBrightness();
    }
}

TEST_F (SliderFixture, ThePainterFollowsTheControlsShape)
{
    struct Case { int w, h; bool force; const char* expected; };
    const Case cases[] = {
        { 100, 40, false, "horizontal bar" },
        { 30, 100, false, "vertical bar" },
        { 60, 60, false, "knob" },
        { 100, 40, true, "knob" },
        { 30, 100, true, "knob" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h) + (c.force ? " forced" : ""));
        const auto image = paint ({ c.w, c.h }, 0.5f, c.force);
        const auto expected = juce::String (c.expected);

        // Bars fill their whole area from the deep background; a knob leaves its corners empty.
        EXPECT_EQ (image.getPixelAt (1, 1).getAlpha() == 0, expected == "knob");

        if (expected == "horizontal bar")
            EXPECT_NE (image.getPixelAt (c.w / 4, c.h / 2), image.getPixelAt (3 * c.w / 4, c.h / 2));
        if (expected == "vertical bar")
            EXPECT_NE (image.getPixelAt (c.w / 2, 3 * c.h / 4), image.getPixelAt (c.w / 2, c.h / 4));
    }
}

TEST_F (SliderFixture, BarsFillFromTheirStartToTheValue)
{
    const auto horizontal = paint ({ 100, 40 }, 0.5f);
    EXPECT_TRUE (coloursClose (horizontal.getPixelAt (75, 20), deep(), 1));
    EXPECT_FALSE (coloursClose (horizontal.getPixelAt (25, 20), deep(), 8));

    // A vertical bar fills from the bottom up.
    const auto vertical = paint ({ 30, 100 }, 0.25f);
    EXPECT_FALSE (coloursClose (vertical.getPixelAt (15, 90), deep(), 8));
    EXPECT_TRUE (coloursClose (vertical.getPixelAt (15, 40), deep(), 1));
}

TEST_F (SliderFixture, AFadersKeptPictureFollowsItsValueAndColour)
{
    // One fader painted again and again, as a window repaints it: each change must show.
    VQ_Slider fader (&param);
    fader.hideLabels();
    fader.sliderStyle = juce::Slider::LinearVertical;
    fader.setSize (30, 200);

    // The thumb's middle row: the brightest of the column beside the track.
    const auto thumbRow = [&fader]
    {
        const auto image = snapshot (fader);
        auto best = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (5, y).getAlpha() > image.getPixelAt (5, best).getAlpha())
                best = y;
        return std::make_pair (best, image.getPixelAt (5, best));
    };

    param.updateValue (0.2f, true, 0.0);
    const auto [low, lowColour] = thumbRow();
    param.updateValue (0.8f, true, 0.0);
    const auto [high, highColour] = thumbRow();
    EXPECT_GT (low, high + 60);

    param.getParam()->setColor (juce::Colours::red, true);
    fader.refreshUI();
    const auto [redRow, red] = thumbRow();
    EXPECT_NEAR (redRow, high, 2);
    EXPECT_NE (red, highColour);
    juce::ignoreUnused (lowColour);
}

TEST_F (SliderFixture, AKnobTooSmallDrawsNothing)
{
    EXPECT_EQ (paintedPixels (paint ({ 25, 40 }, 0.5f)), 0);
    EXPECT_EQ (paintedPixels (paint ({ 60, 25 }, 0.5f, true)), 0);
    EXPECT_GT (paintedPixels (paint ({ 26, 39 }, 0.5f)), 0);
}

TEST_F (SliderFixture, TheKnobsValueArcAndPointerFollowTheValue)
{
    // 100 x 100: the arc ring is centred at (50, 47.5), radius 43.5; the body at the same
    // centre, its pointer notch 14 to 29 pixels out.
    const auto atZero = paint ({ 100, 100 }, 0.0f);
    const auto atOne = paint ({ 100, 100 }, 1.0f);

    // Near the end of the sweep (120 degrees) only a full value has its arc.
    EXPECT_TRUE (coloursClose (atZero.getPixelAt (84, 67), deep(), 1));
    EXPECT_FALSE (coloursClose (atOne.getPixelAt (84, 67), deep(), 20));

    // The pointer: lower left at 0, lower right at 1.
    EXPECT_GT (brightness (atZero, 34, 63), brightness (atZero, 66, 63) + 0.1f);
    EXPECT_GT (brightness (atOne, 66, 63), brightness (atOne, 34, 63) + 0.1f);
}

TEST_F (SliderFixture, ANarrowedRangeShowsItsArc)
{
    const auto whole = paint ({ 100, 100 }, 0.0f);
    param.setRange (25.0f, 75.0f);
    const auto narrowed = paint ({ 100, 100 }, 0.0f);

    // The top of the ring lies inside the narrowed span: yellow over the deep background.
    const auto expected = deep().overlaidWith (juce::Colours::yellow.withAlpha (0.3f));
    EXPECT_TRUE (coloursClose (whole.getPixelAt (50, 8), deep(), 1));
    EXPECT_TRUE (coloursClose (narrowed.getPixelAt (50, 8), expected, 3));
}

TEST_F (SliderFixture, TheKnobArtTakesTheParametersColour)
{
    param.getParam()->setColor (juce::Colours::red, true);
    const auto knob = paint ({ 100, 100 }, 0.5f);
    const auto body = knob.getPixelAt (50, 55);

    EXPECT_GT (body.getRed(), body.getGreen() + 30);
    EXPECT_GT (body.getRed(), body.getBlue() + 30);
}

TEST_F (SliderFixture, ADiscreteSwitchDrawsItsIconAndItsOnIconAtOne)
{
    MidiParam toggle ("Sw", { 0.0f, 1.0f });
    toggle.getParam()->setIntegerOnly (true);

    juce::Path wide, tall;
    wide.addRectangle (0.0f, 0.0f, 20.0f, 4.0f);
    tall.addRectangle (0.0f, 0.0f, 4.0f, 20.0f);
    toggle.getParam()->setIconPath (wide);
    toggle.getParam()->setOnIconPath (tall);

    VQ_Slider slider (&toggle);
    slider.setSize (40, 24);
    ASSERT_TRUE (slider.isButtonMode());

    auto boundsOfPaint = [&slider]
    {
        const auto image = snapshot (slider);
        juce::RectangleList<int> painted;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    painted.addWithoutMerging ({ x, y, 1, 1 });
        return painted.getBounds();
    };

    toggle.updateValue (0.0f, true, 0.0);
    const auto off = boundsOfPaint();
    toggle.updateValue (1.0f, true, 0.0);
    const auto on = boundsOfPaint();

    EXPECT_GT (off.getWidth(), off.getHeight());
    EXPECT_GT (on.getHeight(), on.getWidth());
    EXPECT_FALSE (slider.getLabel().isVisible());
}

TEST_F (SliderFixture, ASwitchWithoutAnIconOfItsOwnShowsAPowerButtonUnderItsName)
{
    MidiParam toggle ("Limit", { 0.0f, 1.0f });
    toggle.getParam()->setIntegerOnly (true);

    VQ_Slider slider (&toggle);
    slider.setSize (50, 40);
    ASSERT_TRUE (slider.isButtonMode());

    for (const auto value : { 0.0f, 1.0f })
    {
        toggle.updateValue (value, true, 0.0);
        const auto image = snapshot (slider);
        EXPECT_GT (paintedPixels (image.getClippedImage ({ 0, 12, 50, 28 })), 40) << value;
    }
}

TEST_F (SliderFixture, ADisabledKnobsNameStaysReadable)
{
    // The knob in a parent, as the window paints it: the parent applies the knob's alpha.
    juce::Component parent;
    parent.setOpaque (true);
    parent.setSize (60, 60);
    VQ_Slider slider (&param);
    parent.addAndMakeVisible (slider);
    slider.setBounds (parent.getLocalBounds());

    const auto brightestText = [&]
    {
        const auto image = parent.createComponentSnapshot (slider.getLabel().getBounds());
        float most = 0.0f;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                most = juce::jmax (most, image.getPixelAt (x, y).getBrightness());
        return most;
    };

    const auto enabled = brightestText();
    param.setEnabled (false);
    slider.refreshUI();
    ASSERT_FALSE (slider.isEnabled());
    EXPECT_GT (brightestText(), 0.45f * enabled);
}

TEST_F (SliderFixture, UnboundAndDisabledControls)
{
    VQ_Slider unbound (nullptr);
    unbound.setSize (40, 40);
    EXPECT_TRUE (coloursClose (snapshot (unbound).getPixelAt (20, 20), deep().withAlpha (0.75f), 1));

    VQ_Slider slider (&param);
    param.setEnabled (false);
    slider.refreshUI();
    EXPECT_FALSE (slider.isEnabled());
    EXPECT_NEAR (slider.getAlpha(), 0.5f, 0.01f);

    {
        auto temporary = std::make_unique<MidiParam> ("Temp", juce::NormalisableRange<float> (0.0f, 1.0f));
        VQ_Slider orphan (temporary.get());
        orphan.setSize (40, 40);
        temporary.reset();

        // The parameter went away: the control reads as unbound and ignores input.
        EXPECT_EQ (orphan.getMidiParam(), nullptr);
        click (orphan, { 20.0f, 20.0f });
        EXPECT_TRUE (coloursClose (snapshot (orphan).getPixelAt (20, 20), deep().withAlpha (0.75f), 1));
    }
}

TEST_F (SliderFixture, TheLabelSitsUnderAKnobAndCoversABar)
{
    VQ_Slider slider (&param);

    slider.setSize (60, 60);
    EXPECT_EQ (slider.getLabel().getBounds(), juce::Rectangle<int> (0, (int) (0.97f * 43.0f + 2.0f), 60, 20));

    slider.setSize (100, 20);
    EXPECT_EQ (slider.getLabel().getBounds(), slider.getLocalBounds());

    slider.sliderStyle = juce::Slider::LinearVertical;
    slider.setSize (30, 120);
    EXPECT_EQ (slider.getLabel().getBounds(), juce::Rectangle<int> (0, 0, 30, 15));

    // A fader too narrow for its name's words on one line gives the label a second line,
    // and the words are drawn whole: both lines hold text.
    slider.setName ("Post Gain");
    slider.refreshLabel();
    slider.setSize (24, 120);
    EXPECT_EQ (slider.getLabel().getBounds(), juce::Rectangle<int> (0, 0, 24, 24));

    juce::Image text (juce::Image::ARGB, 24, 24, true);
    {
        juce::Graphics g (text);
        slider.getLabel().paint (g);
    }
    EXPECT_GT (paintedPixels (text.getClippedImage ({ 0, 0, 24, 12 })), 10);
    EXPECT_GT (paintedPixels (text.getClippedImage ({ 0, 12, 24, 12 })), 10);
}

} // namespace vQ_SliderPaintTest

namespace vQ_SliderPaintTest
{
namespace
{
    /** Hears every repaint asked within the component it is set on (JUCE hands each one to
        the component's cached image before passing it up). */
    struct RepaintCount : juce::CachedComponentImage
    {
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override                          { ++asked; return true; }
        bool invalidate (const juce::Rectangle<int>&) override { ++asked; return true; }
        void releaseResources() override {}

        int asked = 0;
    };
}

TEST_F (SliderFixture, PaintingAControlThatDidNotChangeAsksForNoFurtherPaint)
{
    // Each painter, in a parent that counts the repaints asked of it: a second paint of a
    // control whose parameter, look and place stayed as they were must ask for none, or every
    // frame of a window would schedule the next.
    struct Case { int w, h; int style; const char* name; };
    const Case cases[] = {
        { 60, 60, juce::Slider::RotaryHorizontalVerticalDrag, "knob" },
        { 100, 40, juce::Slider::RotaryHorizontalVerticalDrag, "bar" },
        { 40, 120, juce::Slider::LinearVertical, "fader" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Component parent;
        auto* count = new RepaintCount();
        parent.setCachedComponentImage (count);
        parent.setBounds (0, 0, 200, 200);
        parent.setVisible (true);

        VQ_Slider slider (&param);
        slider.sliderStyle = c.style;
        slider.setBounds (10, 10, c.w, c.h);
        parent.addAndMakeVisible (slider);
        snapshot (slider);

        const auto before = count->asked;
        snapshot (slider);
        EXPECT_EQ (count->asked, before);

        // Moved as a row's layout moves it: repainted where it went, then nothing more.
        slider.setTopLeftPosition (12, 10);
        snapshot (slider);
        const auto afterMove = count->asked;
        EXPECT_GT (afterMove, before);
        snapshot (slider);
        EXPECT_EQ (count->asked, afterMove);
    }
}
}
