#pragma once

#include "ColorShiftingComponent.h"
#include "framework/MidiParam.h"
#include "framework/MySharedData.h"
#include "ParamLinkableComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The widget set's switch, bound to one MidiParam: a click toggles the parameter or, for a
    momentary parameter, holds it at 1 while the mouse is down; a right-click or control-click
    opens the parameter's MIDI-learn menu. It glows while the parameter waits for MIDI or is
    modulated, and draws the parameter's icon (its name when it has none) over the palette's
    button face.

    Holds the parameter weakly; changes made elsewhere (host, MIDI, presets) reach it through a
    parameter attachment and only repaint it. Message thread only. */
class VQ_Button : public ColorShiftingComponent,
                  public juce::ChangeListener,
                  public juce::SettableTooltipClient,
                  public juce::KeyListener,
                  public ParamLinkableComponent
{
public:
    explicit VQ_Button (MidiParam* param);
    ~VQ_Button() override;

    /** Makes the bound parameter a 0/1 switch, momentary or toggling. */
    void setAsButton (bool momentary);
    /** Binds another parameter, which becomes a 0/1 switch (momentary ones stay momentary). */
    void setMidiParam (MidiParam* param);
    /** The bound parameter; when it went away, a 0..1 parameter "button" of the button's own. */
    MidiParam* getMidiParam();

    /** Connected edges draw square corners (the component property "square"). */
    void setConnectedEdges (int flags);
    int getConnectedEdges() const noexcept { return connectedEdges; }

    /** Keys are collected, but no action is bound to them yet: the button listens to its
        top-level component's keys and lets every key through. */
    void addShortcut (const juce::KeyPress& key);
    const juce::Array<juce::KeyPress>& getShortcuts() const noexcept { return shortcuts; }
    void waitForKeyPress();

    /** Re-reads the learn state, modulation and colour of the parameter. */
    void refreshUI();

    std::function<void()> onClick;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override {}

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override { return false; }
    bool keyStateChanged (bool, juce::Component*) override { return false; }

protected:
    MidiParam* boundParam() const noexcept { return param.get(); }

private:
    void attach (MidiParam*);
    void stopListeningToKeys();

    juce::SharedResourcePointer<MySharedData> sharedData;
    juce::Array<juce::KeyPress> shortcuts;
    juce::GlowEffect glow;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    int connectedEdges = 12;
    juce::WeakReference<MidiParam> param;
    std::unique_ptr<MidiParam> ownParam;
    juce::Component::SafePointer<juce::Component> keySource;
    bool pressTakenByLearner = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VQ_Button)
};
