#pragma once

#include "EQSlider.h"
#include "FFTGraphView.h"
#include "dsp/GraphicEQProcessor.h"

#include "ui/style/ColorShiftingComponent.h"

/** The graphic equaliser's editor (450 x 150): the spectrum of the equaliser's output with one
    bar per band over it, in a rounded, lit frame. Pressing and dragging across the bars draws
    the gains freehand: the bar under the pointer takes the pointer's height (the top is
    +20 dB, the middle 0 dB, the bottom -100 dB, as the knob's travel maps them). The
    saturation effect's editor shows the same editor for its embedded equaliser.

    Message thread only; the equaliser is not owned and must outlive the editor. */
class GraphicEQUI : public ColorShiftingComponent
{
public:
    static constexpr int defaultWidth = 450, defaultHeight = 150;

    explicit GraphicEQUI (GraphicEQProcessor* eq);
    ~GraphicEQUI() override;

    /** The band under a point of the editor, limited to the row. */
    int bandAt (float x) const noexcept;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    EQSlider& getBar (int band) noexcept         { return *bars[band]; }
    int getNumBars() const noexcept              { return bars.size(); }
    FFTGraphView& getSpectrumView() noexcept     { return *spectrumView; }

private:
    /** Sets the band under the pointer to the pointer's height. */
    void handleMouse (const juce::MouseEvent&);

    GraphicEQProcessor* processor;
    std::unique_ptr<FFTGraphView> spectrumView;
    juce::OwnedArray<EQSlider> bars;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphicEQUI)
};
