#pragma once

// Pictures as damaged or hostile downloads and files are: sound PNG and JPEG files as JUCE
// writes them (progressive JPEGs as libjpeg writes them), then edited byte by byte (chunks and
// markers that lie, sizes no picture has, files cut short), and a GIF. Each is small and named
// by what is wrong with it.

#include "Crc32.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace lumenara::test::hostile
{
    /** A picture whose every pixel differs from its neighbours; with alpha, its alpha runs
        from opaque at the left to clear at the right. */
    inline juce::Image testPicture (juce::Image::PixelFormat format, int w, int h)
    {
        juce::Image image (format, w, h, true);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const auto colour = juce::Colour ((juce::uint8) (x * 255 / juce::jmax (1, w - 1)),
                                                  (juce::uint8) (y * 255 / juce::jmax (1, h - 1)),
                                                  (juce::uint8) ((x * 7 + y * 13) & 0xff));
                const auto alpha = format == juce::Image::ARGB ? 1.0f - (float) x / (float) juce::jmax (1, w - 1) : 1.0f;
                image.setPixelAt (x, y, colour.withAlpha (alpha));
            }
        return image;
    }

    inline juce::MemoryBlock png (const juce::Image& image)
    {
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (image, out);
        return out.getMemoryBlock();
    }

    inline juce::MemoryBlock jpeg (const juce::Image& image)
    {
        juce::MemoryOutputStream out;
        juce::JPEGImageFormat format;
        format.setQuality (0.9f);
        format.writeImageToStream (image, out);
        return out.getMemoryBlock();
    }

    /** The picture's RGB pixels as a progressive JPEG written by libjpeg (JUCE's writer makes
        baseline files only): 4:2:0 at quality 90, in libjpeg's usual scans or in those of the
        script given. */
    inline juce::MemoryBlock progressiveJpeg (const juce::Image& image, const std::vector<jpeg_scan_info>& script = {})
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        jpeg_compress_struct info {};
        jpeg_error_mgr errors {};
        info.err = jpeg_std_error (&errors);   // an error (none for a sound script) ends the program
        jpeg_create_compress (&info);

        unsigned char* compressed = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest (&info, &compressed, &size);

        info.image_width = (JDIMENSION) pixels.width;
        info.image_height = (JDIMENSION) pixels.height;
        info.input_components = 3;
        info.in_color_space = juce::PixelRGB::indexR == 0 ? JCS_EXT_RGB : JCS_EXT_BGR;
        jpeg_set_defaults (&info);
        jpeg_set_quality (&info, 90, TRUE);
        jpeg_simple_progression (&info);

        if (! script.empty())
        {
            info.scan_info = script.data();
            info.num_scans = (int) script.size();
        }

        jpeg_start_compress (&info, TRUE);
        while (info.next_scanline < info.image_height)
        {
            JSAMPROW row = pixels.getLinePointer ((int) info.next_scanline);
            jpeg_write_scanlines (&info, &row, 1);
        }
        jpeg_finish_compress (&info);
        jpeg_destroy_compress (&info);

        juce::MemoryBlock bytes (compressed, size);
        std::free (compressed);
        return bytes;
    }

    struct PngChunk
    {
        juce::String type;
        juce::MemoryBlock data;
        bool rightCrc = true;
        juce::int64 claimedSize = -1;   // the length field; -1 for the true length
    };

    inline std::vector<PngChunk> pngChunks (const juce::MemoryBlock& file)
    {
        std::vector<PngChunk> chunks;
        juce::MemoryInputStream in (file, false);
        in.skipNextBytes (8);
        while (in.getNumBytesRemaining() >= 12)
        {
            const auto size = (size_t) (juce::uint32) in.readIntBigEndian();
            char type[5] = {};
            in.read (type, 4);
            PngChunk chunk { type, {} };
            in.readIntoMemoryBlock (chunk.data, (ssize_t) size);
            in.skipNextBytes (4);
            chunks.push_back (chunk);
        }
        return chunks;
    }

    inline juce::MemoryBlock pngFromChunks (const std::vector<PngChunk>& chunks)
    {
        juce::MemoryOutputStream out;
        out.write ("\x89PNG\r\n\x1a\n", 8);
        for (const auto& c : chunks)
        {
            juce::MemoryOutputStream guarded;
            guarded.write (c.type.toRawUTF8(), 4);
            guarded.write (c.data.getData(), c.data.getSize());

            out.writeIntBigEndian ((int) (c.claimedSize >= 0 ? c.claimedSize : (juce::int64) c.data.getSize()));
            out.write (guarded.getData(), guarded.getDataSize());
            const auto crc = crc32 (guarded.getData(), guarded.getDataSize());   // over the type and the data
            out.writeIntBigEndian ((int) (c.rightCrc ? crc : ~crc));
        }
        return out.getMemoryBlock();
    }

    /** The PNG with each chunk of the type passed through edit (which may also drop it by
        clearing its type). */
    template <typename Edit>
    juce::MemoryBlock pngEdited (const juce::MemoryBlock& file, const juce::String& type, Edit&& edit)
    {
        std::vector<PngChunk> kept;
        for (auto chunk : pngChunks (file))
        {
            if (chunk.type == type)
                edit (chunk);
            if (chunk.type.isNotEmpty())
                kept.push_back (chunk);
        }
        return pngFromChunks (kept);
    }

    /** The PNG with one more chunk in front of its pixels. */
    inline juce::MemoryBlock pngWithChunkBeforePixels (const juce::MemoryBlock& file, const PngChunk& extra)
    {
        std::vector<PngChunk> chunks;
        for (const auto& chunk : pngChunks (file))
        {
            if (chunk.type == "IDAT" && (chunks.empty() || chunks.back().type != "IDAT"))
                chunks.push_back (extra);
            chunks.push_back (chunk);
        }
        return pngFromChunks (chunks);
    }

    /** The PNG with its header declaring another size (its pixels stay what they were). */
    inline juce::MemoryBlock pngDeclaring (const juce::MemoryBlock& file, juce::uint32 w, juce::uint32 h)
    {
        return pngEdited (file, "IHDR", [w, h] (PngChunk& c)
        {
            auto* d = static_cast<juce::uint8*> (c.data.getData());
            for (int i = 0; i < 4; ++i)
            {
                d[i] = (juce::uint8) (w >> (24 - 8 * i));
                d[4 + i] = (juce::uint8) (h >> (24 - 8 * i));
            }
        });
    }

    /** A PNG of the colour type and bit depth given, its pixels random bytes, each row
        unfiltered; extra chunks (a palette, a transparent colour) stand before the pixels. */
    inline juce::MemoryBlock rawPng (int colourType, int bitDepth, int w, int h, std::vector<PngChunk> chunks = {})
    {
        const int channels[] = { 1, 0, 3, 1, 2, 0, 4 };
        const auto rowBytes = (w * channels[colourType] * bitDepth + 7) / 8;

        juce::MemoryOutputStream ihdr;
        ihdr.writeIntBigEndian (w);
        ihdr.writeIntBigEndian (h);
        for (const auto field : { bitDepth, colourType, 0, 0, 0 })
            ihdr.writeByte ((char) field);

        juce::Random random (colourType * 100 + bitDepth);
        juce::MemoryOutputStream pixels;
        {
            juce::GZIPCompressorOutputStream zlib (pixels);
            for (int y = 0; y < h; ++y)
            {
                zlib.writeByte (0);
                for (int i = 0; i < rowBytes; ++i)
                    zlib.writeByte ((char) random.nextInt (colourType == 3 ? 4 : 256));
            }
        }

        chunks.insert (chunks.begin(), { "IHDR", ihdr.getMemoryBlock() });
        chunks.push_back ({ "IDAT", pixels.getMemoryBlock() });
        chunks.push_back ({ "IEND", {} });
        return pngFromChunks (chunks);
    }

    /** Where the JPEG's frame header (SOF0, as JUCE writes) begins, at its marker; -1 if none. */
    inline int jpegFrameHeader (const juce::MemoryBlock& file)
    {
        const auto* d = static_cast<const juce::uint8*> (file.getData());
        for (size_t i = 2; i + 4 <= file.getSize();)
        {
            if (d[i] != 0xff)
                return -1;
            if (d[i + 1] == 0xc0)
                return (int) i;
            i += 2 + (size_t) ((d[i + 2] << 8) | d[i + 3]);
        }
        return -1;
    }

    /** The JPEG with its frame header declaring another size. */
    inline juce::MemoryBlock jpegDeclaring (juce::MemoryBlock file, int w, int h)
    {
        if (const auto at = jpegFrameHeader (file); at >= 0)
        {
            auto* d = static_cast<juce::uint8*> (file.getData()) + at;
            d[5] = (juce::uint8) (h >> 8);
            d[6] = (juce::uint8) h;
            d[7] = (juce::uint8) (w >> 8);
            d[8] = (juce::uint8) w;
        }
        return file;
    }

    /** The JPEG with its components' sampling factors (horizontal in the high four bits,
        vertical in the low four) set to the first factors and the others to the second. */
    inline juce::MemoryBlock jpegSampling (juce::MemoryBlock file, juce::uint8 first, juce::uint8 others)
    {
        if (const auto at = jpegFrameHeader (file); at >= 0)
        {
            auto* d = static_cast<juce::uint8*> (file.getData()) + at;
            for (int component = 0; component < d[9]; ++component)
                d[11 + 3 * component] = component == 0 ? first : others;
        }
        return file;
    }

    inline juce::MemoryBlock firstBytes (const juce::MemoryBlock& file, size_t bytes)
    {
        return { file.getData(), juce::jmin (bytes, file.getSize()) };
    }

    /** A sound GIF of one red pixel. */
    inline juce::MemoryBlock gif()
    {
        static const juce::uint8 bytes[] = { 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0,
                                             0xff, 0, 0, 0, 0, 0,
                                             0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0,
                                             2, 2, 0x44, 0x01, 0, 0x3b };
        return { bytes, sizeof (bytes) };
    }
}
