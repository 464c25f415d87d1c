#pragma once

#include <juce_events/juce_events.h>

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
    };

    static constexpr int liveIntervalMs = 33;
    static constexpr int lookIntervalMs = 250;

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

private:
    void soon()
    {
        // The first look or refresh comes within one live interval, but another request
        // never delays the tick already due.
        if (! isTimerRunning() || getTimerInterval() > liveIntervalMs)
            startTimer (liveIntervalMs);
    }

    void timerCallback() override
    {
        const auto now = juce::Time::getMillisecondCounter();

        // Taken first: a refresh may ask for another, which then comes on the next tick.
        for (auto* knob : std::exchange (changed, {}))
            knob->showChange();

        if (now - lastLook >= (juce::uint32) lookIntervalMs || live.empty())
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

        const auto interval = live.empty() && changed.empty() ? lookIntervalMs : liveIntervalMs;
        if (getTimerInterval() != interval)
            startTimer (interval);
    }

    std::vector<Knob*> knobs, live, changed;
    juce::uint32 lastLook = 0;

    JUCE_DECLARE_NON_COPYABLE (KnobRefreshDriver)
};
