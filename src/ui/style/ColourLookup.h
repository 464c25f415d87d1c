#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Reads a component's colours as juce::Component does, without what makes that costly on
    every frame: JUCE names a colour's property anew on each findColour, isColourSpecified and
    setColour, and a name is a pooled string, found under a lock among every pooled string of
    the process. Here each colour id's name is made once and kept.

    Message thread only, like the components it reads. */
class ColourLookup
{
public:
    /** The name under which a component keeps colour `colourId` among its properties. */
    static const juce::Identifier& propertyOf (int colourId);

    /** The colour the component itself holds for the id, if it holds one. */
    static std::optional<juce::Colour> ownColour (const juce::Component&, int colourId);

    /** What c.findColour (colourId, false) returns: the component's own colour, else its
        look and feel's. */
    static juce::Colour ownOrLookAndFeel (const juce::Component& c, int colourId);
};
