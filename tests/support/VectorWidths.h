#pragma once

#include "dsp/VectorUnits.h"

#include <gtest/gtest.h>

namespace testsupport
{
    /** Runs check with the four-lane loops and, where the processor has AVX2, with the
        eight-lane ones, which must give the same values; leaves the eight-lane ones allowed. */
    template <typename Check>
    void withEachVectorWidth (Check&& check)
    {
        for (const auto wide : { false, true })
        {
            if (wide && ! VectorUnits::hasAvx2())
                continue;

            VectorUnits::allowAvx2 (wide);
            SCOPED_TRACE (wide ? "eight lanes" : "four lanes");
            check();
        }

        VectorUnits::allowAvx2 (true);
    }
}
