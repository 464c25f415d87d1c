#pragma once

#include "CompHistZoomButton.h"
#include "MoravelleAP.h"

#include "ui/style/FrameDigest.h"
#include "ui/style/ScreenSheen.h"
#include "ui/style/SyncRepaintComponent.h"

#include <optional>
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
        of the view's size, but for the part a covering view lays itself (see setCoveringView);
        the object stays the same for the view's life, its pixels and size follow each paint. */
    const juce::Image& getShownPicture() const noexcept { return frame; }

    /** A view lying over this one (a sibling in front of it) that shows this one's rows under
        its own layers itself (layersUnder): while it shows and no readout is drawn, the part it
        covers is left out of this view's picture, which the renderer leaves out anyway. Null
        for none. */
    void setCoveringView (juce::Component* view);

    /** What this view showed at its last paint, laid row by row under another view's layers in
        one pass. Made after that paint; good until this view's next paint or resize. */
    class Rows
    {
    public:
        /** Writes pixels x...x + n - 1 of row y (this view's coordinates, inside it): what this
            view showed there with the above rows (of premultiplied ARGB words from pixel x on,
            null ones skipped) laid over it. Before this view has painted at its size, the deep
            background stands in for it. */
        void lay (juce::PixelRGB* dest, int y, int x, int n, const juce::uint32* const* above, int numAbove) const noexcept;

        /** The most rows lay takes above. */
        static constexpr int maxAbove = 6;

        explicit Rows (const HistoryGraph& view);

    private:
        const HistoryGraph& owner;
        std::optional<juce::Image::BitmapData> history, scales, shown;
        juce::uint32 standIn = 0;
    };

    Rows layersUnder() const { return Rows (*this); }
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

    /** Lays pixels x...x + n - 1 of a row: its ground colour base, the history's ring and the
        scales (rows of their pictures), then the above rows (from pixel x on), into dest. */
    void layRow (juce::PixelRGB* dest, int x, int n, const juce::uint32* history, const juce::uint32* scalesRow,
                 juce::uint32 base, const juce::uint32* const* above, int numAbove) const noexcept;

    MoravelleAP* processor;
    ViewFeed<AudioNode::Meters>::Attachment outputMeters;   // the level the graph's tint follows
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
    juce::Component::SafePointer<juce::Component> coveringView;
    juce::Rectangle<int> leftOut;      // what the last paint left out of frame for coveringView
    bool scalesLaid = false;            // whether the last paint laid the scales

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HistoryGraph)
};
