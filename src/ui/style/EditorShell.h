#pragma once

#include "framework/MidiParam.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** What a view asks of the editor window it sits in, without knowing the editor: a view finds
    it among its parents (findParentComponentOfClass<EditorShell>). The editor's layout is the
    one. Message thread. */
class EditorShell
{
public:
    virtual ~EditorShell() = default;

    /** Opens the modulator mixer of a parameter under a control; null when the editor's
        processor owns no such mixer. The mixer owns itself on the desktop. */
    virtual juce::Component* openModMixer (MidiParam& param, juce::Component& under) = 0;

    /** Opens the account window. */
    virtual void launchAccountUI() = 0;
};
