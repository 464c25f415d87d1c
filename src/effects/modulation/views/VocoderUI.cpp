/*
 * Makes one knob per parameter and places the first three at fixed positions.
 */
#include "VocoderUI.h"

#include "effects/modulation/Vocoder.h"

VocoderUI::VocoderUI (Vocoder* p)
    : processor (p)
{
    for (int i = 0; i < processor->getNumParams(); ++i)
        addAndMakeVisible (sliders.add (new VQ_Slider (processor->getControlParameter (i))));

    setSize (600, 250);
}

void VocoderUI::resized()
{
    const int x[] { 10, 120, 240 };
    // x has three entries; a slider past the third would keep empty bounds and stay unseen.
    for (int i = 0; i < juce::jmin (3, sliders.size()); ++i)
        sliders[i]->setBounds (x[i], 10, 80, 80);
}

juce::Component* Vocoder::createNativeUI()
{
    return new VocoderUI (this);
}
