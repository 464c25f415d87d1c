#include "ui/style/OpaqueRowLayers.h"

#include <gtest/gtest.h>

#include <vector>

namespace opaqueRowLayersTest
{
namespace
{
    /** A row of premultiplied pixels with clear and opaque stretches (so whole steps of the
        wide loop are skipped or cover what is below) and single pixels of every kind, some
        brighter than their alpha, so the sums saturate. */
    std::vector<juce::uint32> randomLayer (int n, int seed)
    {
        juce::Random random (seed);
        std::vector<juce::uint32> row ((size_t) n);
        for (int x = 0; x < n; ++x)
        {
            const auto stretch = (x / 16 + seed) % 4;
            const auto alpha = stretch == 0 ? 0 : stretch == 1 ? 255 : random.nextInt (256);
            const auto channel = [&] { return (juce::uint8) random.nextInt (juce::jmin (255, alpha + (stretch == 3 ? 60 : 1))); };
            row[(size_t) x] = alpha == 0 ? 0u : juce::PixelARGB ((juce::uint8) alpha, channel(), channel(), channel()).getNativeARGB();
        }
        return row;
    }

    std::vector<juce::PixelRGB> randomBackdrop (int n, int seed)
    {
        juce::Random random (seed);
        std::vector<juce::PixelRGB> row ((size_t) n);
        for (auto& p : row)
            p.setARGB (255, (juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256));
        return row;
    }

    juce::PixelARGB argb (juce::uint32 word)
    {
        return { (juce::uint8) (word >> 24), (juce::uint8) (word >> 16), (juce::uint8) (word >> 8), (juce::uint8) word };
    }
}

TEST (OpaqueRowLayers, EveryLoopLaysTheLayersAsTheRendererBlendsThem)
{
    const auto base = juce::Colour (0xff182838).getPixelARGB().getNativeARGB();

    struct Case { int n; bool backdrop; std::vector<bool> layers; };   // which layers are given
    const Case cases[] {
        { 1, false, { true } },
        { 7, true, { true, true } },              // shorter than one wide step
        { 8, true, { true } },
        { 13, false, { true, false, true } },     // a missing layer between two
        { 64, true, { false, false } },           // the backdrop alone
        { 67, true, { true, true, true } },       // a tail after the wide steps
        { 640, false, { true, true } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.n) + (c.backdrop ? " over a backdrop, " : " over a colour, ") + juce::String ((int) c.layers.size()) + " layers");
        const auto behind = randomBackdrop (c.n, c.n);
        std::vector<std::vector<juce::uint32>> rows;
        for (size_t k = 0; k < c.layers.size(); ++k)
            rows.push_back (randomLayer (c.n, (int) (7 * k) + c.n));

        std::vector<const juce::uint32*> given;
        for (size_t k = 0; k < c.layers.size(); ++k)
            given.push_back (c.layers[k] ? rows[k].data() : nullptr);
        while (given.size() < 3)
            given.push_back (nullptr);

        // What the renderer shows: the base, then each layer blended over it.
        std::vector<juce::PixelRGB> expected ((size_t) c.n);
        for (int x = 0; x < c.n; ++x)
        {
            auto pixel = c.backdrop ? argb (behind[(size_t) x].getNativeARGB()) : argb (base);
            for (auto* layer : given)
                if (layer != nullptr)
                    pixel.blend (argb (layer[x]));
            expected[(size_t) x].set (pixel);
        }

        for (const auto loop : { OpaqueRowLayers::Loop::widest, OpaqueRowLayers::Loop::plain })
        {
            std::vector<juce::PixelRGB> laid ((size_t) c.n + 1);
            laid[(size_t) c.n].setARGB (255, 1, 2, 3);   // a guard past the row's end
            OpaqueRowLayers::lay (laid.data(), c.backdrop ? behind.data() : nullptr, base, { given[0], given[1], given[2] }, c.n, loop);

            for (int x = 0; x < c.n; ++x)
                ASSERT_EQ (laid[(size_t) x].getNativeARGB(), expected[(size_t) x].getNativeARGB())
                    << "at " << x << (loop == OpaqueRowLayers::Loop::widest ? " (widest loop)" : " (plain loop)");
            EXPECT_EQ (laid[(size_t) c.n].getNativeARGB(), 0xff010203u) << "written past the row";
        }
    }
}

} // namespace opaqueRowLayersTest
