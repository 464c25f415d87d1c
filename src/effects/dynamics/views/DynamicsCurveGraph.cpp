#include "DynamicsCurveGraph.h"

#include "effects/dynamics/CompressorProcessor.h"

#include "ui/style/DotStamp.h"
#include "ui/style/ImagePixelLoops.h"
#include "ui/style/StyleSheet.h"

DynamicsCurveGraph::DynamicsCurveGraph (CompressorProcessor* c)
    : processor (c)
{
    for (auto& image : trailImages)
        image = juce::Image (juce::Image::ARGB, 400, 400, true);

    inputLevels.insertMultiple (0, 0.0f, ringSize);
    outputLevels.insertMultiple (0, 0.0f, ringSize);
    inputGlow.insertMultiple (0, 0.0f, numGlowCells);
    outputGlow.insertMultiple (0, 0.0f, numGlowCells);

    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

DynamicsCurveGraph::~DynamicsCurveGraph() = default;

//==============================================================================
float DynamicsCurveGraph::get_dB_for_prop (float p) noexcept
{
    return minDb * std::pow (juce::jlimit (0.0f, 1.0f, p), scalePower);
}

float DynamicsCurveGraph::get_prop_for_db (float dB) noexcept
{
    const auto q = juce::jlimit (0.0f, 1.0f, juce::jlimit (minDb, 0.0f, dB) / minDb);
    return std::pow (q, 1.0f / scalePower);
}

float DynamicsCurveGraph::get_dB_for_X (float x) const noexcept   { return get_dB_for_prop (1.0f - x / (float) getWidth()); }
float DynamicsCurveGraph::get_X_for_db (float dB) const noexcept  { return (1.0f - get_prop_for_db (dB)) * (float) getWidth(); }
float DynamicsCurveGraph::get_dB_for_Y (float y) const noexcept   { return get_dB_for_prop (y / (float) getHeight()); }
float DynamicsCurveGraph::get_Y_for_db (float dB) const noexcept  { return get_prop_for_db (dB) * (float) getHeight(); }

void DynamicsCurveGraph::refreshCurve()
{
    // The curve moves only with the compressor's mode, "Threshold", "Ratio" and "Knee" and
    // with the size: it is built anew only then.
    for (auto index : { CompressorProcessor::thresholdIndex, CompressorProcessor::ratioIndex, CompressorProcessor::kneeIndex })
        curveKey.add (processor->getControlParameter (index)->getParamValue());
    curveKey.add (processor->getMode()).add (getWidth()).add (getHeight());
    if (! curveKey.changed() && (int) curveHeights.size() == juce::jmax (0, getWidth()))
        return;

    const auto w = (float) getWidth(), h = (float) getHeight();

    // Two single points keep the path's bounds over the whole view.
    curvePath.clear();
    curvePath.startNewSubPath (0.0f, 0.0f);
    curvePath.startNewSubPath (w, h);
    curvePath.startNewSubPath (0.0f, h);

    curveHeights.resize ((size_t) juce::jmax (0, getWidth()));
    for (int x = 0; x < getWidth(); ++x)
    {
        const auto in = get_dB_for_X ((float) x);
        const auto level = in > -100.0f ? std::pow (10.0f, in / 20.0f) : 0.0f;
        const auto out = in - processor->getGainTargetFor (level);
        curveHeights[(size_t) x] = get_Y_for_db (out);
        curvePath.lineTo ((float) x, curveHeights[(size_t) x]);
    }
}

//==============================================================================
void DynamicsCurveGraph::resized()
{
    const auto w = getWidth(), h = getHeight();
    if (w < 30 || h < 30)
        return;

    for (auto& image : trailImages)
        image = image.rescaled (w, h, juce::Graphics::mediumResamplingQuality);

    // What the rescaled pictures hold may lie anywhere in them.
    for (auto& rows : trailRows)
        rows.assign ((size_t) ((w + stripWidth - 1) / stripWidth), juce::Range<int> (0, h));

    for (auto* strip : { &inputStripGradient, &outputStripGradient })
    {
        *strip = juce::ColourGradient::vertical (juce::Colours::transparentBlack, (float) h, juce::Colours::transparentBlack, 0.0f);
        for (int k = 1; k < numGlowCells; ++k)
            strip->addColour ((double) k / numGlowCells, juce::Colours::transparentBlack);
    }
}

void DynamicsCurveGraph::colourStrip (juce::ColourGradient& strip, const juce::Array<float>& glow, juce::Colour accent)
{
    // Stop k lies k / 60 of the height above the bottom; the top stop stays dark.
    for (int k = 0; k < strip.getNumColours(); ++k)
        strip.setColour (k, k < numGlowCells ? accent.withAlpha (glow[k]).withRotatedHue (0.2f * glow[k])
                                             : accent.withAlpha (0.0f));
}

namespace DynamicsCurveGraphDetail
{
    juce::Range<int> unite (juce::Range<int> a, juce::Range<int> b) noexcept
    {
        return a.isEmpty() ? b : (b.isEmpty() ? a : a.getUnionWith (b));
    }
}

void DynamicsCurveGraph::drawNewPairs (juce::Image& trail, int n, float thresholdY)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto accent = findColour (StyleSheet::accentColourId);
    const auto toDb = [] (float v) { return v > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (v)) : -100.0f; };
    const juce::Image::BitmapData pixels (trail, juce::Image::BitmapData::readWrite);
    const auto numStrips = (int) touchedRows.size();

    for (int i = 0; i < n; ++i)
    {
        const auto j = (readIndex + i) % ringSize;

        for (auto* glow : { &inputGlow, &outputGlow })
            for (auto& cell : *glow)
                cell *= 0.97f;

        const auto x = get_X_for_db (toDb (inputLevels[j]));
        const auto y = get_Y_for_db (toDb (outputLevels[j]));
        inputGlow.set (juce::jlimit (0, numGlowCells - 1, (int) (x / w * (float) (numGlowCells - 1))), 1.0f);
        outputGlow.set (juce::jlimit (0, numGlowCells - 1, (int) ((1.0f - y / h) * (float) (numGlowCells - 1))), 1.0f);

        // Older pairs of the batch are fainter; pairs far from the threshold turn in hue.
        const auto age = n > 1 ? 0.9f + 0.1f * (float) i / (float) (n - 1) : 1.0f;
        DotStamp::stamp (pixels, { x, y }, 4.0f, accent.withAlpha (0.33f * age).withRotatedHue (0.03f * std::abs (y - thresholdY) / 40.0f));
        newest = juce::Point<float> (x, y);

        // The rows the dot may cover, in the strips it may reach.
        const juce::Range<int> rows ((int) std::floor (y) - 4, (int) std::ceil (y) + 4);
        for (auto strip = juce::jmax (0, (int) std::floor ((x - 4.0f) / (float) stripWidth));
             strip < numStrips && (float) (strip * stripWidth) <= x + 4.0f; ++strip)
            touchedRows[(size_t) strip] = DynamicsCurveGraphDetail::unite (touchedRows[(size_t) strip], rows);
    }
}

void DynamicsCurveGraph::fadeAndDrift (juce::Image& drawn, const juce::Image& previous, std::vector<juce::Range<int>>& drawnRows,
                                       const std::vector<juce::Range<int>>& previousRows)
{
    using DynamicsCurveGraphDetail::unite;

    // What was drawn before drifts towards a point low in the middle and fades to 0.9 in the
    // same pass. Only the rows of each strip that the drift can bring anything into are
    // stepped, and those that still hold what this picture showed two frames ago, which the
    // step replaces (a fade of 0). The drift fades; no need to filter it.
    const auto w = getWidth(), h = getHeight();
    const auto centreY = 0.9f * (float) h;
    const auto drift = juce::AffineTransform::scale (0.995f, 0.995f, (float) w / 2.0f, centreY);
    const auto numStrips = (int) drawnRows.size();

    // Rows pulled towards the centre; the nearest pixel read may lag or lead by one.
    const auto moved = [centreY, h] (juce::Range<int> rows) -> juce::Range<int>
    {
        if (rows.isEmpty())
            return {};
        const auto top = (int) std::floor (centreY + ((float) rows.getStart() - centreY) * 0.995f) - 2;
        const auto bottom = (int) std::ceil (centreY + ((float) rows.getEnd() - centreY) * 0.995f) + 2;
        return juce::Range<int> (top, bottom).getIntersectionWith ({ 0, h });
    };

    touchedRows.assign ((size_t) numStrips, {});
    for (int j = 0; j < numStrips; ++j)
    {
        // The drift moves nothing further across than a pixel or two: into a neighbour at most.
        auto rows = drawnRows[(size_t) j];
        for (auto k = juce::jmax (0, j - 1); k <= juce::jmin (numStrips - 1, j + 1); ++k)
            rows = unite (rows, moved (previousRows[(size_t) k]));

        touchedRows[(size_t) j] = rows;
        if (rows.isEmpty())
            continue;

        const juce::Rectangle<int> area (j * stripWidth, rows.getStart(), juce::jmin (stripWidth, w - j * stripWidth), rows.getLength());
        auto part = drawn.getClippedImage (area);
        ImagePixelLoops::fadeUnderTransformed (part, previous, drift.translated ((float) -area.getX(), (float) -area.getY()),
                                               0.0f, 0.9f, ImagePixelLoops::Resampling::nearest);
    }
}

void DynamicsCurveGraph::drawStrips (juce::Image& trail)
{
    if (inputStripGradient.getNumColours() == 0)
        return;

    const auto w = getWidth(), h = getHeight();
    const auto accent = findColour (StyleSheet::accentColourId);
    colourStrip (inputStripGradient, inputGlow, accent);
    colourStrip (outputStripGradient, outputGlow, accent);

    // Each strip is its gradient filled over 4 columns, as the renderer fills it (its colours
    // tweened between the stops, premultiplied), but only over the rows a lit stop reaches:
    // most of a strip is dark.
    const juce::Image::BitmapData pixels (trail, juce::Image::BitmapData::readWrite);
    juce::Range<int> lit;

    for (auto [strip, x0] : { std::pair { &inputStripGradient, 0 }, std::pair { &outputStripGradient, w - 4 } })
    {
        const auto stops = strip->getNumColours();
        for (int y = 0; y < h; ++y)
        {
            // Stop k lies k / 60 of the height above the bottom edge (y = h).
            const auto position = ((double) h - ((double) y + 0.5)) / (double) h * (double) (stops - 1);
            const auto k = juce::jlimit (0, stops - 2, (int) position);
            const auto below = strip->getColour (k).getPixelARGB(), above = strip->getColour (k + 1).getPixelARGB();
            if (below.getAlpha() == 0 && above.getAlpha() == 0)
                continue;

            auto colour = below;
            colour.tween (above, (juce::uint32) juce::jlimit (0, 255, (int) ((position - k) * 256.0)));
            auto* line = reinterpret_cast<juce::PixelARGB*> (pixels.getLinePointer (y)) + x0;
            for (int x = 0; x < 4; ++x)
                line[x].blend (colour);

            lit = DynamicsCurveGraphDetail::unite (lit, { y, y + 1 });
        }
    }

    touchedRows.front() = DynamicsCurveGraphDetail::unite (touchedRows.front(), lit);
    touchedRows.back() = DynamicsCurveGraphDetail::unite (touchedRows.back(), lit);
}

void DynamicsCurveGraph::findTrailRows (const juce::Image& trail, std::vector<juce::Range<int>>& rows,
                                        const std::vector<juce::Range<int>>& touched) const
{
    // The rows of each strip that hold anything, looked for only where this frame touched:
    // elsewhere the picture is clear.
    const juce::Image::BitmapData pixels (trail, juce::Image::BitmapData::readOnly);
    const auto w = getWidth();

    for (size_t j = 0; j < rows.size(); ++j)
    {
        const auto x0 = (int) j * stripWidth, n = juce::jmin (stripWidth, w - x0);
        const auto span = touched[j].getIntersectionWith ({ 0, pixels.height });
        auto first = -1, last = -1;

        for (auto y = span.getStart(); y < span.getEnd(); ++y)
        {
            const auto* line = reinterpret_cast<const juce::uint32*> (pixels.getLinePointer (y)) + x0;
            juce::uint32 any = 0;
            for (int x = 0; x < n; ++x)
                any |= line[x];

            if (any != 0)
            {
                first = first < 0 ? y : first;
                last = y;
            }
        }

        rows[j] = first < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
    }
}

juce::Range<int> DynamicsCurveGraph::getTrailRows() const noexcept
{
    juce::Range<int> all;
    for (const auto& rows : trailRows[(size_t) shownTrail])
        all = DynamicsCurveGraphDetail::unite (all, rows);
    return all;
}

bool DynamicsCurveGraph::canBeLaid() const noexcept
{
    const auto bounds = getLocalBounds();
    return getWidth() >= 30 && getHeight() >= 30 && ground.getPicture().getBounds() == bounds && ground.getPicture().isARGB()
           && trailImages[0].getBounds() == bounds && trailImages[1].getBounds() == bounds;
}

void DynamicsCurveGraph::advanceFrame()
{
    refreshColors();
    refreshCurve();
    frameDue = false;

    const auto w = (float) getWidth(), h = (float) getHeight();
    if (w < 30.0f || h < 30.0f)
        return;

    // The ground and the curve change only with the settings, not from frame to frame.
    const auto raised = findColour (StyleSheet::raisedPanelColourId);
    const auto deep = findColour (StyleSheet::deepBackgroundColourId);
    ground.key().add (deep).add (raised).add (curveHeights.data(), (int) curveHeights.size());
    ground.update (getWidth(), getHeight(), false, [&] (juce::Graphics& lg)
    {
        lg.fillAll (deep.withAlpha (0.66f));

        // Below the 1:1 line, a faint shade along it.
        juce::Path below;
        below.addTriangle (0.0f, h, w, 0.0f, w, h);
        lg.setGradientFill (juce::ColourGradient (raised.withAlpha (0.15f), w / 2.0f, h / 2.0f,
                                                  raised.withAlpha (0.0f), w / 2.0f + 0.05f * h, h / 2.0f + 0.05f * w, false));
        lg.fillPath (below);

        lg.setColour (raised);
        lg.strokePath (curvePath, juce::PathStrokeType (1.75f));
    });

    // The trail: the step of what was drawn before, then the new pairs over it; the picture
    // is shown at once.
    const auto t = trailToggle ? 1 : 0;
    auto& drawn = trailImages[(size_t) t];
    const auto& previous = trailImages[(size_t) (1 - t)];
    const auto numStrips = (size_t) ((getWidth() + stripWidth - 1) / stripWidth);
    for (auto& rows : trailRows)
        if (rows.size() != numStrips)
            rows.assign (numStrips, juce::Range<int> (0, getHeight()));

    fadeAndDrift (drawn, previous, trailRows[(size_t) t], trailRows[(size_t) (1 - t)]);

    // More pairs than the ring holds leave the newest ringSize of them.
    auto& feeds = processor->getGraphFeeds();
    const auto n = juce::jmin (feeds.envelopeQueue->readToArray (&inputLevels, readIndex),
                               feeds.envelopeOutQueue->readToArray (&outputLevels, readIndex));

    const auto thresholdY = get_Y_for_db (processor->getControlParameter (CompressorProcessor::thresholdIndex)->getParamValue());
    drawNewPairs (drawn, n, thresholdY);
    drawStrips (drawn);
    findTrailRows (drawn, trailRows[(size_t) t], touchedRows);

    readIndex = (readIndex + n) % ringSize;
    shownTrail = t;
    trailToggle = ! trailToggle;
}

void DynamicsCurveGraph::paint (juce::Graphics& g)
{
    if (! std::exchange (laidByOwner, false))
    {
        advanceFrame();
        if (! canBeLaid())
            return;

        // The ground and the trail laid together row by row: the renderer then blends one
        // picture over the view rather than two.
        const auto& groundPicture = ground.getPicture();
        if (frame.getBounds() != getLocalBounds())
            frame = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), false);
        rowScratch.resize ((size_t) getWidth());
        ImagePixelLoops::layRows (frame, groundPicture, { &getTrailPicture() }, rowScratch.data());
        g.drawImageAt (frame, 0, 0);
    }

    paintMarks (g);
}

void DynamicsCurveGraph::paintMarks (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    if (w < 30.0f || h < 30.0f)
        return;

    const auto accent = findColour (StyleSheet::accentColourId);
    const auto raised = findColour (StyleSheet::raisedPanelColourId);
    const auto thresholdY = get_Y_for_db (processor->getControlParameter (CompressorProcessor::thresholdIndex)->getParamValue());

    if (newest.has_value())
    {
        const auto [x, y] = *newest;
        const auto fx = x / w;
        const auto onUnity = (1.0f - fx) * h;
        const auto outline = accent.withRotatedHue (0.12f * fx);
        const auto marker = juce::Rectangle<float> (7.0f, 7.0f).withCentre ({ x, y });

        g.setColour (accent.withAlpha (0.5f).withRotatedHue (0.1f * fx));
        g.fillEllipse (marker);
        g.setColour (outline);
        g.drawEllipse (marker, 1.0f);
        g.drawLine (x, onUnity, x, y, 2.0f);
    }

    g.setColour (raised.withAlpha (0.66f));
    g.drawLine (4.0f, thresholdY, w - 4.0f, thresholdY, 1.75f);
}

//==============================================================================
void DynamicsCurveGraph::mouseDown (const juce::MouseEvent& e)
{
    auto& threshold = *processor->getControlParameter (CompressorProcessor::thresholdIndex);
    auto& ratio = *processor->getControlParameter (CompressorProcessor::ratioIndex);

    threshold.startGesture();
    ratio.startGesture();
    mouseDrag (e);
}

void DynamicsCurveGraph::mouseDrag (const juce::MouseEvent& e)
{
    // The threshold follows the pointer on the view's own scale, so the line stays under it.
    auto& threshold = *processor->getControlParameter (CompressorProcessor::thresholdIndex);
    auto& ratio = *processor->getControlParameter (CompressorProcessor::ratioIndex);

    threshold.updateValue (threshold.to0to1 (get_dB_for_Y (e.position.y)), true, 0.0);
    ratio.updateValue (juce::jlimit (0.0f, 1.0f, e.position.x / (float) getWidth()), true, 0.0);
}

void DynamicsCurveGraph::mouseUp (const juce::MouseEvent&)
{
    processor->getControlParameter (CompressorProcessor::thresholdIndex)->endGesture();
    processor->getControlParameter (CompressorProcessor::ratioIndex)->endGesture();
}

DynamicsCurveGraph* CompressorProcessor::createGraph()
{
    return new DynamicsCurveGraph (this);
}
