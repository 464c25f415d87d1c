#pragma once

#include "ui/style/StaticLayer.h"
#include "ui/style/SyncRepaintComponent.h"

#include <vector>

class CompressorProcessor;

/** The transfer curve of a compressor: input level across, output level up, on one dB scale
    from -60 dB to 0 dB that spreads the loud end (a power of 1.5). It draws the static curve
    the compressor's mode, "Threshold", "Ratio" and "Knee" make, a fading trail of the
    detector's recent (input, output) levels with a glowing level strip on each side, a marker
    for the newest pair with its gain change, and the threshold line. A press or drag sets
    "Threshold" (up) and "Ratio" (across).

    The compressor's own editor shows one; editors of effects that embed a compressor get one
    from CompressorProcessor::createGraph() and own it.

    An owner that shows the view over a picture of its own (the compressor's history) may lay
    the ground and the trail into that picture itself, so that the renderer copies one opaque
    picture rather than blending this view's over it: it sets laidByOwner, calls advanceFrame
    and lays getGroundPicture and getTrailPicture on each of its paints, and the view's next
    paint then draws only the newest pair's marker and the threshold line over them.

    Message thread only; the compressor is not owned and must outlive the view. Its envelope
    feeds are drained when the view paints (or its owner advances it), which the display
    refresh paces. */
class DynamicsCurveGraph : public SyncRepaintComponent
{
public:
    static constexpr float minDb = -60.0f;
    static constexpr float scalePower = 1.5f;
    static constexpr int ringSize = 512;
    static constexpr int numGlowCells = 60;

    explicit DynamicsCurveGraph (CompressorProcessor* compressor);
    ~DynamicsCurveGraph() override;

    // The scale; p is the share of the way from the top (0 dB) towards the bottom (-60 dB).
    static float get_dB_for_prop (float p) noexcept;
    static float get_prop_for_db (float dB) noexcept;
    float get_dB_for_X (float x) const noexcept;
    float get_X_for_db (float dB) const noexcept;
    float get_dB_for_Y (float y) const noexcept;
    float get_Y_for_db (float dB) const noexcept;

    /** Rebuilds the curve from the compressor's present settings. */
    void refreshCurve();
    const juce::Path& getCurve() const noexcept { return curvePath; }
    /** The ground with the curve, as kept from one paint to the next. */
    const juce::Image& getGroundPicture() const noexcept { return ground.getPicture(); }

    /** The trail as it is to be shown now (what the last frame drew); clear outside
        getTrailRows(). */
    const juce::Image& getTrailPicture() const noexcept { return trailImages[shownTrail]; }
    /** The rows of the shown trail that may hold anything (empty when it holds nothing). */
    juce::Range<int> getTrailRows() const noexcept;

    /** Set by an owner that lays the ground and the trail into its own picture on its paint
        before this view's; the view's next paint then draws only the marker and the threshold
        line (and clears the flag, so a paint without the owner's draws everything). */
    bool laidByOwner = false;

    /** Whether an owner can lay the ground and the trail: both are pictures of the view's
        size (the view is at least 30 pixels wide and high). */
    bool canBeLaid() const noexcept;

    /** One frame of the view: the curve and its ground brought up to date, the trail faded and
        drifted, and the pairs waiting in the compressor's feeds drawn into it. paint does this
        itself unless the owner did. */
    void advanceFrame();

    /** The newest (input, output) pair drawn, in pixels; none before the first. */
    std::optional<juce::Point<float>> getNewestPoint() const noexcept { return newest; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void drawNewPairs (juce::Image& trail, int n, float thresholdY);
    void fadeAndDrift (juce::Image& drawn, const juce::Image& previous, std::vector<juce::Range<int>>& drawnRows,
                       const std::vector<juce::Range<int>>& previousRows);
    void findTrailRows (const juce::Image& trail, std::vector<juce::Range<int>>& rows, const std::vector<juce::Range<int>>& touched) const;
    void drawStrips (juce::Image& trail);
    void paintMarks (juce::Graphics&);
    void colourStrip (juce::ColourGradient&, const juce::Array<float>& glow, juce::Colour accent);

    CompressorProcessor* processor;
    std::array<juce::Image, 2> trailImages;
    juce::Image frame;                        // the ground with the trail over it
    std::vector<juce::uint32> rowScratch;
    StaticLayer ground;
    bool trailToggle = false;
    int shownTrail = 0;
    // The rows of each trail picture that may hold anything, one range per strip of
    // stripWidth columns: only those are faded and drifted, and the owner lays only those.
    static constexpr int stripWidth = 32;
    std::array<std::vector<juce::Range<int>>, 2> trailRows;
    std::vector<juce::Range<int>> touchedRows;
    juce::Array<float> inputLevels, outputLevels;
    int readIndex = 0;
    juce::Array<float> inputGlow, outputGlow;
    juce::ColourGradient inputStripGradient, outputStripGradient;
    juce::Path curvePath;
    FrameDigest curveKey;
    std::vector<float> curveHeights;   // the curve's y in each column
    std::optional<juce::Point<float>> newest;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DynamicsCurveGraph)
};
