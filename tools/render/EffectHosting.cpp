/*
 * Looks up internal effects by name, builds one as a standalone master, or loads several into a
 * processor's effects chain. The factory's list of buildable types feeds both the lookup and the
 * error text, so the two agree. Chain loading resolves a name, picks a slot, hands over a
 * description and waits, then checks what the slot really holds.
 */
#include "EffectHosting.h"

#include "framework/InternalPluginType.h"
#include "framework/NativePlugins.h"

namespace lumenara::render
{

namespace EffectHostingDetail
{
    juce::String knownEffectNames()
    {
        juce::StringArray names;
        for (const auto& entry : listInternalEffects())
            names.add (entry.name.quoted());
        return names.joinIntoString (", ");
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

    // The exact pass runs over the whole list first, so a name differing only in case cannot win
    // over an exact one listed later.
    auto entry = match ([&] (const juce::String& n) { return n == name; });
    if (entry == entries.end())
        entry = match ([&] (const juce::String& n) { return n.equalsIgnoreCase (name); });

    if (entry == entries.end())
        return juce::Result::fail ("unknown effect " + name.quoted() + "; known: " + EffectHostingDetail::knownEffectNames());

    // Written only on success; after a failure the caller's entry is unchanged.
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

juce::Result loadChainEffects (juce::AudioProcessor& processor, const juce::StringArray& names, const LoadWaiter& loads)
{
    // Checked before the chain is looked for, so a processor without one passes when no effect is
    // asked for.
    if (names.isEmpty())
        return juce::Result::ok();

    auto* plugin = dynamic_cast<InternalPlugin*> (&processor);
    auto* chain = plugin != nullptr && plugin->isMasterProcessor() ? plugin->getEffectsHost() : nullptr;

    if (chain == nullptr)
        return juce::Result::fail (processor.getName() + " has no effects chain for --effect");

    // Names are resolved one at a time: if the second is unknown, the first is already loaded and
    // stays in the chain.
    for (const auto& name : names)
    {
        InternalEffectEntry effect;
        if (auto r = findInternalEffect (name, effect); r.failed())
            return r;

        // The slot that will take it: the first empty one, or a new one after the last.
        int index = 0;
        // With slots loaded, empty, loaded this stops at index 1; with all three loaded it ends at
        // 3, one past the last.
        while (index < chain->getNumEffects() && chain->getPluginRef (index)->isLoaded())
            ++index;

        const auto description = NativePlugins::describe (effect.name, effect.type);
        if (! chain->loadEffect (std::make_unique<juce::PluginDescription> (description)))
            return juce::Result::fail ("no effect slot took " + effect.name.quoted());

        // Each effect is in place before the next one looks for a free slot.
        loads.waitUntilLoaded();

        // An accepted request does not prove that the effect was built, so the identifier of what
        // the slot now holds is compared with the one asked for.
        const auto slot = chain->getPluginRef (index);
        if (slot->getEffect()->getPluginIdentifier() != description.createIdentifierString())
        {
            // The slot's report may span several lines; they are joined to keep the failure on
            // one. Slots count from 1 in the message, so index 0 reads as slot 1.
            auto report = juce::StringArray::fromLines (slot->getLastLoadError());
            report.removeEmptyStrings();
            return juce::Result::fail (effect.name.quoted() + " did not load into effect slot " + juce::String (index + 1)
                                       + (report.isEmpty() ? juce::String() : " (" + report.joinIntoString (" ") + ")"));
        }
    }

    return juce::Result::ok();
}

} // namespace lumenara::render
