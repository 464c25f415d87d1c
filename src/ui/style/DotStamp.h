#pragma once

#include <juce_graphics/juce_graphics.h>

/** Small round dots laid straight into the pixels of an ARGB picture, for the views that sow
    many of them on every frame (the dynamics trails): a filled ellipse through the renderer
    builds a path and an edge table for each, which costs many times the few pixels it covers.

    Message thread (or whichever thread owns the picture); nothing here allocates. */
class DotStamp
{
public:
    /** Blends colour over the pixels a disc of the given diameter centred at centre covers,
        its edge smoothed over one pixel as the renderer smooths a filled ellipse's; the parts
        outside the picture are left out. Returns the pixels it may have changed. */
    static juce::Rectangle<int> stamp (const juce::Image::BitmapData& pixels, juce::Point<float> centre, float diameter, juce::Colour colour) noexcept;
};
