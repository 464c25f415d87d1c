// The about box on a real display: a window of its own, centred and on top, with the version,
// a copyright line of the current year, the logo faded in, a link that leaves it open and a
// "Close" that deletes it, none of them cut by the box's edges.

#include "framework/MySharedData.h"
#include "online/AboutBox.h"
#include "online/WebBrowser.h"
#include "support/MessagePump.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

namespace aboutBoxWindowTest
{
using namespace lumenara::test;

namespace
{
    using R = juce::Rectangle<int>;

    /** Pixels of the snapshot inside `area` that differ from the pixel at its left edge. */
    int inkIn (const juce::Image& shot, R area)
    {
        int ink = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            const auto ground = shot.getPixelAt (area.getX(), y);
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (std::abs (shot.getPixelAt (x, y).getBrightness() - ground.getBrightness()) > 0.15f)
                    ++ink;
        }
        return ink;
    }
}

TEST (AboutBoxWindow, AWindowOfItsOwnThatTheLinkLeavesOpenAndCloseDeletes)
{
    juce::SharedResourcePointer<MySharedData> shared;   // the product's style, as in the product
    juce::Component::SafePointer<AboutBox> box (new AboutBox());
    pumpMessages (100);

    ASSERT_TRUE (box->isOnDesktop());
    EXPECT_TRUE (box->isVisible());
    EXPECT_TRUE (box->isAlwaysOnTop());
    EXPECT_NE (box->getPeer()->getStyleFlags() & juce::ComponentPeer::windowHasDropShadow, 0);
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_EQ (box->getBounds(), R (AboutBox::boxWidth, AboutBox::boxHeight).withCentre (screen.getCentre()));
    // The link's text ends where the painted lines do, inside the box.
    const auto& link = box->getLink();
    EXPECT_EQ (link.getRight() - AboutBox::linkPadding, AboutBox::boxWidth - AboutBox::textInset);
    EXPECT_EQ (link.getY(), 110);
    EXPECT_GT (link.getWidth(), 100);
    EXPECT_EQ (box->getCloseButton().getBounds(), R (330, 220, 60, 25));
    EXPECT_EQ (box->getLink().getButtonText(), "Harrowmint Software");
    EXPECT_TRUE (AboutBox::copyrightFor (2031).endsWith (" 2031"));

    const auto shot = box->createComponentSnapshot (box->getLocalBounds(), false);
    const auto folder = getTestRoot().getChildFile ("shots");
    folder.createDirectory();
    juce::FileOutputStream out (folder.getChildFile ("about-box.png"));
    out.setPosition (0);
    juce::PNGImageFormat().writeImageToStream (shot, out);

    // The version at the top right, the copyright above the credits, the logo at the top left.
    EXPECT_GT (inkIn (shot, R (300, 40, 80, 12)), 10);
    EXPECT_GT (inkIn (shot, R (200, 131, 180, 15)), 10);
    EXPECT_GT (inkIn (shot, R (200, 171, 180, 15)), 10);
    EXPECT_GT (inkIn (shot, R (30, 30, 150, 150)), 100);

    // Nothing runs into the edges: the logo's word mark ends above the bottom one, the link's
    // text before the right one (the close button aside, which sits in the bottom right corner).
    EXPECT_GT (inkIn (shot, R (20, 210, 200, 25)), 100);
    EXPECT_EQ (inkIn (shot, R (2, AboutBox::boxHeight - 6, 300, 4)), 0);
    EXPECT_EQ (inkIn (shot, R (2, 190, 3, 50)), 0);
    EXPECT_GT (inkIn (shot, R (link.getX(), 110, link.getWidth(), 20)), 50);
    EXPECT_EQ (inkIn (shot, R (AboutBox::boxWidth - 16, 100, 14, 40)), 0);

    juce::StringArray opened;
    WebBrowser::setOpener ([&] (const juce::URL& u) { opened.add (u.toString (false)); });
    box->getLink().triggerClick();
    pumpMessages (20);
    WebBrowser::setOpener ({});
    EXPECT_EQ (opened, juce::StringArray (WebBrowser::makerSite().toString (false)));
    ASSERT_NE (box.getComponent(), nullptr);

    box->getCloseButton().triggerClick();
    pumpMessages (20);
    EXPECT_EQ (box.getComponent(), nullptr);
}

} // namespace aboutBoxWindowTest
