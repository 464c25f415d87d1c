#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SettingsWindow;

/** Shows a dialog's content in a settings window with a title, inside a Screen overlay over
    the editor. The window owns the content and deletes it when closed; the caller keeps no
    pointer to either. Without a display the content is deleted at once. Message thread only. */
void showEditorDialog (juce::Component* content, const juce::String& title);

/** The open editor dialog with a title, inside its overlay or on the desktop, or null (for
    tests and for views that refresh one). */
SettingsWindow* findEditorDialog (const juce::String& title);

/** Closes the dialog that shows the content, deleting the content with it, once the current
    message has been handled. Does nothing for content that is in no dialog. */
void closeEditorDialogOf (juce::Component& content);
