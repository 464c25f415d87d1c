#pragma once

#include "modulation/AutoMod.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Drawing shared by the modulation views. Message thread only. */
namespace ModPainting
{
    /** A modulator runs only while enabled and of a kind. */
    inline bool isActive (const AutoMod& mod) noexcept { return mod.enabled.load() && mod.getType() != AutoMod::NONE; }

    /** The short label of a kind ("LFO", "ENV", ...); MIDI only when asked, empty slots none. */
    juce::String kindLabel (int kind, bool includeMidi);

    /** The sheen over a graph: a faint radial light whose focus follows where the component
        sits on its screen, so it moves when the window moves. */
    void paintShine (juce::Graphics& g, juce::Component* c);

    /** Darkened bands along the four edges, their depth toned by the component's place on
        its screen. */
    void paintEdgeShading (juce::Graphics& g, juce::Component& c);

    /** A modulator's recent output as a line: values negated (up is positive), the vertical
        fit always spanning -1 to 1, squeezed into `area`. Draws nothing for fewer than two
        values or an empty area. */
    void paintOutputTrace (juce::Graphics& g, const juce::Array<float>& values, juce::Rectangle<float> area,
                           juce::Colour colour);

    /** How long a control of a modulator row or toolbar takes to fade out. */
    constexpr int controlFadeMs = 500;

    /** Fades a visible control out over controlFadeMs; a hidden one stays as it is. */
    void fadeOut (juce::Component& c);

    /** Stops any fade and shows (or hides) the control at full opacity at once. */
    void showAtOnce (juce::Component& c, bool shouldShow = true);

    /** The monitor area holding the component; its top-level window's bounds without a display. */
    juce::Rectangle<int> monitorAreaOf (const juce::Component& c);
}

/** The sheen painter, under the name the graphs of the system know it by. */
inline void paintShine (juce::Graphics& g, juce::Component* c) { ModPainting::paintShine (g, c); }
