/*
 * Turns an envelope's times, slopes and sustain level into a path of four segments and lets the
 * mouse change the slopes and the level. hasNewFrame decides from a digest of those values and the
 * current state whether a frame is due. paint stores the segment widths it used; pickSegment reads
 * them to find the segment under the pointer, so hit testing follows what was last drawn.
 * mouseMove picks the segment, mouseDown keeps the starting values and mouseDrag writes the new
 * ones to the parameters.
 */
#include "ADSR_GenGraph.h"

#include "ui/style/StyleSheet.h"

#include "ModPainting.h"

#include <cmath>

ADSR_GenGraph::ADSR_GenGraph (ADSRMod* envelope)
    : adsr (envelope)
{
    setName ("Envelope");
    if (adsr != nullptr)
        adsr->addChangeListener (this);
    setSize (150, 200);
}

ADSR_GenGraph::~ADSR_GenGraph()
{
    if (adsr != nullptr)
        adsr->removeChangeListener (this);
}

void ADSR_GenGraph::setADSR (ADSRMod* envelope)
{
    if (envelope == adsr)
        return;

    // The old envelope is left before the pointer changes, so the graph listens to one envelope at
    // a time and the destructor has just that one to leave.
    if (adsr != nullptr)
        adsr->removeChangeListener (this);

    adsr = envelope;

    if (adsr != nullptr)
        adsr->addChangeListener (this);
    repaint();
}

std::array<float, 4> ADSR_GenGraph::segmentWidthsFor (float a, float d, float r) noexcept
{
    const auto total = a + d + r;
    if (total <= 0.0f)
        return {};

    // Sustain has no time of its own and takes a fixed fifth; the times share the rest. Times of
    // 100, 300 and 400 give 0.1, 0.3, 0.2 and 0.4.
    return { 0.8f * a / total, 0.8f * d / total, 0.2f, 0.8f * r / total };
}

bool ADSR_GenGraph::hasNewFrame()
{
    if (adsr == nullptr)
        return false;

    digest.add (adsr->attackParam.getParamValue()).add (adsr->decayParam.getParamValue())
          .add (adsr->releaseParam.getParamValue()).add (adsr->sustainParam.getValue())
          .add (adsr->attackSlopeParam.getValue()).add (adsr->decaySlopeParam.getValue())
          .add (adsr->releaseSlopeParam.getValue());

    if (auto state = adsr->getCurrentState())
    {
        // Only the moving phases move the marker.
        const auto moving = state->phase == ADSRMod::attack || state->phase == ADSRMod::decay || state->phase == ADSRMod::release;
        // Outside the moving phases a constant stands in for the time, so a held note does not ask
        // for a frame on every check.
        digest.add (state->phase).add (moving ? state->phaseTime : 0.0f);
    }

    return digest.changed();
}

void ADSR_GenGraph::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    const auto fw = (float) w, fh = (float) h;
    if (w <= 0 || h <= 0)
        return;

    // Shrinks the drawing about its centre to leave a margin of 4 pixels at each side: a width of
    // 150 is scaled to 142.
    g.addTransform (juce::AffineTransform::scale (1.0f - 8.0f / fw, 1.0f - 8.0f / fh, (float) (w / 2), (float) (h / 2)));
    refreshColors();
    const auto background = findColour (StyleSheet::deepBackgroundColourId);
    g.fillAll (background);

    if (adsr == nullptr)
        return;

    const auto a = adsr->attackParam.getParamValue(), d = adsr->decayParam.getParamValue(), r = adsr->releaseParam.getParamValue();
    widths = segmentWidthsFor (a, d, r);
    if (a + d + r <= 0.0f)
        return;

    const auto sustain = adsr->sustainParam.getValue();
    // Pixels count downwards, so a sustain of 0.75 lies a quarter of the height below the top.
    const auto s = (1.0f - sustain) * fh;
    const auto x1 = widths[0] * fw, x2 = x1 + widths[1] * fw, x3 = x2 + 0.2f * fw;

    juce::Path envelope;
    envelope.startNewSubPath (0.0f, fh);
    // The slope sets the height of the control point halfway along the segment. At 0.5 that point
    // lies on the straight line between the ends, so the segment is straight; a larger value pulls
    // the curve down. Decay and release work alike within their own heights.
    envelope.quadraticTo (x1 / 2.0f, adsr->attackSlopeParam.getValue() * fh, x1, 0.0f);
    // The path length reached after each segment is kept, because the marker below is placed by
    // its share of the whole length.
    const auto attackEnd = envelope.getLength();
    envelope.quadraticTo ((x1 + x2) / 2.0f, adsr->decaySlopeParam.getValue() * s, x2, s);
    const auto decayEnd = envelope.getLength();
    envelope.lineTo (x3, s);
    const auto sustainEnd = envelope.getLength();
    envelope.quadraticTo ((x3 + fw) / 2.0f, s + (fh - s) * adsr->releaseSlopeParam.getValue(), fw, fh);
    const auto total = envelope.getLength();

    // Stays the identity when the curve is not drawn, so the marker code can apply it either way.
    juce::AffineTransform fit;
    if (w >= 20 && envelope.getBounds().getWidth() > 0.0f)
    {
        g.fillAll (background);
        fit = envelope.getTransformToScaleToFit ({ 4.0f, 8.0f, fw - 8.0f, fh - 16.0f }, false, juce::Justification::centred);

        auto baseX = 0.0f, baseLine = fh;
        fit.transformPoint (baseX, baseLine);
        baseLine = juce::jlimit (0.0f, fh, baseLine);

        auto scaled = envelope;
        scaled.applyTransform (fit);
        const auto bounds = scaled.getBounds();

        // The area under the envelope, following the flattened curves.
        juce::Path area;
        area.startNewSubPath (bounds.getX(), baseLine);
        for (juce::PathFlatteningIterator it (scaled); it.next();)
            area.lineTo (it.x2, it.y2);
        area.lineTo (bounds.getRight(), baseLine);
        area.closeSubPath();

        ModPainting::paintCurveAndArea (g, scaled, area, baseLine, background, fw, fh);
    }

    // Where the current state is, along the drawn path.
    auto scaled = envelope;
    scaled.applyTransform (fit);
    const auto accent = findColour (StyleSheet::accentColourId);

    if (auto state = adsr->getCurrentState(); state != nullptr && total > 0.0f)
    {
        const auto t = state->phaseTime;
        float fraction = -1.0f;

        switch (state->phase)
        {
            // Each phase starts at its segment's share of the length and advances by t over its
            // time. With an attack of 50 that covers a third of the path, t = 25 gives 1/6. A time
            // of 0 would divide by zero, so attack then goes to its segment's end, and decay and
            // release stay at their start.
            case ADSRMod::attack:  fraction = a > 0.0f ? (attackEnd / total) * t / a : attackEnd / total; break;
            case ADSRMod::decay:   fraction = attackEnd / total + (d > 0.0f ? ((decayEnd - attackEnd) / total) * t / d : 0.0f); break;
            case ADSRMod::release: fraction = sustainEnd / total + (r > 0.0f ? ((total - sustainEnd) / total) * t / r : 0.0f); break;
            default: break;
        }

        if (state->phase == ADSRMod::sustain)
        {
            // A held note has no progress to show, so the whole sustain line is lit instead of a
            // point.
            juce::Line<float> held ({ x2, s }, { x3, s });
            held.applyTransform (fit);
            g.setColour (accent);
            g.drawLine (held, 1.0f);
        }
        else if (fraction >= 0.0f)
        {
            // The limit keeps the marker on the path when the phase time runs past the segment's
            // set time.
            const auto point = scaled.getPointAlongPath (juce::jlimit (0.0f, 1.0f, fraction) * scaled.getLength());
            const auto radius = 4.0f + 7.0f * adsr->getCurrentEnvelopValue();
            g.setGradientFill (juce::ColourGradient (accent, point, accent.withAlpha (0.0f), point + juce::Point<float> (radius, 0.0f), true));
            g.fillEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (point));
        }
    }

    if (segment != none && (isMouseOver() || isMouseButtonDown()))
    {
        const auto innerW = fw - 8.0f, innerH = fh - 8.0f;
        auto before = 0.0f;
        // Segments count from 1 and widths from 0: for the sustain segment, 3, this adds widths 0
        // and 1.
        for (int k = 0; k < segment - 1; ++k)
            before += widths[(size_t) k];
        const auto upTo = before + widths[(size_t) segment - 1];

        g.setColour (findColour (StyleSheet::textColourId).withAlpha (0.13f));
        g.fillRect (juce::Rectangle<float> (4.0f + before * innerW, 4.0f, (upTo - before) * innerW, innerH));
    }

    ModPainting::paintShine (g, this);
}

void ADSR_GenGraph::pickSegment (int x)
{
    const auto w = (float) getWidth();
    auto edge = 0.0f;

    for (int k = 0; k < 4; ++k)
    {
        // Adds up the right edges: shares of 0.1, 0.3, 0.2 and 0.4 over 150 pixels end at 15, 60,
        // 90 and 150, so x = 70 is the sustain segment. Past the last edge the earlier choice
        // stays.
        edge += widths[(size_t) k];
        if ((float) x <= edge * w)
        {
            segment = k + 1;
            return;
        }
    }
}

void ADSR_GenGraph::mouseMove (const juce::MouseEvent& e)
{
    pickSegment (e.x);
    repaint();
}

void ADSR_GenGraph::mouseDown (const juce::MouseEvent&)
{
    if (adsr == nullptr)
        return;

    // The order matches the indices used in mouseDrag, with sustain third. The drag distance is
    // counted from the press, so it must be added to these values and not to the current ones.
    pressValues = { adsr->attackSlopeParam.getValue(), adsr->decaySlopeParam.getValue(), adsr->sustainParam.getValue(),
                    adsr->releaseSlopeParam.getValue() };
}

void ADSR_GenGraph::mouseDrag (const juce::MouseEvent& e)
{
    repaint();
    if (adsr == nullptr || segment == none)
        return;

    // Downwards is positive. That lowers a slope's control point by raising its value, while
    // sustain subtracts it: from 0.6, a drag of 25 pixels up gives 0.85.
    const auto d = (float) e.getDistanceFromDragStartY() / 100.0f;
    auto set = [] (MidiParam& p, float v) { p.updateValue (juce::jlimit (0.0f, 1.0f, v), true, 0.0); };

    switch (segment)
    {
        case attackSegment:  set (adsr->attackSlopeParam, pressValues[0] + d); break;
        case decaySegment:   set (adsr->decaySlopeParam, pressValues[1] + d); break;
        case sustainSegment: set (adsr->sustainParam, pressValues[2] - d); break;
        case releaseSegment: set (adsr->releaseSlopeParam, pressValues[3] + d); break;
        default: break;
    }
}
