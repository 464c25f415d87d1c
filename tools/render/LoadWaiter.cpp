#include "LoadWaiter.h"

#include "effects/EmbeddingEffect.h"
#include "framework/InternalPlugin.h"
#include "synth/LumenaraSynthAP.h"

#include <iostream>

namespace lumenara::render
{

juce::String LoadWaiter::findPendingLoad() const
{
    auto* plugin = dynamic_cast<InternalPlugin*> (&processor);
    if (plugin == nullptr)
        return {};

    auto* synth = dynamic_cast<LumenaraSynthAP*> (plugin);
    if (synth != nullptr && synth->isLoadingInstrument())
        return "the instrument";

    // A slot's choice (made by --effect or by a restored chain) is carried out later on the
    // message thread; until then the slot holds nothing, or the effect it held before.
    if (auto* chain = plugin->isMasterProcessor() ? plugin->getEffectsHost() : nullptr)
    {
        for (int i = 0; i < chain->getNumEffects(); ++i)
        {
            const auto slot = chain->getPluginRef (i);
            const auto chosen = slot->getChosenDescription();
            const auto wanted = chosen.name.isEmpty() ? juce::String() : chosen.createIdentifierString();

            if (wanted != slot->getEffect()->getPluginIdentifier() || slot->isLoading())
                return "the effect in slot " + juce::String (i + 1);
        }
    }

    if (synth != nullptr && synth->areEffectMacrosPending())
        return "the effect macros";

    if (plugin->isLoading())
        return "the state";

    // An effect's embedded parts apply their own states after the effect's: a render that
    // began before them would play the parts' defaults for as long as that took.
    if (auto* effect = dynamic_cast<EmbeddingEffect*> (plugin); effect != nullptr && effect->isAnyPartLoading())
        return "the effect's parts";

    return {};
}

void LoadWaiter::waitUntilLoaded() const
{
    // A pass through the message queue carries out what the loads have posted so far; what
    // those steps post in turn is caught by the next pass.
    for (int quietPasses = 0; quietPasses < 2;)
    {
        waitWhile ([this] { return findPendingLoad(); });
        runOnMessageThread ([] {});
        quietPasses = findPendingLoad().isEmpty() ? quietPasses + 1 : 0;
    }
}

void LoadWaiter::waitWhile (const std::function<juce::String()>& pending) const
{
    const auto started = juce::Time::getMillisecondCounter();
    auto nextReport = started + progressIntervalMs;

    for (auto what = pending(); what.isNotEmpty(); what = pending())
    {
        juce::Thread::sleep (5);

        if (const auto now = juce::Time::getMillisecondCounter(); now >= nextReport)
        {
            std::cerr << "lumenara-render: still loading " << what << " (" << (now - started) / 1000 << " s)" << std::endl;
            nextReport = now + progressIntervalMs;
        }
    }
}

void LoadWaiter::runOnMessageThread (std::function<void()> fn)
{
    auto* mm = juce::MessageManager::getInstance();
    if (mm->isThisTheMessageThread())
    {
        fn();
        return;
    }

    mm->callFunctionOnMessageThread ([] (void* f) -> void* { (*static_cast<std::function<void()>*> (f))(); return nullptr; }, &fn);
}

} // namespace lumenara::render
