/*
 * Turns a drag on the handle into a new history rate, stored at once in the shared atomic, and
 * sizes the magnifier from the rate read back.
 */
#include "CompHistZoomButton.h"

#include "effects/dynamics/CompressorProcessor.h"

#include "ui/style/StyleSheet.h"

CompHistZoomButton::CompHistZoomButton (CompressorProcessor* c)
    : CompHistZoomButton (c->historyRate, 200.0f)
{
}

CompHistZoomButton::CompHistZoomButton (std::atomic<float>& historyRate, float steps)
    : rate (historyRate),
      stepsPerPixel (steps)
{
    setMouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor);
}

void CompHistZoomButton::mouseDown (const juce::MouseEvent&)
{
    rateAtDragStart = rate.load();
}

void CompHistZoomButton::mouseDrag (const juce::MouseEvent& e)
{
    // Screen y grows downwards, so it is subtracted: from 500, 2 px right and 1 px up at 200 steps
    // per pixel give 1100.
    const auto wanted = rateAtDragStart + stepsPerPixel * (float) (e.getDistanceFromDragStartX() - e.getDistanceFromDragStartY());
    rate = juce::jlimit (CompressorLevelHistory::slowestRate, CompressorLevelHistory::fastestRate, wanted);
    repaint();
}

void CompHistZoomButton::paint (juce::Graphics& g)
{
    auto* style = dynamic_cast<StyleSheet*> (&getLookAndFeel());
    if (style == nullptr)
        return;

    const auto bw = (float) getWidth();
    // Half the icon's side: at 40 px width, rate 100 gives 10 px.
    const auto a = 0.25f * bw + 0.23f * bw * (rate.load() - 100.0f) / 2000.0f;
    style->zoomIcon.drawWithin (g, { bw / 2.0f - a, bw / 2.0f - a, 2.0f * a, 2.0f * a }, juce::RectanglePlacement::stretchToFit, 1.0f);
}
