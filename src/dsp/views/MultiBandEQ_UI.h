#pragma once

#include "FFTGraphView.h"
#include "dsp/MultiBandEQProcessor.h"

#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/ScreenSheen.h"
#include "ui/style/VQ_Slider.h"

/** The four-band equaliser's editor (450 x 250): the spectrum of the equaliser's output over a
    row of the four gain knobs, "Low", "Mid", "Mid Hi" and "Hi", on a lit panel whose light
    follows where the editor stands on the screen. The crossovers have no control here. The
    overdrive's editor shows the same editor for its embedded equaliser.

    Message thread only; the equaliser is not owned and must outlive the editor. */
class MultiBandEQ_UI : public ColorShiftingComponent
{
public:
    static constexpr int defaultWidth = 450, defaultHeight = 250;

    explicit MultiBandEQ_UI (MultiBandEQProcessor* eq);
    ~MultiBandEQ_UI() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The knob of band 0 (low) to 3 (high). */
    VQ_Slider& getBandKnob (int band) noexcept  { return *bandKnobs[(size_t) band]; }
    FFTGraphView& getSpectrumView() noexcept    { return *spectrumView; }

private:
    MultiBandEQProcessor* processor;
    std::array<std::unique_ptr<VQ_Slider>, MultiBandEQProcessor::numBands> bandKnobs;
    std::unique_ptr<FFTGraphView> spectrumView;
    ScreenSheen sheen;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiBandEQ_UI)
};
