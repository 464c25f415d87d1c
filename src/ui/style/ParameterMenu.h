#pragma once

#include "CustomMenuItem.h"
#include "framework/MidiParam.h"

#include <juce_gui_basics/juce_gui_basics.h>

class StyleSheet;

/** The parameter menu a right-click opens on any control of a parameter: "Midi Learn" (add a
    trigger, clear the triggers, the learned ones listed), the beat and pitch quantisations the
    parameter offers with its base key, "Mix Mods" (the modulator mixer of the parameter, in
    the editor the control sits in) and "Invert".

    Item ids are the system's one scheme, so a menu that nests this one under an offset can
    hand the result back here after taking the offset off. Message thread only. */
class ParameterMenu
{
public:
    /** Learned triggers are listed under ids of their own, from here up: choosing one does
        nothing, they only show what is mapped. */
    static constexpr int learnedTriggerIdBase = 70000;
    static constexpr int mixModsItemId = 11;
    static constexpr int invertItemId = 12;

    /** The menu for p; icons come from the look-and-feel of `styleSource`. */
    static juce::PopupMenu build (MidiParam& p, const juce::Component& styleSource);

    /** Appends the same items to a menu that has more of its own. */
    static void addItems (juce::PopupMenu& menu, MidiParam& p, const juce::Component& styleSource);

    /** Carries out result (0 or less: dismissed) for p. "Mix Mods" opens the mixer under
        `from` for the processor of the editor `from` sits in; outside an editor, or for a
        parameter that editor's processor does not own, nothing opens. Returns whether the
        result was one of this menu's. */
    static bool handleResult (int result, MidiParam& p, juce::Component& from);

    /** Opens the modulator mixer of p under `from` (see handleResult); returns it, or null
        when none opens. */
    static juce::Component* openModMixer (MidiParam& p, juce::Component& from);

    /** One of the style's icons, copied for a menu item; null without the system's style. */
    static std::unique_ptr<juce::Drawable> iconCopy (const juce::Component& styleSource,
                                                     juce::DrawablePath StyleSheet::* icon);

    /** A menu row with one of the style's icons and a text, tinted as ticked when asked. */
    static std::unique_ptr<CustomMenuItem> iconRow (const juce::Component& styleSource,
                                                    juce::DrawablePath StyleSheet::* icon,
                                                    const juce::String& text, bool ticked = false);

private:
    ParameterMenu() = delete;
};
