#pragma once

#include "ColorShiftingComponent.h"

/** A transient message: a small always-on-top window with one line of text, centred on the
    main display, that takes no clicks or focus. On its first tick it goes onto the desktop and
    starts shrinking to half its size about its centre while fading out over two seconds; once
    that animation has ended it deletes itself. Callers create it with new and keep no pointer;
    one still alive at shutdown is deleted then.

    Message thread only; DisplayWindow::show may be called from any thread. */
class DisplayWindow : public ColorShiftingComponent,
                      private juce::Timer,
                      public juce::DeletedAtShutdown
{
public:
    /** The flag changes nothing; callers pass it for historical reasons. */
    DisplayWindow (const juce::String& text, bool unused);
    ~DisplayWindow() override;

    /** Shows a message from any thread without waiting: the window is posted to the message
        thread (a lock there could stall an audio thread). Without a display the text goes to
        the log instead. */
    static void show (const juce::String& text);

    const juce::String& getText() const noexcept { return text; }

    void paint (juce::Graphics&) override;

    static constexpr int animationMs = 2000, tickMs = 50;

private:
    void timerCallback() override;

    juce::String text;
    float ticks = 0.0f;
    juce::ComponentAnimator animator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisplayWindow)
};
