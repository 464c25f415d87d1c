#pragma once

#include "modulation/Curve.h"
#include "ui/style/SyncRepaintComponent.h"

/** The view in which the user draws a Curve: a double-click on empty space adds a node there,
    a double-click on a node (or Delete and Backspace with it selected) removes it, a drag
    moves the node pressed, and a drag in empty space bends the segment below the press.

    Node (x, y) lies at pixel (x * width, (1 - y) * height); a node is hit within 10 pixels on
    both axes. The curve keeps at least one node, since its evaluation needs one. It does not
    own its curve.

    Message thread only. The node array is changed under the curve's lock; the audio thread
    evaluates the copy that Curve::refreshCurve publishes and never waits for the editor. */
class CurveEditor : public SyncRepaintComponent,
                    public juce::ChangeListener,
                    public juce::KeyListener
{
public:
    explicit CurveEditor (Curve* curveToEdit);
    ~CurveEditor() override;

    virtual void paintBackground (juce::Graphics&) {}
    virtual void paintInfo (juce::Graphics&) {}

    /** Shows another curve and listens to it; ignored for null or the curve shown. */
    void setCurve (Curve* newCurve);
    Curve* getCurve() const noexcept { return curve; }

    void refreshCurve();
    void setViewRange (float start, float end);

    /** Selects the first node the point hits, or none. */
    void tryFocus (juce::Point<float> position);
    Curve::ControlNode* getSelectedNode() const noexcept { return selected; }

    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;

    static constexpr float hitDistance = 10.0f;

protected:
    /** A frame when the nodes, the read position or the pointer over the curve move. */
    bool hasNewFrame() override;

private:
    juce::Point<float> nodePosition (const Curve::ControlNode&) const noexcept;
    bool hits (const Curve::ControlNode&, juce::Point<float>) const noexcept;
    bool isNode (const Curve::ControlNode*) const;
    void removeNode (Curve::ControlNode*);
    void rerender (float start, float end);
    void bendSegmentsUnderPress (juce::Point<float> pointer, float pressX);

    Curve* curve;
    Curve::ControlNode* selected = nullptr;
    juce::Point<float> pressPosition { -1.0f, -1.0f };
    float viewStart = 0.0f, viewEnd = 1.0f;
    bool listening = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CurveEditor)
};
