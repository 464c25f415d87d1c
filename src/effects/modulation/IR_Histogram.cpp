/*
 * Draws the outline of the impulse file a convolution uses. A timer compares the file and its
 * modification time with those last shown; when either differs, the file is read once and reduced
 * to a fixed number of normalised peaks. Painting works from those peaks and never touches the
 * file, whatever the view's size.
 */
#include "IR_Histogram.h"

#include "ConvolutionProcessor.h"
#include "framework/AudioFileOpener.h"
#include "ui/style/StyleSheet.h"

#include <juce_audio_formats/juce_audio_formats.h>

IR_Histogram::IR_Histogram (ConvolutionProcessor* p)
    : processor (p)
{
    setOpaque (true);
    refreshImpulse();
    startTimer (500);
}

void IR_Histogram::timerCallback()
{
    refreshImpulse();
    // Repaints even when the file is unchanged, so the hover and focus colours catch up within
    // about half a second.
    repaint();
}

bool IR_Histogram::refreshImpulse()
{
    const auto file = processor->getImpulseFile();
    const auto time = file.getLastModificationTime();
    if (file == shownFile && time == shownFileTime)
        return false;

    // Noted before reading, so a file that cannot be read is not tried again on every tick; the
    // view stays without a curve until the path or time changes.
    shownFile = file;
    shownFileTime = time;
    peaks.clearQuick();

    AudioFileOpener::Opened opened;
    if (file == juce::File() || AudioFileOpener::open (file, opened).failed())
        return true;

    // What the processor plays: at most its longest impulse, first channel.
    const auto& reader = opened.reader;
    const auto length = (int) juce::jmin (opened.frames, (juce::int64) (reader->sampleRate * ConvolutionProcessor::longestImpulseSeconds));
    juce::AudioBuffer<float> audio (1, length);
    if (! reader->read (&audio, 0, length, 0, true, false))
        return true;

    // Peaks are taken relative to the loudest sample, so a quiet file still fills the height; a
    // silent one would divide by zero and gets no peaks.
    const auto overall = audio.getMagnitude (0, 0, length);
    if (overall <= 0.0f)
        return true;

    peaks.resize (numPeaks);
    for (int i = 0; i < numPeaks; ++i)
    {
        // The 64-bit product keeps i * length from overflowing. When there are fewer samples than
        // peaks, neighbours share one: 100 samples over 400 peaks would give i = 5 a start and an
        // end of 1, and the end is raised to 2.
        const auto start = (int) ((juce::int64) i * length / numPeaks);
        const auto end = juce::jmax (start + 1, (int) ((juce::int64) (i + 1) * length / numPeaks));
        peaks.set (i, audio.getMagnitude (0, start, juce::jmin (end, length) - start) / overall);
    }

    return true;
}

void IR_Histogram::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    if (w < 8 || h < 8)
        return;

    auto top = findColour (StyleSheet::raisedPanelColourId);
    top = top.withBrightness (top.getBrightness() * 0.5f);
    auto bottom = findColour (StyleSheet::panelColourId).withRotatedHue ((float) w / 15000.0f);

    if (isMouseOverOrDragging())
    {
        top = top.withMultipliedBrightness (1.2f);
        bottom = bottom.withMultipliedBrightness (1.25f);
    }

    if (hasKeyboardFocus (false))
    {
        bottom = bottom.withMultipliedBrightness (1.5f);
        top = top.withMultipliedBrightness (1.4f);
    }

    g.fillAll (findColour (StyleSheet::deepBackgroundColourId));

    // The response: each column's peak, from -60 dB at the bottom to full scale at the top.
    if (! peaks.isEmpty())
    {
        const auto inner = getLocalBounds().toFloat().reduced (3.0f);
        juce::Path shape;
        shape.startNewSubPath (inner.getBottomLeft());
        const auto columns = juce::jmax (2, (int) inner.getWidth());
        for (int x = 0; x < columns; ++x)
        {
            const auto peak = peaks[juce::jmin (numPeaks - 1, x * numPeaks / columns)];
            // A peak of 0.1 is -20 dB and reaches (60 - 20) / 60, two thirds of the height.
            const auto level = juce::jlimit (0.0f, 1.0f, (juce::Decibels::gainToDecibels (peak, -60.0f) + 60.0f) / 60.0f);
            shape.lineTo (inner.getX() + (float) x * inner.getWidth() / (float) (columns - 1), inner.getBottom() - level * inner.getHeight());
        }
        shape.lineTo (inner.getBottomRight());
        shape.closeSubPath();

        const auto accent = findColour (StyleSheet::accentColourId);
        g.setGradientFill (juce::ColourGradient (accent.withAlpha (0.8f), 0.0f, inner.getY(), accent.withAlpha (0.2f), 0.0f, inner.getBottom(), false));
        g.fillPath (shape);
    }

    g.setGradientFill (juce::ColourGradient (top, 0.0f, 0.0f, bottom, 0.0f, (float) h, false));
    g.drawRect (getLocalBounds(), 2);
}
