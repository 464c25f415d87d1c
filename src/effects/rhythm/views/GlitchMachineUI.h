#pragma once

#include "ChanceSequenceUI.h"
#include "StutterViewer.h"
#include "dsp/views/FilterGraph.h"
#include "ui/modulation/ADSR_ControlUI.h"
#include "ui/modulation/WaveGeneratorGraph.h"
#include "framework/views/AudioLevelIndicator.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/VQ_Slider.h"

class GlitchProcessor;

/** The glitch machine's editor, 720 × 300: the "Thru" meter and fader at the left and the
    "Glitches" (wet) one at the right; in the middle the capture ring's view over the step
    chances and a row of knobs, "Length", "Repeats", "Decay" and "Pan" under the header
    "Grain", "Chance", "Amount" and "Ramp" under "Pitch Shift", then "Reverse"; at the right
    the LFO's waveform with its rate, amount and skew, the band-pass filter's response with
    its frequency and resonance, and the envelope's strip.

    Building it names the processor's parameters 1 and 2 "Thru" and "Wet" for good (the host
    is told). Owns its children; the processor outlives it. Message thread. */
class GlitchMachineUI : public ColorShiftingComponent,
                        public juce::SettableTooltipClient
{
public:
    explicit GlitchMachineUI (GlitchProcessor* processor);

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The slider of a parameter by index; null for those shown elsewhere (the meters' faders
        for 1 and 2, the envelope's strip for 20 to 23) or not at all. */
    VQ_Slider* getSlider (int parameterIndex) const noexcept { return sliders[parameterIndex]; }
    StutterViewer& getViewer() noexcept                      { return viewer; }
    ChanceSequenceUI& getSequenceView() noexcept             { return sequenceView; }
    AudioLevelIndicator& getDryMeter() noexcept              { return dryMeter; }
    AudioLevelIndicator& getWetMeter() noexcept              { return wetMeter; }
    FilterGraph& getFilterGraph() noexcept                   { return filterGraph; }
    WaveGeneratorGraph& getLfoGraph() noexcept               { return *lfoGraph; }
    ADSR_ControlUI& getEnvelopeControls() noexcept           { return envelopeControls; }

private:
    GlitchProcessor* processor;
    StutterViewer viewer;
    ChanceSequenceUI sequenceView;
    juce::OwnedArray<VQ_Slider> sliders;
    AudioLevelIndicator dryMeter, wetMeter;
    FilterGraph filterGraph;
    std::unique_ptr<WaveGeneratorGraph> lfoGraph;
    ADSR_ControlUI envelopeControls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlitchMachineUI)
};
