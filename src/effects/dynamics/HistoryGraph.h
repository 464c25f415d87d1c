#pragma once

#include "CompHistZoomButton.h"
#include "MoravelleAP.h"

#include "ui/style/FrameDigest.h"
#include "ui/style/ScreenSheen.h"
#include "ui/style/SyncRepaintComponent.h"

#include <vector>

/** Moravelle's scrolling level history: one pixel column per history value, newest at the
    right. The lower area shows the input and output levels as filled curves, the upper strip
    the gain the effect applies as a thin trace, behind them a glow that follows the output
    level. The "i" switch adds a decibel grid, scale labels, the separator's grip and, while
    the mouse is pressed or the transport stopped, a readout of the column under the pointer.
    The separator between strip and level area can be dragged from its grip (the editor lines
    the curve editor up with the level scale); the zoom handle sets how many history values a
    second the processor produces.

    The history moves only while the transport plays and no mouse button is held on it. The
    info switch and the separator are kept in the processor's per-plugin settings
    ("infoEnabled", "graph_separator_prop").

    Message thread only; the processor is not owned and outlives the view. The queues are read
    when the view paints; only the newest columns are drawn, over the oldest ones of a ring of
    columns that is unrolled when the frame is laid, so nothing moves. The info layer is kept as a picture, painted anew only when the size, separator,
    colours or place on the screen change. */
class HistoryGraph : public SyncRepaintComponent
{
public:
    static constexpr float floorDb = -60.0f;
    static constexpr float minSeparator = 0.1f, maxSeparator = 0.7f;

    explicit HistoryGraph (MoravelleAP* processor);
    ~HistoryGraph() override;

    /** The separator's height, and where a level and a gain stand on their scales. */
    float getSeparatorY() const noexcept { return separatorProportion * (float) getHeight(); }
    float levelY (float dB) const noexcept;
    float gainY (float dB) const noexcept;

    /** Brings the picture up to date with the queues; called first thing in paint. */
    void refreshHistory();

    float getSeparatorProportion() const noexcept   { return separatorProportion; }
    int getRingLength() const noexcept              { return input.size(); }
    int getWritePosition() const noexcept           { return writePosition; }
    /** What the last paint showed (ground, history, scales and readout) as one opaque picture
        of the view's size, for a view laid over this one; the object stays the same for the
        view's life, its pixels and size follow each paint. */
    const juce::Image& getShownPicture() const noexcept { return frame; }
    juce::TextButton& getInfoButton() noexcept      { return infoButton; }
    CompHistZoomButton& getZoomButton() noexcept    { return zoomButton; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    bool transportPlays() const;
    bool onGrip (juce::Point<float>) const noexcept;
    void drawNewColumns (int n);
    void refreshScales();
    void paintScales (juce::Graphics&);
    bool readoutShown() const;
    void paintReadout (juce::Graphics&);

    /** Lays the history (its ring unrolled, oldest column at the left) and, when given, the
        scales over each row's ground colour into dest (RGB). */
    void composeRows (juce::Image& dest, const juce::Image& history, const juce::Image* scales,
                      const juce::PixelARGB* rowColours) const noexcept;

    MoravelleAP* processor;
    juce::Image historyImage { juce::Image::ARGB, 400, 400, true };   // a ring of columns
    int ringStart = 0;                                               // its oldest column
    juce::Array<float> input, output, gain;
    int writePosition = 0;
    float lastInputY = 100.0f, lastOutputY = 100.0f, lastGainY = 100.0f;
    bool needsFullRedraw = true;
    float separatorProportion = 0.15f;
    bool draggingSeparator = false;
    juce::TextButton infoButton { "i" };
    CompHistZoomButton zoomButton;
    juce::Image scales, frame;   // the info layer (grid, labels, grip, sheen) kept; the picture shown
    FrameDigest scalesKey;
    std::vector<juce::PixelARGB> rowColours;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HistoryGraph)
};
