#pragma once

#include "CompHistZoomButton.h"

#include "ui/style/ScreenSheen.h"
#include "ui/style/StaticLayer.h"
#include "ui/style/SyncRepaintComponent.h"

#include <vector>

class CompressorProcessor;
class DynamicsCurveGraph;

/** The compressor's scrolling level history: time runs from right to left, one pixel column
    per history step of the compressor. The lower area shows the input and output levels as
    filled curves over a background that marks where the compressor acts; the top strip shows
    the gain change. The threshold line can be dragged, and so can the boundary between the two
    areas (from its grip while the "i" overlay is on); the overlay adds grids, scale labels and,
    while the mouse is pressed or the transport stopped, a readout of the column under the
    pointer. The zoom handle sets how many steps a second the history runs.

    The history stands still while the mouse is pressed on it or the transport is stopped (the
    compressor feeds nothing then). The "i" state and the boundary are kept in the compressor's
    per-plugin settings ("infoEnabled", "graph_separator_prop").

    What stands still from frame to frame is kept as pictures: the ground with the shading of
    where the compressor acts, and the overlay's grids, labels, threshold line and edges. A
    frame lays the ground, the history, the overlay and (where the editor shows the transfer
    curve over the history) the curve's ground and trail into one opaque picture, which the
    renderer copies.

    Message thread only; the compressor is not owned and must outlive the view. The queues are
    drained when the view paints, which the display refresh paces; only the newest columns are
    drawn, the picture scrolls by moving its pixels. */
class CompHistGraph : public SyncRepaintComponent
{
public:
    using ZoomButton = CompHistZoomButton;

    static constexpr float minDb = -60.0f;
    static constexpr float minSeparator = 0.1f, maxSeparator = 0.7f;

    explicit CompHistGraph (CompressorProcessor* compressor);
    ~CompHistGraph() override;

    /** A transfer curve view that stands over this one (a sibling in front of it, within its
        bounds) whose ground and trail this view lays into its own picture, so that the curve
        view draws only its marks; null for none. Not owned; it must outlive this view or be
        taken back first. */
    void setLaidCurve (DynamicsCurveGraph* curve) noexcept { laidCurve = curve; }

    /** The overlay as kept (grids, labels, threshold line, edges), and how many times it was
        drawn anew. */
    const juce::Image& getOverlay() const noexcept      { return overlay.getPicture(); }
    int getOverlayDrawings() const noexcept             { return overlayDrawings; }

    /** Redraws the whole picture from the histories at the next paint. */
    void triggerRefresh() noexcept { needsFullRedraw = true; }

    // The scales: s is the gain strip's height; the level area runs from 10 px below it to
    // 4 px above the bottom.
    float getSeparatorY() const noexcept    { return separatorProportion * (float) getHeight(); }
    float get_Y_for_dB (float dB) const noexcept;
    float get_dB_for_Y (int y) const noexcept;
    float getThresholdY() const noexcept;
    float get_Y_for_GR (float gainDb) const noexcept;

    /** Brings the picture up to date with the queues; called first thing in paint. */
    void refreshGraph();

    int getHistoryLength() const noexcept           { return historyLength; }
    float getSeparatorProportion() const noexcept   { return separatorProportion; }
    const juce::Image& getHistoryImage() const noexcept { return historyImage; }
    /** The ground, the shading of where the compressor acts and the sheen, kept as one
        picture; and how many times it was drawn anew (on a change of size, place or shading). */
    const juce::Image& getBackdrop() const noexcept     { return backdrop; }
    int getBackdropDrawings() const noexcept            { return backdropDrawings; }
    /** The input, output and gain histories at a ring index. */
    std::array<float, 3> getHistoryAt (int index) const noexcept;
    int getWriteIndex() const noexcept              { return writeIndex; }

    /** Where the readout of a history row at y stands with the pointer at pointerX. */
    juce::Rectangle<int> readoutBox (int pointerX, float y) const noexcept;

    juce::TextButton& getInfoButton() noexcept      { return infoButton; }
    ZoomButton& getZoomButton() noexcept            { return zoomButton; }

    void paint (juce::Graphics&) override;
    /** The overlay's parts that stand still: grids, scale labels, the threshold line, the
        boundary and its grip. */
    void paintInfo (juce::Graphics&);
    void resized() override;
    void lookAndFeelChanged() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    bool transportPlays() const;
    bool onThresholdLine (float y) const noexcept   { return std::abs (y - getThresholdY()) <= 10.0f; }
    bool onGrip (juce::Point<float> p) const noexcept;
    void drawColumns (int n);
    juce::ColourGradient actionGradient() const;
    void refreshBackdrop();
    const juce::Image& refreshOverlay();
    DynamicsCurveGraph* curveToLay();
    void layShownFrame (const juce::Image& overlayPicture, DynamicsCurveGraph* curve);
    const juce::Image& refreshCurveUnderlay (const juce::Image& overlayPicture, const DynamicsCurveGraph& curve, juce::Rectangle<int> area);
    void paintPressedInfo (juce::Graphics&);
    juce::Colour sheenBase() const;
    void paintReadout (juce::Graphics&);

    CompressorProcessor* processor;
    juce::Image historyImage { juce::Image::ARGB, 400, 400, true };
    // The ground with the shading of where the compressor acts, painted again only when the
    // shading (threshold, ratio, mode, colours, size) changes: a many-stop gradient over the
    // whole view is the dearest thing in a frame.
    juce::Image backdrop;
    juce::ColourGradient backdropGradient;
    juce::Colour backdropGround, backdropSheen;
    juce::Rectangle<int> backdropScreenBounds;
    int backdropDrawings = 0;
    StaticLayer overlay;
    int overlayDrawings = 0;
    DynamicsCurveGraph* laidCurve = nullptr;
    // Where the curve stands, the overlay with the curve's ground over it: both stand still
    // from frame to frame, so they are laid together once rather than on every frame. Kept
    // with the ground picture and the overlay drawing it was made from.
    juce::Image curveUnderlay, underlayGround;
    juce::Rectangle<int> underlayArea;
    int underlayOverlay = -1;
    std::vector<juce::uint32> rowScratch;
    // The backdrop with the history laid over it, opaque: the renderer copies it instead of
    // blending a whole view's worth of history over the backdrop on every frame.
    juce::Image shownFrame;
    // What the shown frame was laid from: the drawings of each layer.
    FrameDigest shownKey;
    int historyDrawings = 0;
    juce::Array<float> inputHistory, outputHistory, gainHistory;
    int historyLength = 500;
    int writeIndex = 0;
    float lastInputY = 100.0f, lastOutputY = 100.0f, lastGainY = 100.0f;
    bool needsFullRedraw = true;
    float thresholdDragStart = -1.0f;
    float separatorProportion = 0.33f;
    bool draggingSeparator = false;
    ZoomButton zoomButton;
    juce::TextButton infoButton { "i" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompHistGraph)
};
