/*
 * Polls for messages: a timer repaints the view, and each paint or click takes its own
 * newest-first copy of the shared list. The pick is stored as a message, not as a row, so the
 * accent stays with it while newer messages push the list down.
 */
#include "MidiMonitorView.h"

#include "StyleSheet.h"

MidiMonitorView::MidiMonitorView()
{
    startTimer (100);
}

juce::Array<juce::MidiMessage> MidiMonitorView::newestFirst() const
{
    auto messages = sharedData->midiMonitor.getMessages();
    juce::Array<juce::MidiMessage> out;

    for (int i = messages.size(); --i >= 0;)
        out.add (messages.getReference (i));

    return out;
}

bool MidiMonitorView::isLikeSelected (const juce::MidiMessage& m) const
{
    // Until the first pick, selected is a default message, neither controller nor note, so nothing
    // matches.
    const auto bothControllers = m.isController() && selected.isController();
    const auto bothNotes = m.isNoteOnOrOff() && selected.isNoteOnOrOff();

    // Byte 1 is the controller or note number, read only once both messages are of such a kind. A
    // note-on thus matches the note-off of the same key.
    return (bothControllers || bothNotes) && m.getChannel() == selected.getChannel()
           && m.getRawData()[1] == selected.getRawData()[1];
}

void MidiMonitorView::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    g.fillAll (findColour (StyleSheet::deepBackgroundColourId));

    const auto messages = newestFirst();
    const auto text = findColour (StyleSheet::textColourId);

    if (messages.isEmpty())
    {
        g.setFont (juce::Font (12.0f, juce::Font::italic));
        g.setColour (text.withAlpha (0.5f));
        g.drawFittedText ("last message received", 0, 0, w, h, juce::Justification::centred, 1);
    }
    else if (h < 26)
    {
        g.setColour (text);
        g.drawFittedText (messages.getReference (0).getDescription(), 0, 0, w, h, juce::Justification::centred, 1);
    }
    else
    {
        const auto accent = findColour (StyleSheet::accentColourId);
        for (int r = 0; r < juce::jmin (10, messages.size()); ++r)
        {
            const auto& m = messages.getReference (r);
            g.setColour (isLikeSelected (m) ? accent : text);
            g.drawFittedText (m.getDescription(), 4, rowHeight * r, w - 8, 22, juce::Justification::centredLeft, 1);
        }
    }

    g.setColour (findColour (StyleSheet::raisedPanelColourId));
    g.drawRect (getLocalBounds(), 2);
}

void MidiMonitorView::mouseDown (const juce::MouseEvent& e)
{
    const auto messages = newestFirst();
    // With rows of 20 pixels, y = 45 gives row 2, the third newest. A click below the last message
    // keeps the earlier pick.
    const auto row = e.y / rowHeight;

    if (juce::isPositiveAndBelow (row, messages.size()))
        selected = messages.getReference (row);
}
