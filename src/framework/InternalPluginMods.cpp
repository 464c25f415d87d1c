// The processor's modulator slots: created, retyped, removed and looked up by index; every
// parameter keeps one modulation amount per slot index.

#include "InternalPlugin.h"

#include "modulation/SeqMod.h"

// Grows or shrinks the list at its end, so the modulators that remain keep their indices. With 3
// slots, a count of 5 appends two of type NONE, and a count of 2 drops the last.
void InternalPlugin::setNumMods (int count)
{
    // Out-of-range counts are clamped, not refused: -2 empties the list.
    count = juce::jlimit (0, maxModSlots, count);

    mods.modify ([count] (auto& list)
    {
        if ((int) list.size() > count)
            list.resize ((size_t) count);

        while ((int) list.size() < count)
            list.push_back (createModulator (AutoMod::NONE));
    });

    modsBroadcaster.sendChangeMessage();
}

// Returns null when the modulator cannot be built or the slots are full. The new one is not
// necessarily last: adding B to [A, MIDI] gives [A, B, MIDI], so a caller that needs its index
// must search for it.
AutoMod::Ptr InternalPlugin::addMod (AutoMod::MOD_TYPE kind)
{
    auto mod = createModulator (kind);
    if (mod == nullptr || getNumMods() >= maxModSlots)
        return nullptr;

    mods.modify ([&mod, kind] (auto& list)
    {
        // MIDI modulators stay at the end of the list.
        if (! list.empty() && kind != AutoMod::MIDI && list.back()->getType() == AutoMod::MIDI)
            list.insert (list.end() - 1, mod);
        else
            list.push_back (mod);
    });

    modsBroadcaster.sendChangeMessage();
    return mod;
}

void InternalPlugin::removeMod (int index)
{
    // Held to the end, so that others who take this lock never meet a shortened list whose amounts
    // have not moved yet.
    const juce::ScopedLock sl (mods.getWriteLock());

    for (int p = 0; p < getNumParams(); ++p)
        if (auto* param = getControlParameter (p))
            param->getParam()->setModScalar (index, 0.0f);

    // The last remaining slot is emptied by retyping it in place, so removal never leaves the list
    // without a slot.
    if (getNumMods() == 1)
    {
        if (auto mod = getMod (0))
            mod->setType (AutoMod::NONE);
        return;
    }

    if (! juce::isPositiveAndBelow (index, getNumMods()))
        return;

    mods.modify ([index] (auto& list) { list.erase (list.begin() + index); });

    // Amounts belong to indices: the later slots' amounts move down with their modulators.
    for (int p = 0; p < getNumParams(); ++p)
        if (auto* param = getControlParameter (p))
            param->getParam()->removeModScalar (index);

    modsBroadcaster.sendChangeMessage();
}

// Puts a newly built modulator in the slot instead of retyping the old one, so a Ptr fetched
// earlier still refers to the replaced object. Built-in modulators are left alone.
void InternalPlugin::setMod (int index, AutoMod::MOD_TYPE kind)
{
    const juce::ScopedLock sl (mods.getWriteLock());

    // The range test relies on NONE being the lowest and MIDI the highest value of MOD_TYPE.
    if (! juce::isPositiveAndBelow (index, getNumMods()) || kind < AutoMod::NONE || kind > AutoMod::MIDI)
        return;

    if (auto current = getMod (index); current != nullptr && current->builtIn)
        return;

    auto mod = createModulator (kind);
    if (mod == nullptr)
        return;

    mods.modify ([&mod, index, kind] (auto& list)
    {
        list[(size_t) index] = mod;

        if (kind == AutoMod::MIDI)
        {
            // Setting slot 0 of [A, B, C] to MIDI gives [B, C, MIDI]: the modulators after the
            // slot move down by one.
            if (index != (int) list.size() - 1)
            {
                list.erase (list.begin() + index);
                list.push_back (mod);
            }
        }
        else if (list.size() >= 2)
        {
            // Stops short of the last slot, where a MIDI modulator already belongs. [A, MIDI, B]
            // becomes [A, B, MIDI].
            for (size_t i = 0; i + 1 < list.size(); ++i)
            {
                if (list[i]->getType() == AutoMod::MIDI)
                {
                    // This copy keeps the modulator alive between the erase and the push.
                    auto midi = list[i];
                    list.erase (list.begin() + (long) i);
                    list.push_back (midi);
                    break;
                }
            }
        }
    });

    modsBroadcaster.sendChangeMessage();
}

AutoMod::Ptr InternalPlugin::findBuiltInMod (AutoMod::MOD_TYPE kind) const
{
    const auto slots = mods.acquire();

    for (auto& slot : slots->slots)
        if (slot.mod != nullptr && slot.mod->builtIn && slot.mod->getType() == kind)
            return slot.mod;

    return nullptr;
}

// Setting a slot to the type it already has replaces its modulator with a fresh one; setMod skips
// built-in ones even when flagged.
void InternalPlugin::rebuildFlaggedMods()
{
    for (int i = 0; i < getNumMods(); ++i)
        if (auto mod = getMod (i); mod != nullptr && mod->rebuild)
            setMod (i, mod->getType());
}

// Takes the first slot that suits, in list order, and adds a modulator only when none does. An
// empty slot ahead of a matching one therefore wins. The result is null when addMod fails.
AutoMod::Ptr InternalPlugin::getOrCreateModFor (AutoMod::MOD_TYPE kind, MidiParam* param)
{
    // setMod takes this lock again further down, which works because a JUCE CriticalSection is
    // re-entrant.
    const juce::ScopedLock sl (mods.getWriteLock());

    for (int slot = 0; slot < getNumMods(); ++slot)
    {
        auto mod = getMod (slot);
        if (mod == nullptr)
            continue;

        if (mod->getType() == AutoMod::NONE)
        {
            setMod (slot, kind);
            if (param != nullptr)
                param->getParam()->setModScalar (slot, 1.0f);
            return getMod (slot);
        }

        if (mod->getType() != kind)
            continue;

        if (param == nullptr)
            return mod;

        // Reuse it unless another parameter already drives it and this one does not.
        for (int p = 0; p < getNumParams(); ++p)
        {
            auto* other = getControlParameter (p);
            if (other == nullptr || other->getParam()->readModScalar (slot) == 0.0f)
                continue;

            if (other->getParam() == param->getParam())
                return mod;

            mod = nullptr;
            break;
        }

        // Also reached when no parameter has an amount on this slot. No amount is set here, so
        // startRecordingGesture sets its own afterwards.
        if (mod != nullptr)
            return mod;
    }

    auto mod = addMod (kind);
    if (mod != nullptr && param != nullptr)
    {
        const auto slots = mods.acquire();
        for (size_t i = 0; i < slots->slots.size(); ++i)
            if (slots->slots[i].mod == mod)
                param->getParam()->setModScalar ((int) i, 1.0f);
    }

    return mod;
}

void InternalPlugin::clearMods()
{
    mods.modify ([] (auto& list) { list.clear(); });
    modsBroadcaster.sendChangeMessage();
}

// Switching on only sets the flag; switching off also ends each recording still running.
void InternalPlugin::setRecordMods (bool record)
{
    recordMods = record;

    if (record)
        return;

    const auto slots = mods.acquire();
    for (auto& slot : slots->slots)
        if (auto* seq = dynamic_cast<SeqMod*> (slot.mod.get()); seq != nullptr && seq->isRecording.load())
            seq->setRecording (nullptr);
}

void InternalPlugin::startRecordingGesture (MidiParam& p)
{
    // A MIDI-learned control begins its gestures on the audio thread, which must not build
    // modulators: the recording then starts on the message thread, if both still exist.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        juce::WeakReference<InternalPlugin> weakThis (this);
        juce::WeakReference<MidiParam> weakParam (&p);
        juce::MessageManager::callAsync ([weakThis, weakParam]
        {
            if (auto* self = weakThis.get())
                if (auto* param = weakParam.get())
                    self->startRecordingGesture (*param);
        });
        return;
    }

    const juce::ScopedLock sl (mods.getWriteLock());

    // The temporary Ptr ends with this statement and the list's reference keeps the modulator
    // alive, so nothing below may remove or replace it.
    auto* seq = dynamic_cast<SeqMod*> (getOrCreateModFor (AutoMod::STEP_SEQUENCE, &p).get());
    if (seq == nullptr)
        return;

    // Length and sync are copied first, so that they are in place when the recording starts.
    seq->lenParam.setParamValue (recordLength.getParamValue());
    seq->syncParam.setParamValue (recordSync.getParamValue());
    seq->setRecording (&p);

    for (int slot = 0; slot < getNumMods(); ++slot)
        if (getMod (slot).get() == seq)
            p.getParam()->setModScalar (slot, 1.0f);
}
