#pragma once

#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/DisplayTimer.h"
#include "ui/style/FrameDigest.h"
#include "ui/style/VQ_Slider.h"

class InternalPlugin;

/** The automation recorder at the left end of a modulator toolbar: a record switch, "X" that
    removes every step sequence made by recording, and knobs for the length and tempo sync of
    what is recorded. While the switch is on, the processor turns each gesture on one of its
    parameters into a step sequence linked to it (InternalPlugin::parameterGestureChanged).
    Message thread only; the processor outlives it. */
class AutomationRecorder : public ColorShiftingComponent,
                           public juce::ChangeListener
{
public:
    /** The record switch; a ring around it shows the phase within the bar while the processor
        has a step sequence, orange while recording. */
    class RecButton : public juce::DrawableButton,
                      private DisplayTimer
    {
    public:
        explicit RecButton (InternalPlugin& processor);

        /** The phase within a bar of four beats at a position in quarter notes, keeping the
            sign before the start. */
        static float barPhase (double quarterNotes) noexcept;

        void paint (juce::Graphics&) override;

    private:
        void timerCallback() override;

        InternalPlugin& processor;
        juce::SharedResourcePointer<MySharedData> sharedData;
        FrameDigest digest;
    };

    explicit AutomationRecorder (InternalPlugin* processor);

    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    /** Removes every slot holding a step sequence made by recording, last first. */
    void clearRecorded();

    RecButton& getRecButton() noexcept { return recButton; }
    juce::TextButton& getClearButton() noexcept { return clearButton; }
    VQ_Slider& getLengthKnob() noexcept { return lenKnob; }
    VQ_Slider& getSyncKnob() noexcept { return syncKnob; }

private:
    juce::SharedResourcePointer<MySharedData> sharedData;
    InternalPlugin* processor;
    juce::TextButton clearButton { "X" };
    VQ_Slider lenKnob;
    VQ_Slider syncKnob;
    RecButton recButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomationRecorder)
};
