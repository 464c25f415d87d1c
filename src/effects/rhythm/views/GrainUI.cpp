/*
 * Sets a measure view over two option buttons and a row of knobs for the parameters from
 * grainLengthIndex on; the GrainProcessor serves the view both as its plugin and as its measure
 * source.
 */
#include "GrainUI.h"

#include "GrainOptionButtons.h"

#include "effects/rhythm/GrainProcessor.h"

GrainUI::GrainUI (GrainProcessor* p)
    : processor (p),
      measureView (*p, *p, { true, true })
{
    // A knob for each parameter keeps list index and parameter index equal. Those below
    // grainLengthIndex get no bounds in resized, so they stay at zero size and do not show.
    for (int i = 0; i < processor->getNumParams(); ++i)
    {
        auto* knob = knobs.add (new VQ_Slider (processor->getControlParameter (i)));
        knob->sliderStyle = juce::Slider::RotaryHorizontalVerticalDrag;
        addAndMakeVisible (knob);
    }

    addAndMakeVisible (measureView);

    showGrainOptionButtons (*this, gateButton, dynamicsButton, *processor);

    for (auto* b : { &riaaButton, &aaButton })
    {
        b->setClickingTogglesState (true);
        addAndMakeVisible (b);
    }

    setSize (700, 250);
}

void GrainUI::resized()
{
    const auto y = getHeight() / 2 + 4;
    measureView.setBounds (4, 4, getWidth() - 8, getHeight() / 2 - 8);
    gateButton.setBounds (4, y, 100, 25);
    dynamicsButton.setBounds (4, getHeight() / 2 + 4 + 30, 100, 25);

    // The grain settings in a row; "Enabled" and "Mix" belong to the effect slot.
    for (int i = GrainProcessor::grainLengthIndex; i < knobs.size(); ++i)
        knobs[i]->setBounds (150 + 80 * (i - GrainProcessor::grainLengthIndex), y, 80, 80);
}

juce::Component* GrainProcessor::createNativeUI()
{
    return new GrainUI (this);
}
