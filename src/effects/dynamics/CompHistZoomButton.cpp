/*
 * Turns drags into the compressor's history rate; each drag event starts from the rate stored by
 * mouseDown, so steps never accumulate.
 */
#include "CompHistZoomButton.h"

#include "CompressorProcessor.h"

#include "ui/style/StyleSheet.h"

CompHistZoomButton::CompHistZoomButton (CompressorProcessor* c)
    : processor (c)
{
    setMouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor);
}

void CompHistZoomButton::mouseDown (const juce::MouseEvent&)
{
    rateAtDragStart = processor->historyRate.load();
}

void CompHistZoomButton::mouseDrag (const juce::MouseEvent& e)
{
    // Screen y grows downwards, hence the minus: from 500, 3 pixels right and 2 up give 500 + 600
    // + 400 = 1500.
    const auto rate = rateAtDragStart + 200.0f * (float) e.getDistanceFromDragStartX() - 200.0f * (float) e.getDistanceFromDragStartY();
    processor->historyRate = juce::jlimit (CompressorLevelHistory::slowestRate, CompressorLevelHistory::fastestRate, rate);
    repaint();
}

void CompHistZoomButton::paint (juce::Graphics& g)
{
    auto* style = dynamic_cast<StyleSheet*> (&getLookAndFeel());
    if (style == nullptr)
        return;

    const auto bw = (float) getWidth();
    // Half the icon's side: 0.25 of the width at rate 100, about 0.47 at 2000.
    const auto a = 0.25f * bw + 0.23f * bw * (processor->historyRate.load() - 100.0f) / 2000.0f;
    style->zoomIcon.drawWithin (g, { bw / 2.0f - a, bw / 2.0f - a, 2.0f * a, 2.0f * a }, juce::RectanglePlacement::stretchToFit, 1.0f);
}
