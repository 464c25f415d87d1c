/*
 * Turns a JUCE label into a search field with a hint and a clear square. A press either clears the
 * text at the right end or lets the label open its editor on release, and textWasChanged puts the
 * hint back whenever the text becomes empty. While the editor is open, a global mouse listener
 * keeps up with the desktop's wheel counter, so canModalEventBeSentToComponent can let wheel turns
 * past the modal editor. editorShown and editorAboutToBeHidden add and remove that listener as a
 * pair.
 */
#include "SearchBox.h"

#include "BrowserPaint.h"
#include "ui/style/StyleSheet.h"

#include <utility>

SearchBox::SearchBox (const juce::String& name, const juce::String& hintText)
    : juce::Label (name, hintText), hint (hintText)
{
    setJustificationType (juce::Justification::centred);
    setEditable (true, false, false);
    setBorderSize (juce::BorderSize<int> (4));
    setColour (juce::Label::textColourId, findColour (StyleSheet::textColourId));
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

SearchBox::~SearchBox()
{
    // The field can be destroyed with its editor still open, so the watch is taken off here as
    // well; the desktop would otherwise keep a pointer to a dead listener.
    juce::Desktop::getInstance().removeGlobalMouseListener (&wheelWatch);
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

bool SearchBox::canModalEventBeSentToComponent (const juce::Component*)
{
    // The desktop counts a wheel turn before it hands it out; the watch catches up after.
    return juce::Desktop::getInstance().getMouseWheelMoveCounter() != wheelWatch.turnsSeen;
}

bool SearchBox::isInClearSquare (juce::Point<int> p) const noexcept
{
    // In a field 140 wide and 24 high the square starts after x = 116: it is as wide as the field
    // is high, like the "X" drawn in paint().
    return p.x > getWidth() - getHeight();
}

void SearchBox::mouseDown (const juce::MouseEvent& e)
{
    pressedInClearSquare = isInClearSquare (e.getPosition()) && ! showsHint();

    if (pressedInClearSquare)
    {
        setText ({}, juce::sendNotificationSync);
        return;
    }

    // A space rather than an empty text: an empty one would make textWasChanged bring the hint
    // straight back.
    if (getText() == hint)
        setText (" ", juce::dontSendNotification);

    juce::Label::mouseDown (e);
}

void SearchBox::mouseUp (const juce::MouseEvent& e)
{
    // The "X" clears the search and leaves the field closed.
    if (! std::exchange (pressedInClearSquare, false))
        juce::Label::mouseUp (e);
}

void SearchBox::textWasChanged()
{
    if (getText().isEmpty())
        setText (hint, juce::sendNotificationSync);
}

void SearchBox::editorShown (juce::TextEditor* editor)
{
    // The wheel is watched only while the field is edited (and modal): JUCE polls the pointer
    // for as long as any listener of the whole desktop is registered.
    wheelWatch.turnsSeen = juce::Desktop::getInstance().getMouseWheelMoveCounter();
    juce::Desktop::getInstance().addGlobalMouseListener (&wheelWatch);

    editor->setColour (juce::TextEditor::backgroundColourId, findColour (StyleSheet::backgroundColourId));
    editor->setColour (juce::TextEditor::textColourId, findColour (juce::Label::textWhenEditingColourId));
}

void SearchBox::editorAboutToBeHidden (juce::TextEditor* editor)
{
    juce::Desktop::getInstance().removeGlobalMouseListener (&wheelWatch);
    juce::Label::editorAboutToBeHidden (editor);
}

void SearchBox::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    // Compared before the base class runs, because that commits the editor's text to the label.
    // The label's listeners may also delete this field, hence the SafePointer test before
    // onReturnUnchanged.
    const auto unchanged = editor.getText() == getText();
    const juce::Component::SafePointer<SearchBox> self (this);

    juce::Label::textEditorReturnKeyPressed (editor);

    if (self != nullptr && unchanged && onReturnUnchanged)
        onReturnUnchanged();
}

bool SearchBox::showsHint() const
{
    const auto text = getText();
    return text.containsIgnoreCase ("Search") || text.trim().isEmpty();
}

void SearchBox::paint (juce::Graphics& g)
{
    setColour (juce::Label::textWhenEditingColourId, findColour (StyleSheet::textColourId));
    g.fillAll (findColour (StyleSheet::deepBackgroundColourId));

    if (isBeingEdited())
    {
        BrowserPaint::paintBorder (g, this);
        return;
    }

    g.setColour (findColour (StyleSheet::backgroundColourId).withBrightness (0.8f));
    const auto w = (float) getWidth(), h = (float) getHeight();
    const juce::Rectangle<int> textArea (4, 2, getWidth() - 8, getHeight() - 4);

    if (showsHint())
    {
        if (auto* sheet = dynamic_cast<StyleSheet*> (&getLookAndFeel()))
        {
            // A copy, so that scaling it leaves the style sheet's own icon as it is.
            auto icon = sheet->searchIcon.getPath();
            const juce::Rectangle<float> square (w - (h - 10.0f) - 5.0f, 5.0f, h - 10.0f, h - 10.0f);
            icon.applyTransform (icon.getTransformToScaleToFit (square, true));
            g.strokePath (icon, juce::PathStrokeType (1.3f, juce::PathStrokeType::curved));
        }

        g.drawText ("Search", textArea, juce::Justification::centredLeft, true);
    }
    else
    {
        g.drawText (getText(), textArea, juce::Justification::centredLeft, true);
        g.setColour (juce::Colours::darkred.interpolatedWith (juce::Colours::darkgrey, 0.66f));
        g.setFont (h - 4.0f);
        g.drawText ("X", juce::Rectangle<float> (w - h, 0.0f, h, h), juce::Justification::centred, false);
    }

    BrowserPaint::paintBorder (g, this);
}
