/*
 * Renders a drawn curve as a control signal, a block at a time. The play position, the playing
 * flag and the last gate level are kept in the ModState, so separate states can run through the
 * one curve independently. A pass counts samples from the gate edge, and the count divided by the
 * pass length gives the x to read.
 */
#include "CurveMod.h"


#include "ModulatorSetup.h"

#include <cmath>

CurveMod::CurveMod()
{
    modType = CURVE;

    setUpModParam (rateParam, 0.1f, 10000.0f, "ms");

    // A second per pass. (Handed to the normalised setter, as older builds did, 1000 would be
    // clamped to the top of the range: a ten-second pass, so a freshly drawn curve would seem
    // not to play at all.)
    rateParam.setParamValue (1000.0f);

    depthParam.setParamValue (1.0f);
    loopParam.setParamValue (1.0f);

    listenOnMessageThread (*this, *this, { &rateParam, &depthParam, &loopParam, &curve });
}

CurveMod::~CurveMod() = default;

void CurveMod::changeListenerCallback (juce::ChangeBroadcaster*)
{
    sendChangeMessage();
}

void CurveMod::processAutomation (const ModState::Ptr& state)
{
    if (state == nullptr || ! shouldRun())
        return;

    auto& s = *state;

    // kindValue holds the input of the previous block, so a gate held open restarts nothing: 0
    // then 1 triggers, 1 then 1 does not.
    if (s.inputValue > 0.5f && s.kindValue <= 0.5f)
    {
        s.sampleCount = 0;
        s.playing = true;
    }

    s.kindValue = s.inputValue;

    const auto working = (float) sharedData->getSampleRate();
    const auto sampleRate = working > 0.0f ? working : 44100.0f;
    const auto passLength = (double) (rateParam.getParamValue() / 1000.0f * sampleRate);

    const auto numSamples = juce::jmax (0, s.numSamples);
    s.setNumOutputs (numSamples);

    const auto looping = loopParam.getValue() > 0.5f;
    const auto depth = depthParam.getValue();
    auto* out = s.outputs.data();

    for (int i = 0; i < numSamples; ++i)
    {
        const auto position = passLength > 0.0 ? (double) s.sampleCount / passLength : 1.0;
        float t;

        if (looping)
        {
            // Keeps the fraction: at 44100 samples a pass, count 55125 is position 1.25 and reads
            // the curve at 0.25.
            t = (float) (position - std::trunc (position));
        }
        else
        {
            t = (float) juce::jmin (position, 1.0);
            if (t >= 1.0f)
                s.playing = false;
        }

        out[i] = curve.getValueAt (t, true) * depth;

        // A finished one-shot pass stops counting, which leaves t at 1 and holds the end value.
        if (s.playing || looping)
            ++s.sampleCount;
    }

    updateQueue (state);
}

void CurveMod::saveScene (juce::ValueTree tree)
{
    for (auto* p : { &rateParam, &depthParam, &loopParam })
        p->saveScene (tree);

    curve.saveScene (tree.getOrCreateChildWithName ("curve", nullptr));
}

void CurveMod::loadScene (juce::ValueTree tree)
{
    for (auto* p : { &rateParam, &depthParam, &loopParam })
        p->loadScene (tree);

    // A scene without a curve child leaves the present curve as it is.
    if (auto curveTree = tree.getChildWithName ("curve"); curveTree.isValid())
        curve.loadScene (curveTree);
}
