/*
 * Checks that a parameter address can be marked, looked up and forgotten again. The calls take no
 * object, so every mark lives in one common store, and the test forgets all it marked.
 */
#include "framework/HostParameterMoves.h"

#include <gtest/gtest.h>

#include <array>

namespace hostParameterMovesTest
{

TEST (HostParameterMoves, MarksAreForgottenOneByOneAndFreedSlotsAreReused)
{
    // Only the addresses count; the ints are never read.
    std::array<int, 4> parameters {};
    const auto* a = &parameters[0];
    const auto* b = &parameters[1];
    const auto* c = &parameters[2];
    const auto* never = &parameters[3];

    HostParameterMoves::mark (a);
    HostParameterMoves::mark (b);
    HostParameterMoves::mark (b);   // marked twice, forgotten once
    EXPECT_TRUE (HostParameterMoves::isMarked (a));
    EXPECT_TRUE (HostParameterMoves::isMarked (b));
    EXPECT_FALSE (HostParameterMoves::isMarked (never));
    EXPECT_FALSE (HostParameterMoves::isMarked (nullptr));

    HostParameterMoves::forget (a);
    EXPECT_FALSE (HostParameterMoves::isMarked (a));
    EXPECT_TRUE (HostParameterMoves::isMarked (b));

    // c takes the slot a left, which lies before b's: it must still be found.
    HostParameterMoves::mark (c);
    EXPECT_TRUE (HostParameterMoves::isMarked (c));

    HostParameterMoves::forget (b);
    HostParameterMoves::forget (c);
    // Forgetting an address that was never marked changes nothing, and afterwards none of the four
    // may be left marked.
    HostParameterMoves::forget (never);
    for (const auto* p : { a, b, c, never })
        EXPECT_FALSE (HostParameterMoves::isMarked (p));
}

} // namespace hostParameterMovesTest
