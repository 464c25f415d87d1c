#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The wave-type chooser of the waveform graph: the item at position i stands for the
    generator's wave type i. A user's pick is broadcast at once (on the message thread); a
    type set by an owner is not broadcast. */
class WaveformComboBox : public juce::ComboBox,
                         public juce::ChangeBroadcaster
{
public:
    explicit WaveformComboBox (const juce::String& name);
    ~WaveformComboBox() override;

    /** The selected wave type; -1 while nothing is selected. */
    int getWaveType() const;
    /** Selects a wave type without telling anyone. */
    void setWaveType (int type);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformComboBox)
};
