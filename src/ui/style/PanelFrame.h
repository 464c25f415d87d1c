#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The frame of a panel-like component: a 2-pixel rectangle around it in a gradient from the
    raised-panel colour (halved) at the top to the panel colour (its hue turned a little with
    the width) at the bottom, brighter while the mouse is over it and again while it has the
    keyboard focus; `countChildren` says whether the mouse over or the focus on a child counts.
    Nothing for a component smaller than 8 pixels either way. Message thread only. */
void paintPanelFrame (juce::Graphics& g, const juce::Component& component, bool countChildren);

/** The face of a row panel: a rounded rectangle filled in the panel colour darkening (and
    turning a little in hue with the width) from left to right, outlined in the strong-panel
    colour turning likewise. Message thread only. */
void paintRowPanel (juce::Graphics& g, const juce::Component& component);

/** A raised box: `area` filled in `colour` with rounded corners, in a frame lit from the top
    left and inside it one lit from the bottom right. The light's hue turns a little from
    `hueX` to `hueX` plus the width, so that boxes side by side differ. Message thread only. */
void paintLitBox (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour colour, float hueX);
