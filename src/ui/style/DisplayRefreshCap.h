#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The pace of the display refresh that JUCE's windows follow here.

    On Linux JUCE 7 runs a clock per window at the rate its display reports (100 Hz where the
    display reports none, as under Xvfb; 144 Hz on a fast monitor), and each tick wakes its
    timer thread and the message thread whether or not anything is to be drawn: in an idle
    editor those ticks are most of what it costs. Thirty frames a second is what the hosts'
    own generic editors refresh at (jalv's, for one), and what our live views ask for at most
    but for one (the pattern display's 40), so every display is taken to refresh at most at
    maxHz; a faster refresh would only cost an idle window its wake-ups.

    A window reads the rate when it is made and when it moves, so apply() comes before the
    windows it is for: the Standalone applies it before its main window, and every editor
    before it is put on the screen. Message thread only. */
namespace DisplayRefreshCap
{
    constexpr double maxHz = 30.0;

    inline void apply()
    {
        // JUCE hands the display list out as const, but it is the desktop's own (non-const)
        // list, which it rebuilds from the system when the screens change.
        auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());

        for (auto& display : displays.displays)
        {
            const auto reported = display.verticalFrequencyHz.value_or (0.0);
            display.verticalFrequencyHz = reported > 0.0 ? juce::jmin (reported, maxHz) : maxHz;
        }
    }
}
