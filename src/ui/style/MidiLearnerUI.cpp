/*
 * Connects two buttons and a painted state to a weakly held parameter. Clicks act on the
 * parameter, its change messages cause a repaint, and paint reads name and state from it afresh,
 * so no copy kept here can go stale. Code that uses the held parameter first checks that it still
 * exists.
 */
#include "MidiLearnerUI.h"

#include "StyleSheet.h"

MidiLearnerUI::MidiLearnerUI (MidiParam* p)
{
    for (auto* b : { &learnButton, &clearButton })
    {
        b->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
        b->onClick = [this, b] { buttonClicked (b); };
        addAndMakeVisible (*b);
    }

    setParam (p);
    setSize (300, 150);
}

MidiLearnerUI::~MidiLearnerUI()
{
    // The broadcaster keeps a plain pointer to its listener, so the panel must sign off before it
    // goes.
    if (auto* p = param.get())
        p->removeChangeListener (this);
}

void MidiLearnerUI::setParam (MidiParam* p)
{
    // Must come before param is overwritten, the only handle here on the old parameter. Setting
    // the same one again just renews the registration; null leaves only the buttons showing.
    if (auto* old = param.get())
        old->removeChangeListener (this);

    param = p;
    repaint();

    if (p != nullptr)
        p->addChangeListener (this);
}

void MidiLearnerUI::buttonClicked (juce::Button* b)
{
    auto* p = param.get();
    if (p == nullptr)
        return;

    if (b == &learnButton)
        p->mapNextMidi();
    else
        p->clearMap();

    repaint();
}

juce::String MidiLearnerUI::getStateText() const
{
    auto* p = param.get();
    if (p == nullptr)
        return {};

    // Tested before the mapping, so a mapped parameter that is learning again reads "Learning",
    // not its old message.
    if (p->isMidiLearnEnabled())
        return "Learning";

    if (p->isMappedToMidi())
    {
        const auto entries = p->getMapEntries();
        // Only the first entry is described; an empty list falls through to "not mapped", as
        // front() needs an element.
        if (! entries.empty())
            return entries.front().message.getDescription();
    }

    return "not mapped";
}

void MidiLearnerUI::resized()
{
    const auto half = getHeight() / 2;
    learnButton.setBounds (0, 0, 40, half);
    clearButton.setBounds (0, half, 40, half);
}

void MidiLearnerUI::paint (juce::Graphics& g)
{
    auto* p = param.get();
    if (p == nullptr)
        return;

    const auto x = learnButton.getRight() + 4;
    const auto w = getWidth() - x - 4;
    const auto rowHeight = getHeight() / 2;
    const auto text = findColour (StyleSheet::textColourId);
    const auto raised = findColour (StyleSheet::raisedPanelColourId);

    g.setFont (juce::Font (12.0f, juce::Font::italic));

    g.setColour (raised.withRotatedHue (0.15f));
    g.fillRect (x, 0, w, rowHeight);
    g.setColour (text.withRotatedHue (0.15f));
    g.drawText (p->getName(), x, 0, w, rowHeight, juce::Justification::centredLeft, true);

    const juce::Rectangle<int> stateRow (x, rowHeight + 2, w, rowHeight);
    g.setColour (p->isMidiLearnEnabled() ? findColour (StyleSheet::panelColourId) : raised);
    g.fillRect (stateRow);
    g.setColour (text);
    g.drawFittedText (getStateText(), stateRow, juce::Justification::centredLeft, 1);
}
