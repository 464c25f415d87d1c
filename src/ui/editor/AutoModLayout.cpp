/*
 * Draws one centred line naming the focused modulator and the parameter it belongs to. Slots count
 * from 0 but are shown from 1, so focusedMod 0 reads "Modulator 1"; without a processor or
 * parameter the second half is left out.
 */
#include "AutoModLayout.h"

#include "framework/InternalPlugin.h"
#include "ui/style/StyleSheet.h"

AutoModLayout::AutoModLayout (InternalPlugin* p, int index) : processor (p), paramIndex (index)
{
    setSize (430, 210);
}

void AutoModLayout::paint (juce::Graphics& g)
{
    g.fillAll (findColour (StyleSheet::backgroundColourId));
    g.setColour (findColour (StyleSheet::textColourId));

    juce::String text ("Modulator " + juce::String (focusedMod + 1));
    if (processor != nullptr)
        if (auto* p = processor->getControlParameter (paramIndex))
            text << " on " << p->getName (30);

    g.drawText (text, getLocalBounds(), juce::Justification::centred, true);
}
