/*
 * Draws the level of a captured measure into an image and lets the mouse steer a grain on it.
 * drawNewColumns turns the samples between drawnPosition and the capture's write position into
 * columns, with level 0 at the image's top. paint shows that image twice, mirrored about the
 * centre line, and lays the cursors, the grain and the grids over it, scaled from samples to
 * pixels. The mouse handlers work on parameters: a press opens gestures, a drag updates position
 * and length, and the release closes the gestures.
 */
#include "MeasureViewer.h"

#include "ui/style/ScreenLightOverlay.h"
#include "ui/style/StyleSheet.h"

namespace MeasureViewerDetail
{
    constexpr int positionIndex = 6, lengthIndex = 2, triggerIndex = 0;

    // RMS values of 0.4 and 0.2 give 0.2 + 0.1 = 0.3; a single channel at 0.4 gives 0.2.
    float levelOf (const juce::AudioBuffer<float>& capture, int start, int length)
    {
        // Half of each channel's RMS; a missing channel counts as silent.
        if (length <= 0)
            return 0.0f;

        float level = 0.0f;
        for (int c = 0; c < juce::jmin (2, capture.getNumChannels()); ++c)
            level += 0.5f * capture.getRMSLevel (c, start, length);
        return level;
    }
}

MeasureViewer::MeasureViewer (InternalPlugin& p, const MeasureViewSource& s, Options o)
    : processor (p), source (s), options (o),
      envelope (juce::Image::RGB, 300, 50, false)
{
    using namespace MeasureViewerDetail;

    if (p.getNumParams() > positionIndex)
        positionParam = p.getControlParameter (positionIndex);
    if (p.getNumParams() > lengthIndex)
        lengthParam = p.getControlParameter (lengthIndex);
    triggerParam = p.getControlParameter (triggerIndex);

    envelope.clear (envelope.getBounds(), findColour (StyleSheet::deepBackgroundColourId));
    setOpaque (true);

    processor.addChangeListener (this);
    startTimer (tickMs);
}

MeasureViewer::~MeasureViewer()
{
    // The constructor registered this view, so it must be taken off here or the processor would go
    // on calling a destroyed object.
    processor.removeChangeListener (this);
}

void MeasureViewer::resized()
{
    if (! options.rescaleAtAnySize && (getWidth() < 100 || getHeight() < 20))
        return;

    // One and a half times the pixels shown in both directions, as each half of the view shows the
    // image's full height: a view of 400 x 100 gets an image of 600 x 75, drawn 50 high. Rescaling
    // keeps what is already drawn.
    const auto w = juce::jmax (1, (int) (1.5 * getWidth())), h = juce::jmax (1, (int) (0.75 * getHeight()));
    envelope = envelope.rescaled (w, h, juce::Graphics::mediumResamplingQuality);
}

//==============================================================================
void MeasureViewer::drawNewColumns()
{
    const auto write = source.getCapture().getWritePosition();
    if (write == drawnPosition)
        return;

    source.getCapture().withCapture ([this, write] (const juce::AudioBuffer<float>& capture)
    {
        const auto length = capture.getNumSamples();
        if (length <= 0)
            return;

        // A measure shorter than the image has one sample per column, not none.
        const auto iw = envelope.getWidth(), ih = envelope.getHeight();
        const auto perColumn = juce::jmax (1, length / iw);

        // A shorter measure (a new tempo) restarts the drawing.
        drawnPosition = juce::jmin (drawnPosition, length);

        // After a wrap of the recording, the row is finished to the end of the measure first.
        const auto end = write < drawnPosition ? length : write;
        // With 48000 samples on 600 columns, perColumn is 80; going from 800 to a write position
        // of 1000 gives columns 10 to 12. Column 12 is only half written then, but the next pass
        // starts from 1000 / 80 = 12 again.
        const auto first = drawnPosition / perColumn, last = juce::jmin (end / perColumn, iw);

        if (last > first)
        {
            juce::Graphics g (envelope);
            g.setColour (juce::Colours::black);
            g.fillRect (first, 0, last - first, ih);

            const auto text = findColour (StyleSheet::textColourId);
            juce::ColourGradient fill (text, (float) first, 0.0f, text, (float) last, 0.0f, false);
            juce::Path shape;
            shape.startNewSubPath (lastPoint);

            for (int c = first; c <= last; ++c)
            {
                const auto start = c * perColumn;
                // The loop includes last, so at the end of the measure start can equal length. The
                // count is then 0 and levelOf returns 0 without reading past the buffer.
                const auto level = MeasureViewerDetail::levelOf (capture, start, juce::jmin (perColumn, length - start));
                lastPoint = { (float) c, level * (float) ih };
                shape.lineTo (lastPoint);

                const auto shade = text.withMultipliedBrightness (level);
                if (c == first)
                    fill.setColour (0, shade);
                else if (c == last)
                    fill.setColour (fill.getNumColours() - 1, shade);
                else if (c % 2 == 0)
                    fill.addColour ((double) (c - first) / (double) (last - first), shade);
            }

            drawnPosition = end;

            // Copied before the shape is closed, so that the white line follows the levels and not
            // the sides and base of the filled area.
            const auto outline = shape;
            shape.lineTo ((float) last, 0.0f);
            shape.lineTo ((float) first, 0.0f);
            shape.closeSubPath();
            g.setGradientFill (fill);
            g.fillPath (shape);
            g.setColour (juce::Colours::white);
            g.strokePath (outline, juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        if (drawnPosition >= length || last == first)
        {
            // A wrap therefore takes two calls: the first finishes the row to the end of the
            // measure, the second starts at column 0 with the new samples.
            drawnPosition = 0;
            lastPoint.x = 0.0f;
        }
    });

    repaint();
}

//==============================================================================
void MeasureViewer::paint (juce::Graphics& g)
{
    refreshColors();

    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto half = (float) (getHeight() / 2);
    const auto iw = (float) envelope.getWidth(), ih = (float) envelope.getHeight();
    // At least 1, since the sample positions below are divided by it and an empty capture would
    // give 0.
    const auto length = (float) juce::jmax (1, source.getCapture().getLength());

    // The envelope rises from the centre line above and hangs from it below.
    g.drawImageTransformed (envelope, juce::AffineTransform::scale (w / iw, -half / ih).translated (0.0f, half));
    g.drawImage (envelope, { 0.0f, half, w, h - half }, juce::RectanglePlacement::stretchToFit);

    g.setColour (juce::Colours::gold);
    g.fillRect ((float) (int) (w * (float) drawnPosition / length), 0.0f, 1.0f, h);

    const auto grainStart = (float) source.getGrainStart();
    g.setColour (juce::Colours::lightcyan.withAlpha (source.isTriggered() ? 0.7f : 0.3f));
    g.fillRect (w * grainStart / length, 0.0f, source.getAbsGrainLength() * w / length, h);

    g.setColour (juce::Colours::lightcyan);
    // The read position counts from the grain's start: 24000 + 6000 of 48000 samples puts the line
    // at x = 250 in a view 400 wide.
    g.fillRect ((float) (int) (w * (grainStart + (float) (int) source.getGrainReadPosition()) / length), 0.0f, 1.0f, h);

    if (source.showsGrid())
        paintGrids (g, length);

    screenLight.paint (g, *this, findColour (StyleSheet::raisedPanelColourId).interpolatedWith (juce::Colours::white, 0.33f),
                       findColour (StyleSheet::panelColourId));
}

void MeasureViewer::paintGrids (juce::Graphics& g, float length)
{
    const auto w = (float) getWidth();
    const auto row = [&g, w] (float step, juce::Colour colour, float y, float height)
    {
        // Keeps the loop below finite, as a step of 0 would not advance x, and drops grids too
        // fine to read, whose boxes are step - 2 wide.
        if (step <= 4.0f)
            return;

        g.setColour (colour);
        for (float x = 0.0f; x < w; x += step)
            g.fillRect (x + 1.0f, y, step - 2.0f, height);
    };

    row (source.getWinLength() * w / length, juce::Colours::grey, 2.0f, 10.0f);
    row (source.getRelGrainLength() * w / length, juce::Colours::skyblue, 14.0f, 5.0f);
}

//==============================================================================
void MeasureViewer::mouseDown (const juce::MouseEvent& e)
{
    if (auto* trigger = triggerParam.get())
    {
        trigger->startGesture();
        trigger->updateValue (1.0f, true, 0.0);
    }

    if (processor.liveParam.getParamValue() == 1.0f && processor.enabledParam.getParamValue() == 0.0f)
        processor.enabledParam.updateValue (1.0f, true, 0.0);

    // With "Live" on, switching on has started a grain where the music is; the press moves it.
    if (auto* position = positionParam.get())
    {
        position->startGesture();
        // Not clamped, unlike in mouseDrag: a press lies inside the view, while a drag can leave
        // it.
        position->updateValue ((float) e.x / (float) juce::jmax (1, getWidth()), true, 0.0);
    }

    if (auto* length = lengthParam.get())
    {
        length->startGesture();
        // The top means 1 and the bottom 0: y = 25 of 100 gives 0.75.
        length->updateValue (1.0f - (float) e.y / (float) juce::jmax (1, getHeight()), true, 0.0);
    }
}

void MeasureViewer::mouseDrag (const juce::MouseEvent& e)
{
    if (auto* position = positionParam.get())
        position->updateValue (juce::jlimit (0.0f, 1.0f, (float) e.x / (float) juce::jmax (1, getWidth())), true, 0.0);

    if (auto* length = lengthParam.get())
        length->updateValue (juce::jlimit (0.0f, 1.0f, 1.0f - (float) e.y / (float) juce::jmax (1, getHeight())), true, 0.0);
}

void MeasureViewer::mouseUp (const juce::MouseEvent&)
{
    const auto live = processor.liveParam.getParamValue() == 1.0f;

    if (auto* trigger = triggerParam.get())
    {
        // With neither condition met, the trigger stays at 1 after the release.
        if (options.alwaysMomentary || live)
            trigger->updateValue (0.0f, true, 0.0);
        trigger->endGesture();
    }

    // The counterpart of the switching on in mouseDown: with "Live" on, the release turns the
    // effect off again.
    if (options.alwaysMomentary && live)
        processor.enabledParam.updateValue (0.0f, true, 0.0);

    // Each gesture started in mouseDown is ended here, whatever the mode.
    for (auto* p : { positionParam.get(), lengthParam.get() })
        if (p != nullptr)
            p->endGesture();
}
