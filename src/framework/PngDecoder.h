#pragma once

#include <juce_graphics/juce_graphics.h>

/** ImageReader's decoder of PNG pictures, through libpng's regular interface with its
    transformations to 8-bit RGB or RGBA (the simplified interface takes row 0 of an
    interlaced 16-bit picture with alpha or grey from another row).

    A decode ends on libpng's first error (a critical chunk damaged or unknown, pixels that do
    not inflate or run short); a damaged ancillary chunk is skipped, as libpng skips it, and so
    is every ancillary chunk but the few that change what is shown. The chunks' lengths are
    checked against the file before libpng reads any, and the declared size before any pixel
    is allocated.

    A picture of a gamma of its own is shown in sRGB; 16-bit components are rounded to 8 bits
    as sRGB ones. ARGB (premultiplied) when the PNG has an alpha channel or a transparent
    colour, otherwise RGB.

    Pure function of its input: any thread. */
struct PngDecoder
{
    /** The picture that the PNG's bytes hold; fails with the reason, the picture then being
        left as it was. */
    static juce::Result decode (const void* data, size_t numBytes, juce::Image& picture);
};
