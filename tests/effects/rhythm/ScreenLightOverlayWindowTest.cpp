// The rhythm views' screen light kept as a picture, on a real screen (the program runs under
// Xvfb): it must show what lighting the view directly shows, wherever the view stands.

#include "ui/style/ScreenLight.h"
#include "ui/style/ScreenLightOverlay.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace screenLightOverlayWindowTest
{
using namespace lumenara::test;

namespace
{
    struct LitView : ::testing::Test
    {
        LitView()
        {
            view.setBounds (40, 60, 300, 120);
            view.addToDesktop (0);
            view.setVisible (true);
            pumpUntil ([this] { return view.isShowing(); });
        }

        ~LitView() override { view.removeFromDesktop(); }

        /** The view's background with the light laid over it, by the overlay or directly. */
        juce::Image lit (bool throughOverlay, ScreenLightOverlay::Order order)
        {
            juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), false);
            image.clear (image.getBounds(), juce::Colours::darkslategrey);
            juce::Graphics g (image);

            if (throughOverlay)
                overlay.paint (g, view, sheen, edge, order);
            else if (order == ScreenLightOverlay::Order::edgesOverSheen)
                ScreenLight::paintSheen (g, view, sheen), ScreenLight::paintEdges (g, view, edge);
            else
                ScreenLight::paintEdges (g, view, edge), ScreenLight::paintSheen (g, view, sheen);

            return image;
        }

        static int worstDifference (const juce::Image& a, const juce::Image& b)
        {
            int worst = 0;
            for (int y = 0; y < a.getHeight(); ++y)
                for (int x = 0; x < a.getWidth(); ++x)
                {
                    const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                    worst = juce::jmax (worst, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                        std::abs (p.getBlue() - q.getBlue()));
                }
            return worst;
        }

        juce::Component view;
        ScreenLightOverlay overlay;
        juce::Colour sheen { juce::Colours::white }, edge { juce::Colours::skyblue };
    };
}

TEST_F (LitView, ShowsTheLightOfTheViewWhereverItStands)
{
    for (auto order : { ScreenLightOverlay::Order::edgesOverSheen, ScreenLightOverlay::Order::sheenOverEdges })
    {
        SCOPED_TRACE ((int) order);
        const auto here = lit (true, order);
        EXPECT_LE (worstDifference (here, lit (false, order)), 2);

        // Elsewhere on the screen the light falls otherwise, and the kept picture follows.
        view.setTopLeftPosition (900, 700);
        pumpMessages (30);
        const auto there = lit (true, order);
        EXPECT_LE (worstDifference (there, lit (false, order)), 2);
        EXPECT_GT (worstDifference (here, there), 2);

        // So do a new size and new colours.
        view.setBounds (40, 60, 200, 90);
        edge = juce::Colours::orange;
        EXPECT_LE (worstDifference (lit (true, order), lit (false, order)), 2);

        view.setBounds (40, 60, 300, 120);
        edge = juce::Colours::skyblue;
    }
}

} // namespace screenLightOverlayWindowTest
