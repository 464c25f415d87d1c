#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The light that the rhythmic effects' live views take from where they stand on the screen:
    a faint sheen from the top centre of the monitor and a glow along the four edges. Without
    a display (a snapshot in a headless run) there is no monitor and no light. Message thread. */
namespace ScreenLight
{
    /** A radial sheen of base (alpha 0.05) whose centre leans away from the monitor's top
        centre, over the whole view. */
    void paintSheen (juce::Graphics&, const juce::Component&, juce::Colour base);

    /** Four strips of at most 4 pixels along the edges: edge with its brightness set from the
        view's angle to the monitor's centre (the bottom strip from the sine of that angle),
        fading to alpha 0.1 inwards. */
    void paintEdges (juce::Graphics&, const juce::Component&, juce::Colour edge);
}
