// Pictures from outside read so that a damaged or hostile file is refused with its reason and
// ends nothing: PNG and JPEG by their content, nothing else; the declared size checked before
// pixels are allocated; a sound picture shown as JUCE's own loaders showed it, and one they
// could not show (print work's CMYK, unusual sampling, interlaced 16-bit PNG) as ImageMagick
// shows it.

#include "framework/ImageReader.h"

#include "support/AllocationCount.h"
#include "support/HostilePictures.h"
#include "support/StandinServer.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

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

    /** Runs ImageMagick's convert (tools/install-deps.sh installs it) with the arguments; an
        empty text when it made its file, else what went wrong. */
    juce::String runConvert (const juce::StringArray& arguments)
    {
        juce::StringArray command { "convert" };
        command.addArray (arguments);

        juce::ChildProcess convert;
        if (! convert.start (command, juce::ChildProcess::wantStdErr))
            return "convert cannot be started (tools/install-deps.sh installs ImageMagick)";

        const auto said = convert.readAllProcessOutput();
        if (! convert.waitForProcessToFinish (60000) || convert.getExitCode() != 0)
            return command.joinIntoString (" ") + " failed: " + said;

        return {};
    }

    /** Each pixel as ImageMagick shows the file, in the layout the reader gives it (ARGB
        premultiplied or RGB). */
    juce::Image decodedByImageMagick (const juce::File& file, juce::Image::PixelFormat format, int width, int height)
    {
        const auto raw = file.withFileExtension (".rgba");
        const auto failure = runConvert ({ file.getFullPathName(), "-depth", "8", "rgba:" + raw.getFullPathName() });
        EXPECT_TRUE (failure.isEmpty()) << failure;

        juce::MemoryBlock bytes;
        if (! failure.isEmpty() || ! raw.loadFileAsData (bytes) || bytes.getSize() != (size_t) width * (size_t) height * 4)
            return {};

        juce::Image image (format, width, height, false);
        const juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);
        const auto* rgba = static_cast<const juce::uint8*> (bytes.getData());

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x, rgba += 4)
            {
                juce::PixelARGB pixel (rgba[3], rgba[0], rgba[1], rgba[2]);
                pixel.premultiply();

                if (format == juce::Image::ARGB)
                    *reinterpret_cast<juce::PixelARGB*> (out.getPixelPointer (x, y)) = pixel;
                else
                    reinterpret_cast<juce::PixelRGB*> (out.getPixelPointer (x, y))->set (pixel);
            }

        return image;
    }

    /** Where the JPEG's marker of the type begins (its 0xff); -1 when it has none before its
        pixels. */
    int jpegMarker (const juce::MemoryBlock& file, juce::uint8 type)
    {
        const auto* d = static_cast<const juce::uint8*> (file.getData());
        for (size_t i = 2; i + 4 <= file.getSize() && d[i] == 0xff && d[i + 1] != 0xda;)
        {
            if (d[i + 1] == type)
                return (int) i;
            i += 2 + (size_t) ((d[i + 2] << 8) | d[i + 3]);
        }
        return -1;
    }

    /** The components' sampling factors as the frame header (baseline or progressive) has
        them, e.g. "22 11 11". */
    juce::String jpegSamplingFactors (const juce::MemoryBlock& file)
    {
        auto at = jpegMarker (file, 0xc0);
        if (at < 0)
            at = jpegMarker (file, 0xc2);
        if (at < 0)
            return "no frame header";

        const auto* frame = static_cast<const juce::uint8*> (file.getData()) + at;
        juce::StringArray factors;
        for (int component = 0; component < frame[9]; ++component)
            factors.add (juce::String::toHexString (frame[11 + 3 * component]));
        return factors.joinIntoString (" ");
    }

    /** Where Adobe's marker says how the components were transformed: 0 none (CMYK), 2 YCCK. */
    int adobeTransformAt (const juce::MemoryBlock& file)
    {
        const auto at = jpegMarker (file, 0xee);
        return at >= 0 && std::memcmp (static_cast<const char*> (file.getData()) + at + 4, "Adobe", 5) == 0 ? at + 15 : -1;
    }

    /** The picture (RGB) as a progressive JPEG of many scans: the DC of every component, then
        each AC coefficient of each component alone, its bits sent in passes scans. A file of
        such a script is sound, but each scan makes the decoder run through the whole picture. */
    juce::MemoryBlock jpegOfManyScans (const juce::Image& image, int passes)
    {
        std::vector<jpeg_scan_info> scans { { 3, { 0, 1, 2, 0 }, 0, 0, 0, 0 } };
        for (int component = 0; component < 3; ++component)
            for (int k = 1; k < 64; ++k)
                for (int pass = 0; pass < passes; ++pass)
                {
                    const auto low = passes - 1 - pass;   // the lowest bit this scan sends
                    scans.push_back ({ 1, { component, 0, 0, 0 }, k, k, pass == 0 ? 0 : low + 1, low });
                }

        return hostile::progressiveJpeg (image, scans);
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
        { "a progressive JPEG of 379 scans", "scans.jpg", jpegOfManyScans (hostile::testPicture (juce::Image::RGB, 48, 32), 2), nullptr },
        { "a progressive JPEG of 568 scans", "more-scans.jpg", jpegOfManyScans (hostile::testPicture (juce::Image::RGB, 48, 32), 3), "more than 500 scans" },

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

TEST (ImageReader, PicturesJuceCouldNotShowAreShownAsImageMagickShowsThem)
{
    const auto folder = lumenara::test::makeTempFolder ("magick");
    constexpr int width = 40, height = 30;
    const auto opaque = folder.getChildFile ("opaque.png"), withAlpha = folder.getChildFile ("alpha.png");
    const auto opaqueBytes = hostile::png (hostile::testPicture (juce::Image::RGB, width, height));
    const auto alphaBytes = hostile::png (hostile::testPicture (juce::Image::ARGB, width, height));
    ASSERT_TRUE (opaque.replaceWithData (opaqueBytes.getData(), opaqueBytes.getSize()));
    ASSERT_TRUE (withAlpha.replaceWithData (alphaBytes.getData(), alphaBytes.getSize()));

    // What Adobe's marker in ImageMagick's CMYK file (which is YCCK) is made to say before
    // the file is read: keep leaves it, cmyk makes it say CMYK, noMarker drops it.
    enum Adobe { keep, cmyk, noMarker };

    // made: what convert must have made, so that each case is the kind of file it names: a
    // PNG's bit depth, colour type and interlace ("16 6 1"), or a JPEG's Adobe transform
    // (2: YCCK) and sampling factors ("Adobe 2: 11 11 11 11").
    const struct Case
    {
        const char* what;
        const juce::File& source;
        juce::StringArray convert;
        const char* extension;
        const char* made;
        Adobe adobe = keep;
    } cases[] = {
        { "an interlaced PNG of 16-bit RGBA", withAlpha, { "-define", "png:bit-depth=16", "-interlace", "PNG" }, ".png", "16 6 1" },
        { "an interlaced PNG of 16-bit grey", opaque, { "-colorspace", "Gray", "-define", "png:bit-depth=16", "-interlace", "PNG" }, ".png", "16 0 1" },
        { "an interlaced PNG of 16-bit grey and alpha", withAlpha, { "-colorspace", "Gray", "-define", "png:bit-depth=16", "-interlace", "PNG" }, ".png", "16 4 1" },

        { "a CMYK JPEG as ImageMagick writes it (YCCK)", opaque, { "-colorspace", "CMYK" }, ".jpg", "Adobe 2: 11 11 11 11" },
        { "a progressive CMYK JPEG as ImageMagick writes it (YCCK)", opaque, { "-colorspace", "CMYK", "-interlace", "JPEG" }, ".jpg", "Adobe 2: 11 11 11 11" },
        { "a CMYK JPEG stored inverted as Adobe's programs store it", opaque, { "-colorspace", "CMYK" }, ".jpg", "Adobe 2: 11 11 11 11", cmyk },
        { "a progressive CMYK JPEG stored inverted", opaque, { "-colorspace", "CMYK", "-interlace", "JPEG" }, ".jpg", "Adobe 2: 11 11 11 11", cmyk },
        { "a CMYK JPEG without Adobe's marker", opaque, { "-colorspace", "CMYK" }, ".jpg", "Adobe 2: 11 11 11 11", noMarker },

        { "a JPEG sampled 4x2", opaque, { "-sampling-factor", "4x2" }, ".jpg", "42 11 11" },
        { "a JPEG sampled 1x4", opaque, { "-sampling-factor", "1x4" }, ".jpg", "14 11 11" },
        { "a JPEG sampled 2x2, 2x1, 1x1", opaque, { "-sampling-factor", "2x2,2x1,1x1" }, ".jpg", "22 21 11" },
    };

    for (const auto& c : cases)
    {
        const auto made = folder.getChildFile (juce::File::createLegalFileName (c.what)).withFileExtension (c.extension);
        juce::StringArray arguments { c.source.getFullPathName() };
        arguments.addArray (c.convert);
        arguments.add (made.getFullPathName());
        const auto failure = runConvert (arguments);
        ASSERT_TRUE (failure.isEmpty()) << c.what << ": " << failure;

        juce::MemoryBlock bytes;
        ASSERT_TRUE (made.loadFileAsData (bytes) && bytes.getSize() > 29) << c.what;
        auto* b = static_cast<juce::uint8*> (bytes.getData());

        if (juce::String (c.extension) == ".png")
        {
            EXPECT_EQ (juce::String (b[24]) + " " + juce::String (b[25]) + " " + juce::String (b[28]), juce::String (c.made)) << c.what;
        }
        else
        {
            const auto adobe = adobeTransformAt (bytes);
            EXPECT_EQ ((adobe >= 0 ? "Adobe " + juce::String (b[adobe]) + ": " : juce::String()) + jpegSamplingFactors (bytes), juce::String (c.made)) << c.what;

            if (c.adobe == cmyk)
                b[adobe] = 0;
            else if (c.adobe == noMarker)
                if (const auto marker = jpegMarker (bytes, 0xee); marker >= 0)
                    bytes.removeSection ((size_t) marker, (size_t) (2 + ((b[marker + 2] << 8) | b[marker + 3])));

            ASSERT_TRUE (made.replaceWithData (bytes.getData(), bytes.getSize())) << c.what;
        }

        juce::Image picture;
        const auto result = ImageReader::read (made, picture);
        ASSERT_TRUE (result.wasOk()) << c.what << ": " << result.getErrorMessage();
        // (a 16-bit component that lies halfway may be rounded either way)
        expectSamePixels (picture, decodedByImageMagick (made, picture.getFormat(), width, height), 1, c.what);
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
