#include "ModSlotList.h"

#include "ControlGrid.h"

#include <juce_events/juce_events.h>

namespace
{
    /** Lets go of a list no reader holds any more, and with it perhaps the last hold on some
        modulators. Their parameters run timers whose callbacks come on the message thread and
        which may only be destroyed there (QuietTimer): a list let go on another thread, the
        load/save thread's while a scene loads, is handed to the message thread to go there. */
    void release (ModSlotList::Snapshot::Ptr list)
    {
        if (juce::MessageManager::getInstanceWithoutCreating() == nullptr || juce::MessageManager::existsAndIsCurrentThread())
            return;

        // Without a message loop to take it (at shut-down), the call goes at once, here.
        juce::MessageManager::callAsync ([held = std::move (list)]() mutable { held = nullptr; });
    }
}

ModSlotList::ModSlotList()
    : current (new Snapshot())
{
}

ModSlotList::~ModSlotList()
{
    const juce::ScopedLock sl (writeLock);
    if (current != nullptr)
        for (auto& slot : current->slots)
            if (slot.mod != nullptr && slot.state != nullptr)
                slot.mod->removeState (slot.state);
}

ModSlotList::Snapshot::Ptr ModSlotList::acquire() const noexcept
{
    const juce::SpinLock::ScopedLockType sl (publishLock);
    return current;
}

int ModSlotList::size() const noexcept
{
    return (int) acquire()->slots.size();
}

AutoMod::Ptr ModSlotList::getMod (int index) const
{
    auto snapshot = acquire();
    return juce::isPositiveAndBelow (index, (int) snapshot->slots.size()) ? snapshot->slots[(size_t) index].mod : nullptr;
}

AutoMod::ModState::Ptr ModSlotList::getState (int index) const
{
    auto snapshot = acquire();
    return juce::isPositiveAndBelow (index, (int) snapshot->slots.size()) ? snapshot->slots[(size_t) index].state : nullptr;
}

void ModSlotList::modify (const std::function<void (std::vector<AutoMod::Ptr>&)>& change)
{
    const juce::ScopedLock sl (writeLock);

    const auto old = acquire();
    std::vector<AutoMod::Ptr> mods;
    for (auto& s : old->slots)
        mods.push_back (s.mod);

    change (mods);

    // States stay with their index: a slot keeps its state when its modulator changes, the
    // list grows new states for new slots and drops the ones past its end. A processor runs
    // its slots one control block at a time, so a state holds the outputs of one.
    Snapshot::Ptr next (new Snapshot());
    next->slots.reserve (mods.size());
    for (size_t i = 0; i < mods.size(); ++i)
    {
        auto state = i < old->slots.size() ? old->slots[i].state : AutoMod::ModState::Ptr (new AutoMod::ModState (ControlGrid::frames));
        next->slots.push_back ({ mods[i], state });
    }

    for (size_t i = 0; i < old->slots.size(); ++i)
    {
        const auto& before = old->slots[i];
        const auto moved = i >= next->slots.size() || next->slots[i].mod != before.mod;
        if (moved && before.mod != nullptr)
            before.mod->removeState (before.state);
    }

    for (auto& s : next->slots)
        if (s.mod != nullptr)
            s.mod->addState (s.state);

    {
        const juce::SpinLock::ScopedLockType pl (publishLock);
        current = next;
    }

    retired.add (old);
    collectGarbage();
}

void ModSlotList::collectGarbage()
{
    const juce::ScopedLock sl (writeLock);

    // A retired list that only this array still holds has no reader left.
    for (int i = retired.size(); --i >= 0;)
        if (retired.getReference (i)->getReferenceCount() == 1)
            release (retired.removeAndReturn (i));
}
