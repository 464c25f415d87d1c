#pragma once

#include "dsp/views/FilterGraph.h"
#include "ui/modulation/WaveGeneratorGraph.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/VQ_Slider.h"

class DelayProcessor;

/** The dual delay's editor: the two lines side by side, each with its "Mix", "Feedback",
    "Pan" and "Time" sliders over its filter graph (a pad for the filter's "Freq" across and
    its "Res" up, or its "Gain" while the filter's shape uses gain), the filter's sliders under
    the graph, and the line's LFO graph (a pad for "LFO F" across and "LFO Amt" up) flanked by
    its four LFO sliders; "Dry" and "Wet" stand at the right edge.

    Owns its sliders and graphs; the processor outlives it. Message thread: the LFOs are read
    from the processor's modulator slots once, when the editor is built; a change message of
    the processor (its line filters' changes among them) re-binds the filter pads and shows or
    hides the filter gain sliders. */
class DelayUI : public ColorShiftingComponent,
                public juce::ChangeListener
{
public:
    explicit DelayUI (DelayProcessor* processor);
    ~DelayUI() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** Binds each filter pad to its line's frequency and its gain or resonance, then lays out. */
    void refreshUI();

    VQ_Slider* getSlider (int parameterIndex) const noexcept { return sliders[parameterIndex]; }
    FilterGraph& getFilterGraph (int line) const noexcept    { return *filterGraphs[line]; }
    WaveGeneratorGraph& getLfoGraph (int line) const noexcept { return *lfoGraphs[line]; }

    /** A slider's label: the parameter's name less its line number and any "LFO " prefix. */
    static juce::String labelFor (const juce::String& parameterName);

private:
    bool usesFilterGain (int line) const;

    DelayProcessor* processor;
    juce::OwnedArray<VQ_Slider> sliders;
    juce::OwnedArray<FilterGraph> filterGraphs;
    juce::OwnedArray<WaveGeneratorGraph> lfoGraphs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayUI)
};
