// The offer card against the service stand-in: hidden until its picture is on disk, then set up
// from the offer (links only for web addresses), shown one time in twenty, laid out and painted
// as a card over its parent, and gone on "Close".

#include "online/views/AdBox.h"
#include "online/DownloadLocation.h"
#include "online/WebBrowser.h"
#include "support/HostilePictures.h"
#include "support/MessagePump.h"
#include "support/StandinServer.h"

#include <gtest/gtest.h>

namespace adBoxTest
{
using namespace lumenara::test;

namespace
{
    using R = juce::Rectangle<int>;

    struct OfferCard : ::testing::Test
    {
        OfferCard()
        {
            picture.deleteFile();
            parent.setSize (600, 300);
        }

        ~OfferCard() override { WebBrowser::setOpener ({}); }

        /** A card built, and left, until its picture download has finished. */
        void fetchPicture()
        {
            AdBox first (0.99f);
            EXPECT_FALSE (first.isVisible());
            EXPECT_FALSE (first.getPicture().isValid());
            EXPECT_TRUE (pumpUntil ([&] { return ! first.getServiceClient().isBusy(); }, 10000));
            ASSERT_TRUE (picture.existsAsFile());
        }

        /** A card over the parent, spread by it as its creator adds it. */
        AdBox* cardOverParent (float draw)
        {
            auto* card = new AdBox (draw);
            parent.addChildComponent (card);
            card->parentSizeChanged();
            return card;
        }

        StandinServer standin;
        juce::File picture { DownloadLocation::forAddress (standin.address ("API/Media/images/green_300x100.png")) };
        juce::Component parent;
    };
}

TEST_F (OfferCard, TheFirstCardOnlyStartsThePictureALaterOneShowsTheOffer)
{
    fetchPicture();

    std::unique_ptr<AdBox> card (cardOverParent (0.99f));
    EXPECT_TRUE (card->isVisible());
    EXPECT_TRUE (card->isAlwaysOnTop());
    EXPECT_EQ (card->getBounds(), R (0, 0, 600, 300));
    EXPECT_EQ (card->getPicture().getWidth(), 300);
    EXPECT_EQ (card->getHeadline(), "Night Pack, half price");

    ASSERT_NE (card->getDownloadLink(), nullptr);
    ASSERT_NE (card->getReadMoreLink(), nullptr);
    EXPECT_EQ (card->getCloseButton().getBounds(), R (500, 270, 60, 25));
    EXPECT_EQ (card->getDownloadLink()->getBounds(), R (400, 270, 100, 25));
    EXPECT_EQ (card->getReadMoreLink()->getBounds(), R (300, 270, 100, 25));
    EXPECT_EQ (card->getReadMoreLink()->getURL().toString (false), "https://example.org/offer");

    // A link opens its page and leaves the card up.
    juce::StringArray opened;
    WebBrowser::setOpener ([&] (const juce::URL& u) { opened.add (u.toString (false)); });
    card->getReadMoreLink()->triggerClick();
    pumpMessages (20);
    EXPECT_EQ (opened, juce::StringArray ("https://example.org/offer"));
    EXPECT_TRUE (card->isVisible());

    // Nineteen draws in twenty leave a set-up card hidden.
    std::unique_ptr<AdBox> unlucky (new AdBox (0.95f));
    EXPECT_FALSE (unlucky->isVisible());
    EXPECT_TRUE (unlucky->getPicture().isValid());
}

TEST_F (OfferCard, WithoutTheServiceOrWithABadReplyTheCardStaysHiddenAndEmpty)
{
    fetchPicture();

    juce::StringPairArray reply;
    const std::pair<const char*, const char*> cases[] = { { "drop", "" }, { "html", "" }, { "empty", "" },
                                                          { "truncated", "" }, { "reply", "[1, 2]" },
                                                          { "reply", R"({"headline": "No picture"})" } };
    for (auto [mode, body] : cases)
    {
        reply.set ("body", body);
        standin.misbehave ("marketing/get_plugin_ad/", mode, 1, reply);
        AdBox card (0.99f);
        EXPECT_FALSE (card.isVisible()) << mode << " " << body;
        EXPECT_FALSE (card.getPicture().isValid()) << mode << " " << body;
        EXPECT_EQ (card.getDownloadLink(), nullptr) << mode << " " << body;
        EXPECT_TRUE (card.getHeadline().isEmpty()) << mode << " " << body;
    }
}

TEST_F (OfferCard, ADownloadedPictureThatCannotBeShownGivesNone)
{
    fetchPicture();

    juce::MemoryBlock sound;
    ASSERT_TRUE (picture.loadFileAsData (sound));
    const juce::MemoryBlock damaged[] = { hostile::gif(),
                                          hostile::pngEdited (sound, "IDAT", [] (hostile::PngChunk& c) { c.rightCrc = false; }),
                                          hostile::pngDeclaring (sound, 60000, 60000) };
    for (const auto& bytes : damaged)
    {
        ASSERT_TRUE (picture.replaceWithData (bytes.getData(), bytes.getSize()));
        std::unique_ptr<AdBox> card (cardOverParent (0.99f));
        EXPECT_FALSE (card->getPicture().isValid()) << bytes.getSize() << " bytes";
    }
}

TEST_F (OfferCard, LinksAreMadeOnlyForWebAddressesAndReadMoreMovesUp)
{
    fetchPicture();

    const auto image = standin.address ("API/Media/images/green_300x100.png").toString (false);
    juce::StringPairArray reply;
    reply.set ("body", R"({"image_url": ")" + image + R"(", "download_link": "file:///etc/passwd", "view_link": "https://example.org/v", "headline": ""})");
    standin.misbehave ("marketing/get_plugin_ad/", "reply", 1, reply);

    std::unique_ptr<AdBox> card (cardOverParent (0.99f));
    EXPECT_EQ (card->getDownloadLink(), nullptr);
    ASSERT_NE (card->getReadMoreLink(), nullptr);
    EXPECT_EQ (card->getReadMoreLink()->getBounds(), R (400, 270, 100, 25));
    EXPECT_TRUE (card->getHeadline().isEmpty());
}

TEST_F (OfferCard, ThePictureFillsTheCardUnderADarkStripAndCloseRemovesIt)
{
    fetchPicture();

    juce::Component::SafePointer<AdBox> card (cardOverParent (0.99f));
    card->setBounds (0, 0, 300, 100);   // the picture's own size: it covers the card
    const auto shot = card->createComponentSnapshot (card->getLocalBounds(), false);
    const auto green = shot.getPixelAt (150, 30);
    EXPECT_GE (green.getGreen(), 190);
    EXPECT_LT (green.getRed(), 60);

    // The strip darkens the picture to a fifth right of the "Close" button: dark enough for
    // its words on any picture.
    const auto strip = shot.getPixelAt (280, 85);
    EXPECT_NEAR (strip.getGreen(), green.getGreen() / 5, 12);

    card->getCloseButton().triggerClick();
    pumpMessages (20);
    EXPECT_EQ (card.getComponent(), nullptr);
    EXPECT_EQ (parent.getNumChildComponents(), 0);
}

} // namespace adBoxTest
