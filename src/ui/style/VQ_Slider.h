#pragma once

#include "framework/MidiParam.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A knob bound to a parameter: dragging it sets the parameter inside a gesture, and it
    follows changes of the parameter made elsewhere (host, MIDI, modulation editors). */
class VQ_Slider : public juce::Slider,
                  private juce::ChangeListener
{
public:
    explicit VQ_Slider (MidiParam* param);
    ~VQ_Slider() override;

    MidiParam* getParam() const noexcept { return param.get(); }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void startedDragging() override;
    void stoppedDragging() override;
    void valueChanged() override;
    void refreshFromParam();

    juce::WeakReference<MidiParam> param;
    bool updatingFromParam = false;
};
