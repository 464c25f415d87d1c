#include "BlankModUI.h"

BlankModUI::BlankModUI (AutoMod::Ptr modulator)
    : mod (std::move (modulator))
{
    setSize (200, 100);
}

void BlankModUI::paint (juce::Graphics& g)
{
    g.setColour (mod->colour.withAlpha (0.3f));
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (2.0f), 4.0f, 1.0f);
}
