#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

class CompressorProcessor;

/** The zoom handle in the corner of a level history: dragging it right or up makes the
    history run faster (fewer seconds across the view), left or down slower, at 200 history
    steps per second per pixel for the compressor's (or as many as the owner says), within 20
    to 2000. The magnifier icon grows with the rate. Message thread only; the rate it sets (an
    atomic of the processor, which the audio thread reads) outlives the handle. */
class CompHistZoomButton : public juce::Component,
                           public juce::SettableTooltipClient
{
public:
    explicit CompHistZoomButton (CompressorProcessor* compressor);
    CompHistZoomButton (std::atomic<float>& historyRate, float stepsPerPixel);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    std::atomic<float>& rate;
    const float stepsPerPixel;
    float rateAtDragStart = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompHistZoomButton)
};
