#pragma once

#include "framework/InternalPlugin.h"
#include "ui/style/ScreenSheen.h"
#include "ui/style/SyncRepaintComponent.h"

#include <optional>

/** The base of the graph views: a rendered picture of some state, repainted on the display's
    refresh, with an optional point the user drags to set two parameters at once.

    A subclass renders its picture in refreshGraph, into the first image (or, double-buffered,
    into the one not shown and then flips the current-picture flag); the base draws the picture
    stretched over the view, the parameter markers and the subclass's overlay. A display
    refresh repaints the graph only when its markers moved (values, modulation, on or off) or
    the subclass's state that the picture shows changed (addGraphState). The graph holds only
    weak references to its processor and parameters. */
class XY_Graph : public SyncRepaintComponent
{
public:
    XY_Graph (InternalPlugin* plugin, int xIndex, int yIndex);
    ~XY_Graph() override;

    /** Re-binds both axes; a null pointer leaves that axis empty. */
    void linkXY (MidiParam* x, MidiParam* y);
    /** Re-binds the processor and both axes by parameter index; a null processor binds nothing. */
    void linkXY (InternalPlugin* plugin, int xIndex, int yIndex);

    /** Renders the picture; called from paint while the graph shows its normal look. */
    virtual void refreshGraph() = 0;
    /** Overlay drawn on every paint after the picture and the markers (into the kept frame
        instead, for a graph that keeps its picture and whose overlay is static). */
    virtual void paintInfo (juce::Graphics&) {}

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    void paint_XY_Indicators (juce::Graphics&);

    /** The picture the graph shows now. */
    const juce::Image& getCurrentImage() const noexcept { return showSecondImage ? secondImage : graphImage; }

    bool showIndicators = true;

protected:
    bool hasNewFrame() override;

    /** Adds what the subclass's picture shows besides the two parameters' markers. */
    virtual void addGraphState (FrameDigest&) {}

    MidiParam* getXParam() const noexcept { return xParam.get(); }
    MidiParam* getYParam() const noexcept { return yParam.get(); }

    juce::Image graphImage { juce::Image::ARGB, 600, 600, true };
    juce::Image secondImage { juce::Image::ARGB, 600, 600, true };
    bool showSecondImage = false;
    /** Moves on each time a paint greys the first image out; a subclass that keeps its picture
        from frame to frame while nothing changes draws it anew when this moved. */
    int greyings = 0;

    /** Set by a subclass that calls pictureChanged() whenever it draws its picture anew: the
        base then keeps the ground, the picture and the glare as one opaque frame and copies
        that on each paint, rather than blending the picture and the glare over the whole view
        every time. Over an opaque ground the frame is laid row by row, so a picture that
        changes on every frame (a scope) gains too. The markers and the overlay are drawn over
        it (over the glare, which is at most 5 % light). */
    bool keepsPicture = false;
    void pictureChanged() noexcept { ++pictureVersion; }

    /** Set as well by a subclass that keeps its picture as a transparent layer (curves and
        marks on nothing): on an opaque ground, the ground, the glare and a static overlay are
        then kept as a backdrop under the picture, drawn anew only with the size, place, look
        or overlay, and each new picture is laid over it row by row, rather than the ground
        filled, the picture blended and the glare and overlay drawn over the whole view again
        whenever the picture changes. The glare and the overlay then lie under the picture. */
    bool pictureIsLayer = false;
    /** For a picture kept as a layer: the part of it that may hold anything, set by the
        subclass whenever it draws (empty when it drew nothing); unset, the whole picture.
        Only the rows of that part and of the last one are laid over the backdrop again. */
    std::optional<juce::Rectangle<int>> pictureArea;

    /** A graph that keeps its picture and whose overlay (grid, scales) depends only on what
        addInfoState adds (its size and the picture's state are added anyway) returns true:
        paintInfo is then drawn into the kept frame when that is drawn anew, rather than with
        its text on every paint. The markers are then drawn over the overlay. */
    virtual bool infoIsStatic() const { return false; }
    virtual void addInfoState (FrameDigest&) {}

public:
    /** How many times the kept frame was drawn anew (on a new picture, size, place or look). */
    int getKeptFrameDrawings() const noexcept { return keptFrameDrawings; }

private:
    bool showsNormalLook() const;
    void paintFrameRate (juce::Graphics&);
    void paintGlare (juce::Graphics&);
    void paintKeptPicture (juce::Graphics&);
    bool layKeptFrameOverBackdrop (juce::Colour ground);
    juce::Colour glareColour() const;
    /** Lays the ground, the picture and the glare together into the kept frame (RGB, of the
        picture's size) row by row. */
    void composeKeptFrame (juce::Colour ground);

    ScreenSheen glare;
    int pictureVersion = 0;
    juce::Image keptFrame, backdrop;
    FrameDigest keptFrameState, backdropState;
    std::vector<juce::uint32> rowScratch;
    juce::Rectangle<int> laidArea;   // the rows of the picture laid into the kept frame last time
    int keptFrameDrawings = 0;
    juce::Time lastFrameTime;
    float lastFrameRate = 0.0f;

    juce::WeakReference<InternalPlugin> plugin;
    juce::WeakReference<MidiParam> xParam, yParam;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XY_Graph)
};
