#include "FM_CurrentAudioViewer.h"

#include "ui/style/StyleSheet.h"

FM_CurrentAudioViewer::FM_CurrentAudioViewer (LumenaraSynthAP* p)
    : processor (p)
{
    formats.registerBasicFormats();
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
        juce::ColourGradient shade (juce::Colours::black, 0.0f, 4.0f, juce::Colours::black, 0.0f, (float) h - 4.0f, false);
        shade.addColour (0.25, c);
        shade.addColour (0.5, juce::Colours::black);
        shade.addColour (0.75, c);
        g.setGradientFill (shade);
        thumbnail.drawChannels (g, getLocalBounds().reduced (4), 0.0, thumbnail.getTotalLength(), 1.0f);
    }

    if (w >= 8 && h >= 8)
        paintFrame (g);
}

void FM_CurrentAudioViewer::paintFrame (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    auto top = findColour (StyleSheet::raisedPanelColourId).withMultipliedBrightness (0.5f);
    auto bottom = findColour (StyleSheet::panelColourId).withRotatedHue ((float) w / 15000.0f);

    if (isMouseOverOrDragging (true))
    {
        top = top.withMultipliedBrightness (1.2f);
        bottom = bottom.withMultipliedBrightness (1.25f);
    }

    if (hasKeyboardFocus (true))
    {
        bottom = bottom.withMultipliedBrightness (1.5f);
        top = top.withMultipliedBrightness (1.4f);
    }

    g.setGradientFill (juce::ColourGradient (top, 0.0f, 0.0f, bottom, 0.0f, (float) h, false));
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h), 2.0f);
}
