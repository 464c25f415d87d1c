#include "effects/modulation/StereoizerProcessor.h"
#include "framework/InternalPluginType.h"

#include <gtest/gtest.h>

TEST (Stereoizer, ParametersAreTheOnesItsEmbeddersAddressByIndex)
{
    StereoizerProcessor stereoizer;

    const struct { const char* name; float value, lowest, highest, defaultValue; const char* units; } expected[] = {
        { "Mix", 100.0f, 0.0f, 100.0f, 100.0f, "%" },
        { "Width", 0.5f, 0.0f, 1.0f, 0.5f, "" },
        { "Min Freq", 20.0f, 20.0f, 20000.0f, 200.0f, "Hz" },
        { "Max Freq", 20000.0f, 20.0f, 20000.0f, 8000.0f, "Hz" },
    };

    ASSERT_EQ (stereoizer.getNumParams(), 4);
    ASSERT_EQ (stereoizer.getParameters().size(), 4);

    for (int i = 0; i < 4; ++i)
    {
        auto* p = stereoizer.getControlParameter (i);
        const auto& e = expected[i];
        EXPECT_EQ (p->getName(), e.name);
        EXPECT_NEAR (p->getParamValue(), e.value, 0.01f * e.highest) << e.name;
        EXPECT_NEAR (p->getCurrentRange().start, e.lowest, 1e-3f) << e.name;
        EXPECT_NEAR (p->getCurrentRange().end, e.highest, 1e-3f) << e.name;
        EXPECT_NEAR (p->getMaxRange().start + p->getDefaultProportion() * (p->getMaxRange().end - p->getMaxRange().start),
                     e.defaultValue, 1e-3f * e.highest) << e.name;
        EXPECT_EQ (p->getUnits(), e.units) << e.name;
    }

    EXPECT_EQ (stereoizer.getControlParameter (StereoizerProcessor::mixIndex)->getParam(), stereoizer.mixParam.getParam());
    EXPECT_EQ (stereoizer.getName(), "Stereoizer");
    EXPECT_EQ (stereoizer.pluginId, STEREOIZER_TYPE);
}

TEST (Stereoizer, TheBlockGivesBackItsInput)
{
    StereoizerProcessor stereoizer;
    stereoizer.prepareToPlay (48000.0, 256);
    stereoizer.getControlParameter (StereoizerProcessor::widthIndex)->setValue (1.0f);

    juce::MidiBuffer midi;
    for (int block = 0; block < 3; ++block)
    {
        juce::AudioBuffer<float> b (2, 256), original (2, 256);
        for (int i = 0; i < 256; ++i)
        {
            original.setSample (0, i, 0.3f * (float) std::sin (0.05 * i));
            original.setSample (1, i, -0.2f * (float) std::cos (0.03 * i));
        }
        b.makeCopyOf (original);
        stereoizer.processBlock_internal (b, midi);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (b.getSample (c, i), original.getSample (c, i));
    }
}
