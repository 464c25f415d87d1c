#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The search field of the preset browser and the audio search panel: a label that shows a
    hint ("search") while empty, opens its editor on a single click and clears itself with a
    click on the "X" at its right end.

    An empty text always turns back into the hint, with a notification, so a listener sees a
    cleared field as the hint text and treats the hint (in any case) as "no search". A click
    into a field that shows the hint opens the editor on a single space without telling
    anyone, so the hint never reaches the editor as text to be searched for; a click on the
    "X" only clears.

    Like any label, the field commits what was typed on Return or when a click lands
    elsewhere (its editor is modal meanwhile); Return on an unchanged text calls
    onReturnUnchanged. A turn of the mouse wheel is let through to
    whatever is under the mouse, so the result lists scroll while the field is edited.

    Message thread only. */
class SearchBox : public juce::Label,
                  private juce::FocusChangeListener
{
public:
    SearchBox (const juce::String& name, const juce::String& hintText);
    ~SearchBox() override;

    const juce::String& getHintText() const noexcept { return hint; }

    /** Called when Return is pressed on a text that was not changed (a label tells its
        listeners only of changes): a search view searches again. */
    std::function<void()> onReturnUnchanged;

    /** Whether the point lies in the clear square at the right end. */
    bool isInClearSquare (juce::Point<int> localPoint) const noexcept;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool canModalEventBeSentToComponent (const juce::Component*) override;

protected:
    void textWasChanged() override;
    void editorShown (juce::TextEditor*) override;
    void editorAboutToBeHidden (juce::TextEditor*) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;

private:
    void globalFocusChanged (juce::Component*) override {}

    /** Hears every wheel turn of the desktop, to tell the next one from those already seen. */
    struct WheelWatch : juce::MouseListener
    {
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override
        {
            turnsSeen = juce::Desktop::getInstance().getMouseWheelMoveCounter();
        }

        int turnsSeen = 0;
    };

    /** Whether the field shows the hint rather than a search (the hint word, or blanks). */
    bool showsHint() const;

    juce::String hint;
    WheelWatch wheelWatch;
    bool pressedInClearSquare = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SearchBox)
};
