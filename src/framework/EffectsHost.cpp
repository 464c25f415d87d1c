#include "EffectsHost.h"

EffectsHost::EffectsHost (InternalPlugin* ownerToUse)
    : owner (ownerToUse)
{
    addEffect();
}

EffectsHost::~EffectsHost() = default;

void EffectsHost::setName (const juce::String& identifier, const juce::String& display)
{
    name = identifier;
    displayName = display;
}

void EffectsHost::addEffect()
{
    ++numSlots;
    sendChangeMessage();
}

void EffectsHost::prepareToPlay (double, int) {}
void EffectsHost::setPlayHead (juce::AudioPlayHead*) {}
void EffectsHost::processMidi (juce::MidiBuffer&, juce::MidiBuffer&) {}
void EffectsHost::applyEffects (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}

bool EffectsHost::loadEffect (std::unique_ptr<juce::PluginDescription>)
{
    return false;
}

juce::String EffectsHost::getLoadedPluginNameFor (int, const MidiParam*) const
{
    return {};
}
