/*
 * Builds the table of gains, one entry per 1/16 dB, that instance() shares.
 */
#include "DecibelGainTable.h"

const DecibelGainTable& DecibelGainTable::instance()
{
    static const DecibelGainTable table;
    return table;
}

DecibelGainTable::DecibelGainTable()
{
    for (int i = 0; i < size; ++i)
    {
        // Entry 1696 stands for 1696 / 16 - 100 = +6 dB and holds about 0.501.
        const auto changeDb = (double) i / stepsPerDecibel - range;
        gains[(size_t) i] = (float) std::pow (10.0, -changeDb / 20.0);
    }
}
