#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Shows a dialog's content in a floating window with a title, over the editor. The window
    owns the content and deletes it when closed; the caller keeps no pointer to either.
    Without a display the content is deleted at once. Message thread only. */
void showEditorDialog (juce::Component* content, const juce::String& title);

/** The open editor dialog with a title, or null (for tests and for views that refresh one). */
juce::Component* findEditorDialog (const juce::String& title);
