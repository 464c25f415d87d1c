#pragma once

#include <juce_graphics/juce_graphics.h>

/** What ImageReader's decoders share: how a refusal reads, the size check they make after a
    file's header and before any pixel is allocated, and the picture they decode into. Pure
    functions: any thread.

    libpng and libjpeg leave a decode on an error by a call back that must not return; the
    decoders' call backs jump (longjmp) to the step of the decode that was running, which set
    where to (setjmp) and then fails. So that the jump is sound, such a step holds nothing with
    a destructor (the jump would skip it) and reads no local after the jump that it changed
    after its setjmp (the jump may lose the change); nothing but the jump leaves the C frames. */
namespace PictureDecoding
{
    /** The most a side of a picture may have, and the most pixels it may have in all
        (32 megapixels, 8192 × 4096): far more than any picture offered to the product. */
    constexpr int maxSide = 8192;
    constexpr juce::int64 maxPixels = juce::int64 (32) * 1024 * 1024;

    inline juce::Result checkSize (juce::int64 width, juce::int64 height)
    {
        if (width >= 1 && height >= 1 && width <= maxSide && height <= maxSide
             && width * height <= maxPixels)
            return juce::Result::ok();

        return juce::Result::fail ("a picture of " + juce::String (width) + " × " + juce::String (height)
                                   + " pixels, more than the " + juce::String (maxSide)
                                   + " a side and 32 megapixels a picture may have");
    }

    /** kind: "PNG" or "JPEG"; why: the decoder's own words. */
    inline juce::Result damaged (const char* kind, const char* why)
    {
        return juce::Result::fail (juce::String ("a damaged ") + kind + " picture (" + juce::String (why) + ")");
    }

    /** A software image: its pixels are laid out as the decoders write them. */
    inline juce::Image makePicture (juce::Image::PixelFormat format, int width, int height)
    {
        return juce::Image (format, width, height, false, juce::SoftwareImageType());
    }
}
