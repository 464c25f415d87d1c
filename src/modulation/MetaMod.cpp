/*
 * Writes one macro value across a state's whole output block, scaled from percent to -1 to 1, so
 * 25 % gives 0.25. Nothing is remembered between blocks, so a change shows in full at the next
 * one.
 */
#include "MetaMod.h"


#include "ModulatorSetup.h"

MetaMod::MetaMod()
{
    modType = META;

    setUpModParam (metaParam, -100.0f, 100.0f, "%");
    metaParam.setDefaultValue (0.0f, false);
    metaParam.setParamValue (0.0f);
}

MetaMod::~MetaMod() = default;

void MetaMod::processAutomation (const ModState::Ptr& state)
{
    if (state == nullptr)
        return;

    const auto m = metaParam.getParamValue() / 100.0f;
    state->setNumOutputs (juce::jmax (0, state->numSamples));
    std::fill (state->outputs.begin(), state->outputs.end(), m);

    updateQueue (state);
}

void MetaMod::saveScene (juce::ValueTree tree)
{
    // loadScene must list the same parameters, or a saved one would not come back.
    for (auto* p : { &metaParam, &rangeParam, &syncParam })
        p->saveScene (tree);
}

void MetaMod::loadScene (juce::ValueTree tree)
{
    for (auto* p : { &metaParam, &rangeParam, &syncParam })
        p->loadScene (tree);
}
