#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The tips of every window of the process: a control's tip shows once the pointer has rested
    on it for a moment, and goes when the pointer leaves it, presses or turns the wheel.

    JUCE's tooltip window looks under the pointer eight times a second and, by listening to
    the whole desktop, makes JUCE poll the pointer (a round trip to the display server) ten
    times a second, for as long as it exists, wherever the pointer is: an idle editor would
    wake for nothing. Here the windows' own pointer events drive the tips instead, so nothing
    runs while the pointer is still: a move starts the one short wait before a tip shows, and
    once the tip shows (or the pointer rests where there is none) no clock runs at all.

    Each editor watches itself; every other window of the process is watched as soon as the
    pointer enters a watched one or a press in one ends (which is how a window is opened), so
    tips show in dialogs and pop-up windows alike. One instance serves every window, so that
    two tips never show at once.

    Message thread only. Shared through juce::SharedResourcePointer by the editors; the
    components it watches may go before it does. */
class HoverTooltips : private juce::MouseListener,
                      private juce::Timer
{
public:
    /** How long the pointer rests on a control before its tip shows. */
    static constexpr int delayMs = 700;

    /** A tip's window, once drawn, refreshes this often: nothing in it moves, but JUCE runs a
        window's refresh as long as it is on the screen, and a tip stays while the pointer
        rests (often while the editor is merely left open). */
    static constexpr double tipIdleHz = 2.0;

    HoverTooltips();
    ~HoverTooltips() override;

    /** Watches the component and everything in it for the pointer. */
    void watch (juce::Component& window);

    /** The tip on the screen now (empty when none shows). */
    juce::String getTipShowing() const;

    /** Whether a tip is waiting for the pointer to rest: the only time anything runs for tips. */
    bool isWaiting() const noexcept { return isTimerRunning(); }

private:
    class TipWindow;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void timerCallback() override;

    /** The pointer is over the component at the given spot on the screen. */
    void pointerAt (juce::Component& component, juce::Point<int> screenPosition);
    void showTip (juce::Component& component, const juce::String& tip);
    void hideTip();
    /** Watches every window of the process not yet watched. */
    void watchAllWindows();

    std::unique_ptr<TipWindow> tipWindow;
    juce::Component::SafePointer<juce::Component> underPointer;
    juce::Point<int> pointer;
    juce::uint32 lastHidden = 0;
    juce::Array<juce::Component::SafePointer<juce::Component>> watched;

    JUCE_DECLARE_NON_COPYABLE (HoverTooltips)
};
