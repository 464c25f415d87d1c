#include "ui/style/ImagePixelLoops.h"

#include <gtest/gtest.h>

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
        ImagePixelLoops::blendTransformed (fast, source, c.transform, c.opacity, c.smooth);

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

} // namespace imagePixelLoopsTest
