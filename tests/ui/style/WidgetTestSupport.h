/*
 * Lets a test drive a component without a real mouse and read the result from an image. Gestures
 * are built from synthetic events passed straight to the component's mouse handlers, so their
 * effect is there when the call returns. Snapshots are then checked by colour or by counting
 * painted pixels. Tests that look up style sheet colours call defaultStyle first, as it installs
 * the sheet they come from.
 */
#pragma once

#include "ui/style/StyleSheet.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace lumenara::test
{
    /** A mouse event as JUCE delivers it to a component: positions in the component's own
        coordinates, the press where the gesture began. */
    inline juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> position, juce::Point<float> downAt,
                                        juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                                        int clicks = 1, bool dragged = false)
    {
        /* Serves as both event time and press time, so every gesture appears to take no time. */
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c, &c, now, downAt, now, clicks, dragged);
    }

    /** Press at `from`, drag to `to` with `keys` held, release there. */
    inline void dragGesture (juce::Component& c, juce::Point<float> from, juce::Point<float> to,
                             juce::ModifierKeys keys = {})
    {
        /* The extra keys go with the drag and the release only; the press is sent with the plain
           left button. */
        const auto held = keys.withFlags (juce::ModifierKeys::leftButtonModifier);
        c.mouseDown (mouseEvent (c, from, from));
        c.mouseDrag (mouseEvent (c, to, from, held, 1, true));
        c.mouseUp (mouseEvent (c, to, from, held, 1, true));
    }

    /** A press and release without movement. */
    inline void click (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        c.mouseDown (mouseEvent (c, at, at, mods));
        c.mouseUp (mouseEvent (c, at, at, mods));
    }

    /* At scale 1 image pixels match the component's own coordinates, so tests can probe positions
       taken from its layout. */
    inline juce::Image snapshot (juce::Component& c)
    {
        return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    }

    /* Compares each channel, alpha included, with an inclusive tolerance: at 1, 100 matches 101
       but not 102. A failure reports both colours. */
    inline ::testing::AssertionResult coloursClose (juce::Colour actual, juce::Colour expected, int tolerance)
    {
        const auto near = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= tolerance; };

        if (near (actual.getAlpha(), expected.getAlpha()) && near (actual.getRed(), expected.getRed())
            && near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue()))
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << actual.toString() << " instead of " << expected.toString();
    }

    /** Number of pixels with any opacity. */
    inline int paintedPixels (const juce::Image& image)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        return n;
    }

    /** The process-wide style sheet, as the shared data installs it. */
    inline StyleSheet& defaultStyle()
    {
        /* The cast gives null while another look is the default; later calls find the installed
           sheet and return the same one. */
        auto* style = dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel());
        if (style == nullptr)
        {
            style = new StyleSheet();
            /* JUCE does not take ownership here, so the sheet stays alive for all later tests. */
            juce::LookAndFeel::setDefaultLookAndFeel (style);
        }
        return *style;
    }
}
