#pragma once

#include <juce_graphics/juce_graphics.h>

#include <initializer_list>

/** Whole-picture pixel work for the views that fade and drift a picture of their own on every
    frame (scopes, trails, the goniometer, the ring modulator's circle scope). JUCE's general
    forms run a pixel at a time through its generic pixel iterators (Image::multiplyAllAlphas)
    or its span interpolators (Graphics::drawImageTransformed), which over a full view costs a
    large part of a frame; these are tight loops over the rows of ARGB pictures that round as
    the renderer rounds, so a picture that feeds on itself keeps the renderer's light.

    Images are ARGB (premultiplied); a target and a source must not be the same image.
    Message thread (or whichever thread owns the pictures); nothing here allocates. */
class ImagePixelLoops
{
public:
    /** Multiplies every pixel's alpha (and so its premultiplied colour) by `amount`, with the
        result of Image::multiplyAllAlphas, bit for bit. */
    static void multiplyAllAlphas (juce::Image& image, float amount) noexcept;

    /** How fadeUnderTransformed reads its source: as Graphics::drawImageTransformed does at
        medium quality (bilinear, pixel centres) or at low quality (the pixel under each target
        pixel's corner). */
    enum class Resampling { smooth, nearest };

    /** One step of a picture that fades and drifts: target = source through `transform`
        (source to target coordinates) at `opacity`, over target faded by `fade`, in one pass
        that reads and writes each pixel once. The same as Image::multiplyAllAlphas (fade)
        followed by Graphics::drawImageTransformed at that opacity, except that where the
        transform maps a pixel outside the source, the source counts as transparent, so its
        edges fade out over one pixel. A fade of 1 leaves the target under the source as it is;
        0 replaces it. The images need not be of one size; fade and opacity are clamped to
        0...1. */
    static void fadeUnderTransformed (juce::Image& target, const juce::Image& source, const juce::AffineTransform& transform,
                                      float fade, float opacity, Resampling resampling = Resampling::smooth) noexcept;

    /** What fadeUnderTransformed (smooth) lays over the target's pixel (x, y): source through
        `transform` at `opacity`, premultiplied. For pictures that put a pixel of their own
        under that layer afterwards. */
    static juce::PixelARGB overlayAt (const juce::Image& source, const juce::AffineTransform& transform,
                                      float opacity, int x, int y) noexcept;

    /** `top` laid over `under` (both premultiplied). */
    static juce::PixelARGB over (juce::PixelARGB top, juce::PixelARGB under) noexcept;

    /** Blends colours[x] (premultiplied) over every pixel of column x from tops[x] down to the
        bottom of dest: the area under a curve that is one colour in each column, as a path
        filled with a horizontal gradient would cover it. tops are y positions in pixels; the
        pixel a top falls in is covered in proportion to the part of it below. Both arrays hold
        one entry per column of dest. */
    static void blendColumnsBelow (juce::Image& dest, const float* tops, const juce::PixelARGB* colours) noexcept;

    /** Blends colour (premultiplied) over the pixels of each column x of dest (ARGB) between
        the y positions tops[x] and bottoms[x] (in pixels, top above bottom; a column whose top
        is not above its bottom is left alone): the area between two curves, or a line drawn
        as a short bar in each column, as a path filled with the colour would cover it. A pixel
        the span only partly covers is blended in proportion. Both arrays hold one entry per
        column of dest. */
    static void blendColumnSpans (juce::Image& dest, const float* tops, const float* bottoms, juce::PixelARGB colour) noexcept;

    /** The same with a colour of its own for each column (colours[x], premultiplied): a line
        coloured by a horizontal gradient. */
    static void blendColumnSpans (juce::Image& dest, const float* tops, const float* bottoms, const juce::PixelARGB* colours) noexcept;

    /** A round mark: a disc of the radius filled with fill, then a ring of the thickness
        centred on its edge in outline (both premultiplied), over dest (ARGB), as
        Graphics::fillEllipse and drawEllipse draw them, each pixel covered in proportion to
        its share (measured from its centre's distance to the centre). Sub-pixel centres are
        kept. */
    static void blendRing (juce::Image& dest, juce::Point<float> centre, float radius, juce::PixelARGB fill,
                           juce::PixelARGB outline, float thickness) noexcept;

    /** Lays pictures together row by row: dest = ground with each layer laid over it in turn,
        so that the renderer then draws one picture rather than blending each layer over the
        whole view. ground and the layers are ARGB; dest is ARGB or RGB (then ground must be
        opaque, as what dest keeps has no alpha). Every picture covers at least dest's size;
        row is room for one row of dest's width. */
    static void layRows (juce::Image& dest, const juce::Image& ground, std::initializer_list<const juce::Image*> layers,
                         juce::uint32* row) noexcept;
};
