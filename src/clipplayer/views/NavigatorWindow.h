#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The window of a clip navigator (audio or MIDI) over its overview: the part of the clip the
    main view shows, from `start` for `width` (both as fractions of the clip), as a rounded
    translucent box in the text colour, and the navigator's 1-pixel frame. Message thread only. */
void paintNavigatorWindow (juce::Graphics& g, const juce::Component& navigator, double start, double width);
