#pragma once

#include "IdleRefreshRate.h"
#include "WindowShowing.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <utility>
#include <vector>

/** The one clock behind every knob's display, so that a window of many knobs costs one
    wake-up per refresh rather than one message or call per knob.

    A knob whose parameter changed (moved by the host, a preset, a link) asks for a refresh;
    the driver refreshes all that asked on its next tick, however often each parameter moved
    meanwhile. Every quarter second it asks its knobs which are modulated; only those are
    refreshed about thirty times a second, and each repaints only when the modulation it shows
    has moved. While no knob is modulated and none asked it just looks four times a second,
    and with no knob left it stops.

    The ticks and the looks ride on the display refresh of a window that one of the knobs is
    on, which wakes the message thread anyway: a modulated knob then costs its window no
    wake-up of its own, and the driver's own clock only makes sure once every watchIntervalMs
    that the window is still there. While no knob is on a screen (or the window it rode on
    went away, which the clock notices) the clock ticks itself. Whether a window is minimised
    is read through WindowShowing, so the looks cost the window server no round trip of their
    own.

    Message thread only. Shared through juce::SharedResourcePointer by the knobs it serves; a
    knob signs in when it is built and out before it goes. */
class KnobRefreshDriver : private juce::Timer
{
public:
    /** A knob the driver serves. */
    struct Knob
    {
        virtual ~Knob() = default;

        /** Whether the knob's parameter is modulated now. */
        virtual bool isModulated() const = 0;

        /** Repaints the knob if the modulation it would show moved (and it is on screen). */
        virtual void showModulation() = 0;

        /** Shows its parameter as it is now: value, name and enablement. */
        virtual void showChange() = 0;

        /** The component that shows the knob, if any: the driver may tick on its window's
            display refresh. It must sign the knob out before it goes. */
        virtual juce::Component* getView() noexcept { return nullptr; }
    };

    static constexpr int liveIntervalMs = 33;
    static constexpr int lookIntervalMs = 250;
    static constexpr int watchIntervalMs = 1000;

    KnobRefreshDriver() = default;
    ~KnobRefreshDriver() override { stopTimer(); }

    void add (Knob& knob)
    {
        knobs.push_back (&knob);
        soon();
    }

    void remove (Knob& knob)
    {
        const auto drop = [&knob] (std::vector<Knob*>& list)
        { list.erase (std::remove (list.begin(), list.end(), &knob), list.end()); };

        drop (knobs);
        drop (live);
        drop (changed);

        if (knob.getView() != nullptr && knob.getView() == displayView)
            followDisplay (nullptr);

        if (knobs.empty())
            stopTimer();
    }

    /** The knob's parameter changed: it is shown anew on the next tick. */
    void refreshSoon (Knob& knob)
    {
        if (std::find (changed.begin(), changed.end(), &knob) == changed.end())
            changed.push_back (&knob);

        soon();
    }

    /** Whether the clock runs (it stops once no knob is left). */
    bool isRunning() const noexcept { return isTimerRunning(); }

    /** Whether the frequent ticks come from a window's display refresh. */
    bool followsDisplay() const noexcept { return displayView != nullptr; }

    /** The interval of the driver's own clock now (0 when it is stopped). */
    int getClockIntervalMs() const noexcept { return isTimerRunning() ? getTimerInterval() : 0; }

private:
    void soon()
    {
        // A window ridden on that hid the knob since the last look would hold the request.
        if (displayView != nullptr && ! WindowShowing::isShowing (*displayView))
            followDisplay (nullptr);

        if (! followsDisplay())
            pickDisplay();

        // The first look or refresh comes within one live interval (or with the window's next
        // refresh), but another request never delays the tick already due.
        const auto interval = followsDisplay() && isTimerRunning() ? watchIntervalMs : liveIntervalMs;
        if (! isTimerRunning() || getTimerInterval() > interval)
            startTimer (interval);
    }

    /** Rides on the display refresh of the first knob's window that is on a screen, if any. */
    void pickDisplay()
    {
        for (auto* knob : knobs)
            if (auto* view = knob->getView(); view != nullptr && WindowShowing::isShowing (*view))
                return followDisplay (view);

        followDisplay (nullptr);
    }

    void followDisplay (juce::Component* view)
    {
        if (view == displayView)
            return;

        displayView = view;
        display = view != nullptr ? juce::VBlankAttachment (view, [this]
                                                            {
                                                                const IdleRefreshRate::Refreshing onRefresh;
                                                                refresh (false);
                                                            })
                                  : juce::VBlankAttachment();
    }

    void timerCallback() override
    {
        // The window ridden on may have closed or hidden the knob: then another is looked for.
        if (displayView != nullptr && ! WindowShowing::isShowing (*displayView))
            followDisplay (nullptr);

        if (displayView == nullptr)
            pickDisplay();

        refresh (true);
    }

    /** One tick, from the clock or from the display; either looks for modulation when a look
        is due. */
    void refresh (bool fromClock)
    {
        const auto now = juce::Time::getMillisecondCounter();

        // Taken first: a refresh may ask for another, which then comes on the next tick.
        for (auto* knob : std::exchange (changed, {}))
            knob->showChange();

        if (now - lastLook >= (juce::uint32) lookIntervalMs || (live.empty() && ! followsDisplay()))
        {
            lastLook = now;
            live.clear();
            for (auto* knob : knobs)
                if (knob->isModulated())
                    live.push_back (knob);
        }

        for (auto* knob : live)
            knob->showModulation();

        if (knobs.empty())
        {
            stopTimer();
            return;
        }

        if (! fromClock)
            return;

        const auto interval = followsDisplay() ? watchIntervalMs
                            : live.empty() && changed.empty() ? lookIntervalMs : liveIntervalMs;
        if (getTimerInterval() != interval)
            startTimer (interval);
    }

    std::vector<Knob*> knobs, live, changed;
    juce::uint32 lastLook = 0;
    juce::Component* displayView = nullptr;
    juce::VBlankAttachment display;

    JUCE_DECLARE_NON_COPYABLE (KnobRefreshDriver)
};
