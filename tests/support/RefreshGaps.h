#pragma once

#include "MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace lumenara::test
{
    /** The shortest gap between a window's next few display refreshes, in milliseconds: how
        fast its display refresh runs. Message thread; the window must be on the desktop. */
    inline double shortestRefreshGap (juce::Component& window, int gaps)
    {
        std::vector<double> times;
        const juce::VBlankAttachment counting (&window, [&times] { times.push_back (juce::Time::getMillisecondCounterHiRes()); });
        EXPECT_TRUE (pumpUntil ([&] { return (int) times.size() > gaps; }));

        auto shortest = 1.0e9;
        for (size_t i = 1; i < times.size(); ++i)
            shortest = std::min (shortest, times[i] - times[i - 1]);
        return shortest;
    }
}
