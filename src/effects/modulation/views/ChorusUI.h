#pragma once

#include "LfoEffectEditor.h"

class ChorusProcessor;

/** The chorus's editor: the LFO's waveform graph in the upper half (dragging it sets "Freq"
    across and "Depth" up, which the LFO's rate and amplitude share) and the "Mix", "Freq",
    "Delay" and "Depth" knobs in equal quarters of the lower half. Over the graph a white line
    marks no delay and a yellow-green one the present delay, which moves left as the delay
    grows (the left edge at a quarter of a second); it is drawn whenever the graph repaints.

    Owns its knobs and the graph; the processor outlives it. Message thread; the marker reads
    the delay line's positions without a lock (a stale frame at worst). */
class ChorusUI : public LfoEffectEditor
{
public:
    explicit ChorusUI (ChorusProcessor* processor);

    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    /** Where the delay marker stands, in pixels from the left, for a view of width w. */
    int getDelayMarkerX (int w) const noexcept;

    static constexpr juce::uint32 markerColour = 0xff9acd32;

private:
    ChorusProcessor* processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChorusUI)
};
