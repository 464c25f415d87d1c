#include "EffectHosting.h"

#include "ParameterSetting.h"

#include "framework/InternalPluginType.h"
#include "framework/NativePlugins.h"

namespace lumenara::render
{

namespace
{
    constexpr juce::uint32 effectLoadTimeoutMs = 10000;

    juce::String knownEffectNames()
    {
        juce::StringArray names;
        for (const auto& entry : listInternalEffects())
            names.add (entry.name.quoted());
        return names.joinIntoString (", ");
    }

    /** Waits until the slot holds a built effect that has finished loading. */
    bool waitForSlot (PluginReferencer& slot)
    {
        const auto giveUpAt = juce::Time::getMillisecondCounter() + effectLoadTimeoutMs;

        while (! slot.isLoaded() || slot.isLoading())
        {
            if (juce::Time::getMillisecondCounter() > giveUpAt)
                return false;
            juce::Thread::sleep (5);
        }

        return true;
    }
}

std::vector<InternalEffectEntry> listInternalEffects()
{
    std::vector<InternalEffectEntry> entries;
    for (const auto type : InternalPlugin::getBuildableTypes())
        entries.push_back ({ type, InternalPlugin::getTypeName (type) });
    return entries;
}

juce::Result findInternalEffect (const juce::String& name, InternalEffectEntry& found)
{
    const auto entries = listInternalEffects();
    const auto match = [&] (auto&& same)
    {
        return std::find_if (entries.begin(), entries.end(), [&] (const auto& e) { return same (e.name); });
    };

    auto entry = match ([&] (const juce::String& n) { return n == name; });
    if (entry == entries.end())
        entry = match ([&] (const juce::String& n) { return n.equalsIgnoreCase (name); });

    if (entry == entries.end())
        return juce::Result::fail ("unknown effect " + name.quoted() + "; known: " + knownEffectNames());

    found = *entry;
    return juce::Result::ok();
}

std::unique_ptr<InternalPlugin> createHostedEffect (int type)
{
    auto processor = InternalPlugin::CreatePluginInstance (type);

    if (processor != nullptr)
    {
        processor->setAsMasterProcessor (true);
        processor->initParams();
    }

    return processor;
}

juce::Result loadChainEffects (juce::AudioProcessor& processor, const juce::StringArray& names)
{
    if (names.isEmpty())
        return juce::Result::ok();

    auto* plugin = dynamic_cast<InternalPlugin*> (&processor);
    auto* chain = plugin != nullptr ? plugin->getEffectsHost() : nullptr;

    if (chain == nullptr)
        return juce::Result::fail (processor.getName() + " has no effects chain for --effect");

    for (const auto& name : names)
    {
        InternalEffectEntry effect;
        if (auto r = findInternalEffect (name, effect); r.failed())
            return r;

        // The slot that will take it: the first empty one, or a new one after the last.
        int index = 0;
        while (index < chain->getNumEffects() && chain->getPluginRef (index)->isLoaded())
            ++index;

        if (! chain->loadEffect (std::make_unique<juce::PluginDescription> (NativePlugins::describe (effect.name, effect.type))))
            return juce::Result::fail ("no effect slot took " + effect.name.quoted());

        auto slot = chain->getPluginRef (index);
        if (slot == nullptr || ! waitForSlot (*slot))
            return juce::Result::fail (effect.name.quoted() + " did not load into effect slot " + juce::String (index + 1)
                                       + " within " + juce::String (effectLoadTimeoutMs / 1000) + " s");
    }

    return juce::Result::ok();
}

juce::Result setUpHostedProcessor (juce::AudioProcessor& processor, const RenderOptions& options)
{
    if (auto r = loadChainEffects (processor, options.chainEffects); r.failed())
        return r;

    if (options.parameters.empty())
        return juce::Result::ok();

    auto* plugin = dynamic_cast<InternalPlugin*> (&processor);
    if (plugin == nullptr)
        return juce::Result::fail (processor.getName() + " has no parameters that --param can name");

    return applyParameters (*plugin, options.parameters);
}

} // namespace lumenara::render
