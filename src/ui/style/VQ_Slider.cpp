#include "VQ_Slider.h"

VQ_Slider::VQ_Slider (MidiParam* p)
    : juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox),
      param (p)
{
    setRange (0.0, 1.0);

    if (param != nullptr)
    {
        setName (param->getName());
        param->addChangeListener (this);
        refreshFromParam();
    }
}

VQ_Slider::~VQ_Slider()
{
    if (auto* p = param.get())
        p->removeChangeListener (this);
}

void VQ_Slider::refreshFromParam()
{
    if (auto* p = param.get())
    {
        const juce::ScopedValueSetter<bool> svs (updatingFromParam, true);
        setValue (p->getValue(), juce::dontSendNotification);
    }
}

void VQ_Slider::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refreshFromParam();
}

void VQ_Slider::startedDragging()
{
    if (auto* p = param.get())
        p->startGesture();
}

void VQ_Slider::stoppedDragging()
{
    if (auto* p = param.get())
        p->endGesture();
}

void VQ_Slider::valueChanged()
{
    if (updatingFromParam)
        return;

    if (auto* p = param.get())
        p->updateValue ((float) getValue(), true, 0.0);
}
