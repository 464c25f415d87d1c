#include "ImageReader.h"

#include "BoundedFileRead.h"

#include <png.h>
#include <turbojpeg.h>

#include <cstring>

namespace ImageReaderDetail
{
    // Rows are decoded straight into the picture's own pixels, so the decoders are asked for
    // the byte order of JUCE's pixel types where this is built (PixelARGB is B, G, R, A in
    // memory on a little-endian machine; PixelRGB is B, G, R on every machine but a Mac).
    using Opaque = juce::PixelRGB;
    using WithAlpha = juce::PixelARGB;

    static_assert (Opaque::indexG == 1 && Opaque::indexR + Opaque::indexB == 2,
                   "a PixelRGB in an order neither decoder writes");
    static_assert ((WithAlpha::indexA == 0 || WithAlpha::indexA == 3) && WithAlpha::indexG * 2 == WithAlpha::indexR + WithAlpha::indexB,
                   "a PixelARGB in an order libpng does not write");

    constexpr auto pngOpaque = Opaque::indexR == 0 ? PNG_FORMAT_RGB : PNG_FORMAT_BGR;
    constexpr auto jpegOpaque = Opaque::indexR == 0 ? TJPF_RGB : TJPF_BGR;
    constexpr auto pngWithAlpha = WithAlpha::indexA == 0 ? (WithAlpha::indexR == 1 ? PNG_FORMAT_ARGB : PNG_FORMAT_ABGR)
                                                         : (WithAlpha::indexR == 0 ? PNG_FORMAT_RGBA : PNG_FORMAT_BGRA);

    bool startsWith (const void* data, size_t numBytes, const char* signature, size_t signatureBytes) noexcept
    {
        return numBytes >= signatureBytes && std::memcmp (data, signature, signatureBytes) == 0;
    }

    /** The most bytes that tell the kind: a PNG's signature. */
    constexpr size_t signatureBytes = 8;

    bool isPng (const void* data, size_t numBytes) noexcept
    {
        return startsWith (data, numBytes, "\x89PNG\r\n\x1a\n", signatureBytes);
    }

    bool isJpeg (const void* data, size_t numBytes) noexcept
    {
        return startsWith (data, numBytes, "\xff\xd8\xff", 3);
    }

    /** Why the bytes, of which the first few may be enough, are no picture that is read; ok
        for a PNG or a JPEG. */
    juce::Result checkKind (const void* data, size_t numBytes)
    {
        if (numBytes == 0)
            return juce::Result::fail ("empty, no picture");

        if (isPng (data, numBytes) || isJpeg (data, numBytes))
            return juce::Result::ok();

        if (startsWith (data, numBytes, "GIF8", 4))
            return juce::Result::fail ("a GIF picture; only PNG and JPEG pictures are shown");

        return juce::Result::fail ("not a PNG or JPEG picture");
    }

    juce::Result checkSize (juce::int64 width, juce::int64 height)
    {
        if (width >= 1 && height >= 1 && width <= ImageReader::maxSide && height <= ImageReader::maxSide
             && width * height <= ImageReader::maxPixels)
            return juce::Result::ok();

        return juce::Result::fail ("a picture of " + juce::String (width) + " × " + juce::String (height)
                                   + " pixels, more than the " + juce::String (ImageReader::maxSide)
                                   + " a side and 32 megapixels a picture may have");
    }

    juce::Result damaged (const char* kind, const char* decoderMessage)
    {
        return juce::Result::fail (juce::String ("a damaged ") + kind + " picture (" + juce::String (decoderMessage) + ")");
    }

    juce::Image makePicture (juce::Image::PixelFormat format, int width, int height)
    {
        // A software image: its pixels are laid out as the decoders write them.
        return juce::Image (format, width, height, false, juce::SoftwareImageType());
    }

    /** Whether the chunks, up to the end chunk, lie within the bytes. libpng takes the memory
        for a chunk as its length field says before it reads the chunk, so that a few hundred
        bytes could make it take gigabytes. */
    bool pngChunksFit (const void* data, size_t numBytes) noexcept
    {
        const auto* bytes = static_cast<const juce::uint8*> (data);

        for (size_t at = 8; at + 12 <= numBytes;)
        {
            const auto length = (size_t) juce::ByteOrder::bigEndianInt (bytes + at);
            if (length > numBytes - at - 12)
                return false;

            if (std::memcmp (bytes + at + 4, "IEND", 4) == 0)
                return true;

            at += 12 + length;
        }

        return false;
    }

    juce::Result decodePng (const void* data, size_t numBytes, juce::Image& picture)
    {
        if (! pngChunksFit (data, numBytes))
            return damaged ("PNG", "cut short: its chunks run past its end");

        png_image png;
        std::memset (&png, 0, sizeof (png));
        png.version = PNG_IMAGE_VERSION;

        // Reads the header and the chunks before the pixels; frees what it holds when it fails.
        if (png_image_begin_read_from_memory (&png, data, numBytes) == 0)
            return damaged ("PNG", png.message);

        const std::unique_ptr<png_image, decltype (&png_image_free)> release (&png, png_image_free);

        if (auto r = checkSize (png.width, png.height); r.failed())
            return r;

        const auto hasAlpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
        png.format = hasAlpha ? pngWithAlpha : pngOpaque;
        // 16-bit components without a gamma of their own are taken as the 8-bit ones are, as
        // JUCE's reading took them, rather than as linear light.
        png.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;

        auto decoded = makePicture (hasAlpha ? juce::Image::ARGB : juce::Image::RGB, (int) png.width, (int) png.height);

        {
            const juce::Image::BitmapData pixels (decoded, juce::Image::BitmapData::writeOnly);

            // The row stride counts components, which are bytes at 8 bits.
            if (png_image_finish_read (&png, nullptr, pixels.data, (png_int_32) pixels.lineStride, nullptr) == 0)
                return damaged ("PNG", png.message);

            // libpng gives colours not multiplied by their alpha; JUCE's ARGB is premultiplied.
            if (hasAlpha)
                for (int y = 0; y < pixels.height; ++y)
                    for (int x = 0; x < pixels.width; ++x)
                        reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y))->premultiply();
        }

        picture = decoded;
        return juce::Result::ok();
    }

    juce::Result decodeJpeg (const void* data, size_t numBytes, juce::Image& picture)
    {
        const std::unique_ptr<void, decltype (&tjDestroy)> decoder (tjInitDecompress(), tjDestroy);
        if (decoder == nullptr)
            return juce::Result::fail ("no JPEG decoder (" + juce::String (tjGetErrorStr2 (nullptr)) + ")");

        const auto* bytes = static_cast<const unsigned char*> (data);
        const auto size = (unsigned long) numBytes;
        int width = 0, height = 0, subsampling = 0, colourSpace = 0;

        if (tjDecompressHeader3 (decoder.get(), bytes, size, &width, &height, &subsampling, &colourSpace) != 0)
            return damaged ("JPEG", tjGetErrorStr2 (decoder.get()));

        if (auto r = checkSize (width, height); r.failed())
            return r;

        auto decoded = makePicture (juce::Image::RGB, width, height);

        {
            const juce::Image::BitmapData pixels (decoded, juce::Image::BitmapData::writeOnly);

            // A warning (data missing or out of place) ends the decode too: such a file is
            // damaged. A progressive file may not make the decoder run through its pixels
            // more than a few hundred times.
            if (tjDecompress2 (decoder.get(), bytes, size, pixels.data, width, pixels.lineStride, height,
                               jpegOpaque, TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS) != 0)
                return damaged ("JPEG", tjGetErrorStr2 (decoder.get()));
        }

        picture = decoded;
        return juce::Result::ok();
    }
}

juce::Result ImageReader::decode (const void* data, size_t numBytes, juce::Image& picture)
{
    picture = {};

    if (data == nullptr)
        numBytes = 0;

    if (auto r = ImageReaderDetail::checkKind (data, numBytes); r.failed())
        return r;

    if (ImageReaderDetail::isPng (data, numBytes))
        return ImageReaderDetail::decodePng (data, numBytes, picture);

    return ImageReaderDetail::decodeJpeg (data, numBytes, picture);
}

juce::Result ImageReader::read (const juce::File& file, juce::Image& picture)
{
    picture = {};

    if (auto r = BoundedFileRead::check (file, maxFileBytes); r.failed())
        return r;

    // The kind is told by the first bytes: a large file that is no picture is refused without
    // being read whole.
    {
        juce::FileInputStream in (file);
        if (in.failedToOpen())
            return juce::Result::fail (file.getFullPathName() + ": the file cannot be read");

        char head[ImageReaderDetail::signatureBytes];
        const auto got = in.read (head, (int) sizeof (head));

        if (auto r = ImageReaderDetail::checkKind (head, (size_t) juce::jmax (0, got)); r.failed())
            return juce::Result::fail (file.getFullPathName() + ": " + r.getErrorMessage());
    }

    juce::MemoryBlock data;

    if (auto r = BoundedFileRead::readWhole (file, maxFileBytes, data); r.failed())
        return r;

    if (auto r = decode (data.getData(), data.getSize(), picture); r.failed())
        return juce::Result::fail (file.getFullPathName() + ": " + r.getErrorMessage());

    return juce::Result::ok();
}

juce::Image ImageReader::load (const juce::File& file)
{
    juce::Image picture;

    if (auto r = read (file, picture); r.failed())
        juce::Logger::writeToLog ("Picture " + r.getErrorMessage() + "; not shown");

    return picture;
}
