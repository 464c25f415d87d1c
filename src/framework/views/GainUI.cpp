#include "GainUI.h"

#include "framework/GainProcessor.h"

GainUI::GainUI (GainProcessor* p)
    : processor (p)
{
    for (int i = 0; i < processor->getParameters().size(); ++i)
        addAndMakeVisible (knobs.add (new VQ_Slider (processor->getControlParameter (i))));

    setSize (150, 150);
}

void GainUI::resized()
{
    // A view built before the processor registered its parameters has no knob to place.
    if (auto* knob = knobs.getFirst())
    {
        knob->setVisible (true);
        knob->setBounds (getWidth() / 2 - 30, getHeight() / 2 - 30, 60, 60);
    }
}

juce::Component* GainProcessor::createNativeUI()
{
    return new GainUI (this);
}
