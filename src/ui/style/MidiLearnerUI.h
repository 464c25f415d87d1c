#pragma once

#include "ColorShiftingComponent.h"
#include "framework/MidiParam.h"

/** A small MIDI-learn panel for one parameter: "Learn" and "Clear" on the left, the
    parameter's name and its learn state ("Learning", the learned message, or "not mapped")
    beside them. It follows learning as it happens through the parameter's change messages.
    Holds the parameter weakly; message thread only. */
class MidiLearnerUI : public ColorShiftingComponent,
                      private juce::ChangeListener
{
public:
    explicit MidiLearnerUI (MidiParam* param);
    ~MidiLearnerUI() override;

    void setParam (MidiParam* param);

    /** The text of the state row. */
    juce::String getStateText() const;

    juce::TextButton& getLearnButton() noexcept { return learnButton; }
    juce::TextButton& getClearButton() noexcept { return clearButton; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { repaint(); }
    void buttonClicked (juce::Button*);

    juce::TextButton learnButton { "Learn" }, clearButton { "Clear" };
    juce::WeakReference<MidiParam> param;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiLearnerUI)
};
