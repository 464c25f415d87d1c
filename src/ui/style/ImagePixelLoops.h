#pragma once

#include <juce_graphics/juce_graphics.h>

/** Whole-picture pixel work for the views that fade and drift a picture of their own on every
    frame (scopes, trails). JUCE's general forms run a pixel at a time through its generic
    pixel iterators (Image::multiplyAllAlphas) or its span interpolators
    (Graphics::drawImageTransformed), which over a full view costs a large part of a frame; these
    are tight loops over the rows of ARGB pictures with the same arithmetic.

    Both images must be ARGB (premultiplied), and neither may be the other. Message thread (or
    whichever thread owns the pictures); nothing here allocates. */
class ImagePixelLoops
{
public:
    /** Multiplies every pixel's alpha (and so its premultiplied colour) by `amount`, with the
        result of Image::multiplyAllAlphas, bit for bit. */
    static void multiplyAllAlphas (juce::Image& image, float amount) noexcept;

    /** Blends `source`, taken through `transform` (source to destination coordinates), over
        `dest` at `opacity`, as Graphics::drawImageTransformed does: destination pixels whose
        centres fall outside the transformed source are left alone; inside, the source is read
        bilinearly (smooth) or at the nearest pixel, clamped at its edges. */
    static void blendTransformed (juce::Image& dest, const juce::Image& source,
                                  const juce::AffineTransform& transform, float opacity, bool smooth) noexcept;

    /** Blends colours[x] (premultiplied) over every pixel of column x from tops[x] down to the
        bottom of dest: the area under a curve that is one colour in each column, as a path
        filled with a horizontal gradient would cover it. tops are y positions in pixels; the
        pixel a top falls in is covered in proportion to the part of it below. Both arrays hold
        one entry per column of dest. */
    static void blendColumnsBelow (juce::Image& dest, const float* tops, const juce::PixelARGB* colours) noexcept;
};
