/*
 * Spreads one knob per parameter evenly in a row over a goniometer that fills the view.
 */
#include "StereoizerUI.h"

#include "effects/modulation/StereoizerProcessor.h"
#include "ui/style/StyleSheet.h"

StereoizerUI::StereoizerUI (StereoizerProcessor* p)
    : processor (p),
      goniometer (p->leftQueue, p->rightQueue)
{
    for (int i = 0; i < processor->getNumParams(); ++i)
        addAndMakeVisible (sliders.add (new VQ_Slider (processor->getControlParameter (i))));

    addAndMakeVisible (goniometer);
    setSize (400, 300);
}

void StereoizerUI::paint (juce::Graphics& g)
{
    g.fillAll (findColour (StyleSheet::backgroundColourId));
}

void StereoizerUI::resized()
{
    const auto bounds = getLocalBounds();
    goniometer.setBounds (bounds.reduced (4));
    // Added after the knobs, the goniometer would otherwise lie over them.
    goniometer.toBack();

    auto area = bounds.reduced (10);
    area.removeFromTop (150);

    if (sliders.isEmpty())
        return;

    // Four sliders at 400 × 300 get 380 / 4 = 95 each, 87 after the margins; the check above rules
    // out a division by zero.
    const auto width = area.getWidth() / sliders.size();
    for (auto* slider : sliders)
        slider->setBounds (area.removeFromLeft (width).reduced (4));
}

juce::Component* StereoizerProcessor::createNativeUI()
{
    return new StereoizerUI (this);
}
