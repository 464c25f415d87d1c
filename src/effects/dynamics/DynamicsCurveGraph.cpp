/*
 * Draws the compressor's transfer curve with a fading trail of measured input/output level pairs
 * over it, and turns mouse drags into threshold and ratio changes. Each paint recomputes the
 * curve, reads the processor's two envelope queues into ring arrays, stamps the new pairs onto a
 * faded copy of the last trail picture and lays that over a cached ground. Curve, trail, marker
 * and mouse share one pair of dB/pixel conversions, so they agree on where a level stands. The two
 * trail pictures swap roles after each drawn frame.
 */
#include "DynamicsCurveGraph.h"

#include "CompressorProcessor.h"

#include "ui/style/DotStamp.h"
#include "ui/style/ImagePixelLoops.h"
#include "ui/style/StyleSheet.h"

DynamicsCurveGraph::DynamicsCurveGraph (CompressorProcessor* c)
    : processor (c)
{
    for (auto& image : trailImages)
        image = juce::Image (juce::Image::ARGB, 400, 400, true);

    // The arrays are filled to full length up front because later code addresses them by slot: a
    // level's ring position or a glow cell's height.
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
    // The proportion counts down from full level: 0 gives 0 dB and 1 gives minDb, with scalePower
    // bending the scale in between. Values outside 0 to 1 take the nearer end, so a pointer
    // dragged out of the view still yields a level on the scale.
    return minDb * std::pow (juce::jlimit (0.0f, 1.0f, p), scalePower);
}

float DynamicsCurveGraph::get_prop_for_db (float dB) noexcept
{
    // The inverse of get_dB_for_prop. minDb is negative, so the quotient runs from 0 at 0 dB to 1
    // at minDb; levels beyond either end land on the view's edge.
    const auto q = juce::jlimit (0.0f, 1.0f, juce::jlimit (minDb, 0.0f, dB) / minDb);
    return std::pow (q, 1.0f / scalePower);
}

// X runs against the proportion and Y runs with it: 0 dB lies at the right and at the top, minDb
// at the left and at the bottom. Equal input and output therefore fall on the diagonal from bottom
// left to top right.
float DynamicsCurveGraph::get_dB_for_X (float x) const noexcept   { return get_dB_for_prop (1.0f - x / (float) getWidth()); }
float DynamicsCurveGraph::get_X_for_db (float dB) const noexcept  { return (1.0f - get_prop_for_db (dB)) * (float) getWidth(); }
float DynamicsCurveGraph::get_dB_for_Y (float y) const noexcept   { return get_dB_for_prop (y / (float) getHeight()); }
float DynamicsCurveGraph::get_Y_for_db (float dB) const noexcept  { return get_prop_for_db (dB) * (float) getHeight(); }

void DynamicsCurveGraph::refreshCurve()
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    // Two single points keep the path's bounds over the whole view.
    curvePath.clear();
    curvePath.startNewSubPath (0.0f, 0.0f);
    curvePath.startNewSubPath (w, h);
    // The visible line starts in this corner, so its first segment climbs the left edge to the
    // curve's height at x = 0.
    curvePath.startNewSubPath (0.0f, h);

    // The heights are kept beside the path because paint uses them to tell whether the cached
    // ground still fits.
    curveHeights.resize ((size_t) juce::jmax (0, getWidth()));
    for (int x = 0; x < getWidth(); ++x)
    {
        const auto in = get_dB_for_X ((float) x);
        const auto level = in > -100.0f ? std::pow (10.0f, in / 20.0f) : 0.0f;
        // getGainTargetFor takes a linear level and its result is subtracted in dB: an input at
        // -10 dB with a target of 4 comes out at -14 dB.
        const auto out = in - processor->getGainTargetFor (level);
        curveHeights[(size_t) x] = get_Y_for_db (out);
        curvePath.lineTo ((float) x, curveHeights[(size_t) x]);
    }
}

//==============================================================================
void DynamicsCurveGraph::resized()
{
    const auto w = getWidth(), h = getHeight();
    // Below this size the pictures and gradients stay as they were; paint stops at the same limit.
    if (w < 30 || h < 30)
        return;

    // Rescaling rather than clearing keeps the trail visible while the view is resized.
    for (auto& image : trailImages)
        image = image.rescaled (w, h, juce::Graphics::mediumResamplingQuality);

    // The gradient starts at the bottom, so stop k belongs to glow cell k. The two end colours and
    // the numGlowCells - 1 added ones make one stop more than there are cells.
    for (auto* strip : { &inputStripGradient, &outputStripGradient })
    {
        *strip = juce::ColourGradient::vertical (juce::Colours::transparentBlack, (float) h, juce::Colours::transparentBlack, 0.0f);
        for (int k = 1; k < numGlowCells; ++k)
            strip->addColour ((double) k / numGlowCells, juce::Colours::transparentBlack);
    }
}

// Recolours the existing stops in place. A cell's glow sets both opacity and hue: 0.5 gives half
// opacity and a hue turn of 0.1.
void DynamicsCurveGraph::colourStrip (juce::ColourGradient& strip, const juce::Array<float>& glow, juce::Colour accent)
{
    // Stop k lies k / 60 of the height above the bottom; the top stop stays dark.
    for (int k = 0; k < strip.getNumColours(); ++k)
        strip.setColour (k, k < numGlowCells ? accent.withAlpha (glow[k]).withRotatedHue (0.2f * glow[k])
                                             : accent.withAlpha (0.0f));
}

// Stamps the n pairs that start at readIndex, oldest first, and feeds the edge glows. It leaves
// readIndex alone; paint moves it on afterwards.
void DynamicsCurveGraph::drawNewPairs (juce::Image& trail, int n, float thresholdY)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto accent = findColour (StyleSheet::accentColourId);
    // Zero has no logarithm, so silence is put at -100 dB, as is anything quieter than that.
    const auto toDb = [] (float v) { return v > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (v)) : -100.0f; };
    const juce::Image::BitmapData pixels (trail, juce::Image::BitmapData::readWrite);

    for (int i = 0; i < n; ++i)
    {
        const auto j = (readIndex + i) % ringSize;

        // The glow fades per pair, not per frame, so its speed follows the rate of incoming
        // levels. After 23 pairs a cell is at about half.
        for (auto* glow : { &inputGlow, &outputGlow })
            for (auto& cell : *glow)
                cell *= 0.97f;

        const auto x = get_X_for_db (toDb (inputLevels[j]));
        const auto y = get_Y_for_db (toDb (outputLevels[j]));
        // The input's x is mapped to a cell counted from the bottom of its vertical strip, so
        // louder input glows higher. The limits keep a level on the view's edge within the array.
        inputGlow.set (juce::jlimit (0, numGlowCells - 1, (int) (x / w * (float) (numGlowCells - 1))), 1.0f);
        outputGlow.set (juce::jlimit (0, numGlowCells - 1, (int) ((1.0f - y / h) * (float) (numGlowCells - 1))), 1.0f);

        // Older pairs of the batch are fainter; pairs far from the threshold turn in hue.
        const auto age = n > 1 ? 0.9f + 0.1f * (float) i / (float) (n - 1) : 1.0f;
        // A pair 80 pixels from the threshold line turns by 0.03 * 80 / 40 = 0.06 in hue.
        DotStamp::stamp (pixels, { x, y }, 4.0f, accent.withAlpha (0.33f * age).withRotatedHue (0.03f * std::abs (y - thresholdY) / 40.0f));
        // Kept beyond this frame, so the marker stays in place when a paint finds no new pairs.
        newest = juce::Point<float> (x, y);
    }
}

void DynamicsCurveGraph::paint (juce::Graphics& g)
{
    refreshColors();
    // Has to come before the ground's key is built, which reads the heights computed here.
    refreshCurve();
    frameDue = false;

    const auto w = (float) getWidth(), h = (float) getHeight();
    if (w < 30.0f || h < 30.0f)
        return;

    const auto accent = findColour (StyleSheet::accentColourId);
    const auto raised = findColour (StyleSheet::raisedPanelColourId);

    // The ground and the curve change only with the settings, not from frame to frame.
    const auto deep = findColour (StyleSheet::deepBackgroundColourId);
    // The key has to hold whatever the drawing below depends on besides the size; a colour used
    // there but missing here would leave an outdated picture on show.
    ground.key().add (deep).add (raised).add (curveHeights.data(), (int) curveHeights.size());
    const auto& groundPicture = ground.update (getWidth(), getHeight(), false, [&] (juce::Graphics& lg)
    {
        lg.fillAll (deep.withAlpha (0.66f));

        // Below the 1:1 line, a faint shade along it.
        juce::Path below;
        below.addTriangle (0.0f, h, w, 0.0f, w, h);
        // The gradient's direction (h, w) is at right angles to the diagonal (w, -h), so the shade
        // runs parallel to the 1:1 line and is gone a twentieth of the diagonal's length away from
        // it.
        lg.setGradientFill (juce::ColourGradient (raised.withAlpha (0.15f), w / 2.0f, h / 2.0f,
                                                  raised.withAlpha (0.0f), w / 2.0f + 0.05f * h, h / 2.0f + 0.05f * w, false));
        lg.fillPath (below);

        lg.setColour (raised);
        lg.strokePath (curvePath, juce::PathStrokeType (1.75f));
    });

    // The trail: what was drawn before drifts towards a point low in the middle and fades to
    // 0.9 in the same pass; the new pairs go over it and it is shown at once.
    auto& drawn = trailImages[trailToggle ? 1 : 0];
    // The last frame is read from one picture while the new one is written to the other, so no
    // pixel is overwritten before it has been read.
    const auto& previous = trailImages[trailToggle ? 0 : 1];

    // The drift fades; no need to filter it. It replaces what the picture held (a fade of 0).
    ImagePixelLoops::fadeUnderTransformed (drawn, previous, juce::AffineTransform::scale (0.995f, 0.995f, w / 2.0f, 0.9f * h),
                                           0.0f, 0.9f, ImagePixelLoops::Resampling::nearest);

    // More pairs than the ring holds leave the newest ringSize of them.
    auto& feeds = processor->getGraphFeeds();
    // A pair needs both levels, so the shorter of the two reads counts. Both go in at readIndex,
    // which puts an input and its output in the same slot.
    const auto n = juce::jmin (feeds.envelopeQueue->readToArray (&inputLevels, readIndex),
                               feeds.envelopeOutQueue->readToArray (&outputLevels, readIndex));

    const auto thresholdY = get_Y_for_db (processor->getControlParameter (CompressorProcessor::thresholdIndex)->getParamValue());
    drawNewPairs (drawn, n, thresholdY);
    // Opened after drawNewPairs has returned, when its direct pixel access to the same picture has
    // ended.
    juce::Graphics trail (drawn);

    // The gradients have no stops until resized() has seen a view of at least 30 by 30 pixels.
    if (inputStripGradient.getNumColours() > 0)
    {
        colourStrip (inputStripGradient, inputGlow, accent);
        colourStrip (outputStripGradient, outputGlow, accent);
        // The strips are painted into the trail itself, so they drift and fade with it in later
        // frames.
        trail.setGradientFill (inputStripGradient);
        trail.fillRect (0.0f, 0.0f, 4.0f, h);
        trail.setGradientFill (outputStripGradient);
        trail.fillRect (w - 4.0f, 0.0f, 4.0f, h);
    }

    // Moved on after drawing, since drawNewPairs counts its slots from the old position.
    readIndex = (readIndex + n) % ringSize;

    // The ground and the trail laid together row by row: the renderer then blends one
    // picture over the view rather than two.
    const auto& shown = drawn;
    if (shown.getBounds() == getLocalBounds() && groundPicture.getBounds() == getLocalBounds() && groundPicture.isARGB())
    {
        // The frame needs an alpha channel because the ground is only 0.66 opaque.
        if (frame.getBounds() != getLocalBounds())
            frame = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), false);
        rowScratch.resize ((size_t) getWidth());
        ImagePixelLoops::layRows (frame, groundPicture, { &shown }, rowScratch.data());
        g.drawImageAt (frame, 0, 0);
    }
    else
    {
        // When the pictures don't match the view's size they are drawn one after the other, the
        // trail stretched to fit.
        g.drawImageAt (groundPicture, 0, 0);
        g.drawImage (shown, getLocalBounds().toFloat());
    }
    // The picture just shown becomes the next paint's previous one.
    trailToggle = ! trailToggle;

    if (newest.has_value())
    {
        const auto [x, y] = *newest;
        const auto fx = x / w;
        // The height on the 1:1 line for this input: in a view 300 wide and 150 high, x = 200
        // gives 50. The line drawn from there to the marker shows how far the output departs from
        // the input.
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
    // Stops 4 pixels short of either side, which leaves the glow strips uncovered.
    g.drawLine (4.0f, thresholdY, w - 4.0f, thresholdY, 1.75f);
}

//==============================================================================
void DynamicsCurveGraph::mouseDown (const juce::MouseEvent& e)
{
    auto& threshold = *processor->getControlParameter (CompressorProcessor::thresholdIndex);
    auto& ratio = *processor->getControlParameter (CompressorProcessor::ratioIndex);

    // Both gestures open before the first value is set and stay open until mouseUp ends them.
    // Passing the press on to mouseDrag makes a plain click set both values.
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
    // The ratio follows the pointer linearly in its normalised range, unlike the threshold: 90
    // pixels into a view 300 wide gives 0.3.
    ratio.updateValue (juce::jlimit (0.0f, 1.0f, e.position.x / (float) getWidth()), true, 0.0);
}

void DynamicsCurveGraph::mouseUp (const juce::MouseEvent&)
{
    processor->getControlParameter (CompressorProcessor::thresholdIndex)->endGesture();
    processor->getControlParameter (CompressorProcessor::ratioIndex)->endGesture();
}
