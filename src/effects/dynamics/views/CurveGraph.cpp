/*
 * Draws an editable curve of output against input level over a fading trail of measured levels,
 * and turns the curve's nodes into a table of output levels for the processor. Mouse, key and
 * change callbacks lead to refreshCurve, which sorts the selected bank's nodes, fills the table
 * and rebuilds the path. While enabled, each paint takes new envelope values from the processor's
 * queues, lays the ground, trail and curves into one frame, then draws the nodes on top. The nodes
 * are shared with the processor, so they are read and changed under their array's lock.
 */
#include "CurveGraph.h"

#include "ui/style/DotStamp.h"
#include "ui/style/ImagePixelLoops.h"
#include "ui/style/OpaqueRowLayers.h"
#include "ui/style/PixelRowBlend.h"
#include "ui/style/StyleSheet.h"

#include <cstring>
#include <optional>

CurveGraph::CurveGraph (MoravelleAP* p)
    : processor (p)
{
    // Filled to full length up front, because refreshTrail addresses both rings by index, wrapping
    // at ringLength.
    envelopeRing.insertMultiple (0, 0.0f, ringLength);
    envelopeAfterGainRing.insertMultiple (0, 0.0f, ringLength);

    setWantsKeyboardFocus (true);
    addKeyListener (this);
    processor->addChangeListener (this);
}

CurveGraph::~CurveGraph()
{
    // The history was given a pointer to this view in setBackdrop and has to drop it before the
    // view goes.
    if (backdrop != nullptr)
        backdrop->setCoveringView (nullptr);

    // The processor is still used here, so it has to outlive the view.
    processor->removeChangeListener (this);
    removeKeyListener (this);
}

//==============================================================================
float CurveGraph::proportion (float levelDb) noexcept
{
    // The quotient runs from 0 at 0 dB to 1 at floorDb, and the root then spreads the loud end.
    // Clamping first keeps pow away from a negative base. Were skew 2, a level a quarter of the
    // way to the floor would land at the square root of 0.25, which is 0.5.
    return std::pow (juce::jlimit (floorDb, 0.0f, levelDb) / floorDb, 1.0f / skew);
}

// The inverse of proportion. Clamping p means that a point outside the view still gives a level
// between floorDb and 0 dB.
float CurveGraph::levelAt (float p) noexcept
{
    return floorDb * std::pow (juce::jlimit (0.0f, 1.0f, p), skew);
}

// Input runs from floorDb at the left edge to 0 dB at the right; output runs from 0 dB at the top
// to floorDb at the bottom. Equal levels therefore fall on the straight diagonal from bottom left
// to top right, whatever the skew.
juce::Point<float> CurveGraph::toView (float inDb, float outDb) const noexcept
{
    return { (1.0f - proportion (inDb)) * (float) getWidth(), proportion (outDb) * (float) getHeight() };
}

std::pair<float, float> CurveGraph::toLevels (juce::Point<float> v) const noexcept
{
    // A view without size counts as one pixel, so that the divisions stay defined.
    const auto w = (float) juce::jmax (1, getWidth()), h = (float) juce::jmax (1, getHeight());
    return { levelAt (1.0f - v.x / w), levelAt (v.y / h) };
}

float CurveGraph::get_control_x (int i) const
{
    auto& nodes = bank();
    const juce::ScopedLock lock (nodes.getLock());
    if (nodes.isEmpty())
        return 0.0f;
    // An index past the end gives the last node. The x from toView depends on the input level
    // alone, so the output passed here is a filler.
    return toView (nodes[juce::jmin (i, nodes.size() - 1)]->in_dB.getParamValue(), 0.0f).x;
}

float CurveGraph::get_control_y (int i) const
{
    auto& nodes = bank();
    const juce::ScopedLock lock (nodes.getLock());
    if (nodes.isEmpty())
        return 0.0f;
    return toView (0.0f, nodes[juce::jmin (i, nodes.size() - 1)]->out_dB.getParamValue()).y;
}

//==============================================================================
void CurveGraph::setSelectedBank (int newBank)
{
    if (newBank == selectedBank)
        return;

    selectedBank = newBank;
    // The curve being left becomes the faint one that paint draws while morphing is enabled.
    if (! curvePath.isEmpty())
        previousCurvePath = curvePath;
    refreshCurve();
}

void CurveGraph::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refreshCurve();
}

void CurveGraph::refreshCurve()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // Raised ahead of the early returns, so that the cached curve picture is redrawn even when no
    // curve gets built.
    ++curveVersion;

    curvePath.clear();
    // Two bare moves to opposite corners stretch the path's bounds over the whole view. Once this
    // path has become previousCurvePath, scaleToFit then maps old view to new view instead of
    // blowing the curve's own extent up to full size. Moves alone leave Path::isEmpty() true,
    // which is how paint sees that a curve still has to be built.
    curvePath.startNewSubPath (0.0f, 0.0f);
    curvePath.startNewSubPath (w, h);
    if (! previousCurvePath.isEmpty() && w > 0.0f && h > 0.0f)
        previousCurvePath.scaleToFit (0.0f, 0.0f, w, h, false);

    // While the processor loads or saves, the table is left alone. The path still counts as empty,
    // so the next paint tries again.
    if (selectedBank < 0 || processor->isLoadingOrSaving())
        return;

    auto& nodes = bank();
    const juce::ScopedLock lock (nodes.getLock());
    if (nodes.isEmpty())
        return;

    // Has to come before the positions are collected: the segment search needs x in rising order,
    // and at[i] must describe nodes[i].
    processor->sortControlNodes();

    const auto count = nodes.size();
    juce::Array<juce::Point<float>> at;
    for (auto* node : nodes)
        at.add (toView (node->in_dB.getParamValue(), node->out_dB.getParamValue()));

    const auto n = MoravelleAP::tableSize;
    auto lastLineX = 0.0f;

    for (int i = 0; i < n; ++i)
    {
        // Entries are even steps in decibels, from floorDb at i = 0 to 0 dB at n - 1. Their x
        // positions follow the skewed scale instead.
        const auto level = floorDb * (1.0f - (float) i / (float) (n - 1));
        const auto x = (1.0f - proportion (level)) * w;

        float y;
        // Beyond the outer nodes the output stays constant, so a single node gives a flat line and
        // never reaches the segment search.
        if (x < at[0].x)
            y = at[0].y;
        else if (x >= at[count - 1].x)
            y = at[count - 1].y;
        else
        {
            // Finds the last node at or left of x. As x lies left of the final node, a + 1 is a
            // valid index and at[b].x is greater than x, so the span divided by is not zero even
            // where several nodes share an x.
            int a = 0;
            while (a + 1 < count && at[a + 1].x <= x)
                ++a;
            const auto b = a + 1;
            const auto t = (x - at[a].x) / (at[b].x - at[a].x);
            // Types 0 and 1 are a line and a bend; another value puts the whole segment at the
            // bottom, which is floorDb.
            const auto type = nodes[a]->curveType;

            if (type == 0)
                y = at[a].y + t * (at[b].y - at[a].y);
            else if (type == 1)
            {
                const auto u = juce::jlimit (0.0f, 1.0f, t);
                // A quadratic Bezier in height, with curve_y as the control point's share of the
                // way from a to b. At 0.5 the term reduces to u, a straight line. At u = 0.5, a
                // curve_y of 1 gives 0.25 + 2 * 0.25 = 0.75 of the way, and a curve_y of 0 gives
                // 0.25. The ends are met exactly for each value.
                y = at[a].y + (at[b].y - at[a].y) * (u * u + 2.0f * nodes[a]->curve_y * (u - u * u));
            }
            else
                y = h;
        }

        // The value passed is the output level in decibels, read back from the height, not a
        // change of gain. Without a height it is floorDb.
        processor->setGainResponse (selectedBank, i, levelAt (h > 0.0f ? y / h : 1.0f));

        if (i == 0)
            curvePath.startNewSubPath (x, y);
        else if (i == n - 1 || x > lastLineX + 1.0f)
        {
            // Points within a pixel of the last drawn one are left out of the path, though their
            // table entries are written. The final entry is kept so that the curve reaches the
            // right edge.
            curvePath.lineTo (x, y);
            lastLineX = x;
        }
    }
}

void CurveGraph::resized()
{
    const auto w = getWidth(), h = getHeight();
    if (w < 30 || h < 30)
        return;

    if (selectedBank == -1)
    {
        // Both tables follow the nodes from the first layout on; bank A is shown.
        setSelectedBank (MoravelleAP::bankB);
        // Selecting A second also puts B's curve, if one was built, into previousCurvePath, so the
        // faint curve is there before the bank is first changed.
        setSelectedBank (MoravelleAP::bankA);
    }

    refreshCurve();
    trail = trail.rescaled (w, h, juce::Graphics::mediumResamplingQuality);
    trailHolds.setSize (w, h);
    // Rescaling can leave lit pixels anywhere, so the whole picture counts as held.
    trailHolds.markAll();

    // Each gradient gets stripLevels + 1 stops: its two ends and stripLevels - 1 between them,
    // from the bottom up. refreshTrail relies on stop s belonging to strip level s.
    for (auto* gradient : { &leftGradient, &rightGradient })
    {
        *gradient = juce::ColourGradient (juce::Colours::transparentBlack, 0.0f, (float) h, juce::Colours::transparentBlack, 0.0f, 0.0f, false);
        for (int i = 1; i < stripLevels; ++i)
            gradient->addColour ((double) i / stripLevels, juce::Colours::transparentBlack);
    }
}

//==============================================================================
int CurveGraph::hitNode (juce::Point<float> p) const
{
    if (selectedBank < 0)
        return -1;

    auto& nodes = bank();
    const juce::ScopedLock lock (nodes.getLock());
    for (int i = 0; i < nodes.size(); ++i)
    {
        const auto v = toView (nodes[i]->in_dB.getParamValue(), nodes[i]->out_dB.getParamValue());
        // The target is a box of 20 by 20 pixels round the node; where boxes overlap, the lower
        // index wins.
        if (std::abs (v.x - p.x) <= 10.0f && std::abs (v.y - p.y) <= 10.0f)
            return i;
    }
    return -1;
}

void CurveGraph::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (hitNode (e.position) >= 0 ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
    // The bend handle shows for the segment under the pointer, so a move alone can change the
    // picture.
    repaint();
}

void CurveGraph::mouseDown (const juce::MouseEvent& e)
{
    pressPosition = e.position;
    selectedNode = nullptr;

    if (const auto hit = hitNode (e.position); hit >= 0)
    {
        const juce::ScopedLock lock (bank().getLock());
        // The lock was released after the hit test, so the array may have shrunk since. An index
        // out of range gives null, which means no selection.
        selectedNode = bank()[hit];
    }
}

void CurveGraph::mouseDrag (const juce::MouseEvent& e)
{
    if (selectedBank < 0)
        return;

    auto& nodes = bank();
    {
        const juce::ScopedLock lock (nodes.getLock());

        // Compares addresses without touching the node, which may have been deleted or belong to
        // the other bank by now. In that case the drag bends a segment instead.
        if (selectedNode != nullptr && nodes.contains (selectedNode))
        {
            const auto [in, out] = toLevels (e.position);
            // The node is held by pointer rather than index, so the drag keeps hold of it when
            // refreshCurve sorts it past a neighbour.
            selectedNode->in_dB.setParamValue (in);
            selectedNode->out_dB.setParamValue (out);
        }
        else
        {
            // Bends every segment whose span holds the press; the handle stays in its box.
            for (int i = 0; i + 1 < nodes.size(); ++i)
            {
                const auto a = toView (nodes[i]->in_dB.getParamValue(), nodes[i]->out_dB.getParamValue());
                const auto b = toView (nodes[i + 1]->in_dB.getParamValue(), nodes[i + 1]->out_dB.getParamValue());
                // The press picks the segment, not the pointer, so a drag beyond the segment's
                // ends goes on bending the same one. A press exactly on a shared end bends both
                // neighbours.
                if (pressPosition.x < a.x || pressPosition.x > b.x)
                    continue;

                // The share of the way from one end to the other, in either direction: with a at
                // 200 and b at 100, a pointer at 125 gives -75 / -100 = 0.75. Equal ends have no
                // span to divide by and give the middle.
                const auto fraction = [] (float v, float from, float to) { return to != from ? juce::jlimit (0.0f, 1.0f, (v - from) / (to - from)) : 0.5f; };
                nodes[i]->curve_x = fraction (e.position.x, a.x, b.x);
                // refreshCurve shapes the segment by curve_y; curve_x serves paintNodes for the
                // handle's place.
                nodes[i]->curve_y = fraction (e.position.y, a.y, b.y);
            }
        }
    }

    refreshCurve();
    repaint();
}

void CurveGraph::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (selectedBank < 0)
        return;

    if (const auto hit = hitNode (e.position); hit >= 0)
    {
        const juce::ScopedLock lock (bank().getLock());
        // The second press has already selected the node under it. removeSelectedNode takes the
        // same lock again, which a juce::CriticalSection allows on one thread.
        if (bank()[hit] == selectedNode)
            removeSelectedNode();
        return;
    }

    auto& nodes = bank();
    {
        const juce::ScopedLock lock (nodes.getLock());
        // The scene keeps at most this many nodes a bank.
        if (nodes.size() >= MoravelleAP::maxNodes)
            return;

        auto* node = new MoravelleAP::ControlNode();
        const auto [in, out] = toLevels (e.position);
        node->in_dB.setParamValue (in);
        node->out_dB.setParamValue (out);
        node->curve_x = node->curve_y = 0.5f;
        // With curve_y at 0.5 this type is still a straight line until the segment is bent.
        node->curveType = 1;
        // The array owns the node from here on. It goes in at the end, and the refresh below sorts
        // it into place.
        nodes.add (node);
        selectedNode = node;
    }

    refreshCurve();
    repaint();
}

// Needs a selected bank, which both callers check. The node is deleted under the lock, so no
// holder of the lock sees it vanish. A selection that is not in this bank is simply cleared.
void CurveGraph::removeSelectedNode()
{
    {
        auto& nodes = bank();
        const juce::ScopedLock lock (nodes.getLock());
        if (selectedNode != nullptr && nodes.contains (selectedNode))
            nodes.removeObject (selectedNode, true);
        selectedNode = nullptr;
    }

    refreshCurve();
    repaint();
}

bool CurveGraph::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Only the keys that delete are taken; the others reach the host and the rest of the editor.
    if (key != juce::KeyPress::deleteKey && key != juce::KeyPress::backspaceKey)
        return false;

    // With nothing selected the key changes nothing but is still taken.
    if (selectedBank >= 0 && selectedNode != nullptr)
        removeSelectedNode();
    return true;
}

//==============================================================================
void CurveGraph::paint (juce::Graphics& g)
{
    refreshColors();
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto deep = findColour (StyleSheet::deepBackgroundColourId);
    const auto raised = findColour (StyleSheet::raisedPanelColourId);

    // The key must name everything the drawing below uses besides the size; a colour used but not
    // added here would go stale in the cached picture.
    ground.key().add (deep).add (raised);
    const auto& groundPicture = ground.update (getWidth(), getHeight(), false, [&] (juce::Graphics& lg)
    {
        lg.setGradientFill (juce::ColourGradient (deep.withAlpha (0.85f), 0.2f * w, 0.0f, deep.withAlpha (0.55f), w, 0.0f, false));
        lg.fillAll();

        // Where the output equals the input and below.
        juce::Path unity;
        unity.addTriangle (0.0f, h, w, 0.0f, w, h);
        // The gradient's direction (0.05 h, 0.05 w) is perpendicular to the diagonal (w, -h), so
        // the shade is strongest along the diagonal and fades away from it evenly. For 400 x 200
        // that is (10, 20) against (400, -200), whose product is 4000 - 4000 = 0.
        lg.setGradientFill (juce::ColourGradient (raised.withAlpha (0.25f), 0.5f * w, 0.5f * h,
                                                  raised.withAlpha (0.0f), 0.5f * w + 0.05f * h, 0.5f * h + 0.05f * w, false));
        lg.fillPath (unity);
    });

    if (curvePath.isEmpty())
        refreshCurve();

    if (! isEnabled())
    {
        // Returning here also skips refreshTrail, so a disabled view neither fades its trail nor
        // reads the queues.
        showLayers (g, groundPicture, nullptr, nullptr);
        return;
    }

    refreshTrail();

    // The curves and the level grid change only when the nodes, the morph or the colours do.
    const auto morphShown = refreshMorphPath();
    // curveVersion stands for both stored paths, since a bank change and a rescale each pass
    // through refreshCurve.
    curves.key().add (curveVersion).add (processor->isMorphEnabled()).add (morphShown).add (raised);
    // The heights themselves go into the key, so that a change in the morphed curve is noticed
    // whatever caused it.
    if (morphShown)
        curves.key().add (morphHeights.data(), (int) morphHeights.size());
    const auto& curvePicture = curves.update (getWidth(), getHeight(), false, [&] (juce::Graphics& lg)
    {
        if (processor->isMorphEnabled())
        {
            lg.setColour (raised.withAlpha (0.33f));
            lg.strokePath (previousCurvePath, juce::PathStrokeType (1.5f));
        }

        lg.setColour (raised);
        lg.strokePath (curvePath, juce::PathStrokeType (1.85f));

        if (morphShown)
        {
            lg.setColour (raised.withAlpha (0.5f).withMultipliedSaturation (0.5f));
            lg.strokePath (morphPath, juce::PathStrokeType (1.25f));
        }

        paintInfo (lg);
    });

    // What of the curves' picture is lit, found once for each picture.
    if (curvesScanned != curvePicture)
    {
        const juce::Image::BitmapData lines (curvePicture, juce::Image::BitmapData::readOnly);
        curvesHolds.setSize (lines.width, lines.height);
        const auto all = ImagePixelLoops::RowOccupancy::groupsOf (0, lines.width, curvesHolds.getGroupWidth());
        for (int y = 0; y < lines.height; ++y)
            curvesHolds.markHeld (lines, y, all);
        // Images compare by the pixel data they share, not by content, so the scan is skipped as
        // long as the cache returns this same picture.
        curvesScanned = curvePicture;
    }

    showLayers (g, groundPicture, &trail, &curvePicture);
    paintNodes (g);
}

void CurveGraph::setBackdrop (HistoryGraph* history)
{
    if (backdrop != nullptr)
        backdrop->setCoveringView (nullptr);

    backdrop = history;
    if (backdrop != nullptr)
        backdrop->setCoveringView (this);

    // With a backdrop the frame already contains what lies behind and covers each pixel, so JUCE
    // need not paint anything beneath the view.
    setOpaque (backdrop != nullptr);
    repaint();
}

void CurveGraph::showLayers (juce::Graphics& g, const juce::Image& groundPicture, const juce::Image* trailPicture,
                             const juce::Image* curvePicture)
{
    // Ground, trail and curves are laid together here and drawn as one picture: the renderer
    // blending each over the view cost several times as much.
    const auto w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;

    const auto covers = [w, h] (const juce::Image* picture) { return picture != nullptr && picture->getWidth() >= w && picture->getHeight() >= h; };
    if (! covers (&groundPicture))
        return;

    // A layer smaller than the view (only between a resize and its next layout) is left out.
    std::optional<juce::Image::BitmapData> points, lines;
    if (covers (trailPicture))
        points.emplace (*trailPicture, juce::Image::BitmapData::readOnly);
    if (covers (curvePicture))
        lines.emplace (*curvePicture, juce::Image::BitmapData::readOnly);

    const auto row = [] (const std::optional<juce::Image::BitmapData>& picture, int y)
    {
        return picture.has_value() ? reinterpret_cast<const juce::uint32*> (picture->getLinePointer (y)) : nullptr;
    };

    const auto opaque = backdrop != nullptr;
    const auto format = opaque ? juce::Image::RGB : juce::Image::ARGB;
    // Left uncleared, because both branches below write each pixel of the frame.
    if (frame.getWidth() != w || frame.getHeight() != h || frame.getFormat() != format)
        frame = juce::Image (format, w, h, false);

    const juce::Image::BitmapData out (frame, juce::Image::BitmapData::writeOnly);
    const juce::Image::BitmapData under (groundPicture, juce::Image::BitmapData::readOnly);

    if (opaque)
    {
        // What lies behind is the history's rows; outside the history the deep background
        // stands in for it.
        const auto at = backdrop->getLocalPoint (this, juce::Point<int>());
        // The history's rows are used only if they cover the whole view; reaching even one pixel
        // outside switches the entire view to the plain base colour.
        const auto inside = backdrop->isVisible() && backdrop->getLocalBounds().contains (juce::Rectangle<int> (at.x, at.y, w, h));
        const auto behind = backdrop->layersUnder();
        const auto base = findColour (StyleSheet::deepBackgroundColourId).withAlpha (1.0f).getPixelARGB().getNativeARGB();
        jassert (out.pixelStride == (int) sizeof (juce::PixelRGB));

        // The trail and the curves cover little of the view: where neither holds anything
        // only the ground is read and laid.
        const auto sized = [w, h] (const ImagePixelLoops::RowOccupancy& holds) { return holds.getWidth() == w && holds.getHeight() == h; };
        // An occupancy counts only if it has this size and describes the very picture being laid.
        // Otherwise the layer is taken as held everywhere, which costs time but loses no pixels.
        const auto trailKnown = sized (trailHolds) && trailPicture == &trail, curvesKnown = sized (curvesHolds) && curvePicture != nullptr
                                                                                              && curvesScanned == *curvePicture;
        const auto groupWidth = curvesKnown ? curvesHolds.getGroupWidth() : trailHolds.getGroupWidth();
        const auto everything = ImagePixelLoops::RowOccupancy::groupsOf (0, w, groupWidth);

        for (int y = 0; y < h; ++y)
        {
            auto* dest = reinterpret_cast<juce::PixelRGB*> (out.getLinePointer (y));
            const auto* ground = reinterpret_cast<const juce::uint32*> (under.getLinePointer (y));
            const auto* dots = row (points, y);
            const auto* lineRow = row (lines, y);
            const auto held = (dots == nullptr ? 0 : trailKnown ? trailHolds.row (y) : everything)
                              | (lineRow == nullptr ? 0 : curvesKnown ? curvesHolds.row (y) : everything);

            // Stretches of groups that hold something and of groups that do not, in turn.
            for (int group = 0; group * groupWidth < w;)
            {
                // With groups of 8, a width of 30 and held = binary 0110, the stretches are 0 to 7
                // with the ground alone, 8 to 23 with all three layers, and 24 to 29 with the
                // ground alone, the last one cut to 6 pixels by the width.
                const auto lit = ((held >> group) & 1) != 0;
                auto end = group + 1;
                while (end * groupWidth < w && (((held >> end) & 1) != 0) == lit)
                    ++end;

                const auto x = group * groupWidth, n = juce::jmin (w, end * groupWidth) - x;
                const auto from = [x] (const juce::uint32* p) { return p != nullptr ? p + x : nullptr; };
                const juce::uint32* layers[] { ground + x, from (dots), from (lineRow) };
                const auto numLayers = lit ? 3 : 1;
                if (inside)
                    behind.lay (dest + x, at.y + y, at.x + x, n, layers, numLayers);
                else
                    OpaqueRowLayers::lay (dest + x, nullptr, base, layers, numLayers, n);
                group = end;
            }
        }
    }
    else
    {
        for (int y = 0; y < h; ++y)
        {
            auto* pixels = reinterpret_cast<juce::uint32*> (out.getLinePointer (y));
            // The ground row replaces whatever the last frame held; trail and then curves are
            // blended over it, so the curves stay on top.
            std::memcpy (pixels, under.getLinePointer (y), (size_t) w * sizeof (juce::uint32));
            for (const auto* layer : { row (points, y), row (lines, y) })
                if (layer != nullptr)
                    PixelRowBlend::over (pixels, layer, w);
        }
    }

    g.drawImageAt (frame, 0, 0);
}

void CurveGraph::refreshTrail()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto accent = findColour (StyleSheet::accentColourId);

    // Older points fade and drift toward the lower middle: the picture is drawn, faded and
    // scaled, into its spare copy in one pass, and the two change places. The pass works only
    // where something is lit: the trail and the strips' after-glow cover a small part.
    if (spareTrail.getBounds() != trail.getBounds())
    {
        spareTrail = juce::Image (juce::Image::ARGB, trail.getWidth(), trail.getHeight(), true);
        spareHolds.setSize (trail.getWidth(), trail.getHeight());
    }
    ImagePixelLoops::fadeUnderTransformed (spareTrail, spareHolds, trail, trailHolds,
                                           juce::AffineTransform::scale (0.995f, 0.995f, 0.5f * w, 0.9f * h), 0.0f, 0.9f);
    std::swap (trail, spareTrail);
    // Each occupancy has to travel with its picture, or lit pixels would be passed over in
    // showLayers.
    std::swap (trailHolds, spareHolds);

    const juce::Image::BitmapData pixels (trail, juce::Image::BitmapData::readWrite);
    // Counted before the reads below take values out, and limited to what both queues have, so
    // that each input value is paired with an output value.
    const auto count = juce::jmin (processor->envelopeQueue->getNumReady(), processor->envelopeAfterGainQueue->getNumReady());
    processor->envelopeQueue->readToArray (&envelopeRing, readPosition);
    processor->envelopeAfterGainQueue->readToArray (&envelopeAfterGainRing, readPosition);

    for (int j = 0; j < count; ++j)
    {
        const auto idx = (readPosition + j) % ringLength;
        for (int s = 0; s < stripLevels; ++s)
        {
            // Strips decay per value, not per frame: a level last met 100 values ago is down to
            // about 0.61.
            leftStrip[s] *= 0.995f;
            rightStrip[s] *= 0.995f;
        }

        const auto e = proportion (juce::Decibels::gainToDecibels (envelopeRing[idx], -100.0f));
        const auto o = proportion (juce::Decibels::gainToDecibels (envelopeAfterGainRing[idx], -100.0f));
        // At 0 dB e is 0, which selects the highest level index; at floorDb e is 1, which selects
        // index 0.
        leftStrip[juce::jlimit (0, stripLevels - 1, (int) ((1.0f - e) * (stripLevels - 1)))] = 1.0f;
        rightStrip[juce::jlimit (0, stripLevels - 1, (int) ((1.0f - o) * (stripLevels - 1)))] = 1.0f;

        const auto x = (1.0f - e) * w, y = o * h;
        // Within a batch the dots rise from 0.27 for the oldest to 0.3 for the newest. A single
        // value gets 0.27 directly, as count - 1 would be zero.
        const auto alpha = count > 1 ? 0.3f * (0.9f + 0.1f * (float) j / (float) (count - 1)) : 0.27f;
        trailHolds.mark (DotStamp::stamp (pixels, { x, y }, 4.0f, accent.withAlpha (alpha).withRotatedHue (0.05f * (x / 300.0f + y / 300.0f))));
    }

    // The strips: a stop per level, lit by how recently a value was there.
    if (leftGradient.getNumColours() > 1 && pixels.height > 0)
    {
        stripColours.resize ((size_t) pixels.height);
        for (auto [gradient, levels, left] : { std::tuple { &leftGradient, leftStrip, 0 }, std::tuple { &rightGradient, rightStrip, (int) w - 4 } })
        {
            for (int s = 0; s < gradient->getNumColours() && s <= stripLevels; ++s)
            {
                // The topmost stop has no strip level of its own and stays transparent.
                const auto level = s < stripLevels ? levels[s] : 0.0f;
                gradient->setColour (s, accent.withAlpha (level).withRotatedHue (-0.1f * level));
            }

            // The gradient runs from the bottom (its start) to the top; a strip is four pixels wide.
            gradient->createLookupTable (stripColours.data(), pixels.height);
            auto lit = juce::Range<int>::emptyRange (pixels.height);
            for (int y = 0; y < pixels.height; ++y)
            {
                // Entry 0 of the table is the bottom of the strip, while row 0 is the top of the
                // picture.
                const auto colour = stripColours[(size_t) (pixels.height - 1 - y)];
                if (colour.getNativeARGB() == 0)
                    continue;

                // getUnionWith would also take in the place of an empty range, here the bottom
                // edge, so the first lit row replaces it.
                lit = lit.isEmpty() ? juce::Range<int> (y, y + 1) : lit.getUnionWith (juce::Range<int> (y, y + 1));
                for (int x = juce::jmax (0, left); x < juce::jmin (left + 4, pixels.width); ++x)
                    reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y))->blend (colour);
            }
            trailHolds.mark ({ left, lit.getStart(), 4, lit.getLength() });
        }
    }

    // Moved on only now, since the reads and the loop above both start from the old position.
    readPosition = (readPosition + count) % ringLength;
}

void CurveGraph::paintNodes (juce::Graphics& g)
{
    if (selectedBank < 0)
        return;

    const auto accent = findColour (StyleSheet::accentColourId);
    const auto text = findColour (StyleSheet::textColourId);
    const auto h = (float) getHeight();
    const auto held = isMouseButtonDown();
    const auto over = isMouseOver();
    // The pointer's place costs a round trip to the window system: asked only when it counts.
    const auto mouse = ! held && over ? getMouseXYRelative().toFloat() : juce::Point<float>();

    auto& nodes = bank();
    const juce::ScopedLock lock (nodes.getLock());

    for (int i = 0; i < nodes.size(); ++i)
    {
        const auto a = toView (nodes[i]->in_dB.getParamValue(), nodes[i]->out_dB.getParamValue());
        const auto colour = nodes[i] == selectedNode ? accent : text;
        g.setColour (colour);
        g.fillEllipse (a.x - 3.0f, a.y - 3.0f, 6.0f, 6.0f);
        g.setColour (colour.withAlpha (0.66f));
        g.drawEllipse (a.x - 3.0f, a.y - 3.0f, 6.0f, 6.0f, 2.0f);

        if (i + 1 >= nodes.size())
            continue;

        const auto b = toView (nodes[i + 1]->in_dB.getParamValue(), nodes[i + 1]->out_dB.getParamValue());
        // While a button is down the handle belongs to the pressed segment, matching what
        // mouseDrag bends; otherwise to the one under the pointer.
        const auto shown = held ? (pressPosition.x >= a.x && pressPosition.x <= b.x)
                                : (over && mouse.y >= 0.0f && mouse.y < h && mouse.x >= (float) (int) a.x
                                   && mouse.x < (float) ((int) a.x + (int) (b.x - a.x)));
        if (! shown)
            continue;

        // Undoes the fractions stored by mouseDrag, so a dragged handle sits under the pointer
        // while it is inside the segment's box.
        const juce::Point<float> handle (a.x + nodes[i]->curve_x * (b.x - a.x), a.y + nodes[i]->curve_y * (b.y - a.y));
        g.setColour (accent.withBrightness (0.75f).withMultipliedSaturation (0.5f));
        g.drawEllipse (handle.x - 2.0f, handle.y - 2.0f, 4.0f, 4.0f, 1.5f);
        g.setColour (accent.withAlpha (0.25f));
        g.drawLine ({ handle, a }, 1.5f);
        g.drawLine ({ handle, b }, 1.5f);
    }
}

bool CurveGraph::refreshMorphPath()
{
    auto& morph = *processor->getControlParameter (MoravelleAP::morphIndex);
    const auto m = morph.getValue();
    // At either end of the morph, or with it disabled, no third curve is drawn.
    if (! morph.isEnabled() || m == 0.0f || m == 1.0f)
        return false;

    const auto w = getWidth();
    const auto h = (float) getHeight();
    morphPath.clear();
    morphPath.startNewSubPath (0.0f, 0.0f);
    morphPath.startNewSubPath ((float) w, h);
    morphHeights.clear();

    for (int x = 0; x < w; x += 2)
    {
        const auto level = levelAt (1.0f - (float) x / (float) w);
        const auto gain = processor->getGainTargetFor (juce::Decibels::decibelsToGain (level), m);
        // The gain is in decibels here, so adding it to the input level gives the output level.
        // Steps of two pixels halve the number of gain lookups.
        const juce::Point<float> point ((float) x, proportion (level + gain) * h);
        morphHeights.push_back (point.y);
        if (x == 0)
            morphPath.startNewSubPath (point);
        else
            morphPath.lineTo (point);
    }

    return true;
}

// Drawn into the cached curve picture, so it may depend on nothing beyond that picture's key and
// size. The lines stop 4 pixels short of each side, the width of the level strips.
void CurveGraph::paintInfo (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto raised = findColour (StyleSheet::raisedPanelColourId);

    const auto line = [&] (float level, float alpha)
    {
        g.setColour (raised.withAlpha (alpha));
        g.drawHorizontalLine ((int) ((1.0f - proportion (level)) * h), 4.0f, w - 4.0f);
    };

    for (auto level : { 0.0f, -1.0f, -3.0f })
        line (level, 0.2f);

    // Stronger at each doubling from 3 dB down.
    for (auto level : { -6.0f, -9.0f, -12.0f, -18.0f, -24.0f, -36.0f, -48.0f, -60.0f })
        line (level, (level == -6.0f || level == -12.0f || level == -24.0f || level == -48.0f) ? 0.2f : 0.1f);
}

CurveGraph* MoravelleAP::createGraph()
{
    // Made with new and handed out as a plain pointer. The view removes itself as a listener when
    // deleted, so that has to happen while this processor exists.
    return new CurveGraph (this);
}
