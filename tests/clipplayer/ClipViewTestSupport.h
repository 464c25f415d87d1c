#pragma once

// What the clip player's view tests share: a real player with a real clip, shown in a window
// on the test's display, and pictures of views.

#include "ClipTestSupport.h"
#include "support/PeerInput.h"
#include "ui/style/StyleSheet.h"

namespace lumenara::test
{
    /** A window on the display holding one view at a place of the test's choosing. */
    struct ViewWindow
    {
        ViewWindow (juce::Component& view, juce::Rectangle<int> bounds)
        {
            if (dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel()) == nullptr)
                juce::LookAndFeel::setDefaultLookAndFeel (new StyleSheet());

            window.setBounds (bounds.withPosition (40, 40).expanded (10));
            window.addAndMakeVisible (view);
            view.setBounds (bounds);
            window.addToDesktop (0);
            window.setVisible (true);
            pumpMessages (100);
        }

        ~ViewWindow()
        {
            window.removeFromDesktop();
            pumpMessages (20);
        }

        juce::Component window;
    };

    /** The view painted alone into a transparent picture of its size. */
    inline juce::Image paintAlone (juce::Component& view)
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (1, view.getWidth()), juce::jmax (1, view.getHeight()), true);
        juce::Graphics g (image);
        view.paintEntireComponent (g, false);
        return image;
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

    /** Whether two colours differ by more than a tolerance in any channel. */
    inline bool differ (juce::Colour a, juce::Colour b, int tolerance)
    {
        return std::abs (a.getRed() - b.getRed()) > tolerance || std::abs (a.getGreen() - b.getGreen()) > tolerance
            || std::abs (a.getBlue() - b.getBlue()) > tolerance;
    }

    /** A clip of constant level on both channels, as a recording leaves it (not normalised). */
    inline void loadLevelClip (PlayerRig& rig, float level, int length)
    {
        rig.loadBuffer (constantBufferOf (2, length, level));
    }

    /** A sine clip written to a file and loaded as a user would. */
    inline bool loadSineFile (PlayerRig& rig, const juce::String& name, int length)
    {
        const auto file = makeTempFolder ("views").getChildFile (name);
        return writeAudioFile (file, sine (2, length, rig.rate, 220.0, 0.5f), rig.rate) && rig.loadFile (file);
    }
}
