/*
 * Listens to the desktop's focus changes, keeps the last tooltip found and paints it as wrapped
 * text.
 */
#include "HelpWindow.h"

#include "StyleSheet.h"

HelpWindow::HelpWindow()
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

HelpWindow::~HelpWindow()
{
    // The desktop keeps a plain pointer to its listeners, so it must be dropped before this object
    // goes.
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void HelpWindow::globalFocusChanged (juce::Component* focused)
{
    // Lost focus, or a component without a tip, leaves the previous text standing.
    if (focused != nullptr && juce::Process::isForegroundProcess())
        if (auto* client = dynamic_cast<juce::TooltipClient*> (focused))
            if (const auto tip = client->getTooltip(); tip.isNotEmpty())
                text = tip;

    repaint();
}

void HelpWindow::paint (juce::Graphics& g)
{
    g.fillAll (findColour (StyleSheet::backgroundColourId));
    g.setColour (findColour (StyleSheet::textColourId));
    g.drawMultiLineText (text, 10, 20, getWidth() - 20, juce::Justification::left);
}
