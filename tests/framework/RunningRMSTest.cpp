#include "framework/RunningRMS.h"

#include <gtest/gtest.h>

#include <vector>

namespace runningRMSTest
{
TEST (RunningRMS, ConstantSignalAndClippedSquares)
{
    RunningRMS rms (100);
    std::vector<float> half (250, 0.5f);
    rms.addSamples (half.data(), (int) half.size());
    EXPECT_NEAR (rms.getCurrentRMS(), 0.5f, 1e-6);
    EXPECT_NEAR (rms.getCurrentPeak(), 0.5f, 1e-6);
    EXPECT_NEAR (rms.getCurrentAverage(), 0.5f, 1e-5);

    std::vector<float> loud (100, 2.0f);
    rms.addSamples (loud.data(), (int) loud.size());
    EXPECT_NEAR (rms.getCurrentRMS(), 1.0f, 1e-6);    // squares limited to 1
    EXPECT_NEAR (rms.getCurrentPeak(), 2.0f, 1e-6);   // the peak at full size
    EXPECT_NEAR (rms.getCurrentAverage(), 2.0f, 1e-4);

    // The peak leaves the window with the sample that made it.
    rms.addSample (-3.0f);
    std::vector<float> quiet (100, 0.1f);
    rms.addSamples (quiet.data(), (int) quiet.size());
    EXPECT_NEAR (rms.getCurrentPeak(), 0.1f, 1e-6);

    rms.setWinSize (10);
    EXPECT_EQ (rms.getCurrentRMS(), 0.0f);
    rms.addSamples (quiet.data(), 10);
    EXPECT_NEAR (rms.getCurrentRMS(), 0.1f, 1e-6);
}

} // namespace runningRMSTest
