#pragma once

#include "OscScope.h"
#include "dsp/views/FFTGraphView.h"
#include "dsp/views/Spectrogram.h"
#include "ui/style/ColorShiftingComponent.h"

class AudioVisualAP;

/** The AudioVisual analyser's editor: the views of its output (the oscilloscope, the live
    spectrum and the spectrogram of the last measure), one at a time, chosen with a combo box
    at the top. The processor outlives it. Message thread. */
class AudioVisualUI : public ColorShiftingComponent
{
public:
    explicit AudioVisualUI (AudioVisualAP* processor);

    void resized() override;
    /** Shows the view the combo box names. */
    void refreshUI();

    OscScope& getScope() noexcept               { return scope; }
    FFTGraphView& getSpectrum() noexcept        { return spectrum; }
    Spectrogram& getSpectrogram() noexcept      { return spectrogram; }
    juce::ComboBox& getChooser() noexcept       { return chooser; }

    enum ViewId { inputView = 1, spectrumView, spectrogramView };

private:
    AudioVisualAP* processor;
    FFTGraphView spectrum;
    OscScope scope;
    Spectrogram spectrogram;
    juce::ComboBox chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioVisualUI)
};
