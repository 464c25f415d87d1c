#pragma once

#include "framework/MySharedData.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Shows the MIDI messages that most recently reached the processors, read from the process's
    ring of the last twenty: one line (the newest) when lower than 26 pixels, else the ten
    newest as a list in which the user picks one. Messages like the picked one (both
    controllers, or both notes, on the same channel and number) are drawn in the accent
    colour. Repaints every 100 ms; message thread only. */
class MidiMonitorView : public juce::Component,
                        private juce::Timer
{
public:
    MidiMonitorView();

    /** The message the user picked last; empty until then. */
    const juce::MidiMessage& getSelected() const noexcept { return selected; }

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

    static constexpr int rowHeight = 20;

private:
    void timerCallback() override { repaint(); }

    /** Newest first. */
    juce::Array<juce::MidiMessage> newestFirst() const;
    bool isLikeSelected (const juce::MidiMessage&) const;

    juce::SharedResourcePointer<MySharedData> sharedData;
    juce::MidiMessage selected;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMonitorView)
};
