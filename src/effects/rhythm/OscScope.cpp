/*
 * Draws a processor's newest output samples over the fading picture of the earlier ones. A paint
 * moves the waiting samples into a ring of 1000, builds a path from the ring, and strokes it onto
 * one of two images after copying the other, dimmed, beneath it. The images then swap roles, so
 * the trails live in the pictures and not in the samples. Draining has to come before the path is
 * built, since it moves the point where the ring starts.
 */
#include "OscScope.h"

#include "ScreenLightOverlay.h"
#include "ui/style/ImagePixelLoops.h"
#include "ui/style/StyleSheet.h"

OscScope::OscScope (InternalPlugin* p)
    : processor (p)
{
    if (p != nullptr)
        scopes = ViewFeed<AudioNode::Scopes>::Attachment (p->outNode.getScopeFeed());

    display.insertMultiple (0, 0.0f, displayLength);
    setOpaque (true);
    settleFrames = 40;
}

OscScope::~OscScope() = default;

void OscScope::resized()
{
    // Below 50 pixels either way the images keep their last size, so there is still something to
    // draw into.
    if (getWidth() < 50 || getHeight() < 50)
        return;

    for (auto& image : trails)
        image = image.rescaled (getWidth(), getHeight(), juce::Graphics::mediumResamplingQuality);
}

bool OscScope::hasNewFrame()
{
    auto* queues = processor != nullptr ? scopes.get() : nullptr;
    return queues != nullptr && queues->left.getNumReady() > 0;
}

void OscScope::drainQueue()
{
    auto* queues = processor != nullptr ? scopes.get() : nullptr;
    if (queues == nullptr || queues->left.getNumReady() <= 0)
        return;

    // The newest 1000 samples are kept when more are waiting.
    const auto read = queues->left.readToArray (&display, writeIndex);
    // The index ends on the oldest sample, where tracePath starts: from 900, 250 new samples wrap
    // it to 150.
    writeIndex = (writeIndex + juce::jmax (0, read)) % displayLength;
}

juce::Path OscScope::tracePath() const
{
    juce::Path path;

    // Two invisible points hold the scale at -1.1 to 1.1 at least.
    path.startNewSubPath (0.0f, 1.1f);
    path.startNewSubPath (0.0f, -1.1f);

    path.startNewSubPath (0.0f, display.getUnchecked (writeIndex));
    for (int i = 1; i < displayLength; ++i)
        path.lineTo ((float) i, display.getUnchecked ((writeIndex + i) % displayLength));

    return path;
}

void OscScope::drawTrails (juce::Graphics& g, const juce::Path& trace, float peak)
{
    auto& previous = trails[1 - current];
    auto& now = trails[current];

    // A louder signal fades the past faster: glow 0.8 and peak 0.5 give 0.7 + 0.16 - 0.1 = 0.76.
    // The limits on glow (0 to 1) and peak (0 to 2) keep the factor between 0.3 and 0.9.
    ImagePixelLoops::multiplyAllAlphas (previous, 0.7f + 0.2f * glow - 0.2f * peak);
    now.clear (now.getBounds());

    juce::Graphics ig (now);
    ig.drawImageAt (previous, 0, 0);

    const auto w = (float) now.getWidth(), h = (float) now.getHeight();
    const auto centre = findColour (StyleSheet::textColourId).withRotatedHue (0.35f * peak)
                                                             .withBrightness (0.5f + 0.5f * peak)
                                                             .withSaturation (0.1f + 0.9f * peak);
    const auto rim = findColour (StyleSheet::backgroundColourId).withMultipliedBrightness (0.5f + 0.5f * peak)
                                                                .withSaturation (0.1f + 0.9f * peak);
    ig.setGradientFill (juce::ColourGradient (centre, w / 2.0f, h / 2.0f, rim, 0.0f, h / 2.0f, true));

    auto path = trace;
    path.applyTransform (path.getTransformToScaleToFit (juce::Rectangle<float> (0.0f, 0.05f * h, w, 0.9f * h), false));
    ig.strokePath (path, juce::PathStrokeType (1.5f));

    g.drawImageAt (now, 0, 0);
    current = (juce::uint8) (1 - current);
}

void OscScope::paint (juce::Graphics& g)
{
    // driftRate is below 10, so one paint moves the glow by less than 0.25 either way.
    glow = juce::jlimit (0.0f, 1.0f, glow + (random.nextFloat() - 0.5f) * driftRate / 20.0f);
    frameDue = false;

    refreshColors();
    g.fillAll (findColour (StyleSheet::deepBackgroundColourId));

    if (processor == nullptr)
        return;

    drainQueue();
    const auto trace = tracePath();

    auto peak = display.getFirst();
    for (auto v : display)
        peak = juce::jmax (peak, v);
    peak = juce::jlimit (0.0f, 2.0f, peak);

    const auto bounds = trace.getBounds();
    // Written as a negated >=, the test also turns away a NaN width, before drawTrails scales the
    // path by its bounds.
    if (trace.isEmpty() || ! (bounds.getWidth() >= 0.01f))
        return;

    drawTrails (g, trace, peak);

    screenLight.paint (g, *this, findColour (StyleSheet::raisedPanelColourId).interpolatedWith (juce::Colours::white, 0.33f),
                       findColour (StyleSheet::panelColourId));
}
