#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What the preset browser's views paint alike: the frame of search fields and pack tiles and
    the picture a dragged result shows, in the style sheet's colours. Message thread. */
namespace BrowserPaint
{
    /** The frame of a search field or a pack tile: a 2-pixel gradient rectangle around the
        component, brighter while the mouse is over it and again while it has the focus.
        Nothing for a component smaller than 8 pixels either way. */
    void paintBorder (juce::Graphics&, juce::Component*);

    /** The 200 x 20 picture a dragged result shows: a rounded panel with the label. */
    juce::Image makeDragImage (const juce::String& label, const juce::Component& source);
}
