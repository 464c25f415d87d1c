#pragma once

#include "modulation/AutoMod.h"

#include <vector>

/** A processor's modulator slots and their global evaluation states, one per slot.

    The audio thread walks the slots every block while the message thread (editors) and the
    load/save thread (scenes) add, retype and remove them. Writers build a new list and publish
    it; the audio thread takes the published list with a lock held only for a pointer copy and
    keeps it for its pass, so it never waits for a writer that is building modulators. Replaced
    lists are kept by the writer side until the audio thread has let them go, so neither a list
    nor a modulator is ever freed on the audio thread; states are created by writers too. A
    writer on another thread than the message thread hands the lists it lets go to the message
    thread, where the modulators' timers may be destroyed. */
class ModSlotList
{
public:
    struct Slot
    {
        AutoMod::Ptr mod;
        AutoMod::ModState::Ptr state;
    };

    struct Snapshot : juce::ReferenceCountedObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<Snapshot>;
        std::vector<Slot> slots;
    };

    ModSlotList();
    ~ModSlotList();

    /** The current slots, for reading; cheap and lock-free for practical purposes. */
    Snapshot::Ptr acquire() const noexcept;

    int size() const noexcept;
    AutoMod::Ptr getMod (int index) const;
    AutoMod::ModState::Ptr getState (int index) const;

    /** Changes the slots: the function receives a copy of the current modulators (states follow
        the indices) and may change it; the result is published. Writers are serialised by a
        re-entrant lock, so a change may call another. */
    void modify (const std::function<void (std::vector<AutoMod::Ptr>&)>& change);

    /** The writers' lock, for operations that must see a stable list over several calls. */
    juce::CriticalSection& getWriteLock() noexcept { return writeLock; }

    /** Lets go of replaced lists no reader holds any more (on the message thread). */
    void collectGarbage();

private:
    mutable juce::SpinLock publishLock;
    Snapshot::Ptr current;
    juce::CriticalSection writeLock;
    juce::Array<Snapshot::Ptr> retired;

    JUCE_DECLARE_NON_COPYABLE (ModSlotList)
};
