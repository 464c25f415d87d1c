#pragma once

#include "HistoryGraph.h"
#include "effects/dynamics/MoravelleAP.h"

#include "ui/style/ImagePixelLoops.h"
#include "ui/style/StaticLayer.h"
#include "ui/style/SyncRepaintComponent.h"

#include <vector>

/** The view in which the user draws Moravelle's transfer curve: input level across (-60 dB at
    the left to 0 dB at the right), output level up (-60 dB at the bottom to 0 dB at the top),
    both on a scale that spreads the loud end (skew 1.5). It shows the selected bank's nodes
    joined by straight or curved segments, the other bank's curve faintly while morphing is
    on, the blended curve while the morph lies between the banks, and a fading trail of the
    live operating point (detector level against level after gain) with a level strip at
    either edge.

    A double-click on empty space adds a node, on the selected node removes it; dragging a
    node moves it, dragging elsewhere bends the segments under the press; Delete or Backspace
    removes the selected node. Every redraw of the curve also rebuilds the selected bank's gain
    table from what is drawn, so the sound follows the picture.

    The ground and the curves are kept as pictures, painted anew only when what they show
    changes; each frame lays them and the trail together and draws one picture. Laid over the
    level history (setBackdrop), the view lays the history's own rows under its layers in the
    same pass and is opaque: the renderer then copies one picture instead of blending it over
    the view behind, and neither the history nor the renderer works on the part this one
    covers twice.

    Message thread only. The processor is not owned and outlives the view; node accesses take
    the selected bank's lock, which the audio thread never takes (it reads only the tables). */
class CurveGraph : public SyncRepaintComponent,
                   public juce::ChangeListener,
                   public juce::KeyListener
{
public:
    static constexpr float floorDb = MoravelleAP::floorDb;
    static constexpr float skew = 1.5f;
    static constexpr int ringLength = 512, stripLevels = 60;

    explicit CurveGraph (MoravelleAP* processor);
    ~CurveGraph() override;

    /** 0 at 0 dB, 1 at -60 dB and below. */
    static float proportion (float levelDb) noexcept;
    /** The level of a proportion of the scale, 0 giving 0 dB and 1 giving -60 dB. */
    static float levelAt (float proportionOfScale) noexcept;

    /** The view position of a level pair, and the level pair at a view position. */
    juce::Point<float> toView (float inDb, float outDb) const noexcept;
    std::pair<float, float> toLevels (juce::Point<float> viewPosition) const noexcept;

    /** The view position of node i of the selected bank (i clamped to the last node). */
    float get_control_x (int i) const;
    float get_control_y (int i) const;

    /** Shows and edits another bank (0 A, 1 B), keeping the current curve as the outline of
        the previous one. */
    void setSelectedBank (int bank);
    int getSelectedBank() const noexcept { return selectedBank; }

    /** The level history this view lies over (a sibling behind it, outliving this view's use
        of it), or null for none: laid over it, this view lays the history's rows under its own
        layers in one pass and is opaque, and the history leaves that part out of its own
        picture. */
    void setBackdrop (HistoryGraph* history);

    /** Rebuilds the curve path and the selected bank's gain table from the nodes. */
    void refreshCurve();

    const MoravelleAP::ControlNode* getSelectedNode() const noexcept { return selectedNode; }
    const juce::Path& getCurvePath() const noexcept                  { return curvePath; }
    const juce::Path& getPreviousCurvePath() const noexcept          { return previousCurvePath; }
    const juce::Path& getMorphPath() const noexcept                  { return morphPath; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    using juce::Component::keyPressed;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    MoravelleAP::NodeBank& bank() const noexcept { return processor->getBank (selectedBank); }
    int hitNode (juce::Point<float>) const;
    void removeSelectedNode();
    void refreshTrail();
    bool refreshMorphPath();
    void showLayers (juce::Graphics&, const juce::Image& groundPicture, const juce::Image* trailPicture,
                     const juce::Image* curvePicture);
    void paintNodes (juce::Graphics&);
    void paintInfo (juce::Graphics&);

    MoravelleAP* processor;
    MoravelleAP::ControlNode* selectedNode = nullptr;   // compared by identity only
    int selectedBank = -1;
    juce::Point<float> pressPosition;

    juce::Image trail { juce::Image::ARGB, 400, 400, true }, spareTrail;
    ImagePixelLoops::RowOccupancy trailHolds, spareHolds;   // what of each trail picture may be lit
    ImagePixelLoops::RowOccupancy curvesHolds;              // what of curvesScanned is lit
    juce::Image curvesScanned;
    StaticLayer ground, curves;
    juce::Image frame;                          // what a paint shows, RGB over a backdrop
    juce::Component::SafePointer<HistoryGraph> backdrop;
    std::vector<float> morphHeights;
    int curveVersion = 0;
    juce::Path curvePath, previousCurvePath, morphPath;
    juce::Array<float> envelopeRing, envelopeAfterGainRing;
    int readPosition = 0;
    float leftStrip[stripLevels] {}, rightStrip[stripLevels] {};
    juce::ColourGradient leftGradient, rightGradient;
    std::vector<juce::PixelARGB> stripColours;   // a strip's gradient, a colour a row from the bottom

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CurveGraph)
};
