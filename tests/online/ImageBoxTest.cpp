#include "support/StandinServer.h"

#include "online/views/ImageBox.h"

#include "framework/ImageReader.h"

#include "support/HostilePictures.h"
#include "support/MessagePump.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

namespace imageBoxTest
{
using lumenara::test::StandinServer;
using lumenara::test::pumpUntil;
namespace hostile = lumenara::test::hostile;

namespace
{
    const juce::Colour background (0xff203040);

    /** A picture whose every column has its own colour. */
    juce::File writeGradient (const juce::String& name, int w, int h)
    {
        juce::Image image (juce::Image::RGB, w, h, true);
        // The index stays below w, so x * 255 / w is at most 254 and fits into eight bits; the
        // same holds for y.
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y)
                image.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 255 / w), (juce::uint8) (y * 255 / h), 128));

        const auto file = lumenara::test::makeTempFolder ("pictures").getChildFile (name);
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
        return file;
    }

    struct ImageBoxes : ::testing::Test
    {
        ImageBoxes()
        {
            API_Adaptor::setUserData (juce::ValueTree ("userData"));
            box.setColour (10001, background);
        }

        juce::Image snapshot() { return box.createComponentSnapshot (box.getLocalBounds(), true, 1.0f); }

        // There is no general check that the server runs: most tests use local files, and those
        // that fetch from it assert it themselves.
        StandinServer standin;
        ImageBox box;
    };
}

TEST_F (ImageBoxes, APictureScalesToTheShorterSideAndTiles)
{
    box.setSize (300, 150);
    box.setImageURL (writeGradient ("wide.png", 800, 600).getFullPathName());

    ASSERT_TRUE (box.getDisplayImage().isValid());
    // The height decides: 150 / 600 is a quarter, and a quarter of 800 is 200. That leaves 100 of
    // the 300 columns for a second tile, so column 250 shows column 50 again.
    EXPECT_EQ (box.getDisplayImage().getBounds(), juce::Rectangle<int> (0, 0, 200, 150));

    const auto shot = snapshot();
    EXPECT_EQ (shot.getPixelAt (250, 75), shot.getPixelAt (50, 75));    // the right 100 columns repeat the left
    EXPECT_NE (shot.getPixelAt (150, 75), shot.getPixelAt (50, 75));

    box.setImageURL ({});
    EXPECT_FALSE (box.getDisplayImage().isValid());
    EXPECT_EQ (snapshot().getPixelAt (150, 75), background);

    // Text that is neither an address nor a path leaves the picture alone.
    box.setImageURL (writeGradient ("again.png", 80, 60).getFullPathName());
    box.setImageURL ("not a picture");
    EXPECT_TRUE (box.getDisplayImage().isValid());
}

TEST_F (ImageBoxes, APictureFarLongerThanWideIsScaledNoLargerThanTheView)
{
    // One pixel wide: red at the top, blue below. Tiled, its width scaled to the view's
    // height, only the red top shows; filling the view or stretched, its blue middle does.
    // 60000 high, it is refused.
    const auto folder = lumenara::test::makeTempFolder ("tall");
    const auto tallPicture = [&folder] (int height)
    {
        juce::Image tall (juce::Image::RGB, 1, height, false);
        tall.clear (tall.getBounds(), juce::Colours::blue);
        tall.clear ({ 0, 0, 1, 2 }, juce::Colours::red);
        const auto file = folder.getChildFile ("tall" + juce::String (height) + ".png");
        const auto bytes = hostile::png (tall);
        // EXPECT and not ASSERT, which returns without a value and so cannot stand in a lambda
        // that returns a file.
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        return file;
    };
    const auto longest = tallPicture (ImageReader::maxSide), tooLong = tallPicture (60000);

    // Tiled, the single column becomes 120 wide, so the two red rows grow to 240 and cover the
    // whole height of 120. Filling the view shows the middle of the picture, and stretching
    // squeezes the red into a sliver at the top, above the first point read below.
    const struct { juce::File file; int placement; juce::Colour shown; } cases[] = {
        { longest, ImageBox::tile, juce::Colours::red },
        { longest, ImageBox::fillAndCrop, juce::Colours::blue },
        { longest, ImageBox::stretch, juce::Colours::blue },
        { tooLong, ImageBox::tile, background },
    };

    for (const auto& c : cases)
    {
        const auto what = c.file.getFileName() + " placed by " + juce::String (c.placement);
        ImageBox view;
        view.setColour (10001, background);
        view.placement = c.placement;
        view.setSize (200, 120);
        view.setImageFile (c.file);

        // Scaled whole, the tiled picture would be 120 times as high as the file's; the image that
        // is kept must be cut to what the view can show.
        EXPECT_TRUE (view.getLocalBounds().contains (view.getDisplayImage().getBounds())) << what;

        const auto shot = view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);
        for (const auto at : { juce::Point<int> (10, 10), juce::Point<int> (190, 60), juce::Point<int> (100, 110) })
            EXPECT_EQ (shot.getPixelAt (at.x, at.y), c.shown) << what << " at " << at.toString();
    }
}

TEST_F (ImageBoxes, APictureTheReaderRefusesShowsNothing)
{
    const auto folder = lumenara::test::makeTempFolder ("refused");
    const auto sound = hostile::png (hostile::testPicture (juce::Image::RGB, 40, 30));

    // Three ways to be refused: a format that is not accepted, a checksum that does not match its
    // data, and a header that declares 60000 by 60000 over the data of a small picture.
    const struct { const char* fileName; juce::MemoryBlock bytes; } cases[] = {
        { "red.gif", hostile::gif() },
        { "damaged.png", hostile::pngEdited (sound, "IDAT", [] (hostile::PngChunk& c) { c.rightCrc = false; }) },
        { "vast.png", hostile::pngDeclaring (sound, 60000, 60000) },
    };

    box.setSize (40, 30);
    for (const auto& c : cases)
    {
        // A good picture goes in first, so that the bare ground seen afterwards proves the old one
        // was taken away and not just that none was ever shown.
        box.setImageURL (writeGradient ("before.png", 40, 30).getFullPathName());
        ASSERT_NE (snapshot().getPixelAt (20, 15), background);

        const auto file = folder.getChildFile (c.fileName);
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        box.setImageURL (file.getFullPathName());

        EXPECT_FALSE (box.getSourceImage().isValid()) << c.fileName;
        EXPECT_EQ (snapshot().getPixelAt (20, 15), background) << c.fileName;
    }
}

TEST_F (ImageBoxes, WithFadeOnTheOldPictureGrowsAndFadesInFrontWhileTheViewStays)
{
    juce::Component parent;
    parent.setSize (400, 300);
    parent.addAndMakeVisible (box);
    box.setBounds (50, 50, 200, 100);

    box.setImageURL (writeGradient ("first.png", 200, 100).getFullPathName());
    EXPECT_EQ (box.getFadingPicture(), nullptr);   // off at first

    box.setFade (true);
    box.setImageURL (writeGradient ("second.png", 60, 60).getFullPathName());
    auto* old = box.getFadingPicture();
    ASSERT_NE (old, nullptr);
    EXPECT_EQ (old->getParentComponent(), &parent);
    EXPECT_GT (parent.getIndexOfChildComponent (old), parent.getIndexOfChildComponent (&box));
    // It grows by a tenth of its size on every side: 20 to the left and right, 10 above and below,
    // so 200 by 100 at (50, 50) becomes 240 by 120 at (30, 40). As a sibling of the view it is not
    // clipped to the view's bounds.
    EXPECT_EQ (box.getAnimator().getComponentDestination (old), juce::Rectangle<int> (30, 40, 240, 120));

    // When it has faded it goes, and the view is where it was, shown, with the new picture.
    box.getAnimator().cancelAllAnimations (true);
    EXPECT_TRUE (pumpUntil ([&] { return box.getFadingPicture() == nullptr; }));
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (50, 50, 200, 100));
    EXPECT_TRUE (box.isVisible());
    EXPECT_EQ (box.getAlpha(), 1.0f);
    EXPECT_EQ (box.getSourceImage().getWidth(), 60);
}

TEST_F (ImageBoxes, AWebPictureIsFetchedOnceAndShownFromDiskLater)
{
    ASSERT_TRUE (standin.isRunning());
    const auto address = standin.getBase() + "API/Media/images/red_64x32.png";

    box.setSize (64, 32);
    box.setImageURL (address);
    box.setImageURL (address);
    EXPECT_FALSE (box.getDisplayImage().isValid());

    ASSERT_TRUE (pumpUntil ([&] { return box.getDisplayImage().isValid(); }, 60000));
    EXPECT_EQ (box.getSourceImage().getWidth(), 64);

    ImageBox later;
    later.setSize (64, 32);
    later.setImageURL (address);
    // True without any pumping, so the picture came from the disk within the call.
    EXPECT_TRUE (later.getDisplayImage().isValid());

    lumenara::test::pumpMessages (200);
    EXPECT_EQ (standin.requestsTo ("API/Media/images/red_64x32.png").size(), 1);
}

TEST_F (ImageBoxes, ASlowPictureDoesNotReplaceTheOneAskedForSince)
{
    ASSERT_TRUE (standin.isRunning());
    juce::StringPairArray slow;
    slow.set ("delay_ms", "1000");
    standin.misbehave ("API/Media/images/*", "slow", -1, slow);

    box.setSize (60, 60);
    box.setImageURL (standin.getBase() + "API/Media/images/green_60x60.png");
    const auto local = writeGradient ("local.png", 60, 60);
    box.setImageURL (local.getFullPathName());
    const auto shown = box.getSourceImage().getPixelAt (10, 10);

    EXPECT_TRUE (pumpUntil ([&] { return standin.requests().size() == 1; }, 60000));
    // Twice the delay, so the green picture has had time to arrive. It is as large as the local
    // one, which is why a pixel is compared and not the size.
    lumenara::test::pumpMessages (2000);
    EXPECT_EQ (box.getSourceImage().getPixelAt (10, 10), shown);
}

TEST_F (ImageBoxes, ItsParentShowsThroughOnlyWhileItsGroundIsSeeThrough)
{
    // Buffered, as a window with live views over a picture keeps it: the kept picture must
    // follow the ground from opaque to see-through and back.
    struct RedParent : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::red); }
    } parent;
    parent.setSize (40, 40);
    parent.addAndMakeVisible (box);
    box.setBounds (parent.getLocalBounds());
    box.setBufferedToImage (true);

    const auto centre = [&parent] { return parent.createComponentSnapshot (parent.getLocalBounds()).getPixelAt (20, 20); };

    EXPECT_TRUE (box.isOpaque());
    EXPECT_EQ (centre(), background);

    const auto seeThrough = background.withAlpha (0.5f);
    box.setColour (10001, seeThrough);
    EXPECT_FALSE (box.isOpaque());
    // Half of the ground over pure red gives about (143, 24, 32). The margin of 2 allows for
    // rounding in the drawing.
    const auto shown = centre(), expected = juce::Colours::red.overlaidWith (seeThrough);
    EXPECT_NEAR (shown.getRed(), expected.getRed(), 2);
    EXPECT_NEAR (shown.getGreen(), expected.getGreen(), 2);
    EXPECT_NEAR (shown.getBlue(), expected.getBlue(), 2);

    box.setColour (10001, background);
    EXPECT_TRUE (box.isOpaque());
    EXPECT_EQ (centre(), background);
    // The view belongs to the fixture and outlives this local parent, so it is detached first.
    parent.removeChildComponent (&box);
}

TEST_F (ImageBoxes, TheBorderNeedsEightPixels)
{
    box.drawBorder = true;
    box.setColour (10020, juce::Colours::white);

    box.setSize (7, 7);
    // Seven is the largest size without a border. The pixel lies in the left edge column, where
    // the border is drawn once there is room.
    EXPECT_EQ (snapshot().getPixelAt (0, 3), background);

    box.setSize (20, 20);
    EXPECT_NE (snapshot().getPixelAt (0, 3), background);
}

} // namespace imageBoxTest
