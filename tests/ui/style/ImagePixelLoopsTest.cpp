#include "ui/style/DotStamp.h"
#include "ui/style/ImagePixelLoops.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace imagePixelLoopsTest
{
namespace
{
    /** Soft discs of several colours and alphas over a clear ground, with sharp edges too. */
    juce::Image picture (int w, int h)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        juce::Random random (3);
        for (int i = 0; i < 40; ++i)
        {
            g.setColour (juce::Colour (random.nextInt()).withAlpha (random.nextFloat()));
            g.fillEllipse ((float) random.nextInt (w), (float) random.nextInt (h), 3.0f + 20.0f * random.nextFloat(), 3.0f + 20.0f * random.nextFloat());
        }
        g.setColour (juce::Colours::white);
        g.fillRect (w / 3, h / 3, 5, 5);
        return image;
    }

    int channelDifference (juce::PixelARGB a, juce::PixelARGB b)
    {
        return juce::jmax (std::abs (a.getAlpha() - b.getAlpha()), std::abs (a.getRed() - b.getRed()),
                           std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()));
    }

    juce::PixelARGB pixel (const juce::Image& image, int x, int y)
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        return *reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y));
    }

    // The feedback pictures: what the views that feed on their own picture draw.
    constexpr int width = 90, height = 70;

    /** A picture with soft areas, hard edges, a stroke and transparent gaps. */
    juce::Image pattern (juce::Colour a, juce::Colour b, float turn)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (a, 10.0f, 10.0f, b.withAlpha (0.3f), 80.0f, 60.0f, true));
        g.fillEllipse (5.0f, 3.0f, 70.0f, 60.0f);
        g.setColour (b);
        g.fillRect (50, 8, 30, 14);
        juce::Path trail;
        trail.startNewSubPath (8.0f, 60.0f);
        for (int i = 1; i < 40; ++i)
            trail.lineTo (45.0f + 30.0f * std::cos (turn + 0.3f * (float) i) * (float) i / 40.0f,
                          35.0f + 25.0f * std::sin (turn + 0.3f * (float) i) * (float) i / 40.0f);
        g.setColour (a.withRotatedHue (0.3f));
        g.strokePath (trail, juce::PathStrokeType (1.7f));
        return image;
    }

    /** What the renderer makes of fading target and drawing source through t over it. */
    void reference (juce::Image& target, const juce::Image& source, const juce::AffineTransform& t, float fade, float opacity)
    {
        target.multiplyAllAlphas (fade);
        juce::Graphics g (target);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.setOpacity (opacity);
        g.drawImageTransformed (source, t);
    }

    /** Whether (x, y) lies within 1.5 pixels of the border of source's picture in the target,
        where the renderer clips with antialiasing and the step fades over one pixel. */
    bool nearPictureEdge (const juce::AffineTransform& t, int x, int y)
    {
        auto p = juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f).transformedBy (t.inverted());
        const auto inside = juce::Rectangle<float> ((float) width, (float) height);
        return inside.reduced (1.5f).contains (p) != inside.expanded (1.5f).contains (p);
    }

    juce::AffineTransform turnAndZoom (float turn, float zoom)
    {
        return juce::AffineTransform::rotation (turn, width / 2.0f, height / 2.0f).scaled (zoom, zoom, width / 2.0f, height / 2.0f);
    }

    struct Step
    {
        const char* name;
        juce::AffineTransform transform;
        float fade, opacity;
    };

    const Step steps[] {
        { "unmoved", {}, 0.75f, 1.0f },
        { "turned and zoomed in", turnAndZoom (0.047f, 1.03f), 0.75f, 1.0f },
        { "turned back and zoomed out", turnAndZoom (-0.06f, 0.95f), 0.6f, 0.7f },
        { "moved by a fraction of a pixel", juce::AffineTransform::translation (0.37f, -0.61f), 0.9f, 0.7f },
        { "faded out entirely", turnAndZoom (0.02f, 1.1f), 0.0f, 0.5f },
    };
}

TEST (ImagePixelLoops, FadesAlphaExactlyAsJuceDoes)
{
    for (const auto amount : { 0.0f, 0.5f, 0.7f, 0.9f, 0.995f, 1.0f })
    {
        auto expected = picture (61, 37);
        auto fast = expected.createCopy();
        expected.multiplyAllAlphas (amount);
        ImagePixelLoops::multiplyAllAlphas (fast, amount);

        for (int y = 0; y < 37; ++y)
            for (int x = 0; x < 61; ++x)
                ASSERT_EQ (pixel (fast, x, y).getNativeARGB(), pixel (expected, x, y).getNativeARGB()) << amount << " at " << x << "," << y;
    }
}

TEST (ImagePixelLoops, TransformedBlendMatchesJuceInsideAndLeavesTheRestAlone)
{
    constexpr int w = 90, h = 70;
    const auto source = picture (w, h);

    struct Case { const char* name; juce::AffineTransform transform; float opacity; bool smooth; };
    const Case cases[] = {
        { "drift towards a low point", juce::AffineTransform::scale (0.995f, 0.995f, 0.5f * w, 0.9f * h), 0.9f, true },
        { "drift, nearest pixel",       juce::AffineTransform::scale (0.995f, 0.995f, 0.5f * w, 0.9f * h), 1.0f, false },
        { "turn and zoom",              juce::AffineTransform::rotation (0.07f, w / 2.0f, h / 2.0f).scaled (1.3f, 1.3f, w / 2.0f, h / 2.0f), 0.7f, true },
        { "shrunk and moved aside",     juce::AffineTransform::scale (0.5f).translated (40.0f, 10.0f), 1.0f, true },
        { "moved off the picture",      juce::AffineTransform::translation (200.0f, 0.0f), 1.0f, true },
    };

    for (const auto& c : cases)
    {
        // Over a ground of its own, so blending (not copying) is checked too.
        auto expected = picture (w, h).rescaled (w, h);
        expected.multiplyAllAlphas (0.6f);
        auto fast = expected.createCopy();
        const auto before = expected.createCopy();

        {
            juce::Graphics g (expected);
            g.setOpacity (c.opacity);
            g.setImageResamplingQuality (c.smooth ? juce::Graphics::mediumResamplingQuality : juce::Graphics::lowResamplingQuality);
            g.drawImageTransformed (source, c.transform);
        }
        ImagePixelLoops::fadeUnderTransformed (fast, source, c.transform, 1.0f, c.opacity,
                                               c.smooth ? ImagePixelLoops::Resampling::smooth : ImagePixelLoops::Resampling::nearest);

        const auto inverse = c.transform.inverted();
        int compared = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const auto at = juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f).transformedBy (inverse);
                const auto inside = at.x >= 1.0f && at.y >= 1.0f && at.x <= (float) w - 1.0f && at.y <= (float) h - 1.0f;
                const auto outside = at.x < -1.0f || at.y < -1.0f || at.x > (float) w + 1.0f || at.y > (float) h + 1.0f;

                if (inside)
                {
                    ++compared;
                    ASSERT_LE (channelDifference (pixel (fast, x, y), pixel (expected, x, y)), 3) << c.name << " at " << x << "," << y;
                }
                else if (outside)
                {
                    ASSERT_EQ (pixel (fast, x, y).getNativeARGB(), pixel (before, x, y).getNativeARGB()) << c.name << " at " << x << "," << y;
                }
            }

        if (c.transform.getTranslationX() < 100.0f)
            EXPECT_GT (compared, w * h / 5) << c.name;
    }
}

TEST (ImagePixelLoops, AreaUnderACurveMatchesThePathFilledWithAHorizontalGradient)
{
    constexpr int w = 120, h = 60;
    juce::ColourGradient gradient (juce::Colours::red.withAlpha (0.0f), 0.0f, 0.0f, juce::Colours::cyan.withAlpha (0.0f), (float) w, 0.0f, false);
    gradient.addColour (0.3, juce::Colours::orange);
    gradient.addColour (0.7, juce::Colours::blue.withAlpha (0.8f));

    // A jagged outline from the bottom left, across (up to the top edge), to the bottom right,
    // with a point on every pixel edge; a column's top lies halfway between its two.
    const auto yAt = [] (int i) { return juce::jlimit (0.0f, (float) h, 30.0f + 28.0f * std::sin ((float) i * 0.11f) + (float) (i % 7)); };
    juce::Path area;
    area.startNewSubPath (0.0f, (float) h);
    for (int i = 0; i <= w; ++i)
        area.lineTo ((float) i, yAt (i));
    area.lineTo ((float) w, (float) h);
    area.closeSubPath();

    std::vector<float> tops ((size_t) w);
    std::vector<juce::PixelARGB> colours ((size_t) w);
    for (int x = 0; x < w; ++x)
    {
        tops[(size_t) x] = 0.5f * (yAt (x) + yAt (x + 1));
        colours[(size_t) x] = gradient.getColourAtPosition (((float) x + 0.5f) / (float) w).withMultipliedAlpha (0.5f).getPixelARGB();
    }

    auto expected = picture (w, h);
    auto fast = expected.createCopy();
    {
        juce::Graphics g (expected);
        g.setGradientFill (gradient);
        g.setOpacity (0.5f);
        g.fillPath (area);
    }
    ImagePixelLoops::blendColumnsBelow (fast, tops.data(), colours.data());

    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
        {
            // Clear of the rows the outline crosses in this column, where the edge is antialiased.
            const auto edgeTop = juce::jmin (yAt (x), yAt (x + 1)) - 1.0f, edgeBottom = juce::jmax (yAt (x), yAt (x + 1)) + 1.0f;
            if ((float) y > edgeBottom || (float) y + 1.0f < edgeTop)
                ASSERT_LE (channelDifference (pixel (fast, x, y), pixel (expected, x, y)), 3) << x << "," << y;
        }
}

TEST (ImagePixelLoops, SpansBetweenACurveAndALevelMatchThePathFilledBetweenThem)
{
    // A curve crossing a level line, filled between the two (and the same drawn as a line a
    // column at a time stays within the rows the curve passes through, widened by its half).
    constexpr int w = 110, h = 64;
    const auto level = 32.0f;
    const auto yAt = [] (int i) { return 32.0f + 26.0f * std::sin ((float) i * 0.09f) + 0.3f * (float) (i % 5); };
    juce::Path area;
    area.startNewSubPath (0.0f, level);
    for (int i = 0; i <= w; ++i)
        area.lineTo ((float) i, yAt (i));
    area.lineTo ((float) w, level);
    area.closeSubPath();

    const auto colour = juce::Colours::orange.withAlpha (0.4f);
    std::vector<float> tops ((size_t) w), bottoms ((size_t) w);
    for (int x = 0; x < w; ++x)
    {
        const auto y = 0.5f * (yAt (x) + yAt (x + 1));
        tops[(size_t) x] = juce::jmin (y, level);
        bottoms[(size_t) x] = juce::jmax (y, level);
    }

    auto expected = picture (w, h);
    auto fast = expected.createCopy();
    {
        juce::Graphics g (expected);
        g.setColour (colour);
        g.fillPath (area);
    }
    ImagePixelLoops::blendColumnSpans (fast, tops.data(), bottoms.data(), colour.getPixelARGB());

    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
        {
            const auto edgeTop = juce::jmin (yAt (x), yAt (x + 1)) - 1.0f, edgeBottom = juce::jmax (yAt (x), yAt (x + 1)) + 1.0f;
            if ((float) y > edgeBottom || (float) y + 1.0f < edgeTop)
                ASSERT_LE (channelDifference (pixel (fast, x, y), pixel (expected, x, y)), 3) << x << "," << y;
        }

    // As a line 2 px thick: every column is drawn within the rows the curve passes through
    // there, one more above and below, and nothing elsewhere.
    auto line = picture (w, h);
    const auto before = line.createCopy();
    for (int x = 0; x < w; ++x)
    {
        tops[(size_t) x] = juce::jmin (yAt (x), yAt (x + 1)) - 1.0f;
        bottoms[(size_t) x] = juce::jmax (yAt (x), yAt (x + 1)) + 1.0f;
    }
    ImagePixelLoops::blendColumnSpans (line, tops.data(), bottoms.data(), juce::Colours::white.getPixelARGB());
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
        {
            const auto inside = (float) y >= tops[(size_t) x] && (float) y + 1.0f <= bottoms[(size_t) x];
            const auto outside = (float) y + 1.0f <= tops[(size_t) x] || (float) y >= bottoms[(size_t) x];
            if (inside)
                ASSERT_EQ (pixel (line, x, y).getNativeARGB(), 0xffffffffu) << x << "," << y;
            else if (outside)
                ASSERT_EQ (pixel (line, x, y).getNativeARGB(), pixel (before, x, y).getNativeARGB()) << x << "," << y;
        }
}

TEST (ImagePixelLoops, ALineColouredByColumnsMatchesOneBarPerColumnInItsColour)
{
    // A line coloured along a gradient, as the spectrum's: each column in its own colour, as
    // the renderer fills a one-pixel bar of that colour between the same rows.
    constexpr int w = 75, h = 48;
    std::vector<float> tops ((size_t) w), bottoms ((size_t) w);
    std::vector<juce::PixelARGB> colours ((size_t) w);
    const juce::ColourGradient gradient (juce::Colours::cyan.withAlpha (0.0f), 0.0f, 0.0f, juce::Colours::magenta, (float) w, 0.0f, false);

    auto expected = picture (w, h);
    auto fast = expected.createCopy();
    {
        juce::Graphics g (expected);
        for (int x = 0; x < w; ++x)
        {
            tops[(size_t) x] = 20.0f + 15.0f * std::sin ((float) x * 0.2f) - 0.7f;
            bottoms[(size_t) x] = tops[(size_t) x] + 1.3f + (float) (x % 4);
            const auto c = gradient.getColourAtPosition (((float) x + 0.5f) / (float) w);
            colours[(size_t) x] = c.getPixelARGB();
            g.setColour (c);
            g.drawVerticalLine (x, tops[(size_t) x], bottoms[(size_t) x]);
        }
    }
    ImagePixelLoops::blendColumnSpans (fast, tops.data(), bottoms.data(), colours.data());

    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            ASSERT_LE (channelDifference (pixel (fast, x, y), pixel (expected, x, y)), 3) << x << "," << y;
}

TEST (ImagePixelLoops, ARingedDiscLooksLikeTheRenderersFilledAndStrokedEllipse)
{
    // Handles of the response graphs' sizes, at whole and fractional centres, near an edge too.
    struct Case { juce::Point<float> centre; float radius, thickness; };
    for (const auto& [centre, radius, thickness] : { Case { { 20.0f, 20.0f }, 6.0f, 1.6f }, Case { { 30.3f, 17.7f }, 4.0f, 1.2f },
                                                     Case { { 2.5f, 38.2f }, 6.0f, 1.6f } })
    {
        SCOPED_TRACE (centre.toString());
        const auto fill = juce::Colours::orange.withAlpha (0.4f), outline = juce::Colours::orange.withAlpha (0.8f);
        auto expected = picture (48, 40);
        auto fast = expected.createCopy();
        {
            juce::Graphics g (expected);
            const auto box = juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre);
            g.setColour (fill);
            g.fillEllipse (box);
            g.setColour (outline);
            g.drawEllipse (box, thickness);
        }
        ImagePixelLoops::blendRing (fast, centre, radius, fill.getPixelARGB(), outline.getPixelARGB(), thickness);

        // The same shape: edge pixels differ only by how their share is measured, and the
        // light laid in all adds up alike.
        auto worst = 0;
        double sumExpected = 0.0, sumFast = 0.0;
        for (int x = 0; x < fast.getWidth(); ++x)
            for (int y = 0; y < fast.getHeight(); ++y)
            {
                worst = juce::jmax (worst, channelDifference (pixel (fast, x, y), pixel (expected, x, y)));
                sumExpected += pixel (expected, x, y).getRed();
                sumFast += pixel (fast, x, y).getRed();
            }
        EXPECT_LE (worst, 24);
        EXPECT_NEAR (sumFast, sumExpected, 0.005 * sumExpected);
        EXPECT_EQ (channelDifference (pixel (fast, (int) centre.x, (int) centre.y), pixel (expected, (int) centre.x, (int) centre.y)), 0);
    }
}

TEST (ImagePixelLoops, LayingRowsTogetherMatchesDrawingEachLayerOverTheGround)
{
    // An odd width, so that rows end between the steps of the packed loops.
    constexpr int w = 61, h = 40;
    juce::Image ground (juce::Image::ARGB, w, h, false);
    {
        juce::Graphics g (ground);
        g.setGradientFill (juce::ColourGradient (juce::Colours::darkslategrey, 0.0f, 0.0f, juce::Colours::navy, (float) w, (float) h, false));
        g.fillAll();
    }
    const auto low = picture (w, h);
    auto high = picture (w + 7, h + 3).rescaled (w, h);
    high.multiplyAllAlphas (0.6f);

    for (const auto format : { juce::Image::RGB, juce::Image::ARGB })
    {
        juce::Image expected (format, w, h, true), laid (format, w, h, true);
        {
            juce::Graphics g (expected);
            g.drawImageAt (ground, 0, 0);
            g.drawImageAt (low, 0, 0);
            g.drawImageAt (high, 0, 0);
        }
        std::vector<juce::uint32> row ((size_t) w);
        ImagePixelLoops::layRows (laid, ground, { &low, &high }, row.data());

        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_LE (channelDifference (expected.getPixelAt (x, y).getPixelARGB(), laid.getPixelAt (x, y).getPixelARGB()), 2)
                    << (format == juce::Image::RGB ? "RGB " : "ARGB ") << x << "," << y;
    }
}

TEST (ImagePixelLoops, AFadeUnderATransformMatchesFadingAndDrawingThePreviousPictureOverIt)
{
    const auto source = pattern (juce::Colours::orange, juce::Colours::cyan, 0.0f);

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        auto expected = pattern (juce::Colours::darkblue, juce::Colours::limegreen, 1.0f);
        auto actual = expected.createCopy();

        reference (expected, source, step.transform, step.fade, step.opacity);
        ImagePixelLoops::fadeUnderTransformed (actual, source, step.transform, step.fade, step.opacity);

        int worst = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (! nearPictureEdge (step.transform, x, y))
                    worst = juce::jmax (worst, channelDifference (pixel (expected, x, y), pixel (actual, x, y)));

        EXPECT_LE (worst, 2);
    }
}

TEST (ImagePixelLoops, AFeedbackLoopLooksLikeTheRenderersAfterManyFrames)
{
    // Rounding that leans one way would brighten or darken a picture that feeds on itself:
    // after 120 frames of a scope-like loop the two pictures still hold the same light.
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        juce::Image expected[2] { juce::Image (juce::Image::ARGB, width, height, true), juce::Image (juce::Image::ARGB, width, height, true) };
        juce::Image actual[2] { juce::Image (juce::Image::ARGB, width, height, true), juce::Image (juce::Image::ARGB, width, height, true) };

        for (int frame = 0; frame < 120; ++frame)
        {
            const auto shown = frame % 2, next = 1 - shown;
            reference (expected[next], expected[shown], step.transform, step.fade, step.opacity);
            ImagePixelLoops::fadeUnderTransformed (actual[next], actual[shown], step.transform, step.fade, step.opacity);

            const auto trail = pattern (juce::Colours::red.withRotatedHue (0.01f * (float) frame), juce::Colours::transparentBlack, 0.2f * (float) frame);
            for (auto* image : { &expected[next], &actual[next] })
                juce::Graphics (*image).drawImageAt (trail, 0, 0);
        }

        double light[2] {}, alpha[2] {};
        int differing = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto e = pixel (expected[0], x, y), a = pixel (actual[0], x, y);
                light[0] += e.getRed() + e.getGreen() + e.getBlue(), alpha[0] += e.getAlpha();
                light[1] += a.getRed() + a.getGreen() + a.getBlue(), alpha[1] += a.getAlpha();
                differing += channelDifference (e, a) > 8 ? 1 : 0;
            }

        EXPECT_NEAR (light[1], light[0], 0.01 * light[0] + 100.0);
        EXPECT_NEAR (alpha[1], alpha[0], 0.01 * alpha[0] + 100.0);
        EXPECT_LT (differing, width * height / 200);
    }
}

TEST (ImagePixelLoops, APixelSetUnderTheLayerShowsAsThePassWouldShowIt)
{
    // A view that sets a pixel of its own under the layer afterwards gets what the pass would
    // have made of that pixel.
    const auto source = pattern (juce::Colours::orange, juce::Colours::cyan, 0.0f);
    const auto under = juce::Colours::white.withAlpha (0.8f).getPixelARGB();
    const auto t = turnAndZoom (0.047f, 1.03f);

    juce::Image target (juce::Image::ARGB, width, height, false);
    target.clear (target.getBounds(), juce::Colours::white.withAlpha (0.8f));
    ImagePixelLoops::fadeUnderTransformed (target, source, t, 1.0f, 0.7f);

    for (const auto& [x, y] : { std::pair { 0, 0 }, std::pair { 10, 40 }, std::pair { 45, 35 }, std::pair { 60, 15 }, std::pair { 89, 69 } })
    {
        SCOPED_TRACE (juce::String (x) + ", " + juce::String (y));
        const auto shown = ImagePixelLoops::over (ImagePixelLoops::overlayAt (source, t, 0.7f, x, y), under);
        EXPECT_LE (channelDifference (shown, pixel (target, x, y)), 1);
    }

    // Outside the picture nothing lies over the pixel.
    EXPECT_EQ (ImagePixelLoops::overlayAt (source, juce::AffineTransform::translation (200.0f, 0.0f), 1.0f, 5, 5).getNativeARGB(), 0u);
}

TEST (ImagePixelLoops, EveryPixelOfThePassIsTheOnePixelFormula)
{
    // The row loops take several paths (four or two pixels a step where the processor allows,
    // a pixel at a time near the picture's edges, a fade alone over empty stretches): over a
    // picture that is busy everywhere each pixel must still be the sample laid over the faded
    // pixel, but for what the stepped sample positions round apart by (a 256th of a pixel,
    // between neighbours as far apart as noise puts them). A lane out of place or a weight
    // taken from the wrong pixel shows here.
    juce::Image source (juce::Image::ARGB, width, height, true);
    {
        juce::Random random (11);
        const juce::Image::BitmapData data (source, juce::Image::BitmapData::readWrite);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                // Some pixels left empty, so empty stretches occur too.
                const auto alpha = (juce::uint8) (x % 17 < 6 && y % 13 < 5 ? 0 : random.nextInt (256));
                const auto channel = [&] { return (juce::uint8) random.nextInt (alpha + 1); };
                reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y))->setARGB (alpha, channel(), channel(), channel());
            }
    }

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        auto target = pattern (juce::Colours::orange, juce::Colours::cyan, 0.4f);
        auto faded = target.createCopy();
        ImagePixelLoops::multiplyAllAlphas (faded, step.fade);

        ImagePixelLoops::fadeUnderTransformed (target, source, step.transform, step.fade, step.opacity);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto expected = ImagePixelLoops::over (ImagePixelLoops::overlayAt (source, step.transform, step.opacity, x, y),
                                                             pixel (faded, x, y));
                ASSERT_LE (channelDifference (pixel (target, x, y), expected), 3) << "at " << x << "," << y;
            }
    }
}

TEST (ImagePixelLoops, ATrailWorkedOnlyWhereItIsLitMatchesTheWholePass)
{
    // Two trails feed on themselves frame after frame, one through the whole pass and one
    // through the pass that works only on the groups its occupancy marks: they must stay the
    // same to the bit, also where lit dots drift out of a group, out of the picture, or fade
    // out entirely while no new ones come (the spare picture still holds what it showed two
    // frames before, which must not come back).
    struct Case
    {
        const char* name;
        int w, h;
        juce::AffineTransform transform;
        float fade, opacity;
    };
    const Case cases[] {
        { "drifting to the lower middle", 203, 97, juce::AffineTransform::scale (0.995f, 0.995f, 101.5f, 87.3f), 0.0f, 0.9f },
        { "wide, groups of many pixels", 1100, 60, juce::AffineTransform::scale (0.97f, 1.01f, 550.0f, 30.0f), 0.0f, 0.9f },
        { "moving fast and keeping what lies under it", 203, 97, juce::AffineTransform::translation (6.4f, -2.7f).scaled (1.04f), 0.6f, 0.8f },
        { "leaving the picture", 203, 97, juce::AffineTransform::translation (-9.0f, 4.0f), 0.0f, 1.0f },
        { "turned (the whole pass)", 203, 97, turnAndZoom (0.03f, 0.99f), 0.2f, 0.9f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto blank = [&c] { return juce::Image (juce::Image::ARGB, c.w, c.h, true); };
        juce::Image whole[2] { blank(), blank() }, lit[2] { blank(), blank() };
        ImagePixelLoops::RowOccupancy holds[2];
        for (auto& h : holds)
            h.setSize (c.w, c.h);

        juce::Random random (5);
        for (int frame = 0; frame < 90; ++frame)
        {
            const auto shown = frame % 2, next = 1 - shown;
            ImagePixelLoops::fadeUnderTransformed (whole[next], whole[shown], c.transform, c.fade, c.opacity);
            ImagePixelLoops::fadeUnderTransformed (lit[next], holds[next], lit[shown], holds[shown], c.transform, c.fade, c.opacity);

            // Dots come in bursts with pauses long enough for everything to fade away.
            if (frame % 40 < 15)
                for (int i = 0; i < 4; ++i)
                {
                    const juce::Point<float> at (random.nextFloat() * (float) c.w, random.nextFloat() * (float) c.h);
                    const auto colour = juce::Colour (random.nextInt()).withAlpha (0.3f + 0.5f * random.nextFloat());
                    DotStamp::stamp (juce::Image::BitmapData (whole[next], juce::Image::BitmapData::readWrite), at, 4.0f, colour);
                    holds[next].mark (DotStamp::stamp (juce::Image::BitmapData (lit[next], juce::Image::BitmapData::readWrite), at, 4.0f, colour));
                }

            const juce::Image::BitmapData a (whole[next], juce::Image::BitmapData::readOnly), b (lit[next], juce::Image::BitmapData::readOnly);
            for (int y = 0; y < c.h; ++y)
                ASSERT_EQ (std::memcmp (a.getLinePointer (y), b.getLinePointer (y), (size_t) c.w * 4), 0) << "frame " << frame << ", row " << y;
        }
    }
}

} // namespace imagePixelLoopsTest
