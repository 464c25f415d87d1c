#pragma once

#include "PictureDecoding.h"

/** Reads every picture that comes from outside the product: the service's pictures, ads and
    pack images, profile pictures from the service or from the user's own disk, an effect's
    picture of its space. Pictures the product ships itself may go through JUCE's loaders.

    The kind is taken from the content, never from the name: PNG and JPEG are read (by
    PngDecoder and JpegDecoder), anything else (GIF included) is refused. A decode ends on the
    decoder's first error, so a damaged picture is refused, never read on past its fault. The
    declared width and height are checked before any pixel is allocated, so a small file
    cannot ask for gigabytes.

    A picture read here is what JUCE's loaders gave for a sound file: a software image, ARGB
    (premultiplied) when the PNG has an alpha channel or a transparent colour, otherwise RGB.
    What those loaders could not show is shown as ImageMagick shows it: interlaced 16-bit
    PNGs, CMYK and YCCK JPEGs of print work, JPEGs of any sampling factors.

    Pure functions of their input: any thread. */
struct ImageReader
{
    /** The most a side of a picture may have, and the most pixels it may have in all. */
    static constexpr int maxSide = PictureDecoding::maxSide;
    static constexpr juce::int64 maxPixels = PictureDecoding::maxPixels;

    /** The largest file read: a picture within the limits above stored without compression
        at 16 bits per component with alpha, the most room any PNG of that size can take. */
    static constexpr juce::int64 maxFileBytes = maxPixels * 8;

    /** The picture in the file, or a null image when it cannot be shown, whose reason
        (naming the file) is written to the log. */
    static juce::Image load (const juce::File& file);

    /** The picture in the file; fails, with a reason that names the file, when the file
        cannot be read or holds no picture that can be shown (picture is then null). */
    static juce::Result read (const juce::File& file, juce::Image& picture);

    /** The picture that the bytes hold; fails with the reason when they hold no picture
        that can be shown (picture is then null). */
    static juce::Result decode (const void* data, size_t numBytes, juce::Image& picture);
};
