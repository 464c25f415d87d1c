/*
 * Places the sliders and the graph that the base class made; the graph's position comes from the
 * depth slider and the freq slider's from the graph, so they are set in that order.
 */
#include "TremoloUI.h"

#include "effects/modulation/TremoloProcessor.h"

TremoloUI::TremoloUI (TremoloProcessor* p)
    : LfoEffectEditor (*p, true),
      processor (p)
{
    setWantsKeyboardFocus (false);
    setSize (450, 200);
    setTooltip ("Tremolo\nMoves the level of the signal up and down with an LFO.");
}

void TremoloUI::resized()
{
    const auto w = getWidth(), h = getHeight();

    sliders[TremoloProcessor::skewIndex]->setBounds (20, 0, w / 2 - 25, 20);
    sliders[TremoloProcessor::mixIndex]->setBounds (w / 2 + 25, 0, w / 2 - 25, 20);

    auto* depth = sliders[TremoloProcessor::depthIndex];
    depth->setBounds (0, 25, 20, h - 45);
    // At 450 × 200 this spans x 20 to 445 and y 25 to 180.
    graph->setBounds (depth->getRight(), 25, w - 20 - 5, h - 45);
    sliders[TremoloProcessor::freqIndex]->setBounds (20, graph->getBottom(), graph->getWidth(), 20);
}

juce::Component* TremoloProcessor::createNativeUI()
{
    return new TremoloUI (this);
}
