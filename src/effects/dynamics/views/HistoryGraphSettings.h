#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class InternalPlugin;

/** What the level-history graphs (the compressor's and the Moravelle's) share of their chrome:
    the info switch and the place of the separator between history and overlay, both kept in
    the processor's settings as "infoEnabled" and "graph_separator_prop". Message thread. */
namespace HistoryGraphSettings
{
    /** Makes the button the graph's info switch: a light-blue toggle with white text that
        repaints the graph when clicked. */
    void makeInfoButton (juce::TextButton& info, juce::Component& graph);

    /** Sets the info switch from the settings and returns the separator's stored proportion.
        Settings come from a file: a proportion outside minimum … maximum is taken back into
        it, one that is not a number gives the fallback. */
    float restore (const InternalPlugin& processor, juce::Button& info, float fallback, float minimum, float maximum);

    void store (InternalPlugin& processor, const juce::Button& info, float separatorProportion);
}
