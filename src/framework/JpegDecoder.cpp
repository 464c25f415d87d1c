#include "JpegDecoder.h"

#include "PictureDecoding.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

#include <jpeglib.h>

namespace JpegDecoderDetail
{
    // Rows are decoded straight into the picture's own pixels, in the order of JUCE's
    // PixelRGB where this is built (B, G, R on every machine but a Mac).
    using Opaque = juce::PixelRGB;

    static_assert (Opaque::indexG == 1 && Opaque::indexR + Opaque::indexB == 2,
                   "a PixelRGB in an order libjpeg does not write");

    constexpr auto opaqueOrder = Opaque::indexR == 0 ? JCS_EXT_RGB : JCS_EXT_BGR;

    /** libjpeg's error handling, with where to go back to and why. libjpeg leaves a decode by
        calling its error routine, which must not return. */
    struct Failure
    {
        jpeg_error_mgr manager;   // first: libjpeg hands back a pointer to it
        std::jmp_buf leave;
        char message[JMSG_LENGTH_MAX];
    };

    static_assert (std::is_standard_layout_v<Failure>);

    [[noreturn]] void leaveWith (j_common_ptr jpeg, const char* why) noexcept
    {
        auto* failure = reinterpret_cast<Failure*> (jpeg->err);
        std::snprintf (failure->message, sizeof (failure->message), "%s", why);
        std::longjmp (failure->leave, 1);
    }

    [[noreturn]] void leave (j_common_ptr jpeg) noexcept
    {
        char why[JMSG_LENGTH_MAX];
        jpeg->err->format_message (jpeg, why);
        leaveWith (jpeg, why);
    }

    /** A warning (level below 0) says that data was missing, out of place or left over, and
        that libjpeg reads on with a guess: such a file is damaged. Traces (above 0) are
        dropped rather than written to stderr. */
    void onMessage (j_common_ptr jpeg, int level) noexcept
    {
        if (level < 0)
            leave (jpeg);
    }

    void writeNothing (j_common_ptr) noexcept {}

    /** Called as the decoder reads the file; a progressive file makes it run through the whole
        picture once for each scan. */
    void countScans (j_common_ptr jpeg) noexcept
    {
        if (jpeg->is_decompressor && reinterpret_cast<j_decompress_ptr> (jpeg)->input_scan_number > JpegDecoder::maxScans)
        {
            char why[JMSG_LENGTH_MAX];
            std::snprintf (why, sizeof (why), "a progressive file of more than %d scans", JpegDecoder::maxScans);
            leaveWith (jpeg, why);
        }
    }

    /** One decode through libjpeg, in steps that an error of libjpeg's ends by a jump back
        (see PictureDecoding.h). libjpeg's state and memory are freed when this is destroyed,
        however the decode ended. */
    class Decompression
    {
    public:
        Decompression() noexcept
        {
            std::memset (&info, 0, sizeof (info));
            info.err = jpeg_std_error (&failure.manager);
            failure.manager.error_exit = leave;
            failure.manager.emit_message = onMessage;
            failure.manager.output_message = writeNothing;
            failure.message[0] = 0;
            progress.progress_monitor = countScans;
        }

        ~Decompression()
        {
            // Safe on a struct that was never created: libjpeg then holds no memory.
            jpeg_destroy_decompress (&info);
        }

        /** Reads the header (size, components, colour space) of the bytes, which must live
            as long as this. */
        bool readHeader (const void* data, size_t numBytes) noexcept
        {
            if (setjmp (failure.leave) != 0)
                return false;

            jpeg_create_decompress (&info);
            info.progress = &progress;
            jpeg_mem_src (&info, static_cast<const unsigned char*> (data), (unsigned long) numBytes);
            jpeg_read_header (&info, TRUE);
            return true;
        }

        /** Starts decoding into the given colour space; a progressive file is read through
            here, up to its last scan. */
        bool start (J_COLOR_SPACE into) noexcept
        {
            if (setjmp (failure.leave) != 0)
                return false;

            info.out_color_space = into;
            jpeg_start_decompress (&info);
            return true;
        }

        /** Decodes the next numRows rows into rows. */
        bool readRows (JSAMPROW* rows, JDIMENSION numRows) noexcept
        {
            if (setjmp (failure.leave) != 0)
                return false;

            for (JDIMENSION done = 0; done < numRows;)
            {
                const auto got = jpeg_read_scanlines (&info, rows + done, numRows - done);
                if (got == 0)
                    leaveWith (reinterpret_cast<j_common_ptr> (&info), "it ends before its last row");
                done += got;
            }

            return true;
        }

        /** Reads on to the end of the file. */
        bool finish() noexcept
        {
            if (setjmp (failure.leave) != 0)
                return false;

            jpeg_finish_decompress (&info);
            return true;
        }

        const jpeg_decompress_struct& get() const noexcept    { return info; }
        const char* why() const noexcept                       { return failure.message; }

    private:
        jpeg_decompress_struct info;
        Failure failure;
        jpeg_progress_mgr progress {};

        JUCE_DECLARE_NON_COPYABLE (Decompression)
    };

    /** The colour that inks leave on white: each of cyan, magenta and yellow takes its part
        of red, green or blue, and black takes its part of all three. The inks come as
        Adobe's programs store them, inverted (0 is full ink), as libjpeg gives them. */
    void putInks (const JSAMPLE* inks, Opaque& pixel) noexcept
    {
        const auto light = [k = (int) inks[3]] (JSAMPLE ink) { return (juce::uint8) (((int) ink * k + 127) / 255); };
        pixel.setARGB (255, light (inks[0]), light (inks[1]), light (inks[2]));
    }

    /** Decodes a CMYK file into the picture's pixels, a few rows at a time. Nearly every CMYK
        JPEG comes from a program that stores its inks inverted as Adobe's do (libjpeg marks
        them so); one without that mark is taken the same way, as ImageMagick and web browsers
        take it. */
    bool readInks (Decompression& jpeg, const juce::Image::BitmapData& pixels)
    {
        constexpr int rowsAtOnce = 8;
        const auto width = (size_t) pixels.width;
        std::vector<JSAMPLE> inks (width * 4 * rowsAtOnce);
        JSAMPROW rows[rowsAtOnce];

        for (int i = 0; i < rowsAtOnce; ++i)
            rows[i] = inks.data() + width * 4 * (size_t) i;

        for (int y = 0; y < pixels.height; y += rowsAtOnce)
        {
            const auto numRows = juce::jmin (rowsAtOnce, pixels.height - y);
            if (! jpeg.readRows (rows, (JDIMENSION) numRows))
                return false;

            for (int row = 0; row < numRows; ++row)
                for (size_t x = 0; x < width; ++x)
                    putInks (rows[row] + 4 * x, *reinterpret_cast<Opaque*> (pixels.getPixelPointer ((int) x, y + row)));
        }

        return true;
    }

    bool readColours (Decompression& jpeg, const juce::Image::BitmapData& pixels)
    {
        std::vector<JSAMPROW> rows ((size_t) pixels.height);
        for (int y = 0; y < pixels.height; ++y)
            rows[(size_t) y] = pixels.getLinePointer (y);

        return jpeg.readRows (rows.data(), (JDIMENSION) pixels.height);
    }
}

juce::Result JpegDecoder::decode (const void* data, size_t numBytes, juce::Image& picture)
{
    using namespace JpegDecoderDetail;
    Decompression jpeg;

    if (! jpeg.readHeader (data, numBytes))
        return PictureDecoding::damaged ("JPEG", jpeg.why());

    const auto& info = jpeg.get();

    if (auto r = PictureDecoding::checkSize (info.image_width, info.image_height); r.failed())
        return r;

    // libjpeg turns YCCK into CMYK but neither into RGB: that is done here.
    const auto inks = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;

    if (! jpeg.start (inks ? JCS_CMYK : opaqueOrder))
        return PictureDecoding::damaged ("JPEG", jpeg.why());

    // The rows are written into pixels of this size and layout: nothing else is taken.
    if (info.output_width != info.image_width || info.output_height != info.image_height
         || info.output_components != (inks ? 4 : 3))
        return PictureDecoding::damaged ("JPEG", "a layout the decoder does not give");

    auto decoded = PictureDecoding::makePicture (juce::Image::RGB, (int) info.image_width, (int) info.image_height);

    {
        const juce::Image::BitmapData pixels (decoded, juce::Image::BitmapData::writeOnly);

        if (! (inks ? readInks (jpeg, pixels) : readColours (jpeg, pixels)))
            return PictureDecoding::damaged ("JPEG", jpeg.why());
    }

    if (! jpeg.finish())
        return PictureDecoding::damaged ("JPEG", jpeg.why());

    picture = decoded;
    return juce::Result::ok();
}
