#pragma once

#include <juce_graphics/juce_graphics.h>

/** The step of a feedback picture, a trail that fades, turns and zooms from frame to frame
    (the goniometer, the ring modulator's circle scope).

    It does in one pass over the target what fading it (Image::multiplyAllAlphas) and then
    drawing the previous picture over it through a transform (Graphics::drawImageTransformed,
    bilinear) would do, at a fraction of the cost: each pixel is read and written once, and the
    previous picture is sampled with fixed-point steps along each row. Where the transform maps
    a pixel outside the previous picture, that picture counts as transparent, so its edges fade
    out over one pixel. Message thread (any one thread; no state). */
namespace FeedbackFrame
{
    /** target = source through `transform` (source to target coordinates) at `opacity`, over
        target faded by `fade`. Both images are ARGB; they need not be of one size; target
        and source must not be the same image. Fade and opacity are clamped to 0...1 and round
        as the renderer rounds them, so a loop that feeds on itself keeps the renderer's light. */
    void fadeUnderTransformed (juce::Image& target, const juce::Image& source,
                               const juce::AffineTransform& transform, float fade, float opacity);

    /** What fadeUnderTransformed lays over the target's pixel (x, y): source through
        `transform` at `opacity`, premultiplied. For pictures that put a pixel of their own
        under that layer afterwards. */
    juce::PixelARGB overlayAt (const juce::Image& source, const juce::AffineTransform& transform, float opacity, int x, int y);

    /** `over` laid over `under` (both premultiplied). */
    juce::PixelARGB over (juce::PixelARGB over, juce::PixelARGB under) noexcept;
}
