#pragma once

#include <juce_core/juce_core.h>

/** What a scratchable stream reads of the deck that drives it: one speed per output sample of
    the coming block (ring samples the read head moves; 1 plays, 0 stops, negative plays
    backwards). Whatever produces the gestures fills the list before each block; the stream
    may overwrite it when it holds the read head back. */
struct Turntable
{
    juce::Array<float> speedList;

    /** Every speed of a block of numSamples set to one value. */
    void setConstantSpeed (float speed, int numSamples)
    {
        speedList.clearQuick();
        for (int i = 0; i < numSamples; ++i)
            speedList.add (speed);
    }
};
