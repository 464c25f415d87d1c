#pragma once

#include "framework/EffectsHost.h"

class SamplePlayer;

/** The clip player's own effects chain: slots like the synthesizer's, the player's parameters
    re-exposed under its control ids, and the list of control panels the editor shell offers
    for a player ("Mixing", "Transport", "Tempo & Key", "Cues", "Effects Rack", "Automation",
    "ADSR").

    Made and owned by its player, which it must not outlive; built without an owner processor,
    so hosted plug-ins run at the shared device setup. Panels are built on the message thread. */
class SamplePlayerEffectsHost : public EffectsHost
{
public:
    explicit SamplePlayerEffectsHost (SamplePlayer& player);
    ~SamplePlayerEffectsHost() override;

    MidiParam* getControlParameter (int controlId) const override;
    juce::String getControlParameterName (int controlId) const override;
    juce::StringArray getListOfControls() override;
    juce::Component* createCustomControl (int index) override;
    void focus() override;
    juce::Array<juce::Component*> buildUIArray() override;

    /** The copy of player parameter i in the host's own list. */
    MidiParam* getPlayerParameterCopy (int i) const { return params[i]; }
    int getNumPlayerParameterCopies() const { return params.size(); }

private:
    SamplePlayer& player;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplePlayerEffectsHost)
};
