#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CompressorProcessor;

/** The zoom handle in the corner of the compressor's level history: dragging it right or up
    makes the history run faster (fewer seconds across the view), left or down slower, at 200
    history steps per second per pixel, within 20 to 2000. The magnifier icon grows with the
    rate. Message thread only; the compressor is not owned and outlives the handle. */
class CompHistZoomButton : public juce::Component,
                           public juce::SettableTooltipClient
{
public:
    explicit CompHistZoomButton (CompressorProcessor* compressor);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    CompressorProcessor* processor;
    float rateAtDragStart = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompHistZoomButton)
};
