/*
 * Draws a compressor's scrolling history: input and output levels below a movable boundary, gain
 * change above it, and a threshold line that can be dragged. Painting drives the work: new entries
 * go from the processor's queues into three rings that share one write index, then as fresh
 * columns into a history image, while backdrop and overlay are redrawn when their inputs change.
 * These layers, and a curve view lying over this one, are then joined into one opaque picture,
 * with drawing counters telling which layer moved. The mouse handlers change the threshold or the
 * boundary and ask for a repaint.
 */
#include "CompHistGraph.h"

#include "effects/dynamics/CompressorProcessor.h"
#include "DynamicsCurveGraph.h"
#include "HistoryGraphSettings.h"

#include "ui/style/ScreenLight.h"
#include "ui/style/ImagePixelLoops.h"
#include "ui/style/MonitorArea.h"
#include "ui/style/OpaqueRowLayers.h"
#include "ui/style/StyleSheet.h"

#include <optional>

namespace CompHistGraphDetail
{
    // Marks are grid lines, labels are numbers. Levels here are in dB as stored; the other three
    // tables hold sizes that paintInfo negates before placing. The tables run from the smallest
    // size up, because the label spacing and the early exits in paintInfo rely on that order.
    constexpr float levelMarks[] { 0, -1, -3, -6, -9, -12, -18, -24, -36, -48, -60 };
    constexpr float levelLabels[] { 0, 1, 3, 6, 12, 24, 48, 60 };
    constexpr float gainMarks[] { 0, 1, 3, 6, 9, 12, 18, 24, 36, 48, 60 };
    constexpr float gainLabels[] { 1, 3, 6, 12, 24, 48 };

    // Takes either sign, so both mark tables can use it. The exact comparison works because the
    // values are small whole numbers, which a float holds exactly. 9, 18, 36 and 60 fall through
    // and get the fainter line.
    bool isStrongMark (float v) noexcept
    {
        for (auto strong : { 0.0f, 1.0f, 3.0f, 6.0f, 12.0f, 24.0f, 48.0f })
            if (std::abs (v) == strong)
                return true;
        return false;
    }

    // Decibels to linear gain: -20 gives 0.1, 0 gives 1, and -100 or lower counts as silence, 0.
    float gainOf (float dB) noexcept { return dB > -100.0f ? std::pow (10.0f, dB / 20.0f) : 0.0f; }

    /** Five colours at 0, t - 0.03, t, t + 0.03 and 1 of the height, t the threshold's share. */
    juce::ColourGradient aroundThreshold (float height, float t, std::array<juce::Colour, 5> colours)
    {
        // t must stay at least 0.03 away from both ends so that the five stops keep their order;
        // drawColumns limits it to 0.1..0.9 for this.
        juce::ColourGradient g (colours[0], 0.0f, 0.0f, colours[4], 0.0f, height, false);
        g.addColour (t - 0.03, colours[1]);
        g.addColour (t, colours[2]);
        g.addColour (t + 0.03, colours[3]);
        return g;
    }
}

CompHistGraph::CompHistGraph (CompressorProcessor* c)
    : processor (c),
      zoomButton (c)
{
    // JUCE paints nothing behind an opaque component, so paint has to cover the whole view itself.
    setOpaque (true);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);

    inputHistory.insertMultiple (0, minDb, historyLength);
    outputHistory.insertMultiple (0, minDb, historyLength);
    gainHistory.insertMultiple (0, 1.0f, historyLength);

    HistoryGraphSettings::makeInfoButton (infoButton, *this);
    infoButton.setWantsKeyboardFocus (false);

    zoomButton.setTooltip ("Drag to zoom the history");
    addAndMakeVisible (zoomButton);
    addAndMakeVisible (infoButton);

    // Must come after makeInfoButton, since the restored state goes into that button. The
    // destructor stores the same two settings.
    separatorProportion = HistoryGraphSettings::restore (*processor, infoButton, 0.33f, minSeparator, maxSeparator);
}

// Uses the processor one last time, so the processor must still exist when this view is destroyed.
CompHistGraph::~CompHistGraph()
{
    HistoryGraphSettings::store (*processor, infoButton, separatorProportion);
}

// A host that reports no position counts as stopped, which freezes the history.
bool CompHistGraph::transportPlays() const
{
    const auto position = sharedData->playHead.getPosition();
    return position.hasValue() && position->getIsPlaying();
}

// The index is a slot in the rings, not an age. juce::Array returns a default value for an index
// out of range, so such an index gives three zeros.
std::array<float, 3> CompHistGraph::getHistoryAt (int index) const noexcept
{
    return { inputHistory[index], outputHistory[index], gainHistory[index] };
}

//==============================================================================
float CompHistGraph::get_Y_for_dB (float dB) const noexcept
{
    // The levels' scale starts 10 px below the boundary and ends 4 px above the bottom. The power
    // 2/3 gives more room to the loud end: a level one eighth of the way to minDb already stands a
    // quarter of the way down (0.125 to the power 2/3 is 0.25). Levels outside the range stick to
    // the ends.
    const auto top = getSeparatorY() + 10.0f;
    const auto span = (float) getHeight() - top - 4.0f;
    const auto q = juce::jlimit (0.0f, 1.0f, dB / minDb);
    return top + span * std::pow (q, 2.0f / 3.0f);
}

// The inverse of get_Y_for_dB, with the same top and span and the reciprocal power 1.5: a quarter
// of the way down reads one eighth of minDb. The two must be changed together, or a dragged
// threshold line leaves the pointer. With no room below the boundary it returns 0 dB instead of
// dividing by zero.
float CompHistGraph::get_dB_for_Y (int y) const noexcept
{
    const auto top = getSeparatorY() + 10.0f;
    const auto span = (float) getHeight() - top - 4.0f;
    if (span <= 0.0f)
        return 0.0f;

    // Whole pixels: the top's own pixel (below a top that is not whole) reads 0 dB.
    const auto at = (float) (int) juce::jlimit (top, top + span, (float) y);
    return minDb * std::pow (juce::jlimit (0.0f, 1.0f, (at - top) / span), 1.5f);
}

float CompHistGraph::getThresholdY() const noexcept
{
    return get_Y_for_dB (processor->getControlParameter (CompressorProcessor::thresholdIndex)->getParamValue());
}

// The gain scale hangs from 4 px at 0 dB towards the boundary, and its range follows the
// threshold. At a threshold of -20 the floor is -30 dB, drawn at s - 16; a threshold of 0 still
// leaves a range of 3 dB, so the division by floor is sound. The last limits keep the curve above
// the boundary even when s is under 20 px.
float CompHistGraph::get_Y_for_GR (float gainDb) const noexcept
{
    const auto s = getSeparatorY();
    const auto threshold = processor->getControlParameter (CompressorProcessor::thresholdIndex)->getParamValue();
    const auto floor = juce::jmin (1.5f * threshold, -3.0f);
    const auto q = juce::jlimit (0.0f, 1.0f, juce::jlimit (floor, 0.0f, gainDb) / floor);
    return juce::jmax (0.0f, juce::jmin (s, 4.0f + (s - 20.0f) * std::pow (q, 2.0f / 3.0f)));
}

//==============================================================================
void CompHistGraph::refreshGraph()
{
    // Holding the mouse button freezes the history like a stopped transport, so the readout stands
    // still under the pointer. A pending full redraw still goes ahead, from the entries already in
    // the rings.
    const auto still = isMouseButtonDown() || ! transportPlays();

    if (still && ! needsFullRedraw)
        return;

    auto& levels = processor->getLevelHistory();
    auto& feeds = processor->getGraphFeeds();

    // Waits for at least four new input entries, so the image is scrolled in small batches rather
    // than for each entry.
    if (! needsFullRedraw && levels.inputLevelQueue->getNumReady() <= 3)
        return;

    auto n = 0;
    if (! still)
    {
        // All three queues write from the same index, and the index moves on by the smallest
        // count. One slot therefore holds input, output and gain together, and no slot counts as
        // new before all three have filled it.
        const auto read = { levels.inputLevelQueue->readToArray (&inputHistory, writeIndex),
                            feeds.gainReductionQueue->readToArray (&gainHistory, writeIndex),
                            levels.outputLevelQueue->readToArray (&outputHistory, writeIndex) };
        n = std::min (read);
        writeIndex = (writeIndex + n) % juce::jmax (1, historyLength);
    }

    drawColumns (n);
}

// Scrolls the history image left by n pixels and draws the n newest ring entries in the columns
// freed at the right, one entry to a column. A pending full redraw replaces n by the image's
// width.
void CompHistGraph::drawColumns (int n)
{
    using namespace CompHistGraphDetail;

    const auto w = historyImage.getWidth();
    const auto ih = (float) historyImage.getHeight();

    if (needsFullRedraw)
    {
        n = w;
        needsFullRedraw = false;
    }

    if (n <= 0)
        return;

    // This count is part of the key in paint; without the step the new columns would stay hidden
    // behind the old shown frame.
    ++historyDrawings;
    if (n < w)
        historyImage.moveImageSection (0, 0, n, 0, w - n, historyImage.getHeight());

    // The curves are blended in, so the freed columns must be emptied first or the old pixels
    // would show through. n can exceed the width when many entries arrive at once, hence the
    // limits.
    historyImage.clear ({ w - juce::jmin (n, w), 0, juce::jmin (n, w), historyImage.getHeight() });

    // The n newest entries, oldest first, from where the last columns ended.
    juce::Path input, output, gain;
    // One pixel left of the new columns, at the heights where the previous batch ended, so that
    // the curves join without a gap. On a full redraw this is -1, just outside the image.
    const auto x0 = (float) (w - n - 1);
    input.startNewSubPath (x0, lastInputY);
    output.startNewSubPath (x0, lastOutputY);
    gain.startNewSubPath (x0, lastGainY);

    const auto length = juce::jmax (1, historyLength);
    // Guards against a slot beyond the ring's size, which then reads as 0.
    const auto entry = [] (const juce::Array<float>& ring, int j) { return juce::isPositiveAndBelow (j, ring.size()) ? ring[j] : 0.0f; };

    for (int k = 0; k < n; ++k)
    {
        // writeIndex is one past the newest entry. With a length of 100, writeIndex 2 and n 4, the
        // slots are 98, 99, 0 and 1. The second modulo brings the result back into range when n is
        // larger than writeIndex + length.
        const auto j = ((writeIndex + length - n + k) % length + length) % length;
        const auto x = (float) (w - n + k);
        lastInputY = get_Y_for_dB (entry (inputHistory, j));
        lastOutputY = get_Y_for_dB (entry (outputHistory, j));
        lastGainY = get_Y_for_GR (entry (gainHistory, j));
        input.lineTo (x, lastInputY);
        output.lineTo (x, lastOutputY);
        gain.lineTo (x, lastGainY);
    }

    // Works on a copy, as the open path is still needed for the stroke; closing that one would
    // outline the sides and bottom as well.
    const auto closedDown = [ih] (const juce::Path& p)
    {
        auto area = p;
        const auto b = p.getBounds();
        area.lineTo (b.getRight(), ih);
        area.lineTo (b.getX(), ih);
        area.closeSubPath();
        return area;
    };

    const auto x = findColour (StyleSheet::panelColourId).withRotatedHue (-0.07f).withMultipliedSaturation (0.8f);
    const auto y = findColour (StyleSheet::raisedPanelColourId).withRotatedHue (0.02f).withAlpha (1.0f);
    const auto deep = findColour (StyleSheet::deepBackgroundColourId);
    const auto panel = findColour (StyleSheet::panelColourId);
    // The threshold's share of the height, kept off the ends for aroundThreshold: a line at 290 of
    // 300 px gives 0.967, which becomes 0.9, and the outer stop falls at 0.93.
    const auto t = juce::jlimit (0.1f, 0.9f, getThresholdY() / (float) juce::jmax (1, getHeight()));
    const auto upward = processor->getMode() == 1 || processor->getMode() == 3;
    const juce::PathStrokeType stroke (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::butt);

    // The order sets what lies on top: input fill and line, then the output's, then the gain line.
    juce::Graphics g (historyImage);

    g.setGradientFill (aroundThreshold (ih, t, { x.withMultipliedBrightness (0.4f), x.withMultipliedBrightness (0.3f),
                                                 x.withMultipliedBrightness (0.1f), x.withBrightness (0.0f), deep.withAlpha (0.0f) }));
    g.fillPath (closedDown (input));

    g.setGradientFill (aroundThreshold (ih, t, { x.withMultipliedBrightness (0.5f), x.withMultipliedBrightness (0.9f),
                                                 x.withMultipliedBrightness (1.2f), x, x.withBrightness (0.0f) }));
    g.strokePath (input, stroke);

    if (upward)
        g.setGradientFill (aroundThreshold (ih, t, { y.interpolatedWith (juce::Colours::white, 0.75f).withAlpha (0.6f),
                                                     y.withMultipliedBrightness (1.1f).withAlpha (0.5f),
                                                     y.withMultipliedBrightness (0.9f).withAlpha (0.3f), panel.withAlpha (0.4f),
                                                     deep.withAlpha (0.0f) }));
    else
        g.setGradientFill (aroundThreshold (ih, t, { y.withRotatedHue (-0.02f), y.withRotatedHue (-0.02f).withMultipliedBrightness (1.2f), y,
                                                     y.withRotatedHue (0.07f).withMultipliedBrightness (0.33f).withAlpha (0.5f),
                                                     deep.withAlpha (0.5f) }));
    g.fillPath (closedDown (output));

    g.setGradientFill (aroundThreshold (ih, t, { y.withBrightness (0.8f).withRotatedHue (0.07f), y.withBrightness (0.8f).withRotatedHue (0.03f),
                                                 y.withBrightness (1.0f), y.withBrightness (0.5f).withRotatedHue (-0.1f), deep.withAlpha (0.0f) }));
    g.strokePath (output, stroke);

    const auto accent = findColour (StyleSheet::accentColourId);
    g.setGradientFill (juce::ColourGradient (accent, 0.0f, 0.0f, accent.withRotatedHue (0.1f).withMultipliedLightness (1.5f), 0.0f,
                                             getSeparatorY(), false));
    g.strokePath (gain, juce::PathStrokeType (0.7f));
}

//==============================================================================
juce::ColourGradient CompHistGraph::actionGradient() const
{
    // How hard the compressor works at each height's level: a stop every 5 px.
    const auto h = getHeight();
    const auto s = getSeparatorY();
    // An empty gradient tells refreshBackdrop to leave the plain ground.
    if ((float) h - s < 1.0f)
        return {};

    const auto mode = processor->getMode();
    const auto upward = mode == 1 || mode == 3;
    const auto threshold = processor->getControlParameter (CompressorProcessor::thresholdIndex)->getParamValue();
    // Both are sizes of at least 1, so they can serve as divisors below. gMax is taken at one end
    // of the level range: at a gain of 0.001, which is -60 dB, in the upward modes, and at 0 dB in
    // the others.
    const auto gT = juce::jlimit (1.0f, 6.0f, std::abs (processor->getGainTargetFor (CompHistGraphDetail::gainOf (threshold))));
    const auto gMax = juce::jlimit (1.0f, 60.0f, std::abs (processor->getGainTargetFor (upward ? 0.001f : 1.0f)));
    const auto accent = findColour (StyleSheet::accentColourId);
    const auto deep = findColour (StyleSheet::deepBackgroundColourId).withAlpha (0.0f);

    // Both end stops are transparent; the stops added below are kept within 0.01..0.99 so that
    // they fall between these two.
    juce::ColourGradient action (deep, 0.0f, s, deep, 0.0f, (float) h, false);

    for (auto y = (int) s; y < h; y += 5)
    {
        const auto level = get_dB_for_Y (y);
        const auto g0 = processor->getGainTargetFor (CompHistGraphDetail::gainOf (level));
        // k compares the gain target with the threshold, m with gMax, both at most 1; a threshold
        // of 0 would divide by zero and gets a small fixed k. For a threshold of -20, gMax 20 and
        // a target of -5, both are 0.25, and the second colour below keeps 0.75 * 0.5 = 0.375 of
        // its alpha. From k = 0.5 on that colour is fully transparent.
        const auto k = threshold != 0.0f ? juce::jmin (1.0f, std::abs (g0 / threshold)) : 0.001f;
        const auto m = juce::jmin (1.0f, std::abs (g0 / gMax));
        const auto r = 1.0f - juce::jmin (1.0f, std::abs (g0 - gT) / gT);
        const auto acting = upward ? level > threshold : level < threshold;

        const auto c = acting ? accent.withRotatedHue (-0.2f * m).withMultipliedAlpha (r).withMultipliedBrightness (0.8f)
                              : accent.withRotatedHue (-0.5f * k).withMultipliedAlpha ((1.0f - m) * (1.0f - juce::jmin (2.0f * k, 1.0f)));
        // The position is a share of the stretch from the boundary to the bottom. The first y is s
        // cut to a whole pixel, so it can come out slightly negative before the limit.
        action.addColour (juce::jlimit (0.01, 0.99, ((double) y - s) / ((double) h - s)), c);
    }

    return action;
}

void CompHistGraph::refreshBackdrop()
{
    const auto deep = findColour (StyleSheet::deepBackgroundColourId);
    const auto action = actionGradient();
    const auto sheenColour = sheenBase();
    const auto screenBounds = getScreenBounds();

    // These are the inputs of the picture. The place on the screen is among them because the sheen
    // is painted for this component's position, so moving the window redraws the backdrop too.
    if (backdrop.getBounds() == getLocalBounds() && action == backdropGradient && deep == backdropGround
        && sheenColour == backdropSheen && screenBounds == backdropScreenBounds)
        return;

    // Opaque, it is copied rather than blended. The screen's sheen (5 % light at most) lies in
    // it too, under the curves rather than over them, so a frame blends no full-view layer
    // but the history.
    backdrop = juce::Image (deep.isOpaque() ? juce::Image::RGB : juce::Image::ARGB, juce::jmax (1, getWidth()), juce::jmax (1, getHeight()), true);
    juce::Graphics bg (backdrop);
    bg.fillAll (deep);
    if (action.getNumColours() > 0)
    {
        bg.setGradientFill (action);
        bg.fillAll();
    }
    ScreenSheen::paint (bg, *this, sheenColour);

    // Remembered for the comparison above. The counter makes paint lay the shown frame again.
    backdropGradient = action;
    backdropGround = deep;
    backdropSheen = sheenColour;
    backdropScreenBounds = screenBounds;
    ++backdropDrawings;
}

juce::Colour CompHistGraph::sheenBase() const
{
    return findColour (StyleSheet::raisedPanelColourId).interpolatedWith (juce::Colours::white, 0.33f);
}

// The history, backdrop and overlay are brought up to date first, because the shown frame is put
// together from their pixels. What follows the pointer is drawn last, straight on top.
void CompHistGraph::paint (juce::Graphics& g)
{
    refreshGraph();
    refreshColors();
    frameDue = false;

    refreshBackdrop();
    const auto& overlayPicture = refreshOverlay();

    // layShownFrame reads raw rows of all three pictures with one width and height, so their sizes
    // must agree and the backdrop must be RGB. Sizes can differ, for example when resized leaves
    // the history image alone in a view under 30 px; the layers are then drawn one by one.
    if (backdrop.getFormat() == juce::Image::RGB && backdrop.getBounds() == historyImage.getBounds()
        && overlayPicture.getBounds() == backdrop.getBounds())
    {
        // Laid again only when a layer moved: the history scrolls only every few steps.
        auto* curve = curveToLay();
        // Whether a curve is laid belongs to the key: when the curve goes away the frame must be
        // laid once more, or its last picture would remain. While a curve is there its trail may
        // move, so the frame is laid on each paint.
        shownKey.add (historyDrawings).add (backdropDrawings).add (overlayDrawings).add (curve != nullptr);
        if (shownKey.changed() || curve != nullptr || shownFrame.getBounds() != backdrop.getBounds())
            layShownFrame (overlayPicture, curve);
        g.drawImageAt (shownFrame, 0, 0);
    }
    else
    {
        g.drawImageAt (backdrop, 0, 0);
        g.drawImageAt (historyImage, 0, 0);
        g.drawImageAt (overlayPicture, 0, 0);
    }

    paintPressedInfo (g);
}

const juce::Image& CompHistGraph::refreshOverlay()
{
    // The grids, labels and lines move only with the threshold, the boundary, the colours,
    // the size and the mouse button; the edges' light with the place on the screen.
    const auto shows = infoButton.getToggleState() || isMouseButtonDown();
    // Anything the overlay's drawing depends on has to be added to this key, or a stale picture
    // stays on screen. The size is handed to update separately.
    const auto threshold = processor->getControlParameter (CompressorProcessor::thresholdIndex)->getParamValue();
    const auto monitor = findMonitorArea (*this).value_or (juce::Rectangle<int>());
    overlay.key().add (shows).add (threshold).add (separatorProportion).add (getScreenBounds().getX()).add (getScreenBounds().getY())
                 .add (monitor.getX()).add (monitor.getY()).add (monitor.getWidth()).add (monitor.getHeight());
    for (auto id : { StyleSheet::textColourId, StyleSheet::raisedPanelColourId, StyleSheet::accentColourId, StyleSheet::backgroundColourId,
                     StyleSheet::deepBackgroundColourId, StyleSheet::panelColourId })
        overlay.key().add (findColour (id));

    // The counter is raised inside the drawing function, so it changes just when the overlay
    // really is drawn again; paint and refreshCurveUnderlay both rely on it.
    return overlay.update (getWidth(), getHeight(), false, [this, shows] (juce::Graphics& og)
    {
        if (shows)
            paintInfo (og);
        ScreenLight::paintEdges (og, *this, findColour (StyleSheet::panelColourId));
        ++overlayDrawings;
    });
}

// Returns the curve view if its pictures can be merged into this view's frame, otherwise null.
// Both must have the same parent, because their bounds are compared and subtracted in the parent's
// coordinates, and the curve must lie wholly inside, because its rows are written without
// clipping. The call also advances the curve's trail, so it belongs in paint once per frame.
DynamicsCurveGraph* CompHistGraph::curveToLay()
{
    auto* curve = laidCurve;
    if (curve == nullptr || ! curve->isVisible() || curve->getParentComponent() != getParentComponent() || getParentComponent() == nullptr
        || ! getBounds().contains (curve->getBounds()))
        return nullptr;

    // The curve steps its trail here, once a frame, and its own paint then adds only its marks.
    curve->advanceFrame();
    curve->laidByOwner = curve->canBeLaid();
    return curve->laidByOwner ? curve : nullptr;
}

// Joins the layers row by row, from the bottom up: backdrop, history, overlay, and where a curve
// stands its underlay and trail in place of the overlay. The curve must come from curveToLay,
// which has checked that it fits.
void CompHistGraph::layShownFrame (const juce::Image& overlayPicture, DynamicsCurveGraph* curve)
{
    const auto w = backdrop.getWidth(), h = backdrop.getHeight();
    // The new image is left uncleared, since the rows below cover its full width and height.
    if (shownFrame.getBounds() != backdrop.getBounds() || shownFrame.getFormat() != juce::Image::RGB)
        shownFrame = juce::Image (juce::Image::RGB, w, h, false);

    const juce::Image::BitmapData out (shownFrame, juce::Image::BitmapData::writeOnly);
    const juce::Image::BitmapData ground (backdrop, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData history (historyImage, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData info (overlayPicture, juce::Image::BitmapData::readOnly);
    // The casts below take 3-byte pixels for the opaque pictures and 4-byte pixels for the layers;
    // another stride would read the wrong bytes.
    jassert (out.pixelStride == 3 && ground.pixelStride == 3 && history.pixelStride == 4 && info.pixelStride == 4);

    // Where the curve stands, in this view's pixels, and the rows its trail may cover.
    const auto area = curve != nullptr ? curve->getBounds() - getPosition() : juce::Rectangle<int>();
    // Moved from the curve's rows to this view's: rows 10 to 20 of a curve standing at y 40 become
    // 50 to 60. The loop goes back with cy = y - 40 to read the curve's own pictures.
    const auto trailRows = curve != nullptr ? curve->getTrailRows() + area.getY() : juce::Range<int>();
    // Optional because a BitmapData can be neither made empty nor assigned later.
    std::optional<juce::Image::BitmapData> curveGround, curveTrail;
    if (curve != nullptr)
    {
        curveGround.emplace (refreshCurveUnderlay (overlayPicture, *curve, area), juce::Image::BitmapData::readOnly);
        curveTrail.emplace (curve->getTrailPicture(), juce::Image::BitmapData::readOnly);
    }

    const auto line = [] (const juce::Image::BitmapData& d, int y, int x) { return reinterpret_cast<const juce::uint32*> (d.getLinePointer (y)) + x; };

    for (int y = 0; y < h; ++y)
    {
        auto* dest = reinterpret_cast<juce::PixelRGB*> (out.getLinePointer (y));
        const auto* base = reinterpret_cast<const juce::PixelRGB*> (ground.getLinePointer (y));
        const auto* past = line (history, y, 0);
        const auto* marks = line (info, y, 0);

        // Without a curve the area is empty and its bottom is 0, so each row ends here and the two
        // optionals are not read.
        if (y < area.getY() || y >= area.getBottom())
        {
            OpaqueRowLayers::lay (dest, base, 0, { past, marks }, w);
            continue;
        }

        // Left of the curve, under it, right of it.
        const auto x0 = area.getX(), x1 = area.getRight(), cy = y - area.getY();
        // Rows the trail does not reach pass a null layer.
        const auto* trail = trailRows.contains (y) ? line (*curveTrail, cy, 0) : nullptr;
        OpaqueRowLayers::lay (dest, base, 0, { past, marks }, x0);
        // The overlay's marks are left out here on purpose: curveGround already contains them, and
        // laying them again would blend them twice. For a curve from 200 to 300 in a 500 px view
        // the three stretches are 200, 100 and 200 px wide.
        OpaqueRowLayers::lay (dest + x0, base + x0, 0, { past + x0, line (*curveGround, cy, 0), trail }, x1 - x0);
        OpaqueRowLayers::lay (dest + x1, base + x1, 0, { past + x1, marks + x1 }, w - x1);
    }
}

// Keeps the overlay's part under the curve and the curve's own ground combined in one picture, so
// that a frame blends one layer there instead of two.
const juce::Image& CompHistGraph::refreshCurveUnderlay (const juce::Image& overlayPicture, const DynamicsCurveGraph& curve,
                                                       juce::Rectangle<int> area)
{
    const auto& ground = curve.getGroundPicture();
    // Comparing juce::Images asks whether they share the same pixel data, not whether they look
    // alike, so a changed ground has to arrive as a new image. A change in the overlay shows in
    // its counter.
    if (curveUnderlay.getBounds() == area.withZeroOrigin() && area == underlayArea && ground == underlayGround
        && underlayOverlay == overlayDrawings)
        return curveUnderlay;

    if (curveUnderlay.getBounds() != area.withZeroOrigin())
        curveUnderlay = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), false);

    // One row of working space, sized before its pointer is handed over because resizing may move
    // it.
    rowScratch.resize ((size_t) area.getWidth());
    ImagePixelLoops::layRows (curveUnderlay, overlayPicture.getClippedImage (area), { &ground }, rowScratch.data());
    underlayArea = area;
    // Holding the image also keeps its pixel data alive, so a later picture cannot take the same
    // address and pass for this one.
    underlayGround = ground;
    underlayOverlay = overlayDrawings;
    return curveUnderlay;
}

void CompHistGraph::paintPressedInfo (juce::Graphics& g)
{
    // What follows the pointer is drawn live: the readout, and the threshold's value while
    // the line is held.
    const auto pressed = isMouseButtonDown();
    if (! infoButton.getToggleState() && ! pressed)
        return;

    // While the transport plays the curves move on, so the readout appears only with the button
    // held, which freezes them; when stopped, hovering is enough if the info button is on.
    if ((pressed || ! transportPlays()) && isMouseOverOrDragging())
        paintReadout (g);

    if (pressed)
    {
        const auto threshold = processor->getControlParameter (CompressorProcessor::thresholdIndex)->getParamValue();
        g.setColour (findColour (StyleSheet::textColourId));
        g.setFont (10.0f);
        g.drawText (juce::String (threshold, 1), 0, (int) getThresholdY(), 30, 20, juce::Justification::centred, false);
    }
}

void CompHistGraph::paintReadout (juce::Graphics& g)
{
    const auto pointer = getMouseXYRelative();
    const auto w = getWidth();
    if (pointer.x < 1 || historyLength <= 0)
        return;

    // The same mapping as in drawColumns: column x shows the entry w - x steps before writeIndex.
    // In a 500 px view with writeIndex 10, x 499 reads slot 9, the newest, x 490 slot 0 and x 489
    // slot 499.
    const auto j = ((writeIndex + historyLength + pointer.x - w) % historyLength + historyLength) % historyLength;
    const auto text = findColour (StyleSheet::textColourId).withMultipliedBrightness (1.2f);
    const auto accent = findColour (StyleSheet::accentColourId).withMultipliedBrightness (1.2f);
    g.setFont (12.0f);

    const std::tuple<const char*, float, float, juce::Colour> rows[] {
        { "IN ", inputHistory[j], get_Y_for_dB (inputHistory[j]), text },
        { "OUT ", outputHistory[j], get_Y_for_dB (outputHistory[j]), text },
        { "GR ", gainHistory[j], get_Y_for_GR (gainHistory[j]), accent }
    };

    for (const auto& [label, value, y, colour] : rows)
    {
        const auto box = readoutBox (pointer.x, y);
        g.setColour (findColour (StyleSheet::backgroundColourId).withAlpha (0.6f));
        g.fillRoundedRectangle (box.toFloat(), 6.0f);
        g.setColour (colour);
        g.fillEllipse (juce::Rectangle<float> (4.0f, 4.0f).withCentre ({ (float) pointer.x, (float) (int) y }));
        g.drawText (label + juce::String (value, 1) + " dB", box, juce::Justification::centred, true);
    }
}

juce::Rectangle<int> CompHistGraph::readoutBox (int pointerX, float y) const noexcept
{
    // Right of the pointer, or left of it where it would run off the view; never under the
    // "i" and zoom buttons (it goes below them) and never past the top or bottom.
    constexpr int width = 80, height = 20;
    auto box = juce::Rectangle<int> (pointerX + 3, (int) y, width, height);
    // At x 450 in a 500 px view the box would end at 533, so it moves to 367 and ends 3 px before
    // the pointer.
    if (box.getRight() > getWidth())
        box.setX (pointerX - 3 - width);

    // With the places set in resized the buttons end at y 26, or 28 with the margin, and a box
    // that touches them starts there.
    const auto buttons = infoButton.getBounds().getUnion (zoomButton.getBounds()).expanded (2);
    if (box.intersects (buttons))
        box.setY (buttons.getBottom());

    // Limited last, since both the curve's height and the move below the buttons can push the box
    // past the bottom.
    return box.withY (juce::jlimit (0, juce::jmax (0, getHeight() - height), box.getY()));
}

// The parts that stay put between frames, drawn into the cached overlay and not straight to the
// screen. Whatever is read here must also be in the key of refreshOverlay.
void CompHistGraph::paintInfo (juce::Graphics& g)
{
    using namespace CompHistGraphDetail;

    const auto w = (float) getWidth();
    const auto s = getSeparatorY();
    const auto text = findColour (StyleSheet::textColourId);
    const auto raised = findColour (StyleSheet::raisedPanelColourId);
    const auto accent = findColour (StyleSheet::accentColourId);

    g.setColour (text.withAlpha (0.66f));
    g.drawHorizontalLine ((int) getThresholdY(), 4.0f, w - 4.0f);

    g.setColour (findColour (StyleSheet::backgroundColourId).withAlpha (0.8f));
    g.fillRect (0.0f, 0.0f, w, 22.0f);
    g.setFont (10.0f);

    g.setColour (findColour (StyleSheet::deepBackgroundColourId));
    g.drawLine (0.0f, s, w, s, 6.0f);
    // The grip's strokes span x 2 to 18 around the boundary, inside the area that onGrip accepts.
    g.setColour (juce::Colours::lightblue.withAlpha (0.7f));
    for (auto [x1, y1, x2, y2] : { std::array { 2.0f, -2.0f, 10.0f, -3.0f }, std::array { 2.0f, 2.0f, 10.0f, 3.0f },
                                   std::array { 2.0f, 0.0f, 18.0f, 0.0f }, std::array { 10.0f, -3.0f, 18.0f, -2.0f },
                                   std::array { 10.0f, 3.0f, 18.0f, 2.0f } })
        g.drawLine (x1, s + y1, x2, s + y2, 1.0f);

    for (auto dB : levelMarks)
    {
        g.setColour (raised.withAlpha (isStrongMark (dB) ? 0.2f : 0.1f));
        g.drawHorizontalLine ((int) get_Y_for_dB (dB), 4.0f, w - 4.0f);
    }

    // Labels one under another, none closer than 10 px to the last one drawn; the lowest, on
    // the graph's bottom line, sits just above it rather than half below the edge.
    auto lastTop = -1.0e9f;
    g.setColour (text);
    for (auto v : levelLabels)
    {
        const auto top = juce::jmin (get_Y_for_dB (-v) - 10.0f, (float) getHeight() - 18.0f);
        if (lastTop > -1.0e8f && top <= lastTop + 10.0f)
            continue;
        g.drawText (juce::String (v), 0, (int) top, 20, 20, juce::Justification::centred, false);
        lastTop = top;
    }

    const auto threshold = processor->getControlParameter (CompressorProcessor::thresholdIndex)->getParamValue();
    // The largest gain size worth marking, following the scale of get_Y_for_GR. A threshold of -20
    // gives 30, so the lines stop after 24. A threshold of -16 gives exactly 24: the line at 24 is
    // drawn, but its label is not, as the labels stop at the limit itself.
    const auto gMax2 = juce::jlimit (6.0f, 60.0f, -1.5f * threshold);

    for (auto v : gainMarks)
    {
        if (v > gMax2)
            break;
        g.setColour (raised.withAlpha (isStrongMark (v) ? 0.2f : 0.1f));
        g.drawHorizontalLine ((int) get_Y_for_GR (-v), 4.0f, w - 4.0f);
    }

    lastTop = -1.0e9f;
    g.setColour (accent.withMultipliedBrightness (1.2f));
    for (auto v : gainLabels)
    {
        if (v >= gMax2)
            break;
        const auto top = get_Y_for_GR (-v) - 10.0f;
        if (lastTop > -1.0e8f && top <= lastTop + 10.0f)
            continue;
        g.drawText (juce::String (v), 0, (int) top, 20, 20, juce::Justification::centred, false);
        lastTop = top;
    }
}

//==============================================================================
void CompHistGraph::resized()
{
    const auto w = getWidth(), h = getHeight();
    // A view this small keeps its former image, rings and button places.
    if (w < 30 || h < 30)
        return;

    // The old picture is stretched to the new size, so the curves stay visible although the rings
    // below start afresh.
    if (historyImage.getWidth() != w || historyImage.getHeight() != h)
        historyImage = historyImage.rescaled (w, h, juce::Graphics::mediumResamplingQuality);

    // One entry per pixel column; drawColumns and the readout both count on ring length and width
    // being equal.
    historyLength = w;
    inputHistory.clearQuick();
    outputHistory.clearQuick();
    gainHistory.clearQuick();
    // The rings are filled to full length with resting values, the lowest level and 0 dB of gain
    // change, so that each column has an entry to read before new ones arrive.
    inputHistory.insertMultiple (0, minDb, w);
    outputHistory.insertMultiple (0, minDb, w);
    gainHistory.insertMultiple (0, 0.0f, w);
    writeIndex %= w;   // a narrower view must not be written past its end

    zoomButton.setBounds (w - 25, 3, 22, 22);
    infoButton.setBounds (w - 50, 4, 22, 22);
    repaint();
}

// The curves' colours are fixed in the history image once drawn, so it needs a refresh. The
// backdrop and the overlay compare their colours themselves at the next paint.
void CompHistGraph::lookAndFeelChanged()
{
    SyncRepaintComponent::lookAndFeelChanged();
    triggerRefresh();
}

//==============================================================================
bool CompHistGraph::onGrip (juce::Point<float> p) const noexcept
{
    // Active only with the info button on, as the grip is part of the info drawing. It reaches 30
    // px in from the left edge and 10 px above and below the boundary.
    return infoButton.getToggleState() && p.x < 30.0f && std::abs (p.y - getSeparatorY()) <= 10.0f;
}

void CompHistGraph::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (onThresholdLine (e.position.y) || onGrip (e.position) ? juce::MouseCursor::UpDownResizeCursor
                                                                           : juce::MouseCursor::NormalCursor);
}

// Starts at most one drag; where the threshold line and the grip overlap, the threshold wins.
void CompHistGraph::mouseDown (const juce::MouseEvent& e)
{
    if (onThresholdLine (e.position.y))
    {
        auto& threshold = *processor->getControlParameter (CompressorProcessor::thresholdIndex);
        // Doubles as the flag for a threshold drag: 0 or more means one is running, -1 means none.
        // The gesture opened here is closed in mouseUp.
        thresholdDragStart = threshold.getValue();
        threshold.startGesture();
    }
    else if (onGrip (e.position))
        draggingSeparator = true;

    repaint();
}

void CompHistGraph::mouseDrag (const juce::MouseEvent& e)
{
    if (draggingSeparator)
    {
        // A share of the height, not pixels, so the boundary keeps its place when the view is
        // resized.
        separatorProportion = juce::jlimit (minSeparator, maxSeparator, e.position.y / (float) juce::jmax (1, getHeight()));
        triggerRefresh();

        // The editor lays its children out around the new boundary.
        if (auto* parent = getParentComponent())
            parent->resized();
    }
    else if (thresholdDragStart >= 0.0f)
    {
        auto& threshold = *processor->getControlParameter (CompressorProcessor::thresholdIndex);
        // get_dB_for_Y limits the pointer to the scale, so dragging above it gives 0 dB and below
        // it minDb.
        threshold.updateValue (threshold.to0to1 (get_dB_for_Y (e.y)), true, 0.0);
    }

    repaint();
}

void CompHistGraph::mouseUp (const juce::MouseEvent&)
{
    // Ends the gesture only if mouseDown began one, so the two calls stay paired; the flag is
    // reset afterwards because this test needs it.
    if (thresholdDragStart >= 0.0f)
        processor->getControlParameter (CompressorProcessor::thresholdIndex)->endGesture();

    thresholdDragStart = -1.0f;
    draggingSeparator = false;
    // The released button changes what the overlay shows and lets the history run again, so the
    // view must be painted anew.
    repaint();
}
