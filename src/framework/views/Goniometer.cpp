/*
 * Plots pairs of samples from two queues as dots and a connecting line, over a faded, turned and
 * zoomed copy of the picture before. hasNewFrame asks for a frame once 20 samples wait in the left
 * queue; refreshGraph then empties the queues into its buffers, draws into the image not on show,
 * and swaps the two images. The random drift changes how the older picture is carried over, and
 * the running energy colours the line. Mouse presses and drags bypass all this and set the linked
 * parameters.
 */
#include "Goniometer.h"

#include "ui/style/ImagePixelLoops.h"
#include "ui/style/StyleSheet.h"

Goniometer::Goniometer (LockFreeQueue::Ptr left, LockFreeQueue::Ptr right)
    : XY_Graph (nullptr, -1, -1),
      leftQueue (std::move (left)),
      rightQueue (std::move (right))
{
    setBaseColorShift (0.5f, 1.4f);
    leftBuffer.insertMultiple (0, 0.0f, 200);
    rightBuffer.insertMultiple (0, 0.0f, 200);
    // A promise to JUCE that painting covers the whole area, so nothing behind the scope is drawn.
    setOpaque (true);
    settleFrames = 40;
}

void Goniometer::resized()
{
    // Under 100 pixels either way the base class is not told of the new size. refreshGraph takes
    // its measurements from the image, not from the component.
    if (getWidth() < 100 || getHeight() < 100)
        return;

    XY_Graph::resized();
}

// Leaves the newest samples at the start of the buffer: with 250 waiting and room for 200, 50 are
// dropped and 200 read. The count is asked for again on each pass, since the audio thread may go
// on writing. The buffer must not be empty, or the loop could not make progress.
void Goniometer::drain (LockFreeQueue& queue, juce::Array<float>& buffer)
{
    // The oldest excess goes first, so the buffer ends up with the newest samples.
    for (auto excess = queue.getNumReady() - buffer.size(); excess > 0; excess = queue.getNumReady() - buffer.size())
        queue.readFrom (buffer.getRawDataPointer(), juce::jmin (excess, buffer.size()));

    queue.readFrom (buffer.getRawDataPointer(), juce::jmin (queue.getNumReady(), buffer.size()));
}

void Goniometer::drift()
{
    auto& random = juce::Random::getSystemRandom();
    // Steps by at most 0.01 either way; a random 0.25 adds 0.005. The limits keep the walk from
    // running off over time.
    spin = juce::jlimit (-0.05f, 0.05f, spin + 0.01f - 0.02f * random.nextFloat());
    zoom = juce::jlimit (0.95f, 1.5f, zoom + 0.01f - 0.02f * random.nextFloat());
    persistence = juce::jlimit (0.5f, 0.99f, persistence + 0.05f - 0.1f * random.nextFloat());
}

bool Goniometer::hasNewFrame()
{
    // Called before the sample test, so the base class makes its own check every time.
    const auto markersMoved = XY_Graph::hasNewFrame();
    return markersMoved || (leftQueue != nullptr && leftQueue->getNumReady() >= 20);
}

void Goniometer::refreshGraph()
{
    if (leftQueue == nullptr || rightQueue == nullptr)
        return;

    const auto n = leftQueue->getNumReady();
    if (n < 20)
        return;

    refreshColors();

    // Both buffers start at the same size and grow together, so the left one's size stands for
    // both. They never shrink.
    if (leftBuffer.size() < n)
    {
        leftBuffer.resize (n);
        rightBuffer.resize (n);
    }

    drain (*leftQueue, leftBuffer);
    drain (*rightQueue, rightBuffer);

    // Holds for every refresh during that beat, so the drift is a run of small steps and not one
    // jump.
    if (sharedData->playHead.getCurrentBeat() == 1)
        drift();

    // Two images are needed because the previous picture is read, turned and zoomed, while the new
    // one is written.
    auto& target = showSecondImage ? graphImage : secondImage;
    const auto& source = showSecondImage ? secondImage : graphImage;

    const auto w = target.getWidth(), h = target.getHeight();
    const auto cx = w / 2, cy = h / 2;
    const auto text = findColour (StyleSheet::textColourId);

    // The picture before fades, turns and zooms, and lies at 0.7 over the older one and the
    // new dots, which are therefore set under that layer.
    const auto centre = juce::Point<float> ((float) w / 2.0f, (float) h / 2.0f);
    // Spin is a share of a quarter turn: its limit of 0.05 is 4.5 degrees per frame.
    const auto turn = juce::AffineTransform::rotation (spin * juce::MathConstants<float>::halfPi, centre.x, centre.y)
                          .scaled (zoom, zoom, centre.x, centre.y);
    constexpr auto overlayOpacity = 0.7f;
    ImagePixelLoops::fadeUnderTransformed (target, source, turn, persistence, overlayOpacity);

    juce::Path trace;
    {
        // The enclosing block ends this direct pixel access before the Graphics object below draws
        // on the same image.
        const juce::Image::BitmapData pixels (target, juce::Image::BitmapData::readWrite);

        for (int i = 0; i < n; ++i)
        {
            const auto l = i < leftBuffer.size() ? leftBuffer.getUnchecked (i) : 0.0f;
            const auto r = i < rightBuffer.size() ? rightBuffer.getUnchecked (i) : 0.0f;
            // Full scale reaches a quarter of the width from the centre: in an image 400 wide, a
            // sample of 0.5 lands at 250.
            const auto px = cx + (int) ((float) w / 4.0f * l);
            const auto py = cy + (int) ((float) h / 4.0f * r);

            if (i == 0)
                trace.startNewSubPath ((float) px, (float) py);
            else
                trace.lineTo ((float) px, (float) py);

            // Two samples of 0.5 give a level of 0.5, about -6 dB, and so t of about 0.94.
            const auto level = std::abs (l / 2.0f) + std::abs (r / 2.0f);
            const auto db = level > 0.0f ? juce::jmax (20.0f * std::log10 (level), -100.0f) : -100.0f;
            const auto t = juce::jlimit (0.0f, 1.0f, (db + 100.0f) / 100.0f);

            // Pixels are written straight to memory, so a dot outside the image must be skipped;
            // the path still includes it.
            if (juce::isPositiveAndBelow (px, w) && juce::isPositiveAndBelow (py, h))
            {
                const auto dot = text.withRotatedHue (t / 2.0f).withSaturation (0.4f + 0.6f * std::sqrt (t)).withAlpha (1.0f);
                const auto shown = ImagePixelLoops::over (ImagePixelLoops::overlayAt (source, turn, overlayOpacity, px, py), dot.getPixelARGB());
                // The cast holds only for an image in ARGB format.
                reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (px, py))->set (shown);
            }

            // A running average that stays within 0..1, as t does; it covers about 63 % of a jump
            // in 250 samples.
            energy = 0.996f * energy + 0.004f * t;
        }
    }

    const auto base = text.withRotatedHue (0.05f + 0.6f * energy).withBrightness (0.25f + 0.75f * energy).withSaturation (energy);
    juce::ColourGradient trail (base.withAlpha (0.5f), (float) w / 2.0f, (float) h / 2.0f,
                                base.withRotatedHue (0.1f).withAlpha (0.1f), 0.0f, 0.0f, true);
    trail.addColour (0.4 + 0.2 * energy, base.withRotatedHue (0.1f).withAlpha (0.3f));

    juce::Graphics g (target);
    g.setGradientFill (trail);
    g.strokePath (trace, juce::PathStrokeType (2.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    // Swapped last, so the finished picture becomes the source of the next refresh.
    showSecondImage = ! showSecondImage;
}

//==============================================================================
void Goniometer::mouseDown (const juce::MouseEvent& e)
{
    auto* x = getXParam();
    if (x == nullptr)
        return;

    // The gesture opens before the first change and closes in mouseUp, so the whole drag counts as
    // one.
    x->startGesture();
    x->updateValue ((float) e.x / (float) getWidth(), true, 0.0);

    if (auto* y = getYParam())
    {
        y->startGesture();
        // Screen y grows downwards, so it is turned over: 50 in a height of 200 gives 0.75.
        y->updateValue (1.0f - (float) e.y / (float) getHeight(), true, 0.0);
    }
}

void Goniometer::mouseDrag (const juce::MouseEvent& e)
{
    auto* x = getXParam();
    if (x == nullptr)
        return;

    // A drag can leave the component, so the position is limited here.
    x->updateValue (juce::jlimit (0.0f, 1.0f, (float) e.x / (float) getWidth()), true, 0.0);

    if (auto* y = getYParam())
        y->updateValue (juce::jlimit (0.0f, 1.0f, 1.0f - (float) e.y / (float) getHeight()), true, 0.0);
}

void Goniometer::mouseUp (const juce::MouseEvent&)
{
    auto* x = getXParam();
    if (x == nullptr)
        return;

    x->endGesture();

    if (auto* y = getYParam())
        y->endGesture();
}
