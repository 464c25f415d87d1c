/*
 * Checks two ways of keeping a painted picture so that it can be laid again without repainting: a
 * layer that holds one picture, and a store that holds several under number keys. The tests draw
 * onto a small image filled with a plain ground colour, then read its pixels back to see what was
 * laid and where. Paint callbacks count their own calls or record their keys, which tells a kept
 * picture from one painted again. The order of the draws matters, since what is kept depends on
 * the draws before.
 */
#include "ui/style/KeptPictures.h"
#include "ui/style/StaticLayer.h"

#include "WidgetTestSupport.h"

#include <set>

namespace keptPicturesTest
{
using namespace lumenara::test;

namespace
{
    const juce::Colour ground (0xff305070);

    juce::Image groundOf (int w, int h)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        image.clear (image.getBounds(), ground);
        return image;
    }

    /** How many pixels of two pictures differ at all. */
    int differingPixels (const juce::Image& a, const juce::Image& b)
    {
        // Compares exactly, with no tolerance. The loops run over the size of the first picture,
        // so both should be the same size.
        int n = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return n;
    }

    using Shape = std::function<void (juce::Graphics&)>;

    /** A fader's look: a thin track down the middle and a wide thumb on it. */
    void fader (juce::Graphics& g)
    {
        g.setColour (juce::Colours::white.withAlpha (0.6f));
        g.drawRoundedRectangle (17.0f, 4.0f, 6.0f, 150.0f, 3.0f, 1.3f);
        g.setGradientFill (juce::ColourGradient (juce::Colours::orange, 0.0f, 90.0f, juce::Colours::black.withAlpha (0.4f), 0.0f, 110.0f, false));
        // The half-pixel top edge makes the thumb cover rows 90 and 107 only partly, so faint edge
        // rows are tested too.
        g.fillRoundedRectangle (2.0f, 90.5f, 36.0f, 17.0f, 6.0f);
    }

    // Ends above row 36, which leaves the rest of a 160-row picture clear.
    void knob (juce::Graphics& g)
    {
        g.setColour (juce::Colours::lightblue);
        g.fillEllipse (4.0f, 4.0f, 31.5f, 31.5f);
        g.setColour (juce::Colours::black);
        g.drawLine (20.0f, 20.0f, 30.0f, 8.0f, 2.0f);
    }

    // Small, far-apart marks with clear rows between them: one faint pixel near the top right, a
    // strip at the bottom left and text in the middle.
    void scattered (juce::Graphics& g)
    {
        g.setColour (juce::Colours::red.withAlpha (0.3f));
        g.fillRect (37, 2, 1, 1);
        g.fillRect (0, 150, 2, 9);
        g.setColour (juce::Colours::yellow);
        g.drawText ("Gain", 0, 60, 40, 14, juce::Justification::centred);
    }
}

TEST (StaticLayer, LayingOnlyThePaintedRowsLooksTheSameAsLayingTheWholePicture)
{
    const struct { const char* name; Shape shape; } cases[] = {
        { "fader", fader },
        { "knob", knob },
        { "scattered", scattered },
        { "clear", [] (juce::Graphics&) {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StaticLayer whole, painted;

        auto expected = groundOf (40, 160);
        auto actual = groundOf (40, 160);
        {
            juce::Graphics g (expected);
            whole.draw (g, 40, 160, false, c.shape);
        }
        {
            juce::Graphics g (actual);
            painted.drawPainted (g, 40, 160, c.shape);
        }

        EXPECT_EQ (differingPixels (expected, actual), 0);

        // Every pixel with paint lies in a band, and the bands leave most of a fader out.
        const auto bands = StaticLayer::paintedRows (painted.getPicture());
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 40; ++x)
                if (painted.getPicture().getPixelAt (x, y).getAlpha() != 0)
                    ASSERT_TRUE (bands.containsPoint ({ x, y })) << x << ", " << y;

        if (juce::String (c.name) == "fader")
        {
            int area = 0;
            for (const auto& r : bands)
                area += r.getWidth() * r.getHeight();
            // Tight bands come to about 1720 pixels: the track's 8 columns over 134 rows, plus the
            // thumb's 36 columns over 18. The limit is 2133. Full-width bands over the track's 152
            // rows would take 6080 and fail, so the bands must be narrow as well as short.
            EXPECT_LT (area, 40 * 160 / 3);
        }
        if (juce::String (c.name) == "clear")
            EXPECT_TRUE (bands.isEmpty());
    }
}

TEST (StaticLayer, APictureIsPaintedAgainOnlyWhenItsKeyOrSizeChanges)
{
    StaticLayer layer;
    int paints = 0;
    auto image = groundOf (40, 40);
    juce::Graphics g (image);

    const auto drawWith = [&] (juce::Colour colour, int size)
    {
        // The key is given afresh before each draw. Adding red for a second draw has to match the
        // first draw's key, not extend it.
        layer.key().add (colour);
        layer.drawPainted (g, size, size, [&] (juce::Graphics& lg) { ++paints; lg.fillAll (colour); });
    };

    drawWith (juce::Colours::red, 40);
    drawWith (juce::Colours::red, 40);
    EXPECT_EQ (paints, 1);
    EXPECT_EQ (image.getPixelAt (39, 39), juce::Colours::red);

    drawWith (juce::Colours::green, 40);
    EXPECT_EQ (paints, 2);
    EXPECT_EQ (image.getPixelAt (20, 20), juce::Colours::green);

    // A smaller size: the picture is made again, and only its own area is laid.
    image.clear (image.getBounds(), ground);
    // The colour is the same as in the draw before, so the size alone causes the third paint.
    drawWith (juce::Colours::green, 10);
    EXPECT_EQ (paints, 3);
    EXPECT_EQ (image.getPixelAt (9, 9), juce::Colours::green);
    EXPECT_EQ (image.getPixelAt (20, 20), ground);
}

TEST (KeptPictures, APieceIsPaintedOncePerKeyAndLaidWhereAsked)
{
    KeptPictures kept;
    int paints = 0;
    auto image = groundOf (60, 30);
    juce::Graphics g (image);

    // An opaque piece fills its picture; a see-through one paints its middle only.
    const auto piece = [&] (std::uint64_t key, juce::Point<int> at, juce::Colour colour)
    {
        kept.draw (g, at, key, 10, 10, colour.isOpaque(), [&] (juce::Graphics& pg)
        {
            ++paints;
            pg.setColour (colour);
            if (colour.isOpaque())
                pg.fillAll();
            else
                pg.fillRect (2, 2, 6, 6);
        });
    };

    piece (1, { 0, 0 }, juce::Colours::red);
    // The same key at another place: the position is no part of what identifies a picture.
    piece (1, { 30, 10 }, juce::Colours::red);
    EXPECT_EQ (paints, 1);
    EXPECT_EQ (image.getPixelAt (5, 5), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (30, 10), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (29, 10), ground);

    // Another key is another picture.
    const auto blue = juce::Colours::blue.withAlpha (0.5f);
    piece (2, { 45, 10 }, blue);
    EXPECT_EQ (paints, 2);
    // The piece starts at (45, 10), so this is its pixel (5, 5), inside the painted middle. Pixel
    // (1, 1), checked next, lies in the clear margin and must leave the ground as it was.
    EXPECT_TRUE (coloursClose (image.getPixelAt (50, 15), ground.overlaidWith (blue), 1));
    EXPECT_EQ (image.getPixelAt (46, 11), ground);
}

TEST (KeptPictures, TheLeastLatelyUsedPicturesGoFirst)
{
    KeptPictures kept;
    auto image = groundOf (10, 10);
    juce::Graphics g (image);
    std::set<std::uint64_t> painted;

    const auto use = [&] (std::uint64_t key)
    {
        kept.draw (g, {}, key, 4, 4, true, [&] (juce::Graphics& pg) { painted.insert (key); pg.fillAll (juce::Colours::white); });
    };

    for (std::uint64_t key = 0; key < KeptPictures::capacity; ++key)
        use (key);
    use (0);    // key 0 is now the latest used, key 1 the least lately

    painted.clear();
    // This must be a key not used so far, which holds while the capacity is at most 1000. The
    // store is full, so one picture has to go.
    use (1000);
    EXPECT_EQ (kept.size(), KeptPictures::capacity);

    use (0);
    use (2);
    EXPECT_EQ (painted, (std::set<std::uint64_t> { 1000 }));
    // Key 1 comes last because painting it again pushes out another picture. Asked for before key
    // 2, it would have pushed out key 2, by then the least lately used.
    use (1);
    EXPECT_EQ (painted, (std::set<std::uint64_t> { 1000, 1 }));
}

} // namespace keptPicturesTest
