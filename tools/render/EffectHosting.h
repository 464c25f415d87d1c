#pragma once

#include "LoadWaiter.h"
#include "RenderOptions.h"

#include "framework/InternalPlugin.h"

#include <vector>

namespace lumenara::render
{

/** One internal effect the factory builds: its type number and the name its processor reports. */
struct InternalEffectEntry
{
    int type = 0;
    juce::String name;
};

/** Every internal effect the factory builds, in type order, so effects added to the factory
    appear here without a list of their own. Builds no processor (building and destroying
    processors on the render thread raced the message thread), so any thread may ask. */
std::vector<InternalEffectEntry> listInternalEffects();

/** The effect whose processor reports name (an exact match first, else one that differs only
    in case); otherwise a failure naming the known effects in one line. */
juce::Result findInternalEffect (const juce::String& name, InternalEffectEntry& found);

/** The effect of a type built by the factory and made the master, as the plug-in entry makes
    the synthesizer: only the master follows the host's rate in the shared device setup, runs
    its own modulators and has an effects chain. Null for a type the factory does not build. */
std::unique_ptr<InternalPlugin> createHostedEffect (int type);

/** Loads the named effects, in order, each into the next free slot of the processor's effects
    chain, waiting (on the calling thread, while the message thread builds them) until each is
    built and has finished loading. Fails for a processor without a chain, an unknown name or
    an effect that its slot could not build. */
juce::Result loadChainEffects (juce::AudioProcessor& processor, const juce::StringArray& names, const LoadWaiter& loads);

} // namespace lumenara::render
