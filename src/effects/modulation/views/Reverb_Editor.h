#pragma once

#include "dsp/views/FilterGraph.h"
#include "ui/modulation/WaveGeneratorGraph.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/VQ_Button.h"
#include "ui/style/VQ_Slider.h"

#include <juce_audio_processors/juce_audio_processors.h>

class ReverbProcessor;

/** The reverb's editor, 400 × 200: knobs for "Mix", "Size", "Width", "Damping" and "PreDelay"
    at the left; under them the "Filter" strip with its switch and the knobs "Freq", "Q",
    "LFO F" and "LFO %"; at the right the filter's response graph over the waveform of the LFO
    that sweeps it. "Freeze", "Filter Enabled", "Filter Mix", "Filter Gain" and the LFO's skew
    and phase have no control here. Switching the filter off (from here, the host, MIDI or a
    scene) disables both graphs.

    While it exists the filter analyses its output for the graph. Owns its children; the
    processor outlives it. Message thread. */
class Reverb_Editor : public ColorShiftingComponent,
                      public juce::ChangeListener
{
public:
    explicit Reverb_Editor (ReverbProcessor* processor);
    ~Reverb_Editor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** The slider of a parameter by index; null for the parameters without a control. */
    VQ_Slider* getSlider (int parameterIndex) const noexcept { return sliders[parameterIndex]; }
    FilterGraph& getFilterGraph() noexcept                   { return filterGraph; }
    WaveGeneratorGraph& getWaveGraph() noexcept              { return *waveGraph; }
    VQ_Button& getFilterButton() noexcept                    { return filterButton; }

private:
    void showFilterState();

    ReverbProcessor* processor;
    juce::OwnedArray<VQ_Slider> sliders;
    FilterGraph filterGraph;
    std::unique_ptr<WaveGeneratorGraph> waveGraph;
    VQ_Button filterButton;
    juce::ParameterAttachment filterSwitch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Reverb_Editor)
};
