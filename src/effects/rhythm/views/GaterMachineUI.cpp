/*
 * Lays a ChanceSequenceUI over a row of knobs, one for each parameter of the processor in index
 * order.
 */
#include "GaterMachineUI.h"

#include "effects/rhythm/GaterProcessor.h"

GaterMachineUI::GaterMachineUI (GaterProcessor* p)
    : processor (p), sequenceView (&p->getSequencer())
{
    setTooltip ("Gater Machine\nA simple Gater effect, used to stutter short portions of the audio");
    setFocusContainerType (FocusContainerType::focusContainer);
    setWantsKeyboardFocus (true);

    addAndMakeVisible (sequenceView);

    for (int i = 0; i < processor->getNumParams(); ++i)
        addAndMakeVisible (sliders.add (new VQ_Slider (processor->getControlParameter (i))));

    // Last, because it calls resized, which places the knobs made above.
    setSize (450, 200);
}

void GaterMachineUI::resized()
{
    sequenceView.setBounds (0, 0, getWidth(), getHeight() / 2);

    // Square knobs filling the space below, set 5 pixels lower (and so 5 smaller, to end
    // with the view).
    const auto bottom = sequenceView.getBottom();
    // At a height of 200 the bars take 100 pixels and each knob is 95 square, from y = 105 to 200;
    // in a very low view the size stops at 0.
    const auto a = juce::jmax (0, getHeight() - bottom - 5);
    for (int i = 0; i < sliders.size(); ++i)
        sliders[i]->setBounds (i * a, bottom + 5, a, a);
}

juce::Component* GaterProcessor::createNativeUI()
{
    return new GaterMachineUI (this);
}
