#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace lumenara::test
{
    /** A component that nothing repaints, put in a window beside what a test watches being
        repainted. A paint of it is one of the whole window that the window system asked for
        (its exposures and moves come when it gets round to them, later on a busy machine),
        which falls into whatever a check counts meanwhile. Message thread. */
    struct RepaintWitness : juce::Component
    {
        void paint (juce::Graphics&) override { ++paints; }

        /** Makes a check (which pumps messages and says whether what it watched held) again
            while a paint of the whole window fell into it, up to attempts times: false when
            every attempt had one. */
        template <typename Check>
        bool checkWithoutStrays (Check&& check, int attempts = 20)
        {
            for (int attempt = 0; attempt < attempts; ++attempt)
            {
                const auto strays = paints;
                const auto held = check();
                if (paints == strays)
                    return held;
            }

            return false;
        }

        int paints = 0;
    };
}
