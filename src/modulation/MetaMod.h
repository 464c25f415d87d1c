#pragma once

#include "AutoMod.h"

/** The meta modulator (kind 5): a macro control. Its one value, "Meta" (-100 % to 100 %), is
    its output for every sample of every state, so one movement moves every parameter linked
    to it by its own amount.

    Unlike the other kinds it renders even while disabled; the owner leaves a disabled
    modulator out of the parameters' sums. It saves "Meta" (and the base switches) in scenes,
    so a macro keeps its position across sessions and presets. */
class MetaMod : public AutoMod
{
public:
    MetaMod();
    ~MetaMod() override;

    void processAutomation (const ModState::Ptr& state) override;
    void loadScene (juce::ValueTree tree) override;
    void saveScene (juce::ValueTree tree) override;
    juce::Component* getEditor() override;

    MidiParam metaParam { "Meta", { 0.0f, 1.0f } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MetaMod)
};
