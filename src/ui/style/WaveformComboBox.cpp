#include "WaveformComboBox.h"

WaveformComboBox::WaveformComboBox (const juce::String& name)
    : juce::ComboBox (name)
{
    addItemList ({ "Sine", "Saw Down", "Saw Up", "Triangle", "Square", "Noise" }, 1);
    // At once: a pick must reach the listeners before any older news of the wave type does.
    onChange = [this] { sendSynchronousChangeMessage(); };
}

WaveformComboBox::~WaveformComboBox()
{
    onChange = nullptr;
}

int WaveformComboBox::getWaveType() const
{
    return getSelectedItemIndex();
}

void WaveformComboBox::setWaveType (int type)
{
    setSelectedItemIndex (type, juce::dontSendNotification);
}
