#pragma once

#include "dsp/FFTProcessor.h"
#include "ui/style/SyncRepaintComponent.h"

#include <vector>

/** The live spectrum of one FFTProcessor: its mel band spectrum as a filled outline, or (with
    showDifference) the mel difference spectrum stroked around the centre line, coloured by a
    horizontal hue gradient. Each paint also leaves a copy in a trail image that fades by
    fadeMultiple per paint and turns grey once the analyser has had no audio for 100 ms.

    It is the stand-alone FFT effect's editor and the spectrum layer that other editors lay
    over their graphs; it takes no mouse or keyboard input, so the graph under it gets the
    mouse.

    Message thread only. The source is not owned and must outlive the view; its queue state and
    block time stamp, written by the audio thread, are read without locks. At most 30 spectrum
    computations a second, and none while fewer than N / 4 new samples are queued. A frame is
    painted when the spectrum or the analyser's activity changed, and for two seconds after,
    while the trail fades; a steady spectrum (silence among others) costs nothing. */
class FFTGraphView : public SyncRepaintComponent
{
public:
    explicit FFTGraphView (FFTProcessor* source);
    ~FFTGraphView() override;

    /** The factor the trail's alpha is multiplied by on every paint. */
    void setFadeMultiple (float factor);

    /** Takes a new spectrum from the source and rebuilds the path, when the view is big enough
        to show it, visible, and enough new audio is queued; false when it took none. */
    bool update();

    void paint (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;

    /** Set by an owner that lays the line and the trail into a picture of its own (the
        parametric graph keeps them with its curves in the one frame it hands the renderer,
        rather than the renderer blending each view over the whole graph): paint then draws
        nothing, and the owner calls advanceFrame and layOnto on each of its paints. */
    bool laidByOwner = false;

    /** Whether layOnto can lay the view onto dest: dest is the view's size and the gradient
        runs along x (one colour per column). */
    bool canBeLaidOnto (const juce::Image& dest) const;

    /** For an owner that lays the view: takes a due frame as paint would (a new spectrum, the
        trail moved on); true when what layOnto lays has changed since the last call. */
    bool advanceFrame();

    /** The rows of the view that layOnto may cover (empty when it shows nothing). */
    juce::Range<int> getLaidRows() const;

    /** Blends the line and then the trail over dest, as paint draws them over the owner. */
    void layOnto (juce::Image& dest) const;

    /** The part of the trail that may hold anything: a rectangle per strip of columns, from
        the highest point drawn into that strip until it had faded out, to the bottom. Only
        this part is faded and drawn. */
    const juce::RectangleList<int>& getTrailArea() const noexcept { return trailArea; }
    const juce::Image& getTrailImage() const noexcept { return trail; }

    int getNumBands() const noexcept                { return values.size(); }
    const juce::Path& getPath() const noexcept      { return path; }
    bool hasPathYet() const noexcept                { return hasPath; }
    bool isActive() const noexcept                  { return activity; }
    float getTrailLevel() const noexcept            { return trailLevel; }

    /** The fill and stroke of the path and trail; owners with their own colour modes replace
        it. Every resize re-spans it over the view's width, keeping its colours. */
    juce::ColourGradient gradient;
    /** false: the mel spectrum, filled; true: the difference spectrum, stroked. */
    bool showDifference = false;

    static constexpr float maxLevel = 100.0f;

    /** Paints after a change go on for this many frames, as long as the trail takes to fade. */
    static constexpr int trailFrames = 60;

protected:
    bool hasNewFrame() override;

private:
    void buildGradient();
    bool showsAtAll() const;
    bool takeDueFrame();
    void advanceTrail();
    bool measureLine();
    bool fillTrailUnderPath (float opacity);
    bool refreshColumnColours();
    bool drawLineByColumns (juce::Graphics&, float opacity);
    void followActivity();
    void spanGradient();
    void forgetTrailArea();
    void noteTrailDrawn();

    FFTProcessor* source;
    juce::Image trail { juce::Image::ARGB, 500, 300, true };
    juce::Array<float> values;
    juce::Path path;
    // The trail's fill, column by column: where the path's top is, and the gradient's colour.
    std::vector<float> columnTops, columnLows, columnHighs;
    std::vector<juce::Colour> columnColours;
    std::vector<juce::PixelARGB> columnPixels;
    juce::ColourGradient columnsGradient;
    // The line as an owner lays it: its span and colour in each column, and the rows it covers.
    std::vector<float> lineTops, lineBottoms;
    std::vector<juce::PixelARGB> linePixels;
    juce::ColourGradient lineGradient;
    juce::Range<int> lineRows;
    bool lineShown = false;
    // Moves on whenever the path is built anew; the line is measured again when it moved.
    int pathVersion = 0, measuredPathVersion = -1;
    // The rows drawn into each strip of the trail in each of the last frames it takes a
    // drawing to fade out (a ring, one frame after another), and their union.
    static constexpr int stripWidth = 32;
    std::vector<juce::Range<int>> drawnRows;
    std::vector<juce::Range<int>> stripRows;
    int framesToFade = 1, trailFrame = 0;
    juce::RectangleList<int> trailArea;
    bool activity = false;
    float trailLevel = 0.0f;
    float fadeMultiple = 0.9f;
    bool hasPath = false, spectrumTaken = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FFTGraphView)
};
