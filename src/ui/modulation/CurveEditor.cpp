/*
 * Turns mouse and key input into changes to a curve's nodes and draws the curve with its nodes and
 * bend handles. An edit changes the node array under the curve's lock, releases the lock, and then
 * calls rerender, which has the curve rebuild itself and repaints the view. The selection is a
 * bare pointer into that array, so it is checked against the array before a drag writes through it
 * and cleared once a node is removed. The press position serves the handle display, and -1 in it
 * means that no press counts.
 */
#include "CurveEditor.h"

#include "ui/style/StyleSheet.h"

#include "ModPainting.h"

CurveEditor::CurveEditor (Curve* curveToEdit)
    : curve (curveToEdit)
{
    jassert (curve != nullptr);
    setWantsKeyboardFocus (true);
    // keyPressed here is the KeyListener form, so the editor has to register with itself to
    // receive its own keys.
    addKeyListener (this);
    // Holds because paint fills the whole area before it applies any transform.
    setOpaque (true);
}

// The curve is touched here if setCurve registered the editor with it, so such a curve must still
// exist at this point. A curve given to the constructor alone was not listened to.
CurveEditor::~CurveEditor()
{
    removeKeyListener (this);
    if (listening)
        curve->removeChangeListener (this);
}

void CurveEditor::setCurve (Curve* newCurve)
{
    if (newCurve == nullptr || newCurve == curve)
        return;

    if (listening)
        curve->removeChangeListener (this);

    curve = newCurve;
    // The old selection points into the previous curve's nodes.
    selected = nullptr;
    pressPosition = { -1.0f, -1.0f };
    rerender (viewStart, viewEnd);

    curve->addChangeListener (this);
    listening = true;
    repaint();
}

void CurveEditor::refreshCurve()
{
    pressPosition = { -1.0f, -1.0f };
    rerender (viewStart, viewEnd);
}

void CurveEditor::setViewRange (float start, float end)
{
    // A start beyond the end is pulled down to it, not swapped: 0.8 and 0.5 give the empty range
    // 0.5 to 0.5.
    viewStart = juce::jmin (start, end);
    viewEnd = end;
    refreshCurve();
}

void CurveEditor::rerender (float start, float end)
{
    curve->refreshCurve (start, end);
    repaint();
}

void CurveEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Whoever changed the curve has re-rendered it already; rendering again here would
    // broadcast again and rebuild the curve on every pass of the message loop.
    pressPosition = { -1.0f, -1.0f };
    repaint();
}

//==============================================================================
juce::Point<float> CurveEditor::nodePosition (const Curve::ControlNode& n) const noexcept
{
    // The y axis is flipped: in a view of 400 by 200, node (0.25, 0.75) lies at pixel (100, 50).
    return { n.x * (float) getWidth(), (1.0f - n.y) * (float) getHeight() };
}

bool CurveEditor::hits (const Curve::ControlNode& n, juce::Point<float> p) const noexcept
{
    const auto at = nodePosition (n);
    return std::abs (at.x - p.x) <= hitDistance && std::abs (at.y - p.y) <= hitDistance;
}

bool CurveEditor::isNode (const Curve::ControlNode* node) const
{
    // Compares pointers without following them, so a pointer to a deleted node may be passed. The
    // caller holds the curve's lock.
    return node != nullptr && curve->nodes.contains (node);
}

void CurveEditor::tryFocus (juce::Point<float> position)
{
    const juce::ScopedLock sl (curve->getLock());
    // Cleared first, so a point that hits nothing also drops the selection.
    selected = nullptr;

    for (auto* n : curve->nodes)
        if (hits (*n, position))
        {
            selected = n;
            break;
        }
}

// Deletes the node, which the array owns. The inner block ends the lock before rerender runs, and
// a refused removal returns with the selection unchanged.
void CurveEditor::removeNode (Curve::ControlNode* node)
{
    {
        const juce::ScopedLock sl (curve->getLock());
        // The curve's evaluation needs a node: the last one stays.
        if (curve->nodes.size() <= 1 || ! curve->nodes.contains (node))
            return;

        curve->nodes.removeObject (node, true);
    }

    selected = nullptr;
    rerender (0.0f, 1.0f);
}

//==============================================================================
void CurveEditor::mouseDown (const juce::MouseEvent& e)
{
    pressPosition = e.position;
    selected = nullptr;
    tryFocus (e.position);
}

void CurveEditor::mouseDrag (const juce::MouseEvent& e)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    if (w <= 0.0f || h <= 0.0f)
        return;

    bool moved = false;
    {
        const juce::ScopedLock sl (curve->getLock());
        // Checked again for each drag event, since the node may have gone since the press.
        if (isNode (selected))
        {
            // Clamping keeps the node on the border when the pointer leaves the view; 300 of 400
            // pixels gives 0.75.
            selected->x = juce::jlimit (0.0f, 1.0f, e.position.x / w);
            selected->y = juce::jlimit (0.0f, 1.0f, 1.0f - e.position.y / h);
            moved = true;
        }
    }

    if (moved)
    {
        // Without a press, paint chooses the bend handle by hover while a node is being dragged.
        pressPosition = { -1.0f, -1.0f };
        rerender (viewStart, viewEnd);
        return;
    }

    // The press comes from the event because pressPosition is reset whenever the curve reports a
    // change, which can happen in the middle of a drag.
    bendSegmentsUnderPress (e.position, e.mouseDownPosition.x);
}

// Finds segments by the x of the press and sets their bend from the pointer, so the drag stays
// with its segment when the pointer leaves it. The lock is taken anew for each segment and
// released before rerender, and the array size is read again each time. A press exactly on a
// shared node's x matches the segments on both sides.
void CurveEditor::bendSegmentsUnderPress (juce::Point<float> pointer, float pressX)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    for (int i = 0;; ++i)
    {
        bool bent = false;
        {
            const juce::ScopedLock sl (curve->getLock());
            if (i + 1 >= curve->nodes.size())
                break;

            auto& a = *curve->nodes[i];
            const auto& b = *curve->nodes[i + 1];
            const auto x0 = a.x * w, x1 = b.x * w;
            if (! (x0 <= pressX && pressX <= x1))
                continue;

            const auto y0 = (1.0f - a.y) * h, y1 = (1.0f - b.y) * h;
            // A segment without width or height has no box to bend in; its bend stays.
            if (x1 == x0 || y1 == y0)
                continue;

            // The bend is stored in the left node as a fraction of the way to the right one.
            // Between x 100 and 300 a pointer at 150 gives 0.25; between y 160 and 40 a pointer at
            // 100 gives 0.5, as both differences are negative.
            a.curve_x = juce::jlimit (0.0f, 1.0f, (pointer.x - x0) / (x1 - x0));
            a.curve_y = juce::jlimit (0.0f, 1.0f, (pointer.y - y0) / (y1 - y0));
            bent = true;
        }

        if (bent)
            rerender (viewStart, viewEnd);
    }
}

void CurveEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The press before the double-click has already set the selection. A node found both times is
    // removed; a node found just now is left alone; otherwise a new node is added.
    auto* previous = selected;
    tryFocus (e.position);

    if (previous != nullptr && previous == selected)
    {
        removeNode (previous);
        return;
    }

    if (previous == nullptr && selected != nullptr)
        return;

    const auto w = (float) getWidth(), h = (float) getHeight();
    if (w <= 0.0f || h <= 0.0f)
        return;

    // Filled in before the lock is taken, so the lock covers just the size check and the
    // insertion.
    auto* node = new Curve::ControlNode();
    node->active = false;
    node->curveType = Curve::ControlNode::bend;
    node->x = e.position.x / w * (viewEnd - viewStart);
    node->y = 1.0f - e.position.y / h;
    node->curve_x = node->curve_y = 0.5f;

    {
        const juce::ScopedLock sl (curve->getLock());
        if (curve->nodes.size() >= Curve::maxNodes)
        {
            // The array has not taken ownership yet, so the node must be deleted here.
            delete node;
            return;
        }
        curve->nodes.add (node);
    }

    selected = node;
    pressPosition = { -1.0f, -1.0f };
    rerender (viewStart, viewEnd);
}

bool CurveEditor::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (selected != nullptr && (key.isKeyCode (juce::KeyPress::deleteKey) || key.isKeyCode (juce::KeyPress::backspaceKey)))
        removeNode (selected);

    // Keys pressed over the curve are the curve's: none reaches the components behind it.
    return true;
}

void CurveEditor::mouseMove (const juce::MouseEvent& e)
{
    bool overNode = false;
    {
        const juce::ScopedLock sl (curve->getLock());
        for (auto* n : curve->nodes)
            overNode = overNode || hits (*n, e.position);
    }

    setMouseCursor (overNode ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
}

//==============================================================================
void CurveEditor::paint (juce::Graphics& g)
{
    refreshColors();
    // Held until paint returns, since the nodes are read throughout; overrides of paintBackground
    // and paintInfo run under it too.
    const juce::ScopedLock sl (curve->getLock());

    const auto w = getWidth(), h = getHeight();
    const auto fw = (float) w, fh = (float) h;

    g.fillAll (findColour (StyleSheet::deepBackgroundColourId));
    g.saveState();
    // Shrinks the drawing about the centre to leave some 4 pixels at each side, so that nodes on
    // the border show whole: 200 pixels become 192. Hit tests ignore this shift, which is well
    // within hitDistance.
    if (w > 0 && h > 0)
        g.addTransform (juce::AffineTransform::scale (1.0f - 8.0f / fw, 1.0f - 8.0f / fh, (float) (w / 2), (float) (h / 2)));
    paintBackground (g);

    auto path = curve->getCurvePath();
    if (! path.isEmpty() && w > 0 && h > 0)
    {
        // Stretches the path's bounding box over the full view, with a separate factor for each
        // axis.
        path.applyTransform (path.getTransformToScaleToFit (0.0f, 0.0f, fw, fh, false));
        g.setColour (findColour (StyleSheet::raisedPanelColourId).withAlpha (0.75f));
        g.strokePath (path, juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    const auto accent = findColour (StyleSheet::accentColourId);
    const auto mouse = getMouseXYRelative();
    const auto buttonDown = juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() && pressPosition.x >= 0.0f;
    const auto over = isMouseOver();

    for (int i = 0; i < curve->nodes.size(); ++i)
    {
        const auto& n = *curve->nodes[i];
        const auto at = nodePosition (n);
        const auto base = &n == selected ? accent : findColour (StyleSheet::raisedPanelColourId);

        const auto dot = juce::Rectangle<float> (6.0f, 6.0f).withCentre (at);
        g.setColour (base.withMultipliedBrightness (0.75f));
        g.fillEllipse (dot);
        g.setColour (base);
        g.drawEllipse (dot, 2.0f);

        if (i + 1 >= curve->nodes.size())
            continue;

        const auto& next = *curve->nodes[i + 1];
        const auto x0 = at.x, x1 = next.x * fw;
        const auto y0 = at.y, y1 = (1.0f - next.y) * fh;

        // While pressed, the segment under the press keeps its handle wherever the pointer goes.
        // On hover the right end is excluded, so a pointer on a shared node shows the handle of
        // the right segment alone.
        const bool showHandle = buttonDown ? (x0 <= pressPosition.x && pressPosition.x <= x1)
                                           : (over && (float) mouse.x >= x0 && (float) mouse.x < x1 && mouse.y >= 0 && mouse.y < h);
        if (! showHandle)
            continue;

        // The inverse of the fractions stored by bendSegmentsUnderPress: 0.25 between 100 and 300
        // puts the handle at 150.
        const juce::Point<float> handle (x0 + n.curve_x * (x1 - x0), y0 + n.curve_y * (y1 - y0));
        g.setColour (accent.withBrightness (0.75f).withMultipliedSaturation (0.5f));
        g.drawEllipse (juce::Rectangle<float> (4.0f, 4.0f).withCentre (handle), 1.5f);
        g.setColour (accent.withAlpha (0.25f));
        g.drawLine ({ handle, { x0, y0 } }, 1.5f);
        g.drawLine ({ handle, { x1, y1 } }, 1.5f);
    }

    const auto readPosition = curve->lastX.load();
    if (readPosition > 0.0f && readPosition < 1.0f)
    {
        g.setColour (accent);
        g.drawVerticalLine ((int) (readPosition * fw), 0.0f, fh);
    }

    // Ends the scaling, so the overlays below cover the full view.
    g.restoreState();
    paintInfo (g);
    ModPainting::paintShine (g, this);
    ModPainting::paintEdgeShading (g, *this);
}
