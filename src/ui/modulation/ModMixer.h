#pragma once

#include "ModSlider.h"
#include "ui/style/ColorShiftingComponent.h"

class InternalPlugin;

/** A small pop-up with one amount slider per modulator slot for one parameter, each over a
    button with the slot's kind icon that opens the modulation panel on that slot. It can be
    dragged by its background and deletes itself when it loses the keyboard focus.

    Message thread only. The processor must outlive it; openers put it on the desktop and
    keep no pointer. */
class ModMixer : public ColorShiftingComponent,
                 public juce::ChangeListener,
                 public juce::ChangeBroadcaster,
                 public juce::DeletedAtShutdown
{
public:
    /** `paramIndex` must be an index of the processor's parameter list. */
    ModMixer (InternalPlugin* processor, int paramIndex);
    ~ModMixer() override;

    /** Shows the modulation panel on the mixer's parameter and a slot; set by the opener. */
    std::function<void (int paramIndex, int slot)> onShowPanel;

    /** Makes a mixer for the knob's parameter, when it is one of the processor's, and puts it
        on the desktop centred under the knob. Returns it, or null. */
    static ModMixer* showUnder (juce::Component& knob, MidiParam* param, InternalPlugin& processor,
                                std::function<void (int paramIndex, int slot)> showPanel);

    void refreshUI();
    void setFocusedParam (int index);
    /** The first kind button whose toggle is on (turning it off), or -1. */
    int getModLayoutTriggered();

    int getNumSliders() const noexcept { return modSliders.size(); }
    ModSlider* getSlider (int index) const noexcept { return modSliders[index]; }
    juce::DrawableButton* getKindButton (int index) const noexcept { return kindButtons[index]; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void focusLost (FocusChangeType) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    void close();

    InternalPlugin* processor;
    int paramIndex;
    juce::OwnedArray<ModSlider> modSliders;
    juce::OwnedArray<juce::DrawableButton> kindButtons;
    juce::ComponentDragger dragger;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModMixer)
};
