#pragma once

#include <juce_graphics/juce_graphics.h>

/** ImageReader's decoder of JPEG pictures, through libjpeg's own interface, which reads every
    file the format allows: any sampling factors a decoder can upsample, grey, YCbCr and RGB,
    and the CMYK and YCCK of print work, shown in RGB.

    A decode ends on libjpeg's first error or warning (data missing, out of place or left
    over): such a file is damaged and is refused, never shown with the decoder's guesses. The
    declared size is checked before any pixel is allocated, and a progressive file may not
    have more than maxScans scans, each of which the decoder runs through the whole picture for.

    Pure function of its input: any thread. */
struct JpegDecoder
{
    static constexpr int maxScans = 500;

    /** The picture (RGB) that the JPEG's bytes hold; fails with the reason, the picture then
        being left as it was. */
    static juce::Result decode (const void* data, size_t numBytes, juce::Image& picture);
};
