#pragma once

#include "AutoMod.h"
#include "Curve.h"

/** The drawn-curve modulator (kind 6): each time a state's input rises through 0.5 (a gate
    opening), it plays its Curve from x 0 to 1 over "Rate" milliseconds, once or looping, and
    scales it by "Depth". With "Loop Mode" on the curve cycles from the state's creation and a
    gate restarts it; with it off a pass ends holding the curve's end value. */
class CurveMod : public AutoMod,
                 private juce::ChangeListener,
                 public juce::ChangeBroadcaster
{
public:
    CurveMod();
    ~CurveMod() override;

    void processAutomation (const ModState::Ptr& state) override;
    void loadScene (juce::ValueTree tree) override;
    void saveScene (juce::ValueTree tree) override;
    juce::Component* getEditor() override;

    MidiParam rateParam { "Rate", { 0.0f, 1.0f } };
    MidiParam depthParam { "Depth", { 0.0f, 1.0f } };
    MidiParam loopParam { "Loop Mode", { 0.0f, 1.0f } };
    Curve curve;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CurveMod)
};
