/*
 * Turns queued output samples into a trace and feeds each picture, zoomed, into the next.
 * hasNewFrame() reads the queue ahead of the paint and notes that in samplesTaken; drawFrame()
 * then uses the trace, peak and level found there. drawIntoA names the image the next frame goes
 * into, so between frames the other one is the finished picture.
 */
#include "FMOscScope.h"

#include "synth/LumenaraSynthAP.h"
#include "ui/style/StyleSheet.h"

#include <utility>

FMOscScope::FMOscScope (LumenaraSynthAP* p)
    : processor (p)
{
    if (processor != nullptr)
        scopeQueue = ViewFeed<LockFreeQueue>::Attachment (processor->getScopeFeed());

    // Samples are refused while the ring is empty, so it gets a provisional length until the first
    // layout.
    ring.insertMultiple (0, 0.0f, 100);
    fade = 0.7f + 0.3f * random.nextFloat();
    settleFrames = fadeOutFrames;
}

bool FMOscScope::hasNewFrame()
{
    // The old state has to be saved before the read overwrites it: the first silent read after
    // sound still counts as a new frame, later silent ones do not.
    const auto wasSounding = sounding;
    samplesTaken = readNewSamples();
    return samplesTaken && (sounding || wasSounding);
}

void FMOscScope::resized()
{
    const auto w = getWidth(), h = getHeight();
    // Below this size the images and the ring keep their last usable size, and paint() stretches
    // the picture to the bounds.
    if (w < minWidth || h < minHeight)
        return;

    imageA = imageA.rescaled (w, h, juce::Graphics::mediumResamplingQuality);
    imageB = imageB.rescaled (w, h, juce::Graphics::mediumResamplingQuality);

    ring.clearQuick();
    ring.insertMultiple (0, 0.0f, w / 2);
    // A shrunk ring must not leave the write position past its end.
    writePos = 0;
}

void FMOscScope::paint (juce::Graphics& g)
{
    refreshColors();

    // The very first paint draws a frame even when none is due, since neither image holds one yet.
    if (frameDue || ! anyFrameShown)
    {
        frameDue = false;
        drawFrame();
    }

    g.drawImage (drawIntoA ? imageB : imageA, getLocalBounds().toFloat());
    drawDebugText (g);
}

void FMOscScope::drawFrame()
{
    auto& previous = drawIntoA ? imageB : imageA;
    auto& current = drawIntoA ? imageA : imageB;
    const auto w = current.getWidth(), h = current.getHeight();

    // The wash of the frame shown last goes over it only now, so that it can be shown again
    // unchanged until this new frame replaces it.
    if (anyFrameShown)
        wash (previous);

    // The previous picture must be faded before it is drawn into the current one, or the zoomed
    // copy would keep its full strength.
    fadeAndDrift (previous, current);
    // Samples already taken by hasNewFrame() are used once and the flag is cleared; a frame drawn
    // without them, such as the first, reads the queue itself.
    if (! std::exchange (samplesTaken, false))
        readNewSamples();
    drawSparkles (current);

    {
        juce::Graphics ig (current);
        // The zoom's fixed point lies 3 pixels above the middle; something 100 pixels away from it
        // appears 110 away one frame later.
        ig.drawImageTransformed (previous, juce::AffineTransform::scale (1.1f, 1.1f, (float) (w / 2), (float) (h / 2 - 3)));

        // Silence draws no trace: its flat line would cross the browser and the effects and
        // stay there in the picture the scope rests on.
        if (sounding)
            drawTrace (ig, w, h);
    }

    anyFrameShown = true;
    drawIntoA = ! drawIntoA;
}

// Each frame keeps 84 to 90 percent of the previous alpha: a fade of 0.75 gives 0.7 + 0.15 = 0.85.
// The random step changes fade by at most 0.02 either way.
void FMOscScope::fadeAndDrift (juce::Image& previous, juce::Image& current)
{
    previous.multiplyAllAlphas (0.7f + 0.2f * fade);
    current.clear (current.getBounds());

    // The persistence wanders a little during the first beat of each bar.
    if (sharedData->playHead.getCurrentBeat() == 1)
        fade = juce::jlimit (0.75f, 0.99f, fade + 0.02f - 0.04f * random.nextFloat());
}

bool FMOscScope::readNewSamples()
{
    auto* queue = scopeQueue.get();
    if (queue == nullptr || queue->getNumReady() < 11 || ring.isEmpty())
    {
        // Only the colour values drop to zero here; the trace and the sounding flag stay, so a
        // frame without new samples repeats the last line in a paler colour.
        peak = level = 0.0f;
        return false;
    }

    const auto size = ring.size();
    const auto n = queue->readToArray (&ring, writePos);
    // The position wraps at the ring's end: 195 plus 11 samples in a ring of 200 gives 6.
    writePos = (writePos + n) % size;

    trace.clear();
    auto sumSq = 0.0f, magnitude = 0.0f;
    peak = ring[0];

    for (int i = 0; i < size; ++i)
    {
        // The walk goes backwards from the write position, and adding size keeps the index from
        // going negative: position 2 at step 5 of 200 gives -3, then 197.
        const auto v = ring[((writePos - i) % size + size) % size];
        if (i == 0)
            trace.startNewSubPath (0.0f, v);
        else
            trace.lineTo ((float) i, v);

        // The magnitude ignores the sign, so a purely negative signal still counts as sound, while
        // peak stays signed for the colour.
        sumSq += v * v;
        magnitude = juce::jmax (magnitude, std::abs (v));
        peak = juce::jmax (peak, ring[i]);
    }

    // Empty sub-paths at -1 and +1 keep the scale fixed, so 0 lies across the middle.
    trace.startNewSubPath (0.0f, -1.0f);
    trace.startNewSubPath (0.0f, 1.0f);

    // The sum covers the ring but is divided by the view's width, about twice as many: a ring full
    // of samples at 1 gives about 0.71.
    level = std::sqrt (sumSq / (float) juce::jmax (1, getWidth()));
    sounding = magnitude > 1.0e-5f;
    return true;
}

void FMOscScope::drawSparkles (juce::Image& current)
{
    const auto w = (float) current.getWidth(), h = (float) current.getHeight();
    const auto text = findColour (StyleSheet::textColourId);
    // Between 10 and about 40 sparkles.
    const auto count = (int) (10.0f + 30.0f * random.nextFloat());

    for (int i = 0; i < count; ++i)
    {
        const auto x = random.nextFloat() * w;
        const auto y = random.nextFloat() * h;
        const auto b = 0.3f + 0.7f * random.nextFloat();
        const auto s = -0.2f + 0.4f * random.nextFloat();
        current.setPixelAt ((int) x, (int) y, text.withBrightness (b).withRotatedHue (s));
    }
}

// The limits are needed because peak may be negative or above 1. A peak of 0.5 gives brightness
// 0.85 and saturation 0.8; the level turns the hue by at most 0.1.
juce::Colour FMOscScope::traceColourFor (float peakValue, float levelValue) const
{
    return findColour (StyleSheet::accentColourId)
               .withRotatedHue (juce::jmin (levelValue, 0.1f))
               .withBrightness (juce::jlimit (0.0f, 1.0f, 0.7f + 0.3f * peakValue))
               .withSaturation (juce::jlimit (0.0f, 1.0f, peakValue + 0.3f));
}

void FMOscScope::drawTrace (juce::Graphics& g, int w, int h)
{
    // Scaling to fit divides by the trace's width, so a trace without any is left out.
    if (trace.isEmpty() || trace.getBounds().getWidth() < 0.01f)
        return;

    const auto fw = (float) w, fh = (float) h;
    // The copy is scaled, not the trace itself, which must stay in sample units for a later frame
    // that finds no new samples.
    auto shape = trace;
    // The range -1 to 1 fills the middle half of the height: in a view 400 high it runs from 100
    // to 300, with 0 at 200.
    shape.applyTransform (shape.getTransformToScaleToFit (0.0f, 0.0f, fw, fh * 0.5f, false)
                              .translated (0.0f, fh * 0.25f));

    const auto c = traceColourFor (peak, level);
    const auto e = c.withMultipliedSaturation (0.5f).withAlpha (0.0f);
    const juce::PathStrokeType stroke (2.4f, juce::PathStrokeType::curved, juce::PathStrokeType::butt);

    juce::ColourGradient glow (c, fw * 0.5f, fw * 0.5f, e, 0.0f, fw * 0.5f, true);
    glow.addColour (0.75, e.withRotatedHue (0.05f).withAlpha (0.5f));
    g.setGradientFill (glow);
    g.strokePath (shape, stroke);

    // The thinner stroke goes on top, so the wider glow shows as a rim around a brighter core.
    const auto hi = c.withMultipliedBrightness (1.2f + 0.5f * peak).withRotatedHue (0.1f).withAlpha (1.0f);
    g.setGradientFill (juce::ColourGradient (hi, 0.6f * fw, 0.45f * fw, hi.withAlpha (0.0f), 0.4f * fw, 0.5f * fw, true));
    g.strokePath (shape, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
}

void FMOscScope::wash (juce::Image& current)
{
    const auto fw = (float) current.getWidth(), fh = (float) current.getHeight();
    const auto d = findColour (StyleSheet::panelColourId).withBrightness (0.1f);

    // The wash is weakest around the centre, with alpha 0.15 to 0.2, and rises to 0.75 at the
    // corner, so older frames darken as the zoom carries them outward.
    juce::ColourGradient gradient (d.withAlpha (0.2f), fw * 0.5f, fh / 3.0f,
                                   d.withAlpha (0.75f).withSaturation (0.25f), 0.0f, 0.0f, true);
    gradient.addColour (0.55, d.withAlpha (0.15f));

    juce::Graphics ig (current);
    ig.setGradientFill (gradient);
    ig.fillAll();
}

// Draws straight to the view and not into an image, so the text never enters the feedback.
void FMOscScope::drawDebugText (juce::Graphics& g)
{
    if (! sharedData->showDebug || processor == nullptr)
        return;

    g.setColour (juce::Colours::gold);
    g.drawFittedText (processor->getCurrentPresetDebug(), juce::Rectangle<int> (70, 0, getWidth() / 2, 100),
                      juce::Justification::centredLeft, 6);
    g.setColour (juce::Colours::red.withBrightness (0.5f));
    g.fillRect (30, 30, 10, 10);
}
