/*
 * Edits one parameter's usable range and its learned MIDI triggers. Drags of the range slider pass
 * through rangeChanged to the parameter, and the learn button hands it the message selected in the
 * monitor. The editor and its trigger list each hold the parameter weakly, so every action fetches
 * the pointer again and stops if it is gone.
 */
#include "ParameterEditor.h"

#include "Screen.h"
#include "SettingsWindow.h"
#include "StyleSheet.h"

ParameterEditor::ParameterEditor (MidiParam* p)
    : param (p),
      mapView (p)
{
    addAndMakeVisible (rangeSlider);
    rangeSlider.setSliderStyle (juce::Slider::TwoValueHorizontal);
    rangeSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 10, 10);

    if (p != nullptr && p->getParam() != nullptr)
    {
        const auto& maximum = p->getMaxRange();
        const auto& current = p->getCurrentRange();
        // The limits come before the thumbs, because the slider clamps thumb values to its range.
        rangeSlider.setRange (maximum.start, maximum.end);
        rangeSlider.setMinValue (current.start, juce::dontSendNotification);
        // This notification is delivered later through the message loop, when onValueChange is
        // already set; userDragging is false then, so rangeChanged ignores it.
        rangeSlider.setMaxValue (current.end, juce::sendNotification);
    }

    // Only the user's drags narrow the range; values set from code (as above) do not. The
    // slider reports drag moves through the message loop, so the last one may come after the
    // release: the release applies the final thumbs itself.
    rangeSlider.onDragStart = [this] { userDragging = true; };
    // rangeChanged must run before the flag is cleared, or it would return without applying
    // anything.
    rangeSlider.onDragEnd = [this]
    {
        rangeChanged();
        userDragging = false;
    };
    rangeSlider.onValueChange = [this] { rangeChanged(); };

    addAndMakeVisible (learnButton);
    addAndMakeVisible (monitor);
    addAndMakeVisible (mapView);
    learnButton.onClick = [this] { learnSelected(); };

    // Comes last because it calls resized, which lays out the children.
    setSize (420, 400);
}

ParameterEditor::~ParameterEditor() = default;

void ParameterEditor::showFor (MidiParam& p)
{
    // The overlay owns the window and the window the editor; nobody keeps a pointer.
    new Screen (new SettingsWindow ("Parameter", new ParameterEditor (&p), 1.25f), {});
}

void ParameterEditor::resized()
{
    rangeSlider.setBounds (10, 10, 100, 20);
    learnButton.setBounds (10, 100, 60, 20);
    monitor.setBounds (4, 120, getWidth() / 2 - 8, 200);
    mapView.setBounds (getWidth() / 2, 120, getWidth() / 2 - 8, 200);
}

void ParameterEditor::rangeChanged()
{
    auto* p = param.get();
    if (! userDragging || p == nullptr || p->getParam() == nullptr)
        return;

    // The limits keep the range from collapsing. Both thumbs at 0 give 0 to 0.1, both at 0.5 give
    // 0.5 to 0.51, and both at 1 give 0.99 to 1; as lo ends at 0.99, lo + 0.01 does not pass 1.
    auto lo = juce::jlimit (0.0, 0.99, rangeSlider.valueToProportionOfLength (rangeSlider.getMinValue()));
    auto hi = juce::jlimit (0.1, 1.0, rangeSlider.valueToProportionOfLength (rangeSlider.getMaxValue()));
    if (hi <= lo)
        hi = lo + 0.01;

    const auto& range = p->getNormalisableRange();
    const auto a = range.convertFrom0to1 ((float) lo);
    const auto b = range.convertFrom0to1 ((float) hi);

    // A skew that maps both ends to one value leaves the range alone.
    if (b > a)
        p->setRange (a, b);

    repaint();
}

void ParameterEditor::learnSelected()
{
    auto* p = param.get();
    const auto message = monitor.getSelected();

    // Other kinds of message, such as pitch bend, are ignored without notice.
    if (p == nullptr || ! (message.isController() || message.isNoteOnOrOff()))
        return;

    p->mapMidiCommand (MidiMessageParsed (message, (juce::MidiInput*) nullptr));
    mapView.repaint();
}

//==============================================================================
void ParameterEditor::MidiMapUI::paint (juce::Graphics& g)
{
    g.fillAll (findColour (StyleSheet::deepBackgroundColourId));

    auto* p = learner.get();
    if (p == nullptr)
        return;

    const auto entries = p->getMapEntries();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        g.setColour (entries[i].fine ? juce::Colours::green : juce::Colours::white);
        // Row 2 has its text at 2 + 2 * 22 = 46; mouseDown divides by the same rowHeight, so a
        // click at y = 50 finds row 2 again.
        g.drawText (entries[i].message.getDescription(), 4, 2 + rowHeight * (int) i, getWidth() - 8, 20,
                    juce::Justification::centredLeft, true);
    }
}

void ParameterEditor::MidiMapUI::mouseDown (const juce::MouseEvent& e)
{
    auto* p = learner.get();
    if (p == nullptr)
        return;

    // Read afresh on each click, so the row is looked up in the current triggers. A click below
    // the last row does nothing.
    const auto entries = p->getMapEntries();
    const auto row = e.y / rowHeight;

    if (juce::isPositiveAndBelow (row, (int) entries.size()))
    {
        p->setAsFineMessage (entries[(size_t) row].message, ! entries[(size_t) row].fine);
        repaint();
    }
}
