/*
 * Draws the history of input level, output level and gain as three curves and puts it on screen as
 * one opaque picture. Each paint first lets refreshHistory move waiting values from the
 * processor's queues into three value rings that share writePosition; drawNewColumns then draws
 * just those columns into historyImage, itself a ring that begins at ringStart. composeRows lays
 * row colours, history and scales into frame, from which Rows later serves single rows to a caller
 * with layers of its own to put on top. Dragging the separator moves the border between the gain
 * area above and the level area below, which makes every column stale.
 */
#include "HistoryGraph.h"

#include "HistoryGraphSettings.h"

#include "ui/style/OpaqueRowLayers.h"
#include "ui/style/StyleSheet.h"

#include <optional>

HistoryGraph::HistoryGraph (MoravelleAP* p)
    : processor (p),
      outputMeters (p->outNode.getMeterFeed()),
      zoomButton (p->historyRate, 50.0f)
{
    // An opaque view has to cover its whole area; paint does so by copying frame, which has no
    // alpha.
    setOpaque (true);
    // These sizes only serve until the first layout: resized gives each ring one entry per pixel
    // column.
    input.insertMultiple (0, floorDb, 500);
    output.insertMultiple (0, floorDb, 500);
    gain.insertMultiple (0, 0.0f, 500);

    HistoryGraphSettings::makeInfoButton (infoButton, *this);

    zoomButton.setTooltip ("Drag to zoom the history");
    addAndMakeVisible (infoButton);
    addAndMakeVisible (zoomButton);

    separatorProportion = HistoryGraphSettings::restore (*processor, infoButton, 0.15f, minSeparator, maxSeparator);
}

HistoryGraph::~HistoryGraph()
{
    HistoryGraphSettings::store (*processor, infoButton, separatorProportion);
}

//==============================================================================
float HistoryGraph::levelY (float dB) const noexcept
{
    const auto top = getSeparatorY() + 10.0f;
    const auto p = std::pow (juce::jlimit (0.0f, 1.0f, dB / floorDb), 2.0f / 3.0f);
    return top + ((float) getHeight() - top - 10.0f) * p;
}

float HistoryGraph::gainY (float dB) const noexcept
{
    // Linear from +60 dB at the top to -60 dB at the bottom, with 0 dB in the middle. For a
    // separator at 100 these lie at 4, 84 and 44. The final clamp matters for a separator above
    // 20, where the span s - 20 turns negative.
    const auto s = getSeparatorY();
    const auto f = dB < -60.0f ? 1.0f : 1.0f - (juce::jmin (dB, 60.0f) + 60.0f) / 120.0f;
    return juce::jlimit (0.0f, s, 4.0f + (s - 20.0f) * f);
}

bool HistoryGraph::transportPlays() const
{
    // A host that reports no position counts as stopped.
    const auto position = sharedData->playHead.getPosition();
    return position.hasValue() && position->getIsPlaying();
}

bool HistoryGraph::onGrip (juce::Point<float> p) const noexcept
{
    // The grip exists only while the scales are switched on, and only at the left edge, where
    // paintScales draws it.
    return infoButton.getToggleState() && std::abs (p.y - getSeparatorY()) < 10.0f && p.x < 30.0f;
}

//==============================================================================
void HistoryGraph::resized()
{
    const auto w = getWidth(), h = getHeight();
    // Below this size the old picture and rings stay as they are; composeRows leaves out a history
    // picture smaller than the view.
    if (w < 30 || h < 30)
        return;

    // The whole picture is drawn anew from the rings at the next paint.
    historyImage = juce::Image (juce::Image::ARGB, w, h, true);
    // Picture and value rings must have the same length, one entry per column, and both positions
    // must lie inside it. The old values are dropped here, so the curves restart from the floor
    // and from 0 dB of gain.
    ringStart = 0;
    input.clearQuick();
    output.clearQuick();
    gain.clearQuick();
    input.insertMultiple (0, floorDb, w);
    output.insertMultiple (0, floorDb, w);
    gain.insertMultiple (0, 0.0f, w);
    writePosition %= w;
    needsFullRedraw = true;

    zoomButton.setBounds (w - 25, 3, 22, 22);
    infoButton.setBounds (w - 50, 4, 22, 22);
    repaint();
}

void HistoryGraph::lookAndFeelChanged()
{
    // Colours are baked into the columns when they are drawn, so a new look needs all of them
    // again.
    needsFullRedraw = true;
}

void HistoryGraph::refreshHistory()
{
    // A held mouse button stops the reading, so the values stand still under the readout and while
    // the separator is dragged.
    const auto reading = transportPlays() && ! isMouseButtonDown();
    if (! reading && ! needsFullRedraw)
        return;

    auto n = 0;
    // Values are taken in batches of at least ten, so most of the paints in between can reuse the
    // picture; a pending full redraw takes whatever is there.
    if (reading && (processor->inputLevelQueue->getNumReady() >= 10 || needsFullRedraw))
    {
        const auto a = processor->inputLevelQueue->readToArray (&input, writePosition);
        const auto b = processor->gainQueue->readToArray (&gain, writePosition);
        const auto c = processor->outputLevelQueue->readToArray (&output, writePosition);
        // All three reads start at the same slot, so one index addresses the same column in each
        // ring. The position moves on by the smallest count, up to which each of the three curves
        // has a value.
        n = juce::jmin (a, b, c);
        writePosition = (writePosition + n) % juce::jmax (1, input.size());
    }
    else if (! needsFullRedraw)
    {
        return;
    }

    if (needsFullRedraw)
    {
        // This replaces the count just read: every column is drawn from the rings, the new values
        // included. It also works while stopped, when nothing was read.
        n = historyImage.getWidth();
        needsFullRedraw = false;
    }

    drawNewColumns (n);
}

void HistoryGraph::drawNewColumns (int n)
{
    const auto width = historyImage.getWidth(), height = historyImage.getHeight();
    n = juce::jmin (n, width);
    if (n <= 0)
        return;

    // The picture is a ring of columns: the new ones replace the oldest, from ringStart on,
    // rather than every column moving left by n.
    if (n == width)
        ringStart = 0;
    // With a width of 400, ringStart at 390 and 15 new columns, this clears 390 to 399, the next
    // clear takes 0 to 4, and ringStart becomes 5, the oldest column left.
    const auto start = ringStart;
    historyImage.clear ({ start, 0, juce::jmin (n, width - start), height });
    if (start + n > width)
        historyImage.clear ({ 0, 0, start + n - width, height });
    ringStart = (start + n) % width;

    // The paths run on from the last column drawn, in ring columns counted on past the
    // picture's right edge; what lies outside the picture is drawn again a width across.
    const auto length = input.size();
    juce::Path in, out, gr;
    // One column before the first new one, where the previous call ended; starting at the last
    // heights keeps the curves unbroken between batches.
    const auto startX = (float) (start - 1);
    in.startNewSubPath (startX, lastInputY);
    out.startNewSubPath (startX, lastOutputY);
    gr.startNewSubPath (startX, lastGainY);

    for (int k = 1; k <= n; ++k)
    {
        // The newest value sits just before writePosition and is reached at k = n. C++ remainders
        // keep the sign, hence the second one: with a length of 400, writePosition 5 and n = 15,
        // the first index is -10, which becomes 390.
        const auto i = ((writePosition - n + k - 1) % length + length) % length;
        const auto x = (float) (start + k - 1);
        lastInputY = levelY (input[i]);
        lastOutputY = levelY (output[i]);
        lastGainY = gainY (gain[i]);
        in.lineTo (x, lastInputY);
        out.lineTo (x, lastOutputY);
        gr.lineTo (x, lastGainY);
    }

    // Closes a copy of the line down to the bottom edge for filling; the line itself stays open,
    // so that stroking it draws no sides or base.
    const auto areaOf = [height, startX] (const juce::Path& line)
    {
        auto area = line;
        area.lineTo (area.getCurrentPosition().x, (float) height);
        area.lineTo (startX, (float) height);
        area.closeSubPath();
        return area;
    };
    const auto inArea = areaOf (in), outArea = areaOf (out);

    juce::Graphics g (historyImage);
    const auto h = (float) height;
    const auto shaded = [h] (juce::Colour c, float top, float mid, float low, float bottomAlpha)
    {
        // The gradient spans the picture's height and not that of the path, so columns drawn in
        // different paints get the same shade at the same height.
        juce::ColourGradient gradient (c.withMultipliedBrightness (top), 0.0f, 0.0f, c.withAlpha (bottomAlpha), 0.0f, h, false);
        gradient.addColour (0.69, c.withMultipliedBrightness (mid));
        gradient.addColour (0.72, c.withMultipliedBrightness (low));
        gradient.addColour (0.75, juce::Colours::black.withAlpha (c.getFloatAlpha()));
        return gradient;
    };

    const auto inColour = findColour (StyleSheet::panelColourId).withRotatedHue (-0.07f).withMultipliedSaturation (0.8f);
    const auto outColour = findColour (StyleSheet::raisedPanelColourId);
    const auto accent = findColour (StyleSheet::accentColourId);
    const auto inFill = shaded (inColour, 0.4f, 0.3f, 0.1f, 0.0f), inLine = shaded (inColour.brighter (0.6f), 1.0f, 0.8f, 0.5f, 0.0f);
    const juce::ColourGradient outFill (outColour.withAlpha (0.5f), 0.0f, 0.0f, outColour.withAlpha (0.25f), 0.0f, h, false);
    const auto outLine = shaded (outColour.brighter (0.6f), 1.0f, 0.9f, 0.7f, 0.3f);
    // The end point is kept at least one pixel from the start, for a separator at the very top.
    const juce::ColourGradient gainLine (accent, 0.0f, 0.0f, accent.withRotatedHue (0.1f).withMultipliedLightness (1.5f), 0.0f,
                                         juce::jmax (1.0f, getSeparatorY()), false);

    // The join with the last column drawn lies a picture's width across when the new columns
    // start at the ring's first one (a whole redraw has nothing to join).
    for (const auto shift : { 0, width, -width })
    {
        // The unshifted pass always runs. Columns 390 to 404 of a 400 wide picture also need the
        // pass at -400, which puts 400 to 404 at 0 to 4. A batch starting at column 0 needs the
        // pass at +400, which puts its join from column -1 at 399.
        if ((shift > 0 && (start > 0 || n == width)) || (shift < 0 && start + n <= width))
            continue;

        const auto across = juce::AffineTransform::translation ((float) shift, 0.0f);
        g.setGradientFill (inFill);
        g.fillPath (inArea, across);
        g.setGradientFill (inLine);
        g.strokePath (in, juce::PathStrokeType (1.2f, juce::PathStrokeType::curved), across);

        g.setGradientFill (outFill);
        g.fillPath (outArea, across);
        g.setGradientFill (outLine);
        g.strokePath (out, juce::PathStrokeType (1.2f, juce::PathStrokeType::curved), across);

        g.setGradientFill (gainLine);
        g.strokePath (gr, juce::PathStrokeType (0.7f), across);
    }
}

//==============================================================================
void HistoryGraph::paint (juce::Graphics& g)
{
    // This has to come before the composing below, which reads the history picture and ringStart.
    refreshHistory();
    refreshColors();

    const auto w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;

    const auto deep = findColour (StyleSheet::deepBackgroundColourId);

    // The glow follows the output level.
    const auto level = juce::jmax (processor->outNode.getOutputLevel (0), processor->outNode.getOutputLevel (1));
    // The range from -60 to 0 dB becomes 0 to 1: a level of 0.1 is -20 dB and gives 0.67. A level
    // of zero has no logarithm and is taken as -40 dB, which gives 0.33.
    const auto dB = level > 0.0f ? 20.0f * std::log10 (level) : -40.0f;
    const auto lit = juce::jlimit (0.0f, 1.0f, (dB + 60.0f) / 60.0f);
    const auto glow = findColour (StyleSheet::panelColourId).withBrightness (0.6f).withSaturation (0.7f)
                          .withRotatedHue (0.1f * lit).withMultipliedLightness (1.0f + 0.3f * lit).withAlpha (0.66f);
    const auto s = getSeparatorY();
    juce::ColourGradient background (deep.withAlpha (0.0f), 0.0f, s, deep.withAlpha (0.0f), 0.0f, (float) h, false);
    background.addColour (0.5, glow);

    // The ground and the glow over it are one colour along each row.
    if ((int) rowColours.size() < h)
        rowColours.resize ((size_t) h);
    for (int y = 0; y < h; ++y)
    {
        // Measured at the pixel's centre, from 0 at the separator to 1 at the bottom. With s = 100
        // and h = 300, row 199 gives 0.4975, next to the peak of the glow; rows above the
        // separator keep the plain ground.
        const auto t = ((float) y + 0.5f - s) / ((float) h - s);
        rowColours[(size_t) y] = (t > 0.0f && t < 1.0f ? deep.overlaidWith (background.getColourAtPosition (t)) : deep).getPixelARGB();
    }

    // Ground, history and scales are laid together row by row into one picture without alpha,
    // which the renderer then only copies: filling and blending each layer over the whole view
    // through the renderer cost several times as much.
    const auto withScales = infoButton.getToggleState() || isMouseButtonDown();
    if (withScales)
        refreshScales();

    // Kept between paints and not cleared, since composeRows overwrites every pixel outside
    // leftOut.
    if (frame.getWidth() != w || frame.getHeight() != h)
        frame = juce::Image (juce::Image::RGB, w, h, false);

    // The readout goes into the picture too, so that a view laid over this one shows it: then
    // nothing is left out.
    const auto readout = withScales && readoutShown();
    // Pixels may be skipped only if another view is sure to hide them, so the covering view must
    // be a visible, opaque sibling in front of this one. Its bounds are turned into this view's
    // coordinates: at (110, 20) over a view at (10, 20) it starts at (100, 0). Cutting them to the
    // local bounds keeps the row stretches in composeRows inside the picture.
    leftOut = {};
    if (auto* parent = getParentComponent(); parent != nullptr && coveringView != nullptr && ! readout && coveringView->isVisible()
                                              && coveringView->isOpaque() && coveringView->getParentComponent() == parent
                                              && parent->getIndexOfChildComponent (coveringView) > parent->getIndexOfChildComponent (this))
        leftOut = coveringView->getBounds().translated (-getX(), -getY()).getIntersection (getLocalBounds());
    // Remembered for Rows, which has to lay the same layers as this paint did.
    scalesLaid = withScales;
    composeRows (frame, historyImage, withScales ? &scales : nullptr, rowColours.data());

    if (readout)
    {
        juce::Graphics fg (frame);
        paintReadout (fg);
    }

    g.drawImageAt (frame, 0, 0);
}

void HistoryGraph::composeRows (juce::Image& dest, const juce::Image& history, const juce::Image* over,
                                const juce::PixelARGB* rows) const noexcept
{
    const auto w = dest.getWidth(), h = dest.getHeight();
    const juce::Image::BitmapData out (dest, juce::Image::BitmapData::writeOnly);
    // The rows below are written through a PixelRGB pointer, which is right only if the picture's
    // pixels are packed at that size.
    jassert (out.pixelStride == (int) sizeof (juce::PixelRGB));

    // A layer smaller than the view (only between a resize and its next layout) is left out.
    std::optional<juce::Image::BitmapData> under, top;
    if (history.getWidth() >= w && history.getHeight() >= h)
        under.emplace (history, juce::Image::BitmapData::readOnly);
    if (over != nullptr && over->getWidth() >= w && over->getHeight() >= h)
        top.emplace (*over, juce::Image::BitmapData::readOnly);

    const auto row = [] (const std::optional<juce::Image::BitmapData>& picture, int y)
    {
        // A missing layer becomes a null row, which layRow passes on as a null layer.
        return picture.has_value() ? reinterpret_cast<const juce::uint32*> (picture->getLinePointer (y)) : nullptr;
    };

    for (int y = 0; y < h; ++y)
    {
        auto* dest = reinterpret_cast<juce::PixelRGB*> (out.getLinePointer (y));
        const auto base = rows[y].getNativeARGB();

        // The part a covering view lays itself is left out.
        if (y >= leftOut.getY() && y < leftOut.getBottom())
        {
            // Only the stretches on both sides are written: with a width of 400 and leftOut from
            // 100 to 200, columns 0 to 99 and 200 to 399. An empty leftOut matches no row, so the
            // whole row is laid below.
            layRow (dest, 0, leftOut.getX(), row (under, y), row (top, y), base, nullptr, 0);
            layRow (dest + leftOut.getRight(), leftOut.getRight(), w - leftOut.getRight(), row (under, y), row (top, y), base, nullptr, 0);
        }
        else
        {
            layRow (dest, 0, w, row (under, y), row (top, y), base, nullptr, 0);
        }
    }
}

// Lays n pixels of one row, starting at view column x. The history and scales rows are given from
// their first pixel, whereas dest and the rows in above begin at column x; that is why they are
// offset by from - x.
void HistoryGraph::layRow (juce::PixelRGB* dest, int x, int n, const juce::uint32* history, const juce::uint32* scalesRow,
                           juce::uint32 base, const juce::uint32* const* above, int numAbove) const noexcept
{
    const auto width = historyImage.getWidth();
    constexpr auto maxAbove = Rows::maxAbove;
    jassert (numAbove <= maxAbove);

    // The history's oldest column (at ringStart) shows at the left edge: view column v shows
    // ring column (v + ringStart) % width, so a stretch may cross the ring's end.
    const auto seam = history != nullptr ? juce::jlimit (0, width, width - ringStart) : x + n;
    for (auto from = x; from < x + n;)
    {
        const auto to = from < seam ? juce::jmin (x + n, seam) : x + n;
        const juce::uint32* layers[2 + maxAbove] {};
        int k = 0;
        // The layers go in from bottom to top: history, scales, then the caller's own.
        layers[k++] = history != nullptr ? history + (from < seam ? from + ringStart : from - seam) : nullptr;
        layers[k++] = scalesRow != nullptr ? scalesRow + from : nullptr;
        for (int i = 0; i < juce::jmin (numAbove, maxAbove); ++i)
            layers[k++] = above[i] != nullptr ? above[i] + (from - x) : nullptr;

        OpaqueRowLayers::lay (dest + (from - x), nullptr, base, layers, k, to - from);
        from = to;
    }
}

void HistoryGraph::setCoveringView (juce::Component* view)
{
    coveringView = view;
    // Which part is left out is decided in paint, so frame follows the new view only after this
    // repaint.
    repaint();
}

//==============================================================================
HistoryGraph::Rows::Rows (const HistoryGraph& view)
    : owner (view)
{
    // Takes the pictures as the last paint left them. If none was painted at the present size,
    // shown stays empty and lay falls back on the plain ground colour. Since lay also reads
    // leftOut and the row colours from the view, the object should not be kept across a repaint.
    const auto w = owner.getWidth(), h = owner.getHeight();
    standIn = owner.findColour (StyleSheet::deepBackgroundColourId).withAlpha (1.0f).getPixelARGB().getNativeARGB();
    if (owner.frame.getWidth() != w || owner.frame.getHeight() != h || (int) owner.rowColours.size() < h)
        return;

    shown.emplace (owner.frame, juce::Image::BitmapData::readOnly);
    if (owner.historyImage.getWidth() >= w && owner.historyImage.getHeight() >= h)
        history.emplace (owner.historyImage, juce::Image::BitmapData::readOnly);
    if (owner.scalesLaid && owner.scales.getWidth() >= w && owner.scales.getHeight() >= h)
        scales.emplace (owner.scales, juce::Image::BitmapData::readOnly);
}

// Writes n pixels of row y from view column x, with the caller's layers over what this view shows
// there. The rows in above start at column x too.
void HistoryGraph::Rows::lay (juce::PixelRGB* dest, int y, int x, int n, const juce::uint32* const* above, int numAbove) const noexcept
{
    if (! shown.has_value())
    {
        OpaqueRowLayers::lay (dest, nullptr, standIn, above, numAbove, n);
        return;
    }

    // Where the last paint left the picture out, the layers are laid anew; elsewhere over the
    // picture.
    const auto& out = owner.leftOut;
    const auto inside = y >= out.getY() && y < out.getBottom();
    // The stretch splits into picture, own layers, picture. For columns 80 to 229 and leftOut from
    // 100 to 200 these are 80 to 99, 100 to 199 and 200 to 229. On rows outside leftOut the first
    // part takes everything and the others are empty.
    const auto ownFrom = inside ? juce::jlimit (x, x + n, out.getX()) : x + n, ownTo = inside ? juce::jlimit (x, x + n, out.getRight()) : x + n;
    const auto* picture = reinterpret_cast<const juce::PixelRGB*> (shown->getLinePointer (y));

    const auto overPicture = [&] (int from, int to)
    {
        if (from >= to)
            return;
        const juce::uint32* layers[maxAbove] {};
        for (int i = 0; i < juce::jmin (numAbove, maxAbove); ++i)
            layers[i] = above[i] != nullptr ? above[i] + (from - x) : nullptr;
        OpaqueRowLayers::lay (dest + (from - x), picture + from, 0, layers, juce::jmin (numAbove, maxAbove), to - from);
    };

    overPicture (x, ownFrom);
    // Inside leftOut the frame holds no current pixels, so they are composed here from the same
    // history, scales and row colour that paint would have used.
    if (ownFrom < ownTo)
    {
        const juce::uint32* layers[maxAbove] {};
        for (int i = 0; i < juce::jmin (numAbove, maxAbove); ++i)
            layers[i] = above[i] != nullptr ? above[i] + (ownFrom - x) : nullptr;
        const auto row = [y] (const std::optional<juce::Image::BitmapData>& p)
        {
            return p.has_value() ? reinterpret_cast<const juce::uint32*> (p->getLinePointer (y)) : nullptr;
        };
        owner.layRow (dest + (ownFrom - x), ownFrom, ownTo - ownFrom, row (history), row (scales),
                      owner.rowColours[(size_t) y].getNativeARGB(), layers, juce::jmin (numAbove, maxAbove));
    }
    overPicture (ownTo, x + n);
}

void HistoryGraph::refreshScales()
{
    const auto w = getWidth(), h = getHeight();
    const auto raised = findColour (StyleSheet::raisedPanelColourId);
    const auto at = getScreenBounds();
    // Everything the scales picture depends on goes into the key. The screen position is part of
    // it because the sheen that paintScales ends with depends on where the view stands.
    scalesKey.add (w).add (h).add (separatorProportion).add (at.getX()).add (at.getY())
             .add (raised).add (findColour (StyleSheet::textColourId)).add (findColour (StyleSheet::accentColourId))
             .add (findColour (StyleSheet::backgroundColourId)).add (findColour (StyleSheet::deepBackgroundColourId));
    if (! scalesKey.changed() && scales.getWidth() == w && scales.getHeight() == h)
        return;

    scales = juce::Image (juce::Image::ARGB, w, h, true);
    juce::Graphics sg (scales);
    paintScales (sg);
}

// A press shows the readout even during playback, as refreshHistory reads nothing then; when
// stopped, hovering is enough.
bool HistoryGraph::readoutShown() const
{
    // Asked before the pointer's place, which costs a round trip to the window system.
    return isMouseButtonDown() || (! transportPlays() && isMouseOver());
}

void HistoryGraph::paintReadout (juce::Graphics& g)
{
    // The readout of the column under the pointer, newest at the right edge.
    const auto mouse = getMouseXYRelative();
    if (mouse.x <= 0 || input.isEmpty())
        return;

    const auto text = findColour (StyleSheet::textColourId);
    const auto accent = findColour (StyleSheet::accentColourId);
    g.setFont (12.0f);

    const auto length = input.size();
    // The last pixel column shows the newest value: with a width and length of 400 and
    // writePosition at 5, pointer x = 399 gives slot 4. The remainders keep the index valid when a
    // drag goes past the right edge.
    const auto i = ((writePosition + length + mouse.x - getWidth()) % length + length) % length;
    const std::tuple<const char*, float, float, bool> rows[] { { "IN ", input[i], levelY (input[i]), false },
                                                               { "OUT ", output[i], levelY (output[i]), false },
                                                               { "GR ", gain[i], gainY (gain[i]), true } };
    for (const auto& [name, value, y, isGain] : rows)
    {
        const juce::Rectangle<float> box ((float) mouse.x + 3.0f, y - 10.0f, 80.0f, 20.0f);
        g.setColour (findColour (StyleSheet::backgroundColourId).withAlpha (0.6f));
        g.fillRoundedRectangle (box, 6.0f);
        g.setColour ((isGain ? accent : text).withMultipliedBrightness (1.2f));
        g.fillEllipse ((float) mouse.x - 2.0f, y - 2.0f, 4.0f, 4.0f);
        g.drawText (juce::String (name) + juce::String (value, 1) + " dB", box, juce::Justification::centred, false);
    }
}

void HistoryGraph::paintScales (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto s = getSeparatorY();
    const auto raised = findColour (StyleSheet::raisedPanelColourId);
    const auto text = findColour (StyleSheet::textColourId);
    const auto accent = findColour (StyleSheet::accentColourId);

    g.setColour (findColour (StyleSheet::backgroundColourId).withAlpha (0.8f));
    g.fillRect (0.0f, 0.0f, w, juce::jmin (22.0f, h));
    g.setFont (10.0f);

    // The separator and its grip.
    g.setColour (findColour (StyleSheet::deepBackgroundColourId));
    g.fillRect (0.0f, s - 3.0f, w, 6.0f);
    g.setColour (juce::Colours::lightblue.withAlpha (0.7f));
    for (auto [x1, y1, x2, y2] : { std::array<float, 4> { 2, -2, 10, -3 }, { 2, 2, 10, 3 }, { 2, 0, 18, 0 }, { 10, -3, 18, -2 }, { 10, 3, 18, 2 } })
        g.drawLine (x1, s + y1, x2, s + y2, 1.0f);

    const auto grid = [&] (float y, float alpha)
    {
        g.setColour (raised.withAlpha (alpha));
        g.drawHorizontalLine ((int) y, 4.0f, w - 4.0f);
    };

    // These three levels come again in the next loop, and the two strokes add up to an alpha of
    // 0.28, which makes them the strongest lines.
    for (auto dB : { 0.0f, -1.0f, -3.0f })
        grid (levelY (dB), 0.2f);
    for (auto dB : { 0.0f, -1.0f, -3.0f, -6.0f, -9.0f, -12.0f, -18.0f, -24.0f })
        grid (levelY (dB), (dB == -6.0f || dB == -12.0f || dB == -24.0f) ? 0.2f : 0.1f);

    g.setColour (text);
    auto lastLabel = -1000.0f;
    for (auto v : { 0, 1, 3, 6, 12, 24, 48, 60 })
    {
        const auto y = levelY ((float) -v) - 10.0f;
        // A label needs more than 10 pixels to the one before, so a low view shows fewer numbers;
        // the starting value lets the first one through.
        if (lastLabel < -999.0f || y > lastLabel + 10.0f)
        {
            g.drawText (juce::String (v), juce::Rectangle<float> (0.0f, y, 20.0f, 20.0f), juce::Justification::centred, false);
            lastLabel = y;
        }
    }

    for (auto v : { -3.0f, 3.0f })
        grid (gainY (v), 0.2f);
    for (auto v : { 0.0f, 1.0f, 3.0f, 6.0f, 9.0f, 12.0f, 18.0f, 24.0f })
    {
        grid (gainY (-v), 0.1f);
        grid (gainY (v), 0.1f);
    }

    g.setColour (accent.withMultipliedBrightness (1.2f));
    // Labels go outwards from 0 dB in both directions, each side with its own last place. With the
    // separator at 150 a dB is about 1.08 pixels, so 1, 3 and 6 are skipped and 12, at 13 pixels,
    // is the first drawn. Upwards the box must also start inside the view, which leaves out +60 at
    // -6.
    auto lastBelow = gainY (0.0f) - 10.0f, lastAbove = gainY (0.0f) - 10.0f;
    for (auto v : { 1, 3, 6, 12, 24, 48, 60 })
    {
        if (const auto y = gainY ((float) -v) - 10.0f; y > lastBelow + 10.0f)
        {
            g.drawText ("-" + juce::String (v), juce::Rectangle<float> (0.0f, y, 20.0f, 20.0f), juce::Justification::centred, false);
            lastBelow = y;
        }
        if (const auto y = gainY ((float) v) - 10.0f; y > 0.0f && y < lastAbove - 10.0f)
        {
            g.drawText (juce::String (v), juce::Rectangle<float> (0.0f, y, 20.0f, 20.0f), juce::Justification::centred, false);
            lastAbove = y;
        }
    }

    ScreenSheen::paint (g, *this, raised.interpolatedWith (juce::Colours::white, 0.33f));
}

//==============================================================================
void HistoryGraph::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (onGrip (e.position) ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
    // The readout follows the pointer only while stopped, so hovering during playback needs no
    // extra paint.
    if (! transportPlays())
        repaint();
}

void HistoryGraph::mouseDown (const juce::MouseEvent& e)
{
    // Decided once at the press, so the drag goes on when the pointer leaves the grip.
    draggingSeparator = onGrip (e.position);
}

void HistoryGraph::mouseDrag (const juce::MouseEvent& e)
{
    if (draggingSeparator && getHeight() > 0)
    {
        separatorProportion = juce::jlimit (minSeparator, maxSeparator, e.position.y / (float) getHeight());
        // Both curve areas change height, so all columns are redrawn from the rings. The parent is
        // laid out again so that whatever it places by the separator can follow.
        needsFullRedraw = true;
        if (auto* parent = getParentComponent())
            parent->resized();
    }
    repaint();
}

void HistoryGraph::mouseUp (const juce::MouseEvent&)
{
    draggingSeparator = false;
    // Takes away the scales and the readout if only the press was showing them, and lets reading
    // resume.
    repaint();
}
