#pragma once

#include "framework/InternalPlugin.h"

#include <juce_core/juce_core.h>

/** A deck: what a scratchable stream reads of the gestures that drive it, and the clip player
    it is linked to.

    The stream reads one speed per output sample of the coming block (ring samples the read
    head moves; 1 plays, 0 stops, negative plays backwards). Whatever produces the gestures
    fills the list before each block; the stream may overwrite it when it holds the read head
    back.

    Linked to a clip player, the deck offers that player's hot cues as its own parameters 14 to
    21 (cue triggers) and 22 to 29 (cue clears), sharing their values, so a cue strip built on
    the deck plays the linked player's cues. Message thread for the link; the player is held
    weakly. */
struct Turntable
{
    static constexpr int firstCueParam = 14, firstClearCueParam = 22, numParams = 30;

    juce::Array<float> speedList;
    juce::WeakReference<InternalPlugin> linkedPlayer;

    /** Every speed of a block of numSamples set to one value. */
    void setConstantSpeed (float speed, int numSamples)
    {
        speedList.clearQuick();
        for (int i = 0; i < numSamples; ++i)
            speedList.add (speed);
    }

    /** Links a clip player: its cue triggers (from its parameter cueParam) and cue clears
        (from clearParam) become the deck's, eight each. */
    void linkPlayer (InternalPlugin* player, int cueParam, int clearParam)
    {
        linkedPlayer = player;
        cueParams.clear();
        if (player == nullptr)
            return;

        for (int i = 0; i < 16; ++i)
            if (auto* source = player->getControlParameter (i < 8 ? cueParam + i : clearParam + i - 8))
                cueParams.add (new MidiParam (source->getName(), *source));
    }

    /** The deck's parameter of an index; only the linked cues exist (null elsewhere). */
    MidiParam* getControlParameter (int index) const
    {
        return juce::isPositiveAndBelow (index - firstCueParam, cueParams.size()) ? cueParams[index - firstCueParam] : nullptr;
    }

private:
    juce::OwnedArray<MidiParam> cueParams;
};
