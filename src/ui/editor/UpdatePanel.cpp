/*
 * Fills a 400 by 300 panel and centres the product name and version in it, the version as a number
 * with two decimals, so 1.5 reads 1.50.
 */
#include "UpdatePanel.h"

#include "framework/MySharedData.h"
#include "ui/style/StyleSheet.h"

UpdatePanel::UpdatePanel (juce::ValueTree data) : userData (std::move (data))
{
    setSize (400, 300);
}

void UpdatePanel::paint (juce::Graphics& g)
{
    g.fillAll (findColour (StyleSheet::backgroundColourId));
    g.setColour (findColour (StyleSheet::textColourId));
    g.drawText (MySharedData::getCurrentProductName() + " " + juce::String (MySharedData::getCurrentProductVersion(), 2),
                getLocalBounds(), juce::Justification::centred, true);
}
