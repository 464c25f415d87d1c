#pragma once

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

/** Finds, among the events a host gives an LV2 plug-in on its control port, a patch:Get for the
    plug-in itself (no subject, or the plug-in's own URI): what jalv and Ardour send when they
    open a view of the plug-in's parameters, which they fill from the patch:Set replies. JUCE's
    LV2 wrapper reads only patch:Set, MIDI and the transport from that port, so such a host
    would hear nothing.

    Threads: built on the host's thread when the instance is made; connect() comes from the
    host's connection of the port, hostAsked() from its run (the audio thread), never both at
    once. Allocates nothing. */
class Lv2PatchGetWatch
{
public:
    Lv2PatchGetWatch (const LV2_URID_Map& map, const char* pluginUri) noexcept;

    /** The host's buffer of the control port (an atom:Sequence), or null. */
    void connect (const void* controlSequence) noexcept;

    /** Whether the events the host gives the current run hold a patch:Get for the plug-in. */
    bool hostAsked() const noexcept;

private:
    bool asksForThePlugin (const LV2_Atom& event) const noexcept;

    const LV2_Atom_Sequence* control = nullptr;
    LV2_URID sequence, object, blank, urid, patchGet, patchSubject, plugin;
};
