#pragma once

#include "ui/style/DisplayTimer.h"
#include "ui/style/FrameDigest.h"

#include <juce_gui_basics/juce_gui_basics.h>

class InternalPlugin;

/** The toolbar's load meter: the processor's audio load as a bar that turns from green to red
    above one half, with the load in percent over it. A rise shows at once, a fall eases out
    (5 % of the way per repaint), so short peaks stay readable.

    The load is written by the audio thread and only read here. The processor must outlive the
    meter (the editor layout owns both ends). Message thread only; looks every 100 ms and
    repaints while shown when the bar or its number would change. */
class CPU_Monitor : public juce::Component,
                    private DisplayTimer
{
public:
    explicit CPU_Monitor (InternalPlugin* processor);

    void paint (juce::Graphics&) override;

    /** The load as the bar last showed it, 0 to 1. */
    float getShownLoad() const noexcept { return shownLoad; }

    /** The bar's colour for a shown load and the raw load it was smoothed from. */
    static juce::Colour barColourFor (float shown, float load) noexcept;

private:
    void timerCallback() override;
    /** The load the bar shows after one more step towards the processor's load. */
    float nextShownLoad (float load) const noexcept;

    InternalPlugin* processor;
    float shownLoad = 0.0f;
    FrameDigest digest;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CPU_Monitor)
};
