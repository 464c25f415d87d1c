/*
 * Lays out the envelope follower's editor, the graph in the upper half and a row of equal knobs
 * below, and makes it for the processor.
 */
#include "EnvFollowerUI.h"

EnvFollowerUI::EnvFollowerUI (EnvFollowerProcessor* p)
    : processor (p),
      graph (p, nullptr)
{
    addAndMakeVisible (graph);

    for (int i = 0; i < processor->getNumParams(); ++i)
        addAndMakeVisible (knobs.add (new VQ_Slider (processor->getControlParameter (i))));

    // A window needs a size to open at: room for the eight knobs' names.
    setSize (defaultWidth, defaultHeight);
}

EnvFollowerUI::~EnvFollowerUI()
{
    removeChildComponent (&graph);
}

void EnvFollowerUI::resized()
{
    const auto w = getWidth(), h = getHeight();
    graph.setBounds (0, 0, w, h / 2);

    // The jmax keeps the division valid without knobs; 520 pixels and eight knobs give cells of
    // 65.
    const auto cell = w / juce::jmax (1, knobs.size());
    for (int i = 0; i < knobs.size(); ++i)
        knobs[i]->setBounds (i * cell, h / 2, cell, h / 2);
}

juce::Component* EnvFollowerProcessor::createNativeUI()
{
    return new EnvFollowerUI (this);
}
