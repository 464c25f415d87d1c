#pragma once

#include "ui/style/VQ_IconComboBox.h"
#include "modulation/WaveGenerator.h"

/** The wave-type chooser of the waveform graph: six icons, the item at position i standing
    for the generator's wave type i (ids 1 to 6). The five table waves are drawn from the
    tables of a private generator, one and a half cycles each; the random wave shows the style
    sheet's jagged waveform icon. The icons are rebuilt whenever the private generator finishes
    a render (on the message thread), or on the first layout when there are none yet. */
class WaveformComboBox : public VQ_IconComboBox,
                         private juce::ChangeListener
{
public:
    explicit WaveformComboBox (const juce::String& name);
    ~WaveformComboBox() override;

    /** The selected wave type; -1 while nothing is selected. */
    int getWaveType() const noexcept { return getSelectedIndex(); }
    /** Shows a wave type without telling anyone: the owner's model already has it. */
    void setWaveType (int type) { setSelectedIndex (type, juce::dontSendNotification); }

    /** Rebuilds the six items at the box's present size; the selection stays. */
    void redrawIcons();

    /** Give the private generator another generator's look; a change of skew or tone offset
        draws the tables again. */
    void setSkew (float skew);
    void setPhase (float angle);
    void setStereo (bool stereo);
    void setHardSync (bool hardSync);
    void setToneOffset (float semitones);
    /** Copies skew, phase, stereo, hard sync, tone offset and overtone depth (not the wave
        type, volume, pan or pitch) and draws again. */
    void matchWaveGen (WaveGenerator::Ptr source);

    /** The generator the table icons are drawn from. */
    WaveGenerator& getGenerator() noexcept { return *generator; }

    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    WaveGenerator::Ptr generator { new WaveGenerator() };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformComboBox)
};
