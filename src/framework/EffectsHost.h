#pragma once

#include "ObjectWithParamArray.h"

#include <juce_audio_processors/juce_audio_processors.h>

class InternalPlugin;

/** The master's chain of effect slots, run after the master's own processing. */
class EffectsHost : public ObjectWithParamArray,
                    public juce::ChangeBroadcaster
{
public:
    explicit EffectsHost (InternalPlugin* owner);
    ~EffectsHost() override;

    void setName (const juce::String& identifier, const juce::String& displayName);
    const juce::String& getName() const noexcept { return name; }
    const juce::String& getDisplayName() const noexcept { return displayName; }

    /** Appends an empty slot. */
    void addEffect();
    int getNumEffects() const noexcept { return numSlots; }

    void prepareToPlay (double sampleRate, int blockSize);
    void setPlayHead (juce::AudioPlayHead*);
    void processMidi (juce::MidiBuffer& midi, juce::MidiBuffer& out);
    void applyEffects (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    bool isLoading() const noexcept { return false; }

    /** The name of the plug-in loaded in a slot when the parameter is one of its parameters. */
    juce::String getLoadedPluginNameFor (int slot, const MidiParam* param) const;
    bool loadEffect (std::unique_ptr<juce::PluginDescription> description);

private:
    InternalPlugin* owner;
    juce::String name { "EffectsHost" }, displayName { "Effects Host" };
    int numSlots = 0;

    JUCE_DECLARE_NON_COPYABLE (EffectsHost)
};
