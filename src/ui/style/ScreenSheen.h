#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The faint light views take from where they stand on the screen: a radial sheen of a base
    colour (alpha 0.05 at most) whose centre leans away from the top centre of the monitor
    the view is on. Without a display (a snapshot in a headless run) there is no monitor and
    no light.

    A view that repaints often keeps one of these and calls paintCached: the sheen is drawn
    into a picture only when the view moves on the screen, changes size or colour, and the
    picture is laid over the view on every paint, which costs a fraction of the gradient.
    Message thread. */
class ScreenSheen
{
public:
    /** Fills the whole of g with the sheen, lit as for `lightFrom` where it stands now. */
    static void paint (juce::Graphics& g, const juce::Component& lightFrom, juce::Colour base);

    /** The same over an area of `size` from g's origin, from the kept picture. */
    void paintCached (juce::Graphics& g, const juce::Component& lightFrom, juce::Colour base, juce::Point<int> size);

    /** The kept picture of `size` (ARGB), painted anew first when the view moved on the screen,
        the size or the colour changed, for an owner that lays it over its own pixels. */
    const juce::Image& getPicture (const juce::Component& lightFrom, juce::Colour base, juce::Point<int> size);

private:
    juce::Image picture;
    juce::Rectangle<int> litFrom;
    juce::Colour litColour;
};
