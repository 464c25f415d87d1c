#pragma once

#include "FrameDigest.h"

/** A layer of a live view that seldom changes (a ground of gradients, a shade under a curve),
    kept as a picture of the view's size and painted anew only when what it shows changes.
    Gradients and paths over a whole view cost several times what drawing their picture does,
    and a view of live data would otherwise paint them on every frame.

    The owner adds what the layer depends on (colours, positions) to key() and then calls draw,
    with a function that paints the layer into a clear picture; the size is part of the key.
    A layer painted opaque is kept without alpha, so it is copied rather than blended. A layer
    mostly clear (a fader's track and thumb) is better laid with drawPainted, which lays only
    the rows' stretches that hold paint. Message thread only. */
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

    /** Draws a see-through layer as draw does, laying only paintedRows of its picture: the
        renderer blends every pixel it is given, clear ones too. */
    template <typename PaintFunction>
    void drawPainted (juce::Graphics& g, int width, int height, PaintFunction&& paintLayer)
    {
        update (width, height, false, std::forward<PaintFunction> (paintLayer));
        if (! paintedKnown)
        {
            painted = paintedRows (picture);
            paintedKnown = true;
        }

        drawWithin (g, picture, painted);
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
            paintedKnown = false;
            juce::Graphics pg (picture);
            paintLayer (pg);
        }

        return picture;
    }

    const juce::Image& getPicture() const noexcept { return picture; }

    /** Where an ARGB picture holds any paint: for each run of rows whose painted pixels span
        the same columns, the rectangle of those rows and columns. */
    static juce::RectangleList<int> paintedRows (const juce::Image&);

    /** Draws `image` at g's origin, only within `area`. */
    static void drawWithin (juce::Graphics& g, const juce::Image& image, const juce::RectangleList<int>& area);

private:
    FrameDigest digest;
    juce::Image picture;
    juce::RectangleList<int> painted;
    bool paintedKnown = false;
};
