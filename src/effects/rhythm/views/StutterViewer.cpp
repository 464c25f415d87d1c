#include "StutterViewer.h"

#include "effects/rhythm/GlitchProcessor.h"
#include "ui/style/ScreenLightOverlay.h"
#include "ui/style/StyleSheet.h"

namespace StutterViewerDetail
{
    /** The sum of the squares of n samples, in doubles. Eight running sums rather than one
        let the processor overlap the additions: the view sums both measures of the ring on
        every paint. */
    double sumOfSquares (const float* samples, int n) noexcept
    {
        double sums[8] {};
        int i = 0;
        for (; i + 8 <= n; i += 8)
            for (int k = 0; k < 8; ++k)
                sums[k] += (double) samples[i + k] * samples[i + k];

        for (; i < n; ++i)
            sums[0] += (double) samples[i] * samples[i];

        return ((sums[0] + sums[1]) + (sums[2] + sums[3])) + ((sums[4] + sums[5]) + (sums[6] + sums[7]));
    }
}

StutterViewer::StutterViewer (GlitchProcessor* p)
    : processor (p)
{
    setOpaque (true);
    setWantsKeyboardFocus (false);
    startTimer (100);
}

void StutterViewer::paint (juce::Graphics& g)
{
    refreshColors();

    const auto background = findColour (StyleSheet::deepBackgroundColourId);
    g.fillAll (background);

    if (getWidth() < 50 || getHeight() < 10)
        return;

    paintLevelCurve (g, background.withRotatedHue (0.1f).withBrightness (0.7f).withSaturation (0.7f));
    paintSlice (g);

    screenLight.paint (g, *this, findColour (StyleSheet::raisedPanelColourId).interpolatedWith (juce::Colours::white, 0.33f),
                       findColour (StyleSheet::panelColourId));

    g.setColour (findColour (StyleSheet::textColourId).withAlpha (0.6f));
    g.setFont (juce::Font (12.0f, juce::Font::italic));
    g.drawText ("Input", 4, 2, 50, 12, juce::Justification::centredLeft, true);
}

void StutterViewer::paintLevelCurve (juce::Graphics& g, juce::Colour base)
{
    const auto W = getWidth(), H = getHeight();
    const auto w = (float) W, middle = (float) (H / 2);

    juce::Path curve;
    curve.startNewSubPath (w, middle);
    auto b = base;
    if ((int) columnLevels.size() < W)
        columnLevels.resize ((size_t) W);
    auto lastColumn = W - 1;

    if (W >= 3)
    {
        processor->withCapture ([&] (const juce::AudioBuffer<float>& ring)
        {
            const auto n = ring.getNumSamples();
            const auto perColumn = n / W;
            const auto readable = perColumn >= 1 && ! ring.hasBeenCleared() && ring.getNumChannels() > 0;

            for (int u = W - 2; u >= 1; --u)
            {
                auto level = 0.0f;
                if (readable)
                {
                    const auto start = (int) ((juce::int64) n * u / W);
                    const auto sum = StutterViewerDetail::sumOfSquares (ring.getReadPointer (0, start), juce::jmin (perColumn, n - start));
                    const auto rms = (float) std::sqrt (sum / perColumn);
                    level = rms > 0.0f ? juce::jmax (0.0f, (std::log2 (rms) + 9.0f) / 15.0f) : 0.0f;
                }

                if (std::isnan (level))
                    break;

                columnLevels[(size_t) u] = level;
                lastColumn = u;
            }
        });
    }

    // Right to left, one column at a time, each in a colour of its own: darker towards both
    // ends. Filled as a column of that colour, rather than a path under a gradient of a stop
    // per column, whose table and edges cost most of the view's frame.
    // The centre line runs through every column, and beyond the first and last in their colours.
    juce::Colour first, last = base;
    for (int u = W - 2; u >= lastColumn && u >= 1; --u)
    {
        const auto level = columnLevels[(size_t) u];
        const auto e = 1.0f - 2.0f * (float) std::abs ((int) ((float) u - w / 2.0f)) / w;
        last = b.withBrightness (0.2f + 0.8f * level).withRotatedHue ((1.0f - level) * 0.3f).withMultipliedBrightness (e);
        if (u == W - 2)
            first = last;
        g.setColour (last);
        const auto top = middle - level * middle;
        g.fillRect (juce::Rectangle<float> ((float) u, top, 1.0f, juce::jmax (2.0f * (middle - top), middle + 1.0f - top)));
        b = b.withMultipliedBrightness (e);
        curve.lineTo ((float) u, top);
    }

    g.setColour (first.isTransparent() ? base : first);
    g.fillRect (juce::Rectangle<float> (w - 1.0f, middle, 1.0f, 1.0f));
    g.setColour (last);
    g.fillRect (juce::Rectangle<float> (0.0f, middle, (float) juce::jmax (1, juce::jmin (lastColumn, W - 1)), 1.0f));

    curve.lineTo (0.0f, middle);
    auto mirrored = curve;
    mirrored.applyTransform (juce::AffineTransform::verticalFlip ((float) H));
    curve.addPath (mirrored);

    const auto c = b.withBrightness (1.0f).withSaturation (0.5f);
    g.setGradientFill (juce::ColourGradient (c, w / 2.0f, middle,
                                             c.withRotatedHue (0.15f).withMultipliedBrightness (0.4f), (float) (W / 4), (float) H, true));
    g.strokePath (curve, juce::PathStrokeType (1.5f));
}

void StutterViewer::paintSlice (juce::Graphics& g)
{
    const auto W = getWidth(), H = getHeight();
    const auto m = juce::jmax (1, sharedData->getMeasureLengthSamples());
    const auto place = [W, m] (int index) { return (int) ((float) (index % m) / (float) m * (float) W); };
    const auto xs = place (processor->getSliceStart()), xe = place (processor->getSliceEnd());

    g.setColour (findColour (StyleSheet::raisedPanelColourId));
    g.fillRect (xs, 2, 1, H - 4);
    g.fillRect (xe, 2, 1, H - 4);

    // Outside the slice (on the one-measure scale) is shaded.
    g.setColour (findColour (StyleSheet::deepBackgroundColourId).withAlpha (0.75f));
    if (xs <= xe)
    {
        g.fillRect (0, 0, xs, H);
        g.fillRect (xe, 0, W - xe, H);
    }
    else
    {
        g.fillRect (xe, 0, xs - xe, H);
    }

    g.setColour (findColour (StyleSheet::accentColourId));
    g.fillRect ((int) (processor->getPlayPosPercent() * (float) W), 2, 1, H - 4);
}
