// Pictures from outside read so that a damaged or hostile file is refused with its reason and
// ends nothing: PNG and JPEG by their content, nothing else; the declared size checked before
// pixels are allocated; and a sound picture shown as JUCE's own loaders showed it.

#include "framework/ImageReader.h"

#include "support/AllocationCount.h"
#include "support/HostilePictures.h"
#include "support/StandinServer.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace imageReaderTest
{
namespace hostile = lumenara::test::hostile;

namespace
{
    /** Each component of each pixel, as stored (premultiplied), within tolerance, so that a
        failure shows where. */
    void expectSamePixels (const juce::Image& shown, const juce::Image& expected, int tolerance, const char* what)
    {
        ASSERT_TRUE (shown.isValid()) << what;
        ASSERT_EQ (shown.getFormat(), expected.getFormat()) << what;
        ASSERT_EQ (shown.getBounds(), expected.getBounds()) << what;

        const juce::Image::BitmapData a (shown, juce::Image::BitmapData::readOnly), b (expected, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < expected.getHeight(); ++y)
            for (int x = 0; x < expected.getWidth(); ++x)
                for (int i = 0; i < a.pixelStride; ++i)
                    ASSERT_LE (std::abs ((int) a.getPixelPointer (x, y)[i] - (int) b.getPixelPointer (x, y)[i]), tolerance)
                        << what << " at " << x << ", " << y << ": " << shown.getPixelAt (x, y).toString()
                        << " for " << expected.getPixelAt (x, y).toString();
    }
}

TEST (ImageReader, PngAndJpegAreShownAsJuceShowedThemAndEverythingElseIsRefusedWithItsReason)
{
    const auto folder = lumenara::test::makeTempFolder ("pictures");
    const auto soundRgb = hostile::png (hostile::testPicture (juce::Image::RGB, 40, 30));
    const auto soundArgb = hostile::png (hostile::testPicture (juce::Image::ARGB, 40, 30));
    const auto soundJpeg = hostile::jpeg (hostile::testPicture (juce::Image::RGB, 48, 32));

    // refusal: nullptr when the picture is shown; then it must match JUCE's own reading of
    // the same bytes (a sound file), or, where given, of another sound file. 16-bit
    // components are rounded to 8 bits where JUCE's reading cut their low byte off, so they
    // may differ by one.
    const struct Case
    {
        const char* what;
        const char* fileName;
        juce::MemoryBlock bytes;
        const char* refusal;
        const juce::MemoryBlock* showsAs = nullptr;
        int tolerance = 0;
    } cases[] = {
        { "a sound opaque PNG", "rgb.png", soundRgb, nullptr },
        { "a sound PNG with alpha", "argb.png", soundArgb, nullptr },
        { "a sound JPEG", "photo.jpg", soundJpeg, nullptr },
        { "a JPEG under a PNG's name", "photo.png", soundJpeg, nullptr },
        { "a grey PNG", "grey.png", hostile::rawPng (0, 8, 9, 7), nullptr },
        { "a grey PNG of one bit a pixel", "bits.png", hostile::rawPng (0, 1, 13, 5), nullptr },
        { "a grey PNG with alpha", "grey-alpha.png", hostile::rawPng (4, 8, 9, 7), nullptr },
        { "a PNG of 16-bit components", "deep.png", hostile::rawPng (2, 16, 9, 7), nullptr, nullptr, 1 },
        { "a PNG of 16-bit components with alpha", "deep-alpha.png", hostile::rawPng (6, 16, 9, 7), nullptr, nullptr, 1 },
        { "a PNG with a palette and its transparency", "palette.png",
          hostile::rawPng (3, 8, 9, 7, { { "PLTE", juce::MemoryBlock ("\xff\0\0\0\xff\0\0\0\xff\x10\x20\x30", 12) },
                                         { "tRNS", juce::MemoryBlock ("\xff\x80\0", 3) } }), nullptr },
        { "an opaque PNG with a transparent colour", "key.png",
          hostile::rawPng (2, 8, 9, 7, { { "tRNS", juce::MemoryBlock ("\0\x40\0\x40\0\x40", 6) } }), nullptr },
        { "a PNG as wide as a picture may be", "wide.png", hostile::png (hostile::testPicture (juce::Image::RGB, ImageReader::maxSide, 1)), nullptr },
        { "a PNG whose ancillary chunk has a bad CRC", "text-crc.png",
          hostile::pngWithChunkBeforePixels (soundRgb, { "tEXt", juce::MemoryBlock ("Title\0x", 7), false }), nullptr, &soundRgb },

        { "a PNG whose pixel chunk has a bad CRC", "idat-crc.png",
          hostile::pngEdited (soundRgb, "IDAT", [] (hostile::PngChunk& c) { c.rightCrc = false; }), "damaged PNG" },
        { "a PNG whose pixels do not inflate", "idat-zlib.png",
          hostile::pngEdited (soundRgb, "IDAT", [] (hostile::PngChunk& c) { static_cast<char*> (c.data.getData())[3] ^= 0x5a; }), "damaged PNG" },
        { "a PNG whose chunk runs past the end", "idat-long.png",
          hostile::pngEdited (soundRgb, "IDAT", [] (hostile::PngChunk& c) { c.claimedSize = 0x7fff0000; }), "damaged PNG" },
        { "a PNG with an unknown critical chunk", "critical.png",
          hostile::pngWithChunkBeforePixels (soundRgb, { "QQQQ", juce::MemoryBlock (4, true) }), "damaged PNG" },
        { "a PNG whose text chunk declares 2 GB", "text-long.png",
          hostile::pngWithChunkBeforePixels (soundRgb, { "tEXt", juce::MemoryBlock ("Title\0x", 7), true, 2000000000 }), "damaged PNG" },
        { "a PNG with a chunk named by bytes that are not letters", "name.png",
          hostile::pngWithChunkBeforePixels (soundRgb, { juce::String::fromUTF8 ("a\x01" "bc"), juce::MemoryBlock (4, true) }), "damaged PNG" },
        { "a PNG cut short in its pixels", "short.png", hostile::firstBytes (soundArgb, soundArgb.getSize() - 30), "damaged PNG" },
        { "a PNG without pixels", "header.png", hostile::firstBytes (soundRgb, 33), "damaged PNG" },

        { "a JPEG cut in half", "half.jpg", hostile::firstBytes (soundJpeg, soundJpeg.getSize() / 2), "damaged JPEG" },
        { "a JPEG cut before its pixels", "header.jpg", hostile::firstBytes (soundJpeg, (size_t) hostile::jpegFrameHeader (soundJpeg) + 19), "damaged JPEG" },
        { "a JPEG with zero sampling factors", "zero.jpg", hostile::jpegSampling (soundJpeg, 0x00, 0x00), "damaged JPEG" },
        { "a JPEG with huge sampling factors", "huge.jpg", hostile::jpegSampling (soundJpeg, 0xff, 0xff), "damaged JPEG" },
        { "a JPEG whose every component has the largest sampling factors", "four.jpg", hostile::jpegSampling (soundJpeg, 0x44, 0x44), "damaged JPEG" },
        { "a JPEG whose sampling factors do not divide each other", "thirds.jpg", hostile::jpegSampling (soundJpeg, 0x44, 0x33), "damaged JPEG" },

        { "a PNG declaring 60000 x 60000", "vast.png", hostile::pngDeclaring (soundRgb, 60000, 60000), "60000 × 60000 pixels" },
        { "a PNG declaring one column too many", "wider.png", hostile::pngDeclaring (soundRgb, ImageReader::maxSide + 1, 1), "8193 × 1 pixels" },
        { "a PNG declaring one row too many", "taller.png", hostile::pngDeclaring (soundRgb, 1, ImageReader::maxSide + 1), "1 × 8193 pixels" },
        { "a PNG declaring more than 32 megapixels", "many.png", hostile::pngDeclaring (soundRgb, 5793, 5793), "5793 × 5793 pixels" },
        { "a JPEG declaring 65000 x 65000", "vast.jpg", hostile::jpegDeclaring (soundJpeg, 65000, 65000), "65000 × 65000 pixels" },

        { "a GIF", "red.gif", hostile::gif(), "GIF picture" },
        { "a GIF under a PNG's name", "red.png", hostile::gif(), "GIF picture" },
        { "text under a JPEG's name", "notes.jpg", juce::MemoryBlock ("not a picture", 13), "not a PNG or JPEG" },
        { "an empty file", "nothing.png", juce::MemoryBlock(), "empty" },
    };

    for (const auto& c : cases)
    {
        // (JUCE deletes a file that is to be replaced with nothing.)
        const auto file = folder.getChildFile (c.fileName);
        ASSERT_TRUE (c.bytes.isEmpty() ? file.create().wasOk() : file.replaceWithData (c.bytes.getData(), c.bytes.getSize())) << c.what;

        juce::Image picture (juce::Image::RGB, 2, 2, true);
        lumenara::test::ScopedAllocationCount allocations;
        const auto result = ImageReader::read (file, picture);

        // None of these files or pictures needs more than a few kilobytes; a declared size or
        // length that is believed asks for gigabytes. (Not counted under the sanitizers.)
        EXPECT_LE (allocations.getLargestRequest(), (size_t) 1024 * 1024) << c.what;

        if (c.refusal != nullptr)
        {
            EXPECT_FALSE (picture.isValid()) << c.what;
            const auto prefix = file.getFullPathName() + ": ";
            EXPECT_TRUE (result.failed() && result.getErrorMessage().startsWith (prefix)
                         && result.getErrorMessage().substring (prefix.length()).contains (c.refusal)) << c.what << ": " << result.getErrorMessage();
            continue;
        }

        EXPECT_TRUE (result.wasOk()) << c.what << ": " << result.getErrorMessage();
        const auto& sound = c.showsAs != nullptr ? *c.showsAs : c.bytes;
        expectSamePixels (picture, juce::ImageFileFormat::loadFrom (sound.getData(), sound.getSize()), c.tolerance, c.what);
    }
}

TEST (ImageReader, ALargeFileThatIsNoPictureIsRefusedByItsFirstBytesWithoutBeingReadWhole)
{
    const auto folder = lumenara::test::makeTempFolder ("large");
    const auto gif = hostile::gif();

    // Files well within the reader's size limit, of a few bytes and then nothing (sparse):
    // read whole, each would take as much memory as its size before it was refused.
    const struct { const char* what; juce::MemoryBlock head; const char* refusal; } cases[] = {
        { "text", juce::MemoryBlock ("not a picture", 13), "not a PNG or JPEG" },
        { "a GIF", gif, "GIF picture" },
        { "zeros", juce::MemoryBlock(), "not a PNG or JPEG" },
    };

    constexpr auto size = (juce::int64) 64 * 1024 * 1024;
    static_assert (size < ImageReader::maxFileBytes);

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile ("large.png");
        ASSERT_TRUE (file.deleteFile() && file.create().wasOk() && file.appendData (c.head.getData(), c.head.getSize())) << c.what;
        std::filesystem::resize_file (file.getFullPathName().toStdString(), (std::uintmax_t) size);

        juce::Image picture;
        lumenara::test::ScopedAllocationCount allocations;
        const auto result = ImageReader::read (file, picture);

        EXPECT_LE (allocations.getLargestRequest(), (size_t) 1024 * 1024) << c.what;   // (not counted under the sanitizers)
        EXPECT_FALSE (picture.isValid()) << c.what;
        EXPECT_TRUE (result.getErrorMessage().startsWith (file.getFullPathName() + ": ")
                     && result.getErrorMessage().contains (c.refusal)) << c.what << ": " << result.getErrorMessage();
    }
}

TEST (ImageReader, ARefusedPictureIsWrittenToTheLogAndGivesNothing)
{
    const auto file = lumenara::test::makeTempFolder ("logged").getChildFile ("cover.png");
    const auto gif = hostile::gif();
    ASSERT_TRUE (file.replaceWithData (gif.getData(), gif.getSize()));

    lumenara::test::LogCapture log;
    EXPECT_FALSE (ImageReader::load (file).isValid());

    const auto lines = log.getLines();
    ASSERT_EQ (lines.size(), 1);
    EXPECT_TRUE (lines[0].contains (file.getFullPathName()) && lines[0].contains ("GIF")) << lines[0];
}

} // namespace imageReaderTest
