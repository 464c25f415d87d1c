#pragma once

#include "effects/dynamics/BitCrusherProcessor.h"

#include "dsp/views/FilterGraph.h"
#include "ui/modulation/WaveGeneratorGraph.h"
#include "framework/views/Goniometer.h"
#include "ui/style/VQ_Slider.h"

/** The bit crusher's editor (620 x 300). On the left a goniometer of the output that is also
    the pad for "Bits" (across) and "Rate Redux" (up), with a thin knob of each along its axes;
    in the middle the "Noise" and "Spread" knobs; on the right, under the "Noise Mode" title and
    its switch, the noise filter's response graph (frequency across, resonance, or gain for the
    shapes that have one, up) over the graph of the LFO that sweeps it (rate across, depth up),
    each with thin knobs along its edges; "Mix" runs down the right edge. Below its size the
    goniometer alone fills the editor.

    Message thread only; the processor is not owned and must outlive the editor. It follows the
    processor's and the noise filter's change messages (a preset, a new filter shape, the host
    setting "Noise Mode"). */
class BitCrusherUI : public ColorShiftingComponent,
                     public juce::ChangeListener,
                     public juce::Button::Listener
{
public:
    static constexpr int defaultWidth = 620, defaultHeight = 300;

    explicit BitCrusherUI (BitCrusherProcessor* processor);
    ~BitCrusherUI() override;

    /** Points the filter graph's vertical axis at "Filter Gain" or "Filter Res", shows
        "Noise Mode" on its switch and lays out again. */
    void refreshUI();

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    VQ_Slider& getKnob (int index) noexcept              { return *knobs[index]; }
    FilterGraph& getFilterGraph() noexcept               { return *filterGraph; }
    WaveGeneratorGraph& getLfoGraph() noexcept           { return *lfoGraph; }
    Goniometer& getGoniometer() noexcept                 { return goniometer; }
    juce::DrawableButton& getNoiseButton() noexcept      { return noiseButton; }

private:
    bool filterGainOn() const;
    /** The knobs placed along the filter graph and the LFO graph. */
    void layOutGraphs (int x0, int graphWidth);

    juce::OwnedArray<VQ_Slider> knobs;
    std::unique_ptr<FilterGraph> filterGraph;
    std::unique_ptr<WaveGeneratorGraph> lfoGraph;
    Goniometer goniometer;
    BitCrusherProcessor* processor;
    juce::DrawableButton noiseButton { "noise", juce::DrawableButton::ImageFitted };
    juce::DrawablePath noiseOffIcon, noiseOnIcon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BitCrusherUI)
};
