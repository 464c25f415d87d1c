#include "SectionHeader.h"

#include "StyleSheet.h"

void paintHeader2 (juce::Graphics& g, juce::Component* c, const juce::String& title, juce::Rectangle<float> area)
{
    if (c == nullptr || area.isEmpty())
        return;

    g.setGradientFill (juce::ColourGradient (c->findColour (StyleSheet::raisedPanelColourId), area.getCentreX(), area.getY(),
                                             c->findColour (StyleSheet::panelColourId), area.getX(), area.getY(), true));
    g.fillRect (area);

    g.setColour (c->findColour (StyleSheet::textToAccent25ColourId));
    g.setFont (juce::Font (10.0f, juce::Font::italic));
    g.drawText (title.toUpperCase(), area, juce::Justification::centred, true);

    g.setColour (c->findColour (StyleSheet::textColourId).withAlpha (0.5f));
    g.drawHorizontalLine ((int) area.getBottom() - 1, area.getX(), area.getRight());
}
