#pragma once

#include "ControlGrid.h"

/** A master's stretch of idle host blocks that skip the rest checks.

    Once a whole host block has passed at rest, control block by control block (see
    InternalPlugin::playsAtRest), the host blocks after it may pass the same way without
    asking every part of the way again: their control blocks only move the modulators on, so
    that their phases land where playing every frame would leave them. What the master sees
    cheaply (MIDI, a value that changed, an open editor or any view, sound at an input) ends
    the stretch at once, and its owner asks that before each block; what only the parts know
    (a load starting, a preview, a plug-in hosted in a slot) is asked again at least every
    `recheckFrames` frames, when a block runs the whole way once more. An idle instance's
    blocks thus leave most of its memory untouched, which is most of what they cost when the
    host's other work has filled the caches.

    Audio thread of the master that owns it. */
class IdleStretch
{
public:
    /** How long a stretch runs before a block asks every part again: about 90 ms. */
    static constexpr int recheckFrames = 4096;

    /** A block of numFrames, starting where a control block starts, that the owner found
        with nothing to end the stretch: whether it falls within the stretch, and if so, counts
        it. */
    bool takeBlock (int numFrames) noexcept
    {
        if (numFrames <= 0 || numFrames % ControlGrid::frames != 0 || numFrames > framesLeft)
            return false;

        framesLeft -= numFrames;
        return true;
    }

    /** After a block of numFrames that ran the whole way, restCount of whose control blocks
        passed at rest: a stretch starts when all of them did. */
    void blockPlayed (int numFrames, int restCount) noexcept
    {
        framesLeft = numFrames > 0 && restCount * ControlGrid::frames == numFrames ? recheckFrames : 0;
    }

    /** The next block runs the whole way. */
    void end() noexcept { framesLeft = 0; }

private:
    int framesLeft = 0;
};
