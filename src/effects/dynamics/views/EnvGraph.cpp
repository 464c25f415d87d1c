/*
 * Scrolls the follower's level and envelope as two curves kept in rings of equal length. The timer
 * only asks for a repaint; paint itself drains the processor's queues into the rings, then builds
 * both paths afresh and scales them into place. A mouse drag writes the bound parameter, whose
 * value getFloor turns into the bottom of the level curve.
 */
#include "EnvGraph.h"

#include "effects/dynamics/EnvFollowerProcessor.h"

#include "ui/style/ScreenLight.h"
#include "ui/style/StyleSheet.h"

EnvGraph::EnvGraph (EnvFollowerProcessor* p, MidiParam* param)
    : processor (p), boundParam (param)
{
    levelHistory.insertMultiple (0, 0.0f, historyLength);
    envelopeHistory.insertMultiple (0, 0.0f, historyLength);
    startTimer (40);
}

EnvGraph::~EnvGraph()
{
    stopTimer();
}

// A bound value of -20 gives a floor of -35 dB; the clamp holds the result between -100 and 0.
float EnvGraph::getFloor() const noexcept
{
    return boundParam != nullptr ? juce::jlimit (-100.0f, 0.0f, boundParam->getParamValue() - 15.0f) : -100.0f;
}

void EnvGraph::mouseDown (const juce::MouseEvent& e)
{
    mouseDrag (e);
}

void EnvGraph::mouseDrag (const juce::MouseEvent& e)
{
    // The top edge gives 1 and the bottom 0, so a quarter of the way down gives 0.75; the clamp
    // covers drags that leave the view.
    if (boundParam != nullptr && getHeight() > 0)
        boundParam->updateValue (juce::jlimit (0.0f, 1.0f, 1.0f - (float) e.y / (float) getHeight()), true, 0.0);
}

void EnvGraph::readQueues()
{
    const auto take = [] (LockFreeQueue& queue, juce::Array<float>& ring, int& index)
    {
        if (queue.getNumReady() > 0)
            index = (index + queue.readToArray (&ring, index)) % historyLength;
    };

    take (*processor->levelQueue, levelHistory, levelWriteIndex);
    take (*processor->envelopeQueue, envelopeHistory, envelopeWriteIndex);
}

void EnvGraph::paint (juce::Graphics& g)
{
    refreshColors();
    g.fillAll (findColour (StyleSheet::deepBackgroundColourId));

    readQueues();

    const auto w = getWidth(), h = getHeight();
    const auto floor = getFloor();

    // The oldest entry (the one after the write index) on the left, the newest on the right.
    juce::Path level, envelope;
    // No line leaves this point, but it counts in the path's bounds. Together with the point at
    // the floor it pins the range, so that the fit below does not stretch a quiet signal to the
    // full height.
    level.startNewSubPath (0.0f, 0.0f);
    level.startNewSubPath (0.0f, -floor);
    envelope.startNewSubPath (0.0f, 0.0f);
    envelope.startNewSubPath (0.0f, 1.0f);

    for (int i = 0; i < historyLength; ++i)
    {
        const auto s = (i + 1 + levelWriteIndex) % historyLength;
        const auto e = (i + 1 + envelopeWriteIndex) % historyLength;
        level.lineTo ((float) i, -juce::jmax (levelHistory[s], floor));
        envelope.lineTo ((float) i, envelopeHistory[e]);
    }

    level.lineTo ((float) (historyLength - 1), -floor);
    level.closeSubPath();
    envelope.lineTo ((float) (historyLength - 1), 1.0f);

    // With a floor of 0 dB the level path can be flat, and the fit divides by the path's height.
    if (level.getBounds().getHeight() >= 0.01f && envelope.getBounds().getHeight() >= 0.01f && w > 8 && h > 8)
    {
        level.applyTransform (level.getTransformToScaleToFit (4.0f, (float) (h / 3), (float) (w - 8), (float) (2 * h / 3 - 8), false));
        envelope.applyTransform (envelope.getTransformToScaleToFit (4.0f, 8.0f, (float) (w - 8), (float) (h / 3), false));

        const juce::PathStrokeType thin (0.7f, juce::PathStrokeType::curved, juce::PathStrokeType::butt);
        g.setColour (findColour (StyleSheet::textColourId).withBrightness (0.4f));
        g.strokePath (level, thin);
        g.setColour (findColour (StyleSheet::accentColourId).withBrightness (0.4f));
        g.strokePath (envelope, juce::PathStrokeType (1.1f, juce::PathStrokeType::curved));

        g.setColour (juce::Colours::lightgrey.withAlpha (0.77f));
        g.drawHorizontalLine (h / 3 + 2 * h / 3, 0.0f, (float) w);
    }

    ScreenLight::paintEdges (g, *this, findColour (StyleSheet::panelColourId));
    sheen.paintCached (g, *this, findColour (StyleSheet::raisedPanelColourId).interpolatedWith (juce::Colours::white, 0.33f), { w, h });
}

// Each call makes a new, unbound graph, which the caller has to own.
EnvGraph* EnvFollowerProcessor::getGraph()
{
    return new EnvGraph (this, nullptr);
}
