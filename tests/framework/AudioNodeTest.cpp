#include "framework/AudioNode.h"

#include <gtest/gtest.h>

#include <functional>

namespace audioNodeTest
{
namespace
{
    juce::AudioBuffer<float> constant (int channels, int n, float v)
    {
        juce::AudioBuffer<float> b (channels, n);
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill (b.getWritePointer (c), v, n);
        return b;
    }

    /** Runs blocks of 441 samples of 1.0 through the node and returns the last block. */
    juce::AudioBuffer<float> settle (AudioNode& node, int blocks, int channels = 2)
    {
        juce::AudioBuffer<float> b;
        for (int i = 0; i < blocks; ++i)
        {
            b = constant (channels, 441, 1.0f);
            node.processAudio (b);
        }
        return b;
    }
}

TEST (AudioNode, VolumeRampsOverOneHundredMilliseconds)
{
    AudioNode node ("out");
    auto b = settle (node, 11);
    EXPECT_FLOAT_EQ (b.getSample (0, 440), 1.0f);
    EXPECT_FLOAT_EQ (b.getSample (1, 440), 1.0f);

    node.volume.setParamValue (-6.0f);
    const auto target = std::pow (10.0f, -6.0f * 0.05f);

    // 4410 samples at 44100 Hz: ten blocks of 441 samples get there, not nine.
    b = settle (node, 9);
    EXPECT_GT (b.getSample (0, 440), target + 0.001f);
    b = settle (node, 1);
    EXPECT_NEAR (b.getSample (0, 440), target, 1e-3);
}

TEST (AudioNode, PanLawMuteAndTheQuietestVolume)
{
    AudioNode node ("in");
    const ViewFeed<AudioNode::Meters>::Attachment meters (node.getMeterFeed());
    node.pan.setParamValue (100.0f);               // hard right: p = 0.99
    auto b = settle (node, 12);
    EXPECT_NEAR (b.getSample (0, 440), std::pow (10.0f, (6.0f - 3.0f / 0.01f) * 0.05f), 1e-6);
    EXPECT_NEAR (b.getSample (1, 440), std::pow (10.0f, (6.0f - 3.0f / 0.99f) * 0.05f), 1e-4);

    node.pan.setParamValue (0.0f);
    node.volume.setParamValue (-80.0f);
    b = settle (node, 12);
    EXPECT_NEAR (b.getSample (0, 440), 1e-4f, 1e-7);

    node.mute.setParamValue (1.0f);
    b = settle (node, 25);                         // the ramp, then a whole meter window of silence
    EXPECT_EQ (b.getSample (0, 440), 0.0f);
    EXPECT_NEAR (node.getOutputLevel (0), 0.0f, 1e-6f);
}

TEST (AudioNode, ASettingChangedAfterBlocksThatKeptTheirSettingsMovesTheGains)
{
    const auto db = [] (float d) { return std::pow (10.0f, d * 0.05f); };

    struct Case
    {
        const char* setting;
        std::function<void (AudioNode&)> change;
        float left, right;
    };

    const Case cases[] = {
        { "volume", [] (AudioNode& n) { n.volume.setParamValue (-6.0f); }, db (-6.0f), db (-6.0f) },
        { "pan",    [] (AudioNode& n) { n.pan.setParamValue (100.0f); },    db (6.0f - 3.0f / 0.01f), db (6.0f - 3.0f / 0.99f) },
        { "mute",   [] (AudioNode& n) { n.mute.setParamValue (1.0f); },     0.0f, 0.0f },
        { "scale",  [] (AudioNode& n) { n.scaleVolumeTarget (0.5f); },      0.5f, 0.5f },
    };

    for (const auto& c : cases)
    {
        AudioNode node ("out");
        settle (node, 12);                         // unity, the same settings block after block
        c.change (node);
        const auto b = settle (node, 12);
        EXPECT_NEAR (b.getSample (0, 440), c.left, 1e-4f) << c.setting;
        EXPECT_NEAR (b.getSample (1, 440), c.right, 1e-4f) << c.setting;
    }
}

TEST (AudioNode, MonoBuffersAndAnUnpreparedDeviceAreHandled)
{
    AudioNode node ("in");
    const ViewFeed<AudioNode::Scopes>::Attachment scopes (node.getScopeFeed());
    auto mono = settle (node, 12, 1);
    EXPECT_FLOAT_EQ (mono.getSample (0, 100), 1.0f);
    EXPECT_EQ (scopes->right.getNumReady(), 0);
    EXPECT_GT (scopes->left.getNumReady(), 0);

    node.sharedData->setDeviceSetup (0.0, 512);
    node.volume.setParamValue (-20.0f);
    auto b = constant (2, 64, 0.7f);
    node.processAudio (b);
    EXPECT_EQ (b.getSample (0, 63), 0.7f);
    node.sharedData->setDeviceSetup (44100.0, 512);
}

TEST (AudioNode, MetersReadTheLastHundredMillisecondsWhileAViewShowsThem)
{
    AudioNode node ("out");
    node.prepare (44100.0);
    settle (node, 12);                             // nobody looks: nothing is metered
    EXPECT_EQ (node.getMeterFeed().get(), nullptr);
    EXPECT_EQ (node.getPeakLevel (0), 0.0f);

    auto meters = std::make_unique<ViewFeed<AudioNode::Meters>::Attachment> (node.getMeterFeed());
    settle (node, 12);                             // past the first ramp
    auto b = settle (node, 10);                    // 4410 samples of 1.0
    EXPECT_NEAR (node.getOutputLevel (0), 1.0f, 1e-5);
    EXPECT_NEAR (node.getPeakLevel (-1), 1.0f, 1e-5);

    // A louder block counts at full size in the peak and as 1 in the RMS; then it leaves the window.
    auto loud = constant (2, 441, 3.0f);
    node.processAudio (loud);
    EXPECT_NEAR (node.getPeakLevel (1), 3.0f, 1e-5);
    EXPECT_NEAR (node.getOutputLevel (1), 1.0f, 1e-5);
    settle (node, 10);
    EXPECT_NEAR (node.getPeakLevel (1), 1.0f, 1e-5);
    EXPECT_EQ (node.getOutputLevel (5), 0.0f);

    // The meters go with the last view.
    meters.reset();
    EXPECT_EQ (node.getMeterFeed().get(), nullptr);
    EXPECT_EQ (node.getOutputLevel (0), 0.0f);
    settle (node, 1);
}

TEST (AudioNode, AMeteredNodeRestsOnSilenceAndItsMetersReadAsIfItHadProcessedIt)
{
    // Two nodes hear the same loud blocks and then silence: one processes the silence, the
    // other rests on it (the meters alone take it in). After each silent block, whether it
    // ends within the window, fills it, or comes long after the meters hold only zeros, both
    // read alike, channel by channel (a mono block meters its one channel).
    for (const auto channels : { 2, 1 })
    {
        AudioNode processed ("processed"), resting ("resting");
        std::vector<std::unique_ptr<ViewFeed<AudioNode::Meters>::Attachment>> views;

        for (auto* node : { &processed, &resting })
        {
            node->prepare (44100.0);
            views.push_back (std::make_unique<ViewFeed<AudioNode::Meters>::Attachment> (node->getMeterFeed()));
            settle (*node, 12, channels);
            auto loud = constant (channels, 300, 0.8f);
            node->processAudio (loud);
        }

        for (int block = 0; block < 40; ++block)
        {
            const auto n = block % 3 == 0 ? 512 : 97;
            auto silence = constant (channels, n, 0.0f);
            processed.processAudio (silence, block % 5 == 0);

            ASSERT_TRUE (resting.restsOnSilence (block % 5 == 0));
            resting.restFrames (n, channels);

            for (const auto c : { 0, 1, -1 })
            {
                ASSERT_EQ (resting.getOutputLevel (c), processed.getOutputLevel (c)) << channels << " channels, block " << block;
                ASSERT_EQ (resting.getPeakLevel (c), processed.getPeakLevel (c)) << channels << " channels, block " << block;
            }
        }

        EXPECT_EQ (resting.getPeakLevel (-1), 0.0f);

        // Sound after the rest is metered as ever.
        for (auto* node : { &processed, &resting })
        {
            auto loud = constant (channels, 100, 0.5f);
            node->processAudio (loud);
        }
        EXPECT_EQ (resting.getPeakLevel (0), 0.5f);
        EXPECT_EQ (resting.getOutputLevel (0), processed.getOutputLevel (0));
    }

    // A scope takes every sample: a node that feeds one never rests.
    AudioNode scoped ("scoped");
    scoped.prepare (44100.0);
    settle (scoped, 12);
    EXPECT_TRUE (scoped.restsOnSilence (true));
    const ViewFeed<AudioNode::Scopes>::Attachment scopes (scoped.getScopeFeed());
    EXPECT_FALSE (scoped.restsOnSilence (true));
}

} // namespace audioNodeTest
