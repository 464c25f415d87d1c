#pragma once

#include "dsp/FFT_History.h"
#include "ui/style/SyncRepaintComponent.h"

/** One measure of a frame history as a picture: a column per frame with time running left to
    right through the measure, frequency rising on the mel scale, brightness from the chosen
    quantity of each frame and hue from the height. A gold line marks the frame being filled,
    a faint grid is labelled at 100 Hz, 1 kHz and 10 kHz, and a soft sheen and four bevelled
    edges shade the view by where it sits on its monitor.

    Only the columns of frames filled since the last paint are computed; the rest of the
    picture is kept. Message thread only. The history is not owned and must outlive the view;
    each frame is read under the history's frame-list lock, so its filling thread cannot
    refill it while a column is drawn. */
class Spectrogram : public SyncRepaintComponent
{
public:
    /** What a column shows; the ids of the mode selector's items. */
    enum Mode
    {
        fftMagnitude = 1,
        fftPhase,
        fftChange,
        melSpectrum,
        melChange,
        cepstrum,
        cepstrumChange
    };

    explicit Spectrogram (FFT_History* history);
    ~Spectrogram() override;

    /** The chosen quantity of the frame at height p (0 bottom, 1 top); 0 beyond the frame's
        arrays, negative for an empty mel band. */
    float getSpectralDataForY (const FFT_Frame& frame, float p) const;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::ComboBox& getModeSelector() noexcept      { return modeSelector; }
    int getLastPaintedFrame() const noexcept        { return lastPaintedFrame; }
    const juce::Image& getPicture() const noexcept  { return picture; }

protected:
    /** A frame whenever the history has a column not painted yet. */
    bool hasNewFrame() override;

private:
    void paintColumns();
    void paintColumn (const FFT_Frame&, int index, int numFrames);
    void paintInfo (juce::Graphics&);
    void paintLighting (juce::Graphics&);

    FFT_History* history;
    juce::Image picture { juce::Image::ARGB, 500, 200, true };
    juce::ComboBox modeSelector;
    int lastPaintedFrame = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Spectrogram)
};
