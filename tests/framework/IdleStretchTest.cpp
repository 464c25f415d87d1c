// An idle master's stretch of blocks that skip the rest checks: only after a block that rested
// throughout, only whole control blocks, and never longer than the recheck allows.

#include "framework/IdleStretch.h"

#include <gtest/gtest.h>

namespace idleStretchTest
{

TEST (IdleStretch, StartsOnlyAfterABlockThatRestedThroughoutAndRunsForTheRecheckSpan)
{
    constexpr auto frames = ControlGrid::frames;

    struct Case { const char* what; int played, resting, next; bool taken; };
    const Case cases[] = {
        { "after a block that rested throughout",     512, 512 / frames,     512,                                  true  },
        { "after a block with a control block awake", 512, 512 / frames - 1, 512,                                  false },
        { "after a block cut off a control block",    100, 3,                96,                                   false },
        { "a block that ends inside a control block", 512, 512 / frames,     500,                                  false },
        { "a block longer than the whole span",       512, 512 / frames,     IdleStretch::recheckFrames + frames,  false },
    };

    for (const auto& c : cases)
    {
        IdleStretch stretch;
        EXPECT_FALSE (stretch.takeBlock (c.next)) << "before any block: " << c.what;

        stretch.blockPlayed (c.played, c.resting);
        EXPECT_EQ (stretch.takeBlock (c.next), c.taken) << c.what;
    }

    // The span counts frames, whatever the blocks: then a block runs the whole way again.
    for (const auto block : { 64, 512 })
    {
        IdleStretch stretch;
        stretch.blockPlayed (block, block / frames);

        int taken = 0;
        while (stretch.takeBlock (block))
            taken += block;

        EXPECT_EQ (taken, IdleStretch::recheckFrames) << block;
    }

    IdleStretch ended;
    ended.blockPlayed (512, 512 / frames);
    ended.end();
    EXPECT_FALSE (ended.takeBlock (512));
}

} // namespace idleStretchTest
