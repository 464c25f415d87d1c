/*
 * Paints a rounded strip with the processor's modulator slot count, read afresh on each paint.
 */
#include "ModToolbar.h"

#include "framework/InternalPlugin.h"
#include "ui/style/StyleSheet.h"

ModToolbar::ModToolbar (InternalPlugin* p) : processor (p) {}

void ModToolbar::paint (juce::Graphics& g)
{
    refreshColors();
    g.setColour (findColour (StyleSheet::panelColourId));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
    g.setColour (findColour (StyleSheet::textColourId));
    // A null processor is allowed and shows as 0 slots.
    const auto slots = processor != nullptr ? processor->getNumMods() : 0;
    g.drawText ("Mods: " + juce::String (slots), getLocalBounds().reduced (8, 0), juce::Justification::centredLeft, true);
}
