#pragma once

#include "ui/style/TextContrast.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

namespace lumenara::test
{
    /** What the X server shows of a window now: its pixels read back from the screen (not a
        fresh paint of its components), so a test sees whether a view has actually been
        repainted. Only for test programs that run under an X display (files ending in
        WindowTest.cpp). Empty when the window is not on the screen. */
    juce::Image windowPixels (juce::Component& onDesktop);

    namespace detail
    {
        /** The window's pixels as 0xAARRGGBB, row by row; empty when it cannot be read. */
        std::vector<std::uint32_t> readWindow (unsigned long window, int width, int height);
    }

    inline juce::Image windowPixels (juce::Component& onDesktop)
    {
        auto* peer = onDesktop.getPeer();
        const auto w = onDesktop.getWidth(), h = onDesktop.getHeight();
        if (peer == nullptr || w <= 0 || h <= 0)
            return {};

        const auto pixels = detail::readWindow ((unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle(), w, h);
        if (pixels.size() != (size_t) w * (size_t) h)
            return {};

        juce::Image image (juce::Image::RGB, w, h, false);
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                data.setPixelColour (x, y, juce::Colour (pixels[(size_t) y * (size_t) w + (size_t) x] | 0xff000000u));

        return image;
    }

    /** How far what is drawn in an area stands out: the best contrast (TextContrast::ratio) a
        pixel inside it has with the pixel at `ground` (a point of the same picture). */
    inline float bestContrastWith (const juce::Image& picture, juce::Rectangle<int> area, juce::Point<int> ground)
    {
        const auto groundColour = picture.getPixelAt (ground.x, ground.y);
        float best = 1.0f;
        area = area.getIntersection (picture.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                best = juce::jmax (best, TextContrast::ratio (picture.getPixelAt (x, y), groundColour));
        return best;
    }
}
