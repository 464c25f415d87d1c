#pragma once

#include "FFTGraphOptions.h"
#include "FFTGraphView.h"
#include "dsp/OmbrelEQAP.h"

#include "framework/views/XY_Graph.h"

#include <array>
#include <functional>

/** The response graph of the parametric equaliser: the total magnitude response of the ten
    bands and each band's own curve on the mel frequency axis (20 Hz to 20 kHz, 800 Hz in the
    middle) and a +-36 dB axis, a handle per band in use (a large one at the band's present,
    modulated values and a small one at its set values), up to three live spectra of the
    equaliser's analysers laid over it, and a grid with an "i" button that shows it.

    Mouse: a press within 16 px of a handle makes that band the edited one (the lowest band
    wins when two are near) and a drag then moves its frequency across and its gain up (its Q
    for shapes without gain); a press elsewhere edits nothing. A double-click on empty space
    brings the first free band in at the clicked frequency and gain. A right-click on a handle
    opens the parameter menus of the band's two dragged parameters.

    The spectrum choices live in the equaliser's per-plugin settings ("fft_display",
    "fft_color", "fft_length"), read when the graph is built and written when it goes. The
    parametric editor and the compressor's editor (on its detector equaliser) show one.

    Message thread only. The equaliser is not owned and must outlive the graph; the responses
    are computed by it, under each band's lock, at every repaint, and drawn only when they or
    the handles change. */
class ParaFreqGraph : public XY_Graph,
                      public juce::ChangeBroadcaster
{
public:
    using FFT_Graph_Options = FFTGraphOptions;

    /** Ids of the right-click menu: each parameter's own menu is nested under an offset above
        every id that menu can hold. */
    static constexpr int xMenuOffset = 100000, yMenuOffset = 200000;
    static constexpr float topDb = 36.0f;
    static constexpr float handleReach = 16.0f;

    explicit ParaFreqGraph (OmbrelEQAP* eq);
    ~ParaFreqGraph() override;

    /** Makes band (-1 for none) the one the handles edit, tells the equaliser, links the drag
        to the band's frequency and gain (or Q) and sends a change message. */
    void setFocusedFilter (int band);
    int getFocusedFilter() const noexcept { return focusedFilter; }

    float getXforF (float hz) const noexcept;
    float getYforGain (float dB) const noexcept     { return (topDb - dB) / (2.0f * topDb) * (float) getHeight(); }
    float getGainforY (float y) const noexcept      { return topDb - 2.0f * topDb * y / (float) getHeight(); }

    /** The large handle's position (the band as it sounds now, modulation included) or, with
        setValues, the small one's (as its parameters are set). */
    juce::Point<float> getFilterXY (int band, bool setValues) const;
    float getFilterY (int band) const { return getFilterXY (band, false).y; }

    /** The menu for the two parameters the drag is linked to, as the right-click shows it. */
    juce::PopupMenu buildBandMenu();
    /** Carries out a result of that menu. */
    void handleBandMenuResult (int result);

    void refreshGraph() override;
    void paint (juce::Graphics&) override;
    void paintInfo (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    /** Called whenever setFocusedFilter changes the focus. */
    std::function<void()> onFocusChange;

    bool isHighlighting() const noexcept                   { return highlightMode; }
    juce::TextButton& getInfoButton() noexcept             { return infoButton; }
    juce::TextButton& getSpectrumButton() noexcept         { return fftButton; }
    FFT_Graph_Options& getOptions() noexcept               { return fftOptions; }
    FFTGraphView& getInputView() noexcept                  { return *inputView; }
    FFTGraphView& getOutputView() noexcept                 { return *outputView; }
    FFTGraphView& getDifferenceView() noexcept             { return *differenceView; }

protected:
    bool infoIsStatic() const override { return true; }
    void addInfoState (FrameDigest&) override;

private:
    void applyModes (int displayMode, int colourMode);
    void applyLength (int lengthMode);
    void showOptions (bool show);
    void highlightBand (juce::Colour bandColour, int band);
    int bandNear (juce::Point<float>) const;
    /** Draws the handles and curves into the responses picture when they changed; true when
        it drew. */
    bool drawResponses();
    /** The spectrum views in the order they are painted in (the back one first). */
    std::array<FFTGraphView*, 3> viewsInPaintOrder() const noexcept;
    /** Sets edgeYs to the curve of a response (a magnitude per point, the points spread
        across the picture) at the picture's column edges, in pixels down the picture. */
    void curveAtColumnEdges (const juce::Array<double>& response);
    /** Fills the picture between the curve in edgeYs and the 0 dB line. */
    void fillToZeroDb (juce::Colour);
    /** Draws the curve in edgeYs as a line of the thickness. */
    void drawCurve (juce::Colour, float thickness);

    OmbrelEQAP* processor;
    int focusedFilter = 0;
    // What the picture shows; it is drawn again only when this changes.
    FrameDigest pictureState;
    bool highlightMode = false;
    std::vector<float> pointYs, edgeYs, tops, bottoms;
    juce::Range<float> curveRows;                   // the rows edgeYs spans
    // The handles and curves, drawn only when they change; the picture the base shows is
    // that with the spectra laid over it, on every frame they move.
    juce::Image responses;
    juce::Rectangle<int> drawnArea;                 // what responses holds
    juce::Range<int> composedRows;                  // the rows of the picture that hold anything

    juce::TextButton infoButton { "i" }, fftButton { "fft" };
    FFT_Graph_Options fftOptions;
    std::unique_ptr<FFTGraphView> inputView, outputView, differenceView;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParaFreqGraph)
};
