#pragma once

#include "FilterBandControls.h"
#include "FilterSelectorCombo.h"
#include "LimiterControl.h"
#include "ParaFreqGraph.h"

#include "framework/views/AudioLevelIndicator.h"

/** The parametric equaliser's own editor (800 x 400): the response graph, under it the band
    picker and the strip of the edited band, and at the right the "Mix" knob, the output meter
    with its "Post Gain" fader and the limiter panel. The ">>" button widens that column so the
    limiter's knobs fit. Below 800 x 400 the graph alone fills the editor.

    Every control acts on the equaliser's edited band (focusedBand), which the graph, the
    picker and the strip all follow. Message thread only; the equaliser is not owned and must
    outlive the editor, which listens to its change messages and to the graph's. */
class OmbrelEditor : public ColorShiftingComponent,
                     public juce::ChangeListener
{
public:
    using FilterBandControls = ::FilterBandControls;
    using FilterSelectorCombo = ::FilterSelectorCombo;

    static constexpr int defaultWidth = 800, defaultHeight = 400;

    explicit OmbrelEditor (OmbrelEQAP* eq);
    ~OmbrelEditor() override;

    /** Shows the edited band in the strip and the limiter's settings, then lays out again. */
    void refreshUI();

    void paint (juce::Graphics&) override {}
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    ParaFreqGraph& getGraph() noexcept                  { return graph; }
    VQ_Slider& getMixSlider() noexcept                  { return mixSlider; }
    FilterSelectorCombo& getBandSelector() noexcept     { return bandSelector; }
    LimiterControl& getLimiterControl() noexcept        { return limiterControl; }
    FilterBandControls& getBandControls() noexcept      { return bandControls; }
    AudioLevelIndicator& getGainMeter() noexcept        { return gainMeter; }
    juce::TextButton& getSidePanelButton() noexcept     { return sidePanelButton; }

private:
    OmbrelEQAP* processor;
    ParaFreqGraph graph;
    VQ_Slider mixSlider;
    FilterSelectorCombo bandSelector;
    LimiterControl limiterControl;
    FilterBandControls bandControls;
    AudioLevelIndicator gainMeter;
    juce::TextButton sidePanelButton { "<<" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OmbrelEditor)
};
