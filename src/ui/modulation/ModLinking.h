#pragma once

#include "modulation/AutoMod.h"

class InternalPlugin;
class MidiParam;

/** Link mode: a modulator's link button arms it, and the next press on a parameter control
    links that control's parameter to the modulator (amount 1, or with a modifier key held a
    toggle between 0 and 1 that keeps link mode armed). The state lives in MySharedData and is
    shared by every editor of the process. Message thread only. */
namespace ModLinking
{
    /** Arms (on) or disarms (off) link mode for a modulator, as its link button does. */
    void setArmed (MySharedData& shared, AutoMod& mod, bool on);

    /** The slot index of a modulator in a processor, or -1. */
    int slotOf (InternalPlugin& processor, const AutoMod& mod);

    /** Whether a parameter drives a value of the processor (the processor's own parameter or
        a control sharing its value). */
    bool belongsTo (InternalPlugin& processor, const MidiParam& param);

    /** Links a modulator of a processor to a parameter of the same processor: amount 1, or
        with `toggle` 1 when it was 0 and else 0. Returns false (and changes nothing) for a
        null parameter, a parameter of another processor or a modulator no longer in a slot. */
    bool link (InternalPlugin& processor, AutoMod& mod, MidiParam* param, bool toggle);

    /** What a modulator's view does with a press anywhere on the desktop: while link mode is
        armed for `mod` and the press is on a parameter control of `processor`, links it.
        Returns true when link mode should now end (a link without a modifier key held). */
    bool handlePress (MySharedData& shared, InternalPlugin* processor, AutoMod& mod, const juce::MouseEvent& e);

    /** handlePress for a modulator's tile: when link mode ends, disarms it and turns the tile's
        link button off. Returns whether link mode ended. */
    bool handleTilePress (MySharedData& shared, InternalPlugin* processor, AutoMod& mod, const juce::MouseEvent& e,
                          juce::Button& linkButton);
}
