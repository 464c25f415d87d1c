/*
 * Builds a voice's new list of modulator states beside the live one, then swaps it in under the
 * lock. Allocation, registration and release therefore stay outside the lock. sync() and clear()
 * both get the previous list back from swapIn() and unregister from it.
 */
#include "VoiceModStates.h"

VoiceModStates::~VoiceModStates()
{
    clear();
}

void VoiceModStates::sync (const std::vector<AutoMod::Ptr>& mods)
{
    std::vector<Entry> next;
    next.reserve (mods.size());

    for (size_t i = 0; i < mods.size(); ++i)
    {
        const auto& mod = mods[i];

        // Matching is by index: going from A, B to B, A gives both fresh states, while appending C
        // keeps both.
        if (i < current.size() && current[i].mod == mod && current[i].state != nullptr)
        {
            next.push_back (current[i]);
            continue;
        }

        AutoMod::ModState::Ptr state (new AutoMod::ModState (framesPerBlock));

        if (mod != nullptr)
            mod->addState (state);

        next.push_back ({ mod, state });
    }

    swapIn (next);

    // next now holds the previous list: states that did not move over leave their modulators.
    for (size_t i = 0; i < next.size(); ++i)
    {
        const auto& old = next[i];
        // A kept state sits at the same index in both lists, so one comparison per index is
        // enough.
        const auto kept = i < current.size() && current[i].state == old.state;

        if (! kept && old.mod != nullptr)
            old.mod->removeState (old.state);
    }
}

void VoiceModStates::setFramesPerBlock (int frames)
{
    framesPerBlock = juce::jmax (1, frames);

    for (auto& e : current)
        if (e.state != nullptr)
            e.state->outputs.reserve ((size_t) framesPerBlock);
}

void VoiceModStates::clear()
{
    std::vector<Entry> none;
    swapIn (none);

    for (auto& e : none)
        if (e.mod != nullptr)
            e.mod->removeState (e.state);
}

void VoiceModStates::swapIn (std::vector<Entry>& next)
{
    const Lock::ScopedLockType sl (lock);
    current.swap (next);
}
