#pragma once

#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/VQ_Button.h"
#include "ui/style/VQ_ComboBox.h"
#include "ui/style/VQ_Slider.h"

class SamplePlayer;

/** The clip player's "Tempo & Key" panel: knobs for the clip's tempo, pitch and speed, the
    loop's length in measures, a key choice, and switches that resynchronise the clip to the
    master transport once ("Resync") or keep it locked there ("Sync Lock"). The tempo knob is
    only free while the clip is not locked.

    The controls reach the player's parameters by their positions in its list; a player
    without one leaves that control unbound. Holds the player by plain pointer: its owner
    keeps the player alive for the panel's life. Message thread only. */
class SyncControl : public ColorShiftingComponent,
                    public juce::ComboBox::Listener,
                    public juce::TooltipClient
{
public:
    explicit SyncControl (SamplePlayer* player);
    ~SyncControl() override;

    /** Frees the tempo knob exactly when "Sync Lock" is off. */
    void refreshUI();

    VQ_Slider& getTempoKnob() noexcept { return tempoKnob; }
    VQ_Slider& getPitchKnob() noexcept { return pitchKnob; }
    VQ_Slider& getFreqKnob() noexcept  { return freqKnob; }
    VQ_ComboBox& getLengthBox() noexcept { return lengthBox; }
    VQ_ComboBox& getKeyBox() noexcept    { return keyBox; }
    VQ_Button& getResyncButton() noexcept   { return resyncButton; }
    VQ_Button& getSyncLockButton() noexcept { return syncLockButton; }

    void comboBoxChanged (juce::ComboBox*) override;
    juce::String getTooltip() override;
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    MidiParam* param (int index) const;

    SamplePlayer* player;
    VQ_Slider tempoKnob, pitchKnob, freqKnob;
    VQ_ComboBox lengthBox { "length" }, keyBox { "key" };
    VQ_Button resyncButton, syncLockButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SyncControl)
};
