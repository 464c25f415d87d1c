#pragma once

#include <juce_graphics/juce_graphics.h>

#include <initializer_list>
#include <vector>

/** Whole-picture pixel work for the views that fade and drift a picture of their own on every
    frame (scopes, trails, the goniometer, the ring modulator's circle scope). JUCE's general
    forms run a pixel at a time through its generic pixel iterators (Image::multiplyAllAlphas)
    or its span interpolators (Graphics::drawImageTransformed), which over a full view costs a
    large part of a frame; these are tight loops over the rows of ARGB pictures that round as
    the renderer rounds, so a picture that feeds on itself keeps the renderer's light.

    Images are ARGB (premultiplied); a target and a source must not be the same image.
    Message thread (or whichever thread owns the pictures); nothing here allocates but
    RowOccupancy::setSize. */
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

    /** Which stretches of each row of a picture may hold anything but transparent black, for
        the passes that work only where something is: a bit per group of pixels along a row
        (8 pixels, or as many more as keep a row within 64 groups). A group not marked is clear;
        a marked one may be clear too. Whoever draws into the picture marks what it drew. */
    class RowOccupancy
    {
    public:
        /** Fits a picture of this size, with nothing marked (allocates). */
        void setSize (int width, int height);

        void clear() noexcept;
        void markAll() noexcept;
        void mark (juce::Rectangle<int> area) noexcept;

        /** The groups of row y, bit n for pixels n * getGroupWidth() on. */
        juce::uint64 row (int y) const noexcept        { return rows[(size_t) y]; }
        int getGroupWidth() const noexcept             { return groupWidth; }
        int getWidth() const noexcept                  { return width; }
        int getHeight() const noexcept                 { return (int) rows.size(); }

        /** The groups that cover pixels begin...end - 1 of a row. */
        juce::uint64 groupsOf (int begin, int end) const noexcept  { return groupsOf (begin, end, groupWidth); }
        static juce::uint64 groupsOf (int begin, int end, int groupWidth) noexcept;

        /** Row y's marks become those of groups that hold anything in pixels (the picture,
            clear outside groups). */
        void markHeld (const juce::Image::BitmapData& pixels, int y, juce::uint64 groups) noexcept;

    private:
        std::vector<juce::uint64> rows;
        int width = 0, groupWidth = 8;
    };

    /** fadeUnderTransformed (smooth) for pictures that keep a RowOccupancy: the same result,
        worked out only for the groups of the target that can hold anything (those whose
        samples read a marked group of the source, and, unless fade is 0, those marked in the
        target); the target's other marked groups are cleared, and targetHolds then marks what
        the target holds. A sparse trail costs in proportion to what it holds rather than to
        the view. Pictures without a RowOccupancy of their size, and transforms that turn or
        shear, take the whole pass (and mark the whole target). */
    static void fadeUnderTransformed (juce::Image& target, RowOccupancy& targetHolds, const juce::Image& source,
                                      const RowOccupancy& sourceHolds, const juce::AffineTransform& transform,
                                      float fade, float opacity) noexcept;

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
