#pragma once

#include "VQ_Button.h"

/** A two-zone momentary button: a press in the left half works the parameter like any
    VQ_Button, a press in the right half only calls the click callback. It draws a play
    symbol (or a custom path) in its left 40 % and the parameter's icon or name in its right
    half, and follows two predicates, "on" and "pressed", on a 66 ms timer. Message thread
    only. */
class TriggerButton : public VQ_Button,
                      private juce::Timer
{
public:
    explicit TriggerButton (MidiParam* param);
    ~TriggerButton() override;

    /** Recolours the button from its parameter's colour for the given state. */
    void refreshColorsByState (bool on);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    juce::Path customPath;
    float leftZone = 0.4f;
    std::function<bool()> onPredicate;
    std::function<bool()> pressedPredicate;

private:
    void timerCallback() override { repaint(); }
};
