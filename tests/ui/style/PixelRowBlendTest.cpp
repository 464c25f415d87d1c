/*
 * Compares the PixelRowBlend row functions with a pixel-by-pixel reference. Seeded random rows are
 * blended and converted by the row functions, and the first test holds the result against
 * juce::PixelARGB. The other two use over and toRGB themselves as the reference for the one-pass
 * functions, so a failure in the first test also undermines what they say.
 */
#include "ui/style/PixelRowBlend.h"

#include <gtest/gtest.h>

#include <vector>

namespace pixelRowBlendTest
{
namespace
{
    /** A row of premultiplied pixels of every kind: clear, opaque and in between. */
    std::vector<juce::uint32> randomRow (int n, int seed)
    {
        juce::Random random (seed);
        std::vector<juce::uint32> row ((size_t) n);
        for (auto& p : row)
        {
            // About a quarter of the pixels come out clear and a quarter opaque; the rest draw any
            // alpha from 0 to 255.
            const auto kind = random.nextInt (4);
            const auto alpha = kind == 0 ? 0 : kind == 1 ? 255 : random.nextInt (256);
            // nextInt leaves out its upper bound, so alpha + 1 keeps a channel between 0 and
            // alpha, as premultiplied colour requires. With alpha 0 the call is nextInt (1), which
            // gives 0.
            const auto channel = [&] { return (juce::uint8) random.nextInt (alpha + 1); };
            p = juce::PixelARGB ((juce::uint8) alpha, channel(), channel(), channel()).getNativeARGB();
        }
        return row;
    }

    // Alpha comes from the top byte and blue from the lowest; each cast drops the bits above its
    // byte.
    juce::PixelARGB argb (juce::uint32 word)
    {
        return { (juce::uint8) (word >> 24), (juce::uint8) (word >> 16), (juce::uint8) (word >> 8), (juce::uint8) word };
    }
}

TEST (PixelRowBlend, RowsBlendAndConvertAsThePixelTypesDo)
{
    // Lengths with and without a tail after the four-pixel steps.
    for (const auto n : { 1, 3, 4, 7, 64, 67 })
    {
        SCOPED_TRACE (n);
        const auto above = randomRow (n, n);
        auto below = randomRow (n, 100 + n);
        // Copied before over runs, because over writes its result into the row it is given.
        auto expected = below;
        for (int x = 0; x < n; ++x)
        {
            auto p = argb (expected[(size_t) x]);
            p.blend (argb (above[(size_t) x]));
            expected[(size_t) x] = p.getNativeARGB();
        }

        PixelRowBlend::over (below.data(), above.data(), n);
        EXPECT_EQ (below, expected);

        // Many pixels are still not opaque here: the conversion must carry the premultiplied
        // channels across as they are, without dividing by alpha.
        std::vector<juce::PixelRGB> rgb ((size_t) n);
        PixelRowBlend::toRGB (rgb.data(), below.data(), n);
        for (int x = 0; x < n; ++x)
        {
            const auto p = argb (below[(size_t) x]);
            EXPECT_EQ (rgb[(size_t) x].getRed(), p.getRed());
            EXPECT_EQ (rgb[(size_t) x].getGreen(), p.getGreen());
            EXPECT_EQ (rgb[(size_t) x].getBlue(), p.getBlue());
        }
    }
}

TEST (PixelRowBlend, LayingOverAGroundInOnePassEqualsTheStepsOneByOne)
{
    const auto ground = juce::Colour (0xff203040).getPixelARGB().getNativeARGB();

    for (const auto n : { 2, 5, 8, 61 })
        for (const auto withSecond : { false, true })
        {
            SCOPED_TRACE (juce::String (n) + (withSecond ? " with a second layer" : ""));
            const auto first = randomRow (n, 7 * n);
            const auto second = randomRow (n, 9 * n);

            // The reference starts from an opaque row, so that dropping alpha in toRGB loses
            // nothing.
            std::vector<juce::uint32> row ((size_t) n, ground);
            PixelRowBlend::over (row.data(), first.data(), n);
            if (withSecond)
                PixelRowBlend::over (row.data(), second.data(), n);
            std::vector<juce::PixelRGB> expected ((size_t) n), laid ((size_t) n);
            PixelRowBlend::toRGB (expected.data(), row.data(), n);

            // A null second row means that just the first layer is laid.
            PixelRowBlend::layOverGround (laid.data(), ground, first.data(), withSecond ? second.data() : nullptr, n);

            for (int x = 0; x < n; ++x)
                EXPECT_EQ (laid[(size_t) x].getNativeARGB(), expected[(size_t) x].getNativeARGB()) << "at " << x;
        }
}

TEST (PixelRowBlend, LayingLayersOverAPictureInOnePassEqualsTheStepsOneByOne)
{
    // Lengths with and without tails after the packed steps, and up to three layers; the
    // ground is opaque, as a picture laid into RGB is.
    for (const auto n : { 1, 5, 6, 7, 9, 61, 64 })
        for (const auto numLayers : { 0, 1, 3 })
        {
            SCOPED_TRACE (juce::String (n) + " px, " + juce::String (numLayers) + " layers");
            auto ground = randomRow (n, 3 * n);
            // Raising alpha to 255 keeps the pixel validly premultiplied, since no channel can
            // exceed it.
            for (auto& p : ground)
                p |= 0xff000000u;

            std::vector<std::vector<juce::uint32>> layers;
            std::vector<const juce::uint32*> layerRows;
            for (int k = 0; k < numLayers; ++k)
                layers.push_back (randomRow (n, 11 * n + k));
            // Bottom layer first, the same order in which the reference blends them. With no
            // layers the list is empty and the count passed is 0.
            for (auto& layer : layers)
                layerRows.push_back (layer.data());

            auto row = ground;
            for (auto& layer : layers)
                PixelRowBlend::over (row.data(), layer.data(), n);
            // One pixel longer than the row, to catch a packed store that runs past the end.
            std::vector<juce::PixelRGB> expected ((size_t) n), laid ((size_t) n + 1);
            PixelRowBlend::toRGB (expected.data(), row.data(), n);

            // The pixel after the row is left alone.
            laid[(size_t) n].setARGB (0xff, 1, 2, 3);
            std::vector<juce::uint32> scratch ((size_t) n);
            PixelRowBlend::layToRGB (laid.data(), ground.data(), layerRows.data(), numLayers, scratch.data(), n);

            for (int x = 0; x < n; ++x)
                EXPECT_EQ (laid[(size_t) x].getNativeARGB(), expected[(size_t) x].getNativeARGB()) << "at " << x;
            EXPECT_EQ (laid[(size_t) n].getRed(), 1);
            EXPECT_EQ (laid[(size_t) n].getBlue(), 3);
        }
}

} // namespace pixelRowBlendTest
