/*
 * Shows centred text saying who is signed in. The text is read once, at construction, from the
 * processor's shared data, so a later sign-in does not change it.
 */
#include "AccountUI.h"

#include "framework/InternalPlugin.h"
#include "ui/style/StyleSheet.h"

AccountUI::AccountUI (InternalPlugin* p)
{
    const auto& shared = *p->sharedData;
    text = shared.is_Logged_In() ? "Signed in as " + shared.getUserName() : juce::String ("Not signed in");
    setSize (400, 300);
}

void AccountUI::paint (juce::Graphics& g)
{
    g.fillAll (findColour (StyleSheet::backgroundColourId));
    g.setColour (findColour (StyleSheet::textColourId));
    g.drawText (text, getLocalBounds(), juce::Justification::centred, true);
}
