/*
 * Blends one dot into a bitmap: it bounds the disc by a box cut to the picture, then weighs each
 * pixel in the box by its distance from the centre. A centre that is not finite draws nothing, as
 * it has no pixel position.
 */
#include "DotStamp.h"

juce::Rectangle<int> DotStamp::stamp (const juce::Image::BitmapData& pixels, juce::Point<float> centre, float diameter, juce::Colour colour) noexcept
{
    jassert (pixels.pixelFormat == juce::Image::ARGB);
    if (! std::isfinite (centre.x) || ! std::isfinite (centre.y))
        return {};

    const auto radius = 0.5f * diameter;
    const auto premultiplied = colour.getPixelARGB();
    // A dot wholly left of the picture gets a negative right edge, so the loops never run.
    const auto left = juce::jmax (0, (int) std::floor (juce::jmax (-1.0f, centre.x - radius - 0.5f)));
    const auto right = juce::jmin (pixels.width - 1, (int) std::floor (juce::jmin ((float) pixels.width, centre.x + radius + 0.5f)));
    const auto top = juce::jmax (0, (int) std::floor (juce::jmax (-1.0f, centre.y - radius - 0.5f)));
    const auto bottom = juce::jmin (pixels.height - 1, (int) std::floor (juce::jmin ((float) pixels.height, centre.y + radius + 0.5f)));

    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
        {
            // The share of the pixel inside the disc, from its centre's distance to the edge.
            const auto coverage = radius + 0.5f - centre.getDistanceFrom ({ (float) x + 0.5f, (float) y + 0.5f });
            // With centre (10.5, 10.5) and diameter 4, pixel (8, 10) lies 2 away: coverage 0.5,
            // blended at 127 of 255. Pixel (9, 10) reaches 1.5 and takes the full colour.
            auto& pixel = *reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y));
            if (coverage >= 1.0f)
                pixel.blend (premultiplied);
            else if (coverage > 0.0f)
                pixel.blend (premultiplied, (juce::uint32) (coverage * 255.0f));
        }

    return right >= left && bottom >= top ? juce::Rectangle<int> (left, top, right - left + 1, bottom - top + 1) : juce::Rectangle<int>();
}
