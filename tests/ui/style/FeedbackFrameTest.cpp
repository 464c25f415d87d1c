// The one-pass step of the feedback pictures against what it stands for: fading the picture
// with Image::multiplyAllAlphas and drawing the previous one over it through a transform with
// JUCE's own renderer.

#include "ui/style/FeedbackFrame.h"

#include <gtest/gtest.h>

namespace feedbackFrameTest
{
namespace
{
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

    int channelDifference (juce::PixelARGB p, juce::PixelARGB q)
    {
        return juce::jmax (std::abs (p.getAlpha() - q.getAlpha()), std::abs (p.getRed() - q.getRed()),
                           std::abs (p.getGreen() - q.getGreen()), std::abs (p.getBlue() - q.getBlue()));
    }

    juce::PixelARGB pixel (const juce::Image& image, int x, int y)
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        return *reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y));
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

TEST (FeedbackFrame, MatchesFadingAndDrawingThePreviousPictureOverIt)
{
    const auto source = pattern (juce::Colours::orange, juce::Colours::cyan, 0.0f);

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        auto expected = pattern (juce::Colours::darkblue, juce::Colours::limegreen, 1.0f);
        auto actual = expected.createCopy();

        reference (expected, source, step.transform, step.fade, step.opacity);
        FeedbackFrame::fadeUnderTransformed (actual, source, step.transform, step.fade, step.opacity);

        int worst = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (! nearPictureEdge (step.transform, x, y))
                    worst = juce::jmax (worst, channelDifference (pixel (expected, x, y), pixel (actual, x, y)));

        EXPECT_LE (worst, 2);
    }
}

TEST (FeedbackFrame, AFeedbackLoopLooksLikeTheRenderersAfterManyFrames)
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
            FeedbackFrame::fadeUnderTransformed (actual[next], actual[shown], step.transform, step.fade, step.opacity);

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

TEST (FeedbackFrame, APixelSetUnderTheLayerShowsAsThePassWouldShowIt)
{
    // A view that sets a pixel of its own under the layer afterwards gets what the pass would
    // have made of that pixel.
    const auto source = pattern (juce::Colours::orange, juce::Colours::cyan, 0.0f);
    const auto under = juce::Colours::white.withAlpha (0.8f).getPixelARGB();
    const auto t = turnAndZoom (0.047f, 1.03f);

    juce::Image target (juce::Image::ARGB, width, height, false);
    target.clear (target.getBounds(), juce::Colours::white.withAlpha (0.8f));
    FeedbackFrame::fadeUnderTransformed (target, source, t, 1.0f, 0.7f);

    for (const auto& [x, y] : { std::pair { 0, 0 }, std::pair { 10, 40 }, std::pair { 45, 35 }, std::pair { 60, 15 }, std::pair { 89, 69 } })
    {
        SCOPED_TRACE (juce::String (x) + ", " + juce::String (y));
        const auto shown = FeedbackFrame::over (FeedbackFrame::overlayAt (source, t, 0.7f, x, y), under);
        EXPECT_LE (channelDifference (shown, pixel (target, x, y)), 1);
    }

    // Outside the picture nothing lies over the pixel.
    EXPECT_EQ (FeedbackFrame::overlayAt (source, juce::AffineTransform::translation (200.0f, 0.0f), 1.0f, 5, 5).getNativeARGB(), 0u);
}

} // namespace feedbackFrameTest
