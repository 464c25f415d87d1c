#pragma once

#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/VQ_Slider.h"

class MBandCompressorProcessor;

/** The multiband compressor's three rows, high, middle and low band from the top. Dragging
    across a row sets that band's "Threshold" to the share of the width the mouse is at; a
    drag above or below the panel sets the nearest band. Each row's bar starts where its
    threshold stands (both in shares of their ranges) and its gradient runs out with the
    band's ratio. Repaints every 50 ms.

    The processor outlives the panel. Message thread. */
class BandedAudioLevelIndicators : public ColorShiftingComponent,
                                   private juce::Timer
{
public:
    explicit BandedAudioLevelIndicators (MBandCompressorProcessor* processor);
    ~BandedAudioLevelIndicators() override;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** The parameter index of a band's threshold (0 low, 1 middle, 2 high) and of its ratio. */
    int thresholdIndexOf (int band) const noexcept;
    int ratioIndexOf (int band) const noexcept;

    /** The band (0 low, 1 middle, 2 high) a row of the panel shows at a height y. */
    int bandAt (int y) const noexcept;

private:
    void timerCallback() override { repaint(); }

    MBandCompressorProcessor* processor;
    MidiParam* dragged = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandedAudioLevelIndicators)
};

/** The multiband compressor's editor: the "Mid Mix", "Hi Mix" and "Lo Ratio" knobs at the
    left, the banded threshold panel beside them and the column titles "slope" and "thres".

    Owns its knobs and the panel; the processor outlives it. Message thread. */
class MBandCompressorUI : public ColorShiftingComponent
{
public:
    explicit MBandCompressorUI (MBandCompressorProcessor* processor);

    void paint (juce::Graphics&) override;
    void resized() override;

    VQ_Slider* getKnob (int i) const noexcept              { return knobs[i]; }
    BandedAudioLevelIndicators& getBands() noexcept        { return bands; }

    /** The parameters of the three knobs, top to bottom. */
    static constexpr int knobParameters[] { 1, 2, 4 };

private:
    MBandCompressorProcessor* processor;
    BandedAudioLevelIndicators bands;
    juce::OwnedArray<VQ_Slider> knobs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MBandCompressorUI)
};
