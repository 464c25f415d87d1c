#pragma once

#include <juce_events/juce_events.h>

#include <algorithm>
#include <vector>

/** The one clock behind every knob's modulation display, so that a window of many knobs costs
    one wake-up per refresh rather than one call per knob on every display refresh.

    Every quarter second it asks its knobs which are modulated; only those are refreshed, about
    thirty times a second, and each repaints only when the modulation it shows has moved. While
    no knob is modulated it just looks four times a second, and with no knob left it stops.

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
    };

    static constexpr int liveIntervalMs = 33;
    static constexpr int lookIntervalMs = 250;

    KnobRefreshDriver() = default;
    ~KnobRefreshDriver() override { stopTimer(); }

    void add (Knob& knob)
    {
        knobs.push_back (&knob);
        lookSoon();
    }

    void remove (Knob& knob)
    {
        knobs.erase (std::remove (knobs.begin(), knobs.end(), &knob), knobs.end());
        live.erase (std::remove (live.begin(), live.end(), &knob), live.end());

        if (knobs.empty())
            stopTimer();
    }

private:
    void lookSoon()
    {
        // A new knob gets its first look within one live interval, but a knob more never
        // delays the looks already due.
        if (! isTimerRunning() || getTimerInterval() > liveIntervalMs)
            startTimer (liveIntervalMs);
    }

    void timerCallback() override
    {
        const auto now = juce::Time::getMillisecondCounter();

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

        const auto interval = live.empty() ? lookIntervalMs : liveIntervalMs;
        if (getTimerInterval() != interval)
            startTimer (interval);
    }

    std::vector<Knob*> knobs, live;
    juce::uint32 lastLook = 0;

    JUCE_DECLARE_NON_COPYABLE (KnobRefreshDriver)
};
