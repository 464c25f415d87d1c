#pragma once

#include <juce_graphics/juce_graphics.h>

/** Row loops for views that lay several kept pictures of their own together on every frame
    and hand the renderer one picture: the renderer blends a pixel at a time, which over a
    whole view costs several times what these loops (four pixels a step where the processor
    allows) do with the same arithmetic.

    Pixels are JUCE's native premultiplied ARGB words (PixelARGB::getNativeARGB). Any thread;
    nothing here allocates. */
class PixelRowBlend
{
public:
    /** Blends n pixels of above over those of below, as PixelARGB::blend does: each channel
        becomes above + below * (256 - above's alpha) / 256, saturated at 255. */
    static void over (juce::uint32* below, const juce::uint32* above, int n) noexcept;

    /** Writes n opaque pixels into a row of an RGB picture. */
    static void toRGB (juce::PixelRGB* dest, const juce::uint32* source, int n) noexcept;

    /** One row of an opaque picture laid in one pass: ground with each of the layers laid
        over it in turn, written into a row of an RGB picture. The same as copying ground,
        blending each layer with over and writing the row with toRGB; row is room for n
        pixels. */
    static void layToRGB (juce::PixelRGB* dest, const juce::uint32* ground, const juce::uint32* const* layers, int numLayers,
                          juce::uint32* row, int n) noexcept;

    /** One row of an opaque picture laid in one pass: first over an opaque ground colour, then
        second (when not null) over that, written into a row of an RGB picture. The same as
        filling a row with ground, blending first and second with over and writing it with
        toRGB. */
    static void layOverGround (juce::PixelRGB* dest, juce::uint32 ground, const juce::uint32* first,
                               const juce::uint32* second, int n) noexcept;
};
