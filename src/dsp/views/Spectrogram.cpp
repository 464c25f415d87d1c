/*
 * Keeps a picture with one column per history frame and computes only the columns that have become
 * due. hasNewFrame compares the history's current frame with lastPaintedFrame, which really holds
 * the next column to compute; paint then brings the picture to the right size, lets paintColumns
 * catch up, and stretches the result over the view. The grid and lighting are drawn afresh on top
 * each time, so they never enter the kept picture. Changing the mode only moves lastPaintedFrame,
 * and the same catch-up then redraws the older columns.
 */
#include "Spectrogram.h"

#include "framework/globals.h"
#include "ui/style/StyleSheet.h"

namespace
{
    enum class Edge { top, right, bottom, left };

    /** A 4-pixel bevel along one edge of a w × h view, shifted a fraction of a pixel away from
        the monitor's centre so the edges seem to stand off the screen. */
    juce::Path bevelPath (Edge edge, float w, float h, juce::Point<float> offCentre)
    {
        // The quadrilateral straddles the view's border, from 2 pixels outside to 2 inside, and
        // its slanted ends meet those of the neighbouring edges at the corners.
        juce::Path p;

        if (edge == Edge::top || edge == Edge::bottom)
            p.addQuadrilateral (-2.0f, -2.0f, w + 2.0f, -2.0f, w - 2.0f, 2.0f, 2.0f, 2.0f);
        else
            p.addQuadrilateral (-2.0f, -2.0f, -2.0f, h + 2.0f, 2.0f, h - 2.0f, 2.0f, 2.0f);

        // Only the top and left shapes are built directly; the bottom is the top mirrored, and the
        // right is the left turned half round the view's centre.
        if (edge == Edge::bottom)
            p.applyTransform (juce::AffineTransform::verticalFlip (h));
        else if (edge == Edge::right)
            p.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi, w / 2.0f, h / 2.0f));

        // Dividing by the view's size keeps the shift small: 200 pixels off centre in a view 400
        // wide moves the edge by half a pixel. The test avoids dividing by a zero width.
        if (w > 0.0f)
            p.applyTransform (juce::AffineTransform::translation (-offCentre.x / w, -offCentre.y / w));

        return p;
    }

    // Returns 0 for an index outside the array, so an empty array reads as silence.
    float atIndex (const juce::Array<float>& values, int index) noexcept
    {
        return juce::isPositiveAndBelow (index, values.size()) ? values.getUnchecked (index) : 0.0f;
    }
}

Spectrogram::Spectrogram (FFT_History* h)
    : history (h)
{
    setColour (juce::TextButton::buttonColourId, juce::Colours::white);

    // The order must match Mode, as each item's id is its position plus 1. Ids start at 1 because
    // a JUCE combo box uses 0 for no selection.
    const juce::StringArray modes { "FFT Mag", "FFT Phase", "FFT Change", "Mel FFT", "Mel Change", "MFCC", "MFCC Change" };
    for (int i = 0; i < modes.size(); ++i)
        modeSelector.addItem (modes[i], i + 1);

    modeSelector.setSelectedId (fftMagnitude, juce::dontSendNotification);

    // A new mode redraws the whole measure from the frames still held, not just new columns.
    modeSelector.onChange = [this]
    {
        // Starting just after the current frame makes paintColumns go almost full circle: with 8
        // frames and frame 3 current, it redraws 4 to 7, then 0 to 2.
        const auto numFrames = history->getNumFrames();
        if (numFrames > 0)
            lastPaintedFrame = (history->getCurrentFrame() + 1) % numFrames;
        repaint();
    };

    addAndMakeVisible (modeSelector);
    setOpaque (true);
}

Spectrogram::~Spectrogram() = default;

void Spectrogram::resized()
{
    modeSelector.setBounds (4, 4, 100, 20);
}

//==============================================================================
float Spectrogram::getSpectralDataForY (const FFT_Frame& frame, float p) const
{
    const auto mode = modeSelector.getSelectedId();

    if (mode == fftMagnitude || mode == fftPhase || mode == fftChange)
    {
        // Bins span 0 Hz to the sample rate over the whole array; the frame fills the lower half.
        const auto rate = sharedData->getSampleRate() > 0.0 ? sharedData->getSampleRate() : 44100.0;
        const auto hz = SpectrumRange::convertSpectrumFullRange_Mel (20.0f, 20000.0f, p);
        // For 1000 Hz at a rate of 44100 with 1024 bins, this gives 23.
        const auto index = (int) (hz / rate * frame.bins.size());

        // At a low rate the axis can pass the end of the array: 20000 Hz at 16000 would be 1.25
        // times its size.
        if (! juce::isPositiveAndBelow (index, frame.bins.size()))
            return 0.0f;

        const auto& bin = frame.bins.getReference (index);
        if (mode == fftMagnitude)
            return bin.magnitude;
        // The phase of a nearly silent bin means little, so it shows as 0. Adding 1 puts a
        // deviation of zero at 1, which paintColumn draws at brightness 0.4.
        if (mode == fftPhase)
            return bin.magnitude > 0.01f ? bin.phaseDeviation + 1.0f : 0.0f;
        return bin.magnitudeChange;
    }

    const auto& values = mode == melChange ? frame.melChange : mode == cepstrum ? frame.mfcc : frame.melSpectrum;
    // The values are spread evenly over the height: with 40 of them, p = 0.5 picks number 20.
    const auto value = atIndex (values, (int) ((float) values.size() * p));
    // Quartered, so these values reach full brightness at 10 instead of 2.5.
    return mode == cepstrum ? value * 0.25f : value;
}

//==============================================================================
void Spectrogram::paintColumn (const FFT_Frame& frame, int index, int numFrames)
{
    const auto w = picture.getWidth(), h = picture.getHeight();
    const auto x0 = index * w / numFrames;
    // At least one pixel wide, even when the picture has fewer columns than there are frames.
    const auto x1 = juce::jmax (x0 + 1, (index + 1) * w / numFrames);

    juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::writeOnly);
    auto brightness = 0.0f;

    for (int y = 0; y < h; ++y)
    {
        // Row 0 is the top of the picture, so p runs from 1 downwards.
        const auto p = 1.0f - (float) y / (float) h;
        const auto v = getSpectralDataForY (frame, p);

        // An empty band takes the brightness of the row above rather than a black stripe.
        if (v >= 0.0f)
            brightness = juce::jlimit (0.0f, 1.0f, v / 2.5f);

        const auto colour = juce::Colours::powderblue.withRotatedHue (p).withBrightness (brightness);
        for (int x = x0; x < juce::jmin (x1, w); ++x)
            pixels.setPixelColour (x, y, colour);
    }
}

bool Spectrogram::hasNewFrame()
{
    const auto numFrames = history != nullptr ? history->getNumFrames() : 0;
    // Equal positions mean that every finished column is drawn; the frame still being filled does
    // not count.
    return numFrames > 0 && history->getCurrentFrame() % numFrames != lastPaintedFrame % numFrames;
}

void Spectrogram::paintColumns()
{
    const auto numFrames = history->getNumFrames();
    if (numFrames <= 0)
        return;

    const auto current = history->getCurrentFrame() % numFrames;
    // The number of frames may have shrunk since the last paint, and an index beyond it would
    // never meet current in the loop below.
    lastPaintedFrame %= numFrames;

    // Stops before the current frame, and wraps at the end of the measure: from 6 to 1 with 8
    // frames draws 6, 7 and 0.
    while (lastPaintedFrame != current)
    {
        const auto k = lastPaintedFrame;
        history->withFrame (k, [this, k, numFrames] (const FFT_Frame& frame) { paintColumn (frame, k, numFrames); });
        lastPaintedFrame = (k + 1) % numFrames;
    }
}

void Spectrogram::paint (juce::Graphics& g)
{
    refreshColors();
    frameDue = false;

    const auto w = (float) getWidth(), h = (float) getHeight();
    // The view is opaque, so it must cover all its pixels itself. The gradient is transparent at
    // the top, and picture columns not drawn yet are transparent too.
    g.fillAll (juce::Colours::black);
    g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, 0.0f, 0.0f,
                                             findColour (StyleSheet::panelColourId), 0.0f, h, false));
    g.fillAll();

    const auto numFrames = history->getNumFrames();
    // One pixel per frame across and one per row down. Rescaling carries the old columns over, so
    // a resize needs no recomputing.
    if (numFrames > 0 && getHeight() > 0 && (picture.getWidth() != numFrames || picture.getHeight() != getHeight()))
        picture = picture.rescaled (numFrames, getHeight(), juce::Graphics::mediumResamplingQuality);

    // Must precede drawImage, or the new columns would not show until the next paint.
    paintColumns();
    g.drawImage (picture, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);

    if (numFrames > 0)
    {
        const auto x = (float) history->getCurrentFrame() / (float) numFrames * w;
        g.setColour (juce::Colours::gold.withAlpha (0.5f));
        g.drawLine (x, 4.0f, x, h - 4.0f, 2.5f);
    }

    paintInfo (g);
    paintLighting (g);
}

void Spectrogram::paintInfo (juce::Graphics& g)
{
    const auto h = (float) getHeight();
    g.setFont (11.0f);

    for (auto f = 20.0f; f < 20000.0f;)
    {
        // The step comes before the drawing, so the first line is at 30 Hz and the last at 20 kHz.
        // Steps grow with each decade: 90, 100, 200, and later 1000, 2000.
        f += f < 100.0f ? 10.0f : f < 1000.0f ? 100.0f : f < 10000.0f ? 1000.0f : 2000.0f;

        const auto p = SpectrumRange::convertSpectrumNormalized_Mel (20.0f, 20000.0f, f);
        const auto y = (int) ((1.0f - p) * h);
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        g.drawHorizontalLine (y, 30.0f, (float) getWidth() - 4.0f);

        // Exact comparison works here because every step is a whole number that a float holds
        // exactly.
        if (f == 100.0f || f == 1000.0f || f == 10000.0f)
        {
            g.setColour (juce::Colours::white.withAlpha (0.3f));
            g.drawText (juce::String (f), 4, (int) ((1.0f - p) * h - 10.0f), 26, 20, juce::Justification::centred, true);
        }
    }
}

void Spectrogram::paintLighting (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto screen = getScreenBounds().toFloat();
    const auto centre = screen.getCentre();

    // Off a monitor (or headless) the light comes from straight ahead.
    auto monitor = centre;
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds()))
        monitor = display->userArea.toFloat().getCentre();

    const auto pi = juce::MathConstants<float>::pi;

    // A faint sheen from the light's side.
    const auto a = std::atan2 (centre.x - monitor.x, -centre.y);
    // In a view of 400 x 200 the light lies 125 pixels from the middle, so it can fall outside the
    // short side.
    const auto r = 1.25f * juce::jmin (w / 2.0f, h / 2.0f);
    const juce::Point<float> light (w / 2.0f + r * std::sin (a + pi), h / 2.0f - r * std::cos (a + pi));
    const auto spread = 0.9f * juce::jmax (w / 2.0f, h / 2.0f);
    const auto base = findColour (StyleSheet::raisedPanelColourId).interpolatedWith (juce::Colours::white, 0.33f);

    juce::ColourGradient sheen (base.withAlpha (0.05f), light,
                                base.withAlpha (0.05f).withBrightness (0.0f).withRotatedHue (0.2f),
                                light.translated (spread, spread), true);
    // The sheen fades to nothing by 0.4 of the radius and stays clear until 0.6, leaving the
    // middle ring untinted.
    sheen.addColour (0.4, base.withAlpha (0.0f).withRotatedHue (0.1f));
    sheen.addColour (0.6, base.withAlpha (0.0f).withRotatedHue (0.15f));
    g.setGradientFill (sheen);
    g.fillAll();

    // Edges facing the light are brighter, the others darker, the more so off the centre.
    const auto edgeColour = findColour (StyleSheet::panelColourId);
    const auto a2 = std::atan2 (centre.x - monitor.x, monitor.y - centre.y);
    // Grows with the distance from the monitor's centre up to 0.5 at 200 pixels. At the centre it
    // is 0, and all four edges keep the plain colour.
    const auto amount = juce::jlimit (0.0f, 1.0f, centre.getDistanceFrom (monitor) / 200.0f) * 0.5f;
    const auto offCentre = centre - monitor;

    // Each offset turns the angle so that the cosine peaks for its own edge. For a view straight
    // to the right of the centre a2 is pi / 2: the right edge gets 1 + amount, the left 1 -
    // amount, and the top and bottom stay at 1.
    const std::pair<Edge, float> edges[] { { Edge::top, 0.0f }, { Edge::right, -pi / 2.0f },
                                           { Edge::bottom, -pi }, { Edge::left, pi / 2.0f } };
    for (const auto& [edge, offset] : edges)
    {
        g.setColour (edgeColour.withMultipliedBrightness (1.0f + amount * std::cos (a2 + offset)));
        g.fillPath (bevelPath (edge, w, h, offCentre));
    }
}
