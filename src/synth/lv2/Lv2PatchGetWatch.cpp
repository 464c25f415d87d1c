/*
 * Maps the URIs to the host's integer ids once, at construction, so that the scan in each run
 * compares only numbers and reads the host's buffer in place.
 */
#include "Lv2PatchGetWatch.h"

#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>

Lv2PatchGetWatch::Lv2PatchGetWatch (const LV2_URID_Map& map, const char* pluginUri) noexcept
    : sequence     (map.map (map.handle, LV2_ATOM__Sequence)),
      object       (map.map (map.handle, LV2_ATOM__Object)),
      blank        (map.map (map.handle, LV2_ATOM__Blank)),
      urid         (map.map (map.handle, LV2_ATOM__URID)),
      patchGet     (map.map (map.handle, LV2_PATCH__Get)),
      patchSubject (map.map (map.handle, LV2_PATCH__subject)),
      plugin       (map.map (map.handle, pluginUri))
{
}

void Lv2PatchGetWatch::connect (const void* controlSequence) noexcept
{
    control = static_cast<const LV2_Atom_Sequence*> (controlSequence);
}

bool Lv2PatchGetWatch::hostAsked() const noexcept
{
    // Null until a buffer is connected; one of another type has no events to walk.
    if (control == nullptr || control->atom.type != sequence)
        return false;

    LV2_ATOM_SEQUENCE_FOREACH (control, event)
        if (asksForThePlugin (event->body))
            return true;

    return false;
}

bool Lv2PatchGetWatch::asksForThePlugin (const LV2_Atom& event) const noexcept
{
    // Blank is the deprecated form of Object with the same body layout, so the cast below holds
    // for both.
    if (event.type != object && event.type != blank)
        return false;

    const auto& message = reinterpret_cast<const LV2_Atom_Object&> (event);
    if (message.body.otype != patchGet)
        return false;

    // (A patch:property names one value; the reply tells them all, that one among them.)
    const LV2_Atom* subject = nullptr;
    // Leaves subject null if the message has no such property; the 0 ends the list of keys and
    // targets.
    lv2_atom_object_get (&message, patchSubject, &subject, 0);

    return subject == nullptr
        || (subject->type == urid && reinterpret_cast<const LV2_Atom_URID*> (subject)->body == plugin);
}
