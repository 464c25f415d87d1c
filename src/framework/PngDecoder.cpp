#include "PngDecoder.h"

#include "PictureDecoding.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include <png.h>

namespace PngDecoderDetail
{
    // Rows are decoded straight into the picture's own pixels, so libpng is asked for the
    // byte order of JUCE's pixel types where this is built (PixelARGB is B, G, R, A in memory
    // on a little-endian machine; PixelRGB is B, G, R on every machine but a Mac).
    using Opaque = juce::PixelRGB;
    using WithAlpha = juce::PixelARGB;

    static_assert (Opaque::indexG == 1 && Opaque::indexR + Opaque::indexB == 2,
                   "a PixelRGB in an order libpng does not write");
    static_assert ((WithAlpha::indexA == 0 || WithAlpha::indexA == 3) && WithAlpha::indexG * 2 == WithAlpha::indexR + WithAlpha::indexB,
                   "a PixelARGB in an order libpng does not write");

    constexpr bool alphaFirst = WithAlpha::indexA == 0;

    /** Whether blue comes before red in the picture's pixels. */
    constexpr bool blueFirst (bool withAlpha) noexcept
    {
        return withAlpha ? WithAlpha::indexB < WithAlpha::indexR : Opaque::indexB < Opaque::indexR;
    }

    /** Whether the chunks, up to the end chunk, lie within the bytes. libpng takes the memory
        for a chunk as its length field says before it reads the chunk, so that a few hundred
        bytes could make it take gigabytes. */
    bool chunksFit (const void* data, size_t numBytes) noexcept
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

    /** The ancillary chunks read besides the transparency (which libpng always reads): those
        that say the gamma. The others are skipped unread, a compressed text among them. */
    const png_byte gammaChunks[] = { 'g', 'A', 'M', 'A', 0,
                                     's', 'R', 'G', 'B', 0 };

    struct Source
    {
        const png_byte* bytes;
        size_t size, at;
    };

    void readFromMemory (png_structp png, png_bytep into, size_t numBytes)
    {
        auto& source = *static_cast<Source*> (png_get_io_ptr (png));

        if (numBytes > source.size - source.at)
            png_error (png, "cut short");

        std::memcpy (into, source.bytes + source.at, numBytes);
        source.at += numBytes;
    }

    constexpr size_t messageSize = 200;

    /** libpng's error routine, which must not return: it keeps the reason and goes back to
        the step that was running. */
    [[noreturn]] void leave (png_structp png, png_const_charp why)
    {
        std::snprintf (static_cast<char*> (png_get_error_ptr (png)), messageSize, "%s", why);
        png_longjmp (png, 1);
    }

    /** A warning is of something libpng mends or skips. */
    void ignore (png_structp, png_const_charp) {}

    /** A PNG read by libpng's regular interface, in steps that libpng's error routine ends by
        a jump back (see PictureDecoding.h). What libpng holds is freed when this is
        destroyed, whichever step failed. */
    class Decompression
    {
    public:
        /** The bytes must live as long as this. */
        Decompression (const void* data, size_t numBytes) noexcept
            : source { static_cast<const png_byte*> (data), numBytes, 0 }
        {
        }

        ~Decompression()
        {
            if (png != nullptr)
                png_destroy_read_struct (&png, info != nullptr ? &info : nullptr, nullptr);
        }

        /** Reads the chunks before the pixels: the header, the palette and the few others read. */
        bool readHeader() noexcept
        {
            png = png_create_read_struct (PNG_LIBPNG_VER_STRING, message, leave, ignore);
            info = png != nullptr ? png_create_info_struct (png) : nullptr;

            if (info == nullptr)
            {
                std::snprintf (message, messageSize, "no memory for the decoder");
                return false;
            }

            if (setjmp (png_jmpbuf (png)) != 0)
                return false;

            png_set_read_fn (png, &source, readFromMemory);
            png_set_keep_unknown_chunks (png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
            png_set_keep_unknown_chunks (png, PNG_HANDLE_CHUNK_AS_DEFAULT, gammaChunks, (int) sizeof (gammaChunks) / 5);
            png_read_info (png, info);
            return true;
        }

        png_uint_32 getWidth() const noexcept    { return png_get_image_width (png, info); }
        png_uint_32 getHeight() const noexcept   { return png_get_image_height (png, info); }

        /** Whether the pixels have an alpha channel or a transparent colour. */
        bool hasAlpha() const noexcept
        {
            return (png_get_color_type (png, info) & PNG_COLOR_MASK_ALPHA) != 0
                || png_get_valid (png, info, PNG_INFO_tRNS) != 0;
        }

        /** Asks for rows of 8-bit components in the order of the picture's pixels (ARGB with
            alpha, else RGB): palettes, grey and fewer bits expanded, a transparent colour
            made alpha, 16 bits rounded to 8, a gamma of the file's own turned into sRGB's. */
        bool prepare (bool withAlpha) noexcept
        {
            if (setjmp (png_jmpbuf (png)) != 0)
                return false;

            png_set_expand (png);
            png_set_scale_16 (png);
            png_set_gray_to_rgb (png);
            png_set_alpha_mode (png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);

            if (blueFirst (withAlpha))
                png_set_bgr (png);

            if (withAlpha && alphaFirst)
                png_set_swap_alpha (png);

            png_set_interlace_handling (png);
            png_read_update_info (png, info);
            return true;
        }

        /** Whether prepare() gives rows of the picture's pixels, width a row. */
        bool givesPixelsOf (int bytesPerPixel) const noexcept
        {
            return png_get_bit_depth (png, info) == 8 && png_get_channels (png, info) == bytesPerPixel
                && png_get_rowbytes (png, info) == (size_t) getWidth() * (size_t) bytesPerPixel;
        }

        /** Decodes every row (every pass of an interlaced picture) into rows. */
        bool readRows (png_bytepp rows) noexcept
        {
            if (setjmp (png_jmpbuf (png)) != 0)
                return false;

            png_read_image (png, rows);
            return true;
        }

        const char* why() const noexcept   { return message; }

    private:
        Source source;
        png_structp png = nullptr;
        png_infop info = nullptr;
        char message[messageSize] {};

        JUCE_DECLARE_NON_COPYABLE (Decompression)
    };
}

juce::Result PngDecoder::decode (const void* data, size_t numBytes, juce::Image& picture)
{
    using namespace PngDecoderDetail;

    if (! chunksFit (data, numBytes))
        return PictureDecoding::damaged ("PNG", "cut short: its chunks run past its end");

    Decompression png (data, numBytes);

    if (! png.readHeader())
        return PictureDecoding::damaged ("PNG", png.why());

    if (auto r = PictureDecoding::checkSize (png.getWidth(), png.getHeight()); r.failed())
        return r;

    const auto withAlpha = png.hasAlpha();

    if (! png.prepare (withAlpha))
        return PictureDecoding::damaged ("PNG", png.why());

    // The rows are written into pixels of this size and layout: nothing else is taken.
    if (! png.givesPixelsOf (withAlpha ? 4 : 3))
        return PictureDecoding::damaged ("PNG", "a layout the decoder does not give");

    auto decoded = PictureDecoding::makePicture (withAlpha ? juce::Image::ARGB : juce::Image::RGB, (int) png.getWidth(), (int) png.getHeight());

    {
        const juce::Image::BitmapData pixels (decoded, juce::Image::BitmapData::writeOnly);
        std::vector<png_bytep> rows ((size_t) pixels.height);

        for (int y = 0; y < pixels.height; ++y)
            rows[(size_t) y] = pixels.getLinePointer (y);

        if (! png.readRows (rows.data()))
            return PictureDecoding::damaged ("PNG", png.why());

        // libpng gives colours not multiplied by their alpha; JUCE's ARGB is premultiplied.
        if (withAlpha)
            for (int y = 0; y < pixels.height; ++y)
                for (int x = 0; x < pixels.width; ++x)
                    reinterpret_cast<WithAlpha*> (pixels.getPixelPointer (x, y))->premultiply();
    }

    picture = decoded;
    return juce::Result::ok();
}
