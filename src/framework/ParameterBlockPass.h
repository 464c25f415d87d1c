#pragma once

#include "MidiParam.h"

#include <array>

/** The one visit a processor's block makes to each of its parameters (hundreds of them, most
    of which nothing moves), with the start of each value's block folded in.

    Starting a value's block means: the displays take the modulation total the last block
    ended with (voices and embedded processors add to it after the processor's own pass), the
    block's modulation total and buffer start from nothing, and a host report waiting for a
    block goes out (see MidiParam::setReportsFromBlocks). That must happen to a value once, and
    before anything adds to it or reads it in this block. A value only one parameter holds
    starts right before that parameter's work; a value several parameters share (linked copies,
    a value another processor re-exposes) waits until every other parameter is done, then all
    of those take the displays' total, then all start, then all are worked on, so that no copy
    starts the value over what another copy added.

    Audio thread of the processor that owns the parameters; allocates nothing. */
class ParameterBlockPass
{
public:
    /** Parameters 0..count-1 as getParameter (index) gives them (null ones are passed over);
        work (MidiParam&) runs once on each, after its value's block started when
        startBlocks. */
    template <typename GetParameter, typename Work>
    static void run (int count, GetParameter&& getParameter, bool startBlocks, int numSamples, Work&& work)
    {
        std::array<MidiParam*, maxDeferred> shared;
        int numShared = 0;

        for (int i = 0; i < count; ++i)
        {
            auto* p = getParameter (i);
            if (p == nullptr || p->getParam() == nullptr)
                continue;

            if (startBlocks)
            {
                // Past the room for shared values the rest start where they are met, which only
                // lets one copy's modulation display hide another's for a block.
                if (p->getParam()->getReferenceCount() > 1 && numShared < maxDeferred)
                {
                    shared[(size_t) numShared++] = p;
                    continue;
                }

                p->getParam()->commitVisualModulation();
                startBlock (*p, numSamples);
            }

            work (*p);
        }

        for (int i = 0; i < numShared; ++i)
            shared[(size_t) i]->getParam()->commitVisualModulation();

        for (int i = 0; i < numShared; ++i)
            startBlock (*shared[(size_t) i], numSamples);

        for (int i = 0; i < numShared; ++i)
            work (*shared[(size_t) i]);
    }

    static constexpr int maxDeferred = 256;

private:
    static void startBlock (MidiParam& p, int numSamples)
    {
        p.getParam()->clearModBuffer (numSamples);
        p.sendPendingHostReport();
    }
};
