#include "PadDetailsRow.h"

#include "ui/style/StyleSheet.h"

PadDetailsRow::PadDetailsRow (EffectsReferencer* r) : referencer (r) {}

void PadDetailsRow::paint (juce::Graphics& g)
{
    g.setColour (findColour (StyleSheet::textColourId));
    g.drawText (referencer != nullptr ? referencer->getEffectHostName() : juce::String ("none"),
                getLocalBounds().reduced (8), juce::Justification::topLeft, true);
}
