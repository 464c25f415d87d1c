// A region's "volume" and "pan", its own or its group's, heard in what the synthesizer plays.

#include "SynthTestSupport.h"

#include <cstring>

namespace regionVolumeAndPanTest
{
using namespace synthtest;

class RegionVolumeAndPanTest : public SynthTest
{
protected:
    void SetUp() override
    {
        sineWav ("a.wav", 261.6256);
    }

    /** Note 60 held on a new synthesizer playing the instrument: renders of one instrument
        are then the same to the last bit. */
    juce::AudioBuffer<float> played (const juce::String& sfz)
    {
        synth = std::make_unique<LumenaraSynthAP>();
        lumenara::test::waitUntilLoaded (*synth);
        prepare (48000.0, 512);
        EXPECT_TRUE (loadSfz (sfz)) << sfz;
        return play (24000, { { 0, on (60) } });
    }
};

TEST_F (RegionVolumeAndPanTest, EveryChannelTakesTheRegionsGain)
{
    const auto reference = played ("<region> sample=a.wav key=60");
    const auto level = rms (reference, 0, 4800, 14400);
    ASSERT_GT (level, 1.0e-3);
    ASSERT_NEAR (rms (reference, 1, 4800, 14400), level, 1.0e-6);

    const auto root2 = std::sqrt (2.0);
    const struct { const char* sfz; double left, right; } cases[] = {
        { "<region> sample=a.wav key=60 volume=-12",                  0.2512, 0.2512 },
        { "<group> volume=-6\n<region> sample=a.wav key=60",          0.5012, 0.5012 },
        { "<group> volume=-6\n<region> sample=a.wav key=60 volume=-12", 0.2512, 0.2512 },   // the region's own wins
        { "<region> sample=a.wav key=60 pan=-100",                    root2,  0.0 },
        { "<region> sample=a.wav key=60 pan=100",                     0.0,    root2 },
        { "<group> pan=100 volume=-6\n<region> sample=a.wav key=60",  0.0,    0.5012 * root2 },
        { "<region> sample=a.wav key=60 pan=-50",                     root2 * std::cos (juce::MathConstants<double>::pi / 8.0),
                                                                      root2 * std::sin (juce::MathConstants<double>::pi / 8.0) },
    };

    for (const auto& c : cases)
    {
        const auto out = played (c.sfz);
        EXPECT_NEAR (rms (out, 0, 4800, 14400) / level, c.left, 0.002) << c.sfz;
        EXPECT_NEAR (rms (out, 1, 4800, 14400) / level, c.right, 0.002) << c.sfz;
    }

    // The centre plays as a region without "pan", to the last bit.
    const auto centred = played ("<region> sample=a.wav key=60 pan=0");
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (centred.getReadPointer (ch), reference.getReadPointer (ch), sizeof (float) * 24000), 0) << ch;
}
}
