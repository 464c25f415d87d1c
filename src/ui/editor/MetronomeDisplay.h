#pragma once

#include "framework/MySharedData.h"
#include "ui/style/DisplayTimer.h"
#include "ui/style/FrameDigest.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The beats of the current bar as a row of segments, lit up to the beat the shared transport
    is on, each a little further round the colour wheel than the one before.

    Reads the transport's position (a copy) when it paints. Message thread only; looks every
    50 ms and repaints while shown when the lit beat or the bar's length changed. */
class MetronomeDisplay : public juce::Component,
                         private DisplayTimer
{
public:
    MetronomeDisplay();

    void paint (juce::Graphics&) override;

    /** The index of the last lit segment for a position, or -1 when none lights. */
    static int litSegment (const juce::AudioPlayHead::PositionInfo&) noexcept;

private:
    void timerCallback() override;

    juce::SharedResourcePointer<MySharedData> sharedData;
    FrameDigest digest;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MetronomeDisplay)
};
