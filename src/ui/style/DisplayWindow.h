#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A transient message: a small always-on-top window centred on the screen that ignores the
    mouse, shrinks to half its size and fades out over two seconds, then deletes itself. */
class DisplayWindow : public juce::Component,
                      private juce::Timer
{
public:
    DisplayWindow (const juce::String& text, bool unused);

    /** Shows a message from any thread without waiting: off the message thread the window is
        posted. Without a display the text goes to the log instead. */
    static void show (const juce::String& text);

    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;

    juce::String text;
    juce::uint32 startMs = 0;
    juce::Rectangle<int> startBounds;
    bool onDesktop = false;
};
