#pragma once

#include "FrameDigest.h"

/** A layer of a live view that seldom changes (a ground of gradients, a shade under a curve),
    kept as a picture of the view's size and painted anew only when what it shows changes.
    Gradients and paths over a whole view cost several times what drawing their picture does,
    and a view of live data would otherwise paint them on every frame.

    The owner adds what the layer depends on (colours, positions) to key() and then calls draw,
    with a function that paints the layer into a clear picture; the size is part of the key.
    A layer painted opaque is kept without alpha, so it is copied rather than blended.
    Message thread only. */
class StaticLayer
{
public:
    /** What the layer shows: add the values it depends on before each draw. */
    FrameDigest& key() noexcept { return digest; }

    /** Draws the layer at g's origin, painting it anew with paintLayer (juce::Graphics&) first
        when the key or the size differ from the last draw's. */
    template <typename PaintFunction>
    void draw (juce::Graphics& g, int width, int height, bool opaque, PaintFunction&& paintLayer)
    {
        g.drawImageAt (update (width, height, opaque, std::forward<PaintFunction> (paintLayer)), 0, 0);
    }

    /** Brings the picture up to date as draw does, without drawing it, for an owner that lays
        it together with others itself. */
    template <typename PaintFunction>
    const juce::Image& update (int width, int height, bool opaque, PaintFunction&& paintLayer)
    {
        digest.add (width).add (height).add (opaque);
        if (digest.changed() || picture.isNull())
        {
            picture = juce::Image (opaque ? juce::Image::RGB : juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true);
            juce::Graphics pg (picture);
            paintLayer (pg);
        }

        return picture;
    }

    const juce::Image& getPicture() const noexcept { return picture; }

private:
    FrameDigest digest;
    juce::Image picture;
};
