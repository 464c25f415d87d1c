/*
 * Paints the waveform between a plain background and a frame, again on every timer tick.
 */
#include "FM_CurrentAudioViewer.h"

#include "framework/AudioFileOpener.h"
#include "ui/style/PanelFrame.h"
#include "ui/style/StyleSheet.h"

FM_CurrentAudioViewer::FM_CurrentAudioViewer (LumenaraSynthAP* p)
    : processor (p)
{
    AudioFileOpener::registerFormats (formats);
    // Being opaque spares what lies behind from painting; this relies on paint() filling the whole
    // area first.
    setOpaque (true);
    startTimer (50);
}

FM_CurrentAudioViewer::~FM_CurrentAudioViewer()
{
    stopTimer();
}

void FM_CurrentAudioViewer::paint (juce::Graphics& g)
{
    refreshColors();
    g.fillAll (findColour (StyleSheet::backgroundColourId));

    const auto w = getWidth(), h = getHeight();

    if (thumbnail.getTotalLength() > 0.0)
    {
        const auto c = findColour (StyleSheet::textColourId).withRotatedHue (0.02f).withMultipliedBrightness (0.6f);
        // The gradient spans the same 4 pixel margins as the waveform, so its two bright bands at
        // 0.25 and 0.75 fall on the centre lines of two stacked channels.
        juce::ColourGradient shade (juce::Colours::black, 0.0f, 4.0f, juce::Colours::black, 0.0f, (float) h - 4.0f, false);
        shade.addColour (0.25, c);
        shade.addColour (0.5, juce::Colours::black);
        shade.addColour (0.75, c);
        g.setGradientFill (shade);
        thumbnail.drawChannels (g, getLocalBounds().reduced (4), 0.0, thumbnail.getTotalLength(), 1.0f);
    }

    paintPanelFrame (g, *this, true);
}

