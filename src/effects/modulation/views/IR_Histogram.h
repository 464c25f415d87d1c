#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ConvolutionProcessor;

/** The picture of a convolution processor's impulse response: a framed panel that shows the
    response's level over its length (its peak per column, on a decibel scale down to -60 dB)
    as a filled shape. Every 500 ms it looks at the processor's impulse file and reads it again
    when the file has changed (another path, or the same file rewritten); a processor without
    an impulse file shows the empty frame. The frame brightens while the mouse is over it and
    more while it has the keyboard focus.

    The processor outlives the view. Message thread only: the file is read here (at most the
    processor's longest impulse), never in paint. */
class IR_Histogram : public juce::Component,
                     private juce::Timer
{
public:
    explicit IR_Histogram (ConvolutionProcessor* processor);

    void paint (juce::Graphics&) override;

    /** Reads the processor's impulse again when its file changed; true when it did. */
    bool refreshImpulse();

    /** The impulse's peaks, 0 to 1, at an even spacing over its length; empty without one. */
    const juce::Array<float>& getPeaks() const noexcept { return peaks; }

    static constexpr int numPeaks = 512;

private:
    void timerCallback() override;

    ConvolutionProcessor* processor;
    juce::Array<float> peaks;
    juce::File shownFile;
    juce::Time shownFileTime;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IR_Histogram)
};
