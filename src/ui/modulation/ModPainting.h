#pragma once

#include "modulation/AutoMod.h"
#include "ui/style/FrameDigest.h"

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

    /** The face of a modulator's tile in the toolbar or the row, w x h: a rounded box in the
        modulator's colour, lighter when `highlighted`, faded while the modulator is inactive.
        Returns the ink for what is written on it. */
    juce::Colour paintTileFace (juce::Graphics& g, const AutoMod& mod, int w, int h, bool highlighted);

    /** The kind's label across a tile w wide, 12 pixels high from `top` (along the top by
        default), in `ink`, faded while the modulator is inactive. */
    void paintTileLabel (juce::Graphics& g, const AutoMod& mod, juce::Colour ink, int w, bool includeMidi, int top = 4);

    /** The font of that label. */
    juce::Font tileLabelFont();

    /** A graph's curve over the area under it, in a w x h graph: the area filled in the curve's
        colour and fading out toward `baseLine`, the curve stroked with a glow from the graph's
        middle. The curve's colour is the background's turned half way round in brightness. */
    void paintCurveAndArea (juce::Graphics& g, const juce::Path& curve, const juce::Path& area, float baseLine,
                            juce::Colour background, float w, float h);

    /** Adds what a modulator's tile shows of it to a frame digest: its kind, colour and
        switch, its latest output and, with `withTrace`, its recent output. */
    void addToDigest (FrameDigest& digest, AutoMod& mod, bool withTrace);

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
