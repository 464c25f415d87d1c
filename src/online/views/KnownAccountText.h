#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The text an editor of the account's info shows as the account holds it, kept with the
    editor. The account views send an editor's text when the editor loses the focus, which it
    also does when the picture's chooser opens: only an edited text is sent. Message thread. */
namespace KnownAccountText
{
    inline const juce::Identifier property { "knownAccountText" };

    /** Shows what the account holds (with a change message, as an edit sends). */
    inline void show (juce::TextEditor& editor, const juce::String& text)
    {
        editor.setText (text, true);
        editor.getProperties().set (property, text);
    }

    inline bool isEdited (const juce::TextEditor& editor)
    {
        return editor.getText() != editor.getProperties()[property].toString();
    }

    /** Takes the editor's text as the account's, once it is sent. */
    inline void markSent (juce::TextEditor& editor)
    {
        editor.getProperties().set (property, editor.getText());
    }
}
