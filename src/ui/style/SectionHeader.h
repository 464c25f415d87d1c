#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Draws a section header of an editor over area in c's palette: a radial wash from the
    palette's raised panel at the middle of the top edge to its panel colour, the title in
    capitals (italic, 10 points, shortened with an ellipsis when it does not fit) and a thin
    line along the bottom. Message thread. */
void paintHeader2 (juce::Graphics& g, juce::Component* c, const juce::String& title, juce::Rectangle<float> area);
