/*
 * Checks dots stamped straight into an image's pixels against JUCE's own fillEllipse, then checks
 * that dots far away or at NaN or infinite places change nothing. Both tests start from a
 * transparent picture, so alpha found afterwards comes from the dot alone.
 */
#include "ui/style/DotStamp.h"

#include <gtest/gtest.h>

namespace dotStampTest
{
namespace
{
    juce::Image clearPicture() { return juce::Image (juce::Image::ARGB, 12, 10, true); }

    int alphaAt (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getAlpha(); }
}

TEST (DotStamp, ADotCoversWhatTheRenderersFilledEllipseCovers)
{
    const auto colour = juce::Colour (0xffff8040).withAlpha (0.6f);

    // On pixel corners and centres, off both, and partly outside the picture on every side.
    for (const auto centre : { juce::Point<float> (5.0f, 5.0f), juce::Point<float> (5.5f, 4.5f), juce::Point<float> (6.3f, 3.8f),
                               juce::Point<float> (0.4f, 5.0f), juce::Point<float> (11.7f, 9.2f), juce::Point<float> (6.0f, -1.0f) })
    {
        SCOPED_TRACE (centre.toString());
        auto stamped = clearPicture(), filled = clearPicture();
        // 4.0f is the dot's diameter, matching the 4 by 4 ellipse below. The BitmapData lasts only
        // for this statement, so it is released before pixels are read.
        DotStamp::stamp (juce::Image::BitmapData (stamped, juce::Image::BitmapData::readWrite), centre, 4.0f, colour);
        {
            juce::Graphics g (filled);
            g.setColour (colour);
            g.fillEllipse (juce::Rectangle<float> (4.0f, 4.0f).withCentre (centre));
        }

        auto stampedTotal = 0, filledTotal = 0, worst = 0;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x)
            {
                stampedTotal += alphaAt (stamped, x, y);
                filledTotal += alphaAt (filled, x, y);
                worst = juce::jmax (worst, std::abs (alphaAt (stamped, x, y) - alphaAt (filled, x, y)));

                // The colour is the dot's wherever it covers anything.
                if (alphaAt (stamped, x, y) > 40)
                    EXPECT_NEAR (stamped.getPixelAt (x, y).getHue(), colour.getHue(), 0.02f);
            }

        // Guards the division below. Even the centre at (6, -1) reaches in: with radius 2 the dot
        // extends down to y = 1, over the top pixel row.
        ASSERT_GT (filledTotal, 0);
        EXPECT_NEAR ((double) stampedTotal / filledTotal, 1.0, 0.12);
        // Totals can agree while errors in single pixels cancel out, so each pixel is also held to
        // 50 of 255.
        EXPECT_LE (worst, 50) << "a pixel covered far more or less than the renderer covers it";
    }
}

TEST (DotStamp, DotsAwayFromThePictureOrAtNoPlaceLeaveItAsItIs)
{
    // NaN compares false with everything, so a bounds test that only rejects what is too small or
    // too large would let it through.
    for (const auto centre : { juce::Point<float> (-40.0f, 5.0f), juce::Point<float> (5.0f, 1.0e9f),
                               juce::Point<float> (std::numeric_limits<float>::quiet_NaN(), 3.0f),
                               juce::Point<float> (std::numeric_limits<float>::infinity(), 3.0f) })
    {
        SCOPED_TRACE (centre.toString());
        auto picture = clearPicture();
        DotStamp::stamp (juce::Image::BitmapData (picture, juce::Image::BitmapData::readWrite), centre, 4.0f, juce::Colours::white);
        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
                ASSERT_EQ (alphaAt (picture, x, y), 0);
    }
}

} // namespace dotStampTest
