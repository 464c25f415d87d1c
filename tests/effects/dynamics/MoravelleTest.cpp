#include "effects/dynamics/MoravelleAP.h"
#include "framework/InternalPluginType.h"

#include "dsp/EffectTestSupport.h"
#include "dsp/FFTTestSupport.h"
#include "support/MessagePump.h"

namespace moravelleTest
{
namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 480;

    /** Replaces a bank's nodes by (in, out, curveType) triples and rebuilds its table. */
    void setCurve (MoravelleAP& m, int bank, std::initializer_list<std::tuple<float, float, int>> points)
    {
        {
            auto& nodes = m.getBank (bank);
            const juce::ScopedLock lock (nodes.getLock());
            nodes.clear();
            for (const auto& [in, out, type] : points)
            {
                auto* node = nodes.add (new MoravelleAP::ControlNode());
                node->in_dB.setParamValue (in);
                node->out_dB.setParamValue (out);
                node->curveType = type;
            }
        }
        m.rebuildGainTable (bank);
    }

    /** RMS in dB of the last quarter of channel 0. */
    double tailLevel (const juce::AudioBuffer<float>& b)
    {
        const auto n = b.getNumSamples() / 4;
        return effecttest::dB (b.getRMSLevel (0, b.getNumSamples() - n, n));
    }

    /** A 12 kHz sine at 48 kHz: every four samples 0, a, 0, -a, so a detector window of four
        samples sees a steady RMS and peak. */
    juce::AudioBuffer<float> steadySine (double amplitudeDb, int numSamples)
    {
        return effecttest::tones ({ 12000.0 }, juce::Decibels::decibelsToGain (amplitudeDb), numSamples, rate);
    }

    std::unique_ptr<MoravelleAP> prepared()
    {
        auto m = std::make_unique<MoravelleAP>();
        m->bandOnly = true;   // the curve's band alone: the outer bands carry a little of 12 kHz
        m->prepareToPlay (rate, blockSize);
        return m;
    }

    struct DeviceAt48k
    {
        DeviceAt48k()  { transport.shared->setDeviceSetup (rate, blockSize); }
        ffttest::SharedTransport transport;
    };
}

TEST (Moravelle, ANewProcessorHasItsThreeNodesAndStartingValues)
{
    auto p = InternalPlugin::CreatePluginInstance (MORAVELLE_TYPE);
    ASSERT_NE (p, nullptr);
    auto& m = dynamic_cast<MoravelleAP&> (*p);
    EXPECT_EQ (m.getName(), "Moravelle");
    EXPECT_EQ (m.pluginId, 19);
    EXPECT_EQ (m.getParameters().size(), 14);

    for (const auto bank : { MoravelleAP::bankA, MoravelleAP::bankB })
    {
        const std::pair<float, float> expected[] { { -60.0f, -60.0f }, { -40.0f, -20.0f }, { 0.0f, -3.0f } };
        ASSERT_EQ (m.getBank (bank).size(), 3);
        for (int i = 0; i < 3; ++i)
        {
            const auto* node = m.getBank (bank)[i];
            EXPECT_FLOAT_EQ (node->in_dB.getParamValue(), expected[i].first);
            EXPECT_FLOAT_EQ (node->out_dB.getParamValue(), expected[i].second);
            EXPECT_EQ (node->curveType, 1);
            EXPECT_EQ (node->curve_x, 0.5f);
            EXPECT_EQ (node->curve_y, 0.5f);
            EXPECT_EQ (node->in_dB.getId().toString(), "in_dB");
        }
    }

    auto* usePeak = m.getControlParameter (MoravelleAP::usePeakIndex);
    EXPECT_EQ (usePeak->getParamValue(), 0.0f);
    EXPECT_EQ (usePeak->getDefaultProportion(), 1.0f);
    EXPECT_EQ (m.mixParam.getParamValue(), 100.0f);

    // The tables follow the starting curve from the start, as in a copy restored from its scene:
    // a session saved from a new processor sounds as it did.
    const auto copy = effecttest::restoredCopy (m, MORAVELLE_TYPE);
    const auto& restored = dynamic_cast<MoravelleAP&> (*copy);
    for (const auto db : { -50.0f, -30.0f, -10.0f })
    {
        const auto level = juce::Decibels::decibelsToGain (db);
        EXPECT_NEAR (m.getGainTargetFor (level, 0.0f), restored.getGainTargetFor (level, 0.0f), 1.0e-3f) << db;
    }
    EXPECT_GT (std::abs (m.getGainTargetFor (juce::Decibels::decibelsToGain (-30.0f), 0.0f) - 30.0f), 1.0f);
}

TEST (Moravelle, TheCurveSetsTheOutputLevelWhateverTheInput)
{
    DeviceAt48k device;

    // A flat curve at -20 dB: every input level comes out at -20 dB.
    for (const auto inputDb : { -40.0, -25.0, -8.0 })
    {
        auto m = prepared();
        setCurve (*m, MoravelleAP::bankA, { { -60.0f, -20.0f, 0 }, { 0.0f, -20.0f, 0 } });
        const auto out = effecttest::render (*m, steadySine (inputDb, 24000), blockSize);
        EXPECT_NEAR (tailLevel (out), -20.0, 0.25) << inputDb;
    }

    // A straight curve of slope 1/2 above -30 dB: a compressor of 2:1.
    auto m = prepared();
    setCurve (*m, MoravelleAP::bankA, { { -60.0f, -60.0f, 0 }, { -30.0f, -30.0f, 0 }, { 0.0f, -15.0f, 0 } });
    const auto quiet = tailLevel (effecttest::render (*m, steadySine (-40.0, 24000), blockSize));
    const auto loud = tailLevel (effecttest::render (*m, steadySine (-10.0, 24000), blockSize));
    EXPECT_GT (loud, quiet);
    const auto curveAt = [] (double inDb) { return inDb < -30.0 ? inDb : -30.0 + (inDb + 30.0) / 2.0; };
    // Both ends sit on the curve for the level the detector saw, which differs from the input
    // only by the band filters' small loss at 12 kHz: the same for both.
    const auto loss = quiet - curveAt (-40.0);
    EXPECT_NEAR (loud, curveAt (-10.0 + loss), 0.3);
}

TEST (Moravelle, BankChoiceAndMorph)
{
    DeviceAt48k device;

    struct Case { bool morphOn; float morph; bool bankB; double expected; };
    const Case cases[] { { false, 0.0f, false, -20.0 }, { false, 0.0f, true, -40.0 },
                         { true, 50.0f, false, -30.0 }, { true, 100.0f, false, -40.0 }, { true, 0.0f, true, -20.0 } };

    for (const auto& c : cases)
    {
        auto m = prepared();
        setCurve (*m, MoravelleAP::bankA, { { -60.0f, -20.0f, 0 }, { 0.0f, -20.0f, 0 } });
        setCurve (*m, MoravelleAP::bankB, { { -60.0f, -40.0f, 0 }, { 0.0f, -40.0f, 0 } });
        m->setMorphEnabled (c.morphOn);
        m->setBankBSelected (c.bankB);
        m->getControlParameter (MoravelleAP::morphIndex)->setParamValue (c.morph);

        EXPECT_EQ (m->getControlParameter (MoravelleAP::morphIndex)->isEnabled(), c.morphOn);
        const auto out = effecttest::render (*m, steadySine (-30.0, 24000), blockSize);
        EXPECT_NEAR (tailLevel (out), c.expected, 0.25) << c.morphOn << " " << c.morph << " " << c.bankB;
    }
}

TEST (Moravelle, SwitchedOffTheBlockIsUntouchedAndNothingIsFed)
{
    DeviceAt48k device;
    auto m = prepared();
    m->enabledParam.setParamValue (0.0f);

    const auto input = steadySine (-10.0, 4800);
    auto block = input;
    juce::MidiBuffer midi;
    m->processBlock_internal (block, midi);

    for (int i = 0; i < input.getNumSamples(); ++i)
        ASSERT_EQ (block.getSample (0, i), input.getSample (0, i));
    for (auto* q : { &m->inputLevelQueue, &m->envelopeQueue, &m->gainQueue })
        EXPECT_EQ ((*q)->getNumReady(), 0);
    EXPECT_EQ (m->getInputAnalyser().getNumReadyInQueue(), 0);
}

TEST (Moravelle, HistoriesRunWithTheTransportAndTheDetectorTrailAlways)
{
    DeviceAt48k device;

    for (const auto playing : { false, true })
    {
        device.transport.head.info.setIsPlaying (playing);
        device.transport.apply();

        auto m = prepared();
        effecttest::render (*m, steadySine (-20.0, 4800), blockSize);

        for (auto* q : { &m->inputLevelQueue, &m->outputLevelQueue, &m->detectorLevelQueue, &m->levelAfterGainQueue, &m->gainQueue })
            EXPECT_EQ ((*q)->getNumReady() > 0, playing);

        // 600 values a second at 48 kHz: a detector period of 80 samples, every 20th step.
        EXPECT_EQ (m->envelopeQueue->getNumReady(), 4800 / 20);
        EXPECT_EQ (m->envelopeAfterGainQueue->getNumReady(), 4800 / 20);
        if (playing)
        {
            EXPECT_EQ (m->gainQueue->getNumReady(), 4800 / 80);
            EXPECT_EQ (m->inputLevelQueue->getNumReady(), 4800 / 160);
        }
    }
}

TEST (Moravelle, CrossoversKeepApart)
{
    DeviceAt48k device;
    MoravelleAP m;
    auto* lo = m.getControlParameter (MoravelleAP::loCrossoverIndex);
    auto* hi = m.getControlParameter (MoravelleAP::hiCrossoverIndex);

    hi->setValueNotifyingHost (0.6f);
    lo->setValueNotifyingHost (0.8f);
    EXPECT_NEAR (lo->getValue(), 0.59f, 1.0e-4f);

    lo->setValueNotifyingHost (0.3f);
    hi->setValueNotifyingHost (0.1f);
    EXPECT_NEAR (hi->getValue(), 0.31f, 1.0e-4f);
}

TEST (Moravelle, CurveEvaluation)
{
    MoravelleAP m;

    // The starting bank: curved segments through their nodes, clamped outside them.
    EXPECT_FLOAT_EQ (m.getValueAt (0.0f, MoravelleAP::bankA), 0.0f);
    EXPECT_NEAR (m.getValueAt (1.0f / 3.0f, MoravelleAP::bankA), 40.0f / 60.0f, 1.0e-6f);
    EXPECT_NEAR (m.getValueAt (1.0f, MoravelleAP::bankA), 57.0f / 60.0f, 1.0e-6f);
    // Halfway along a curved segment with the handle at 0.5 is halfway up.
    EXPECT_NEAR (m.getValueAt (2.0f / 3.0f, MoravelleAP::bankA), (40.0f + 57.0f) / 120.0f, 1.0e-5f);

    // A handle at 0 bends the segment down: t² at the middle.
    m.getBank (MoravelleAP::bankA)[1]->curve_y = 0.0f;
    EXPECT_NEAR (m.getValueAt (2.0f / 3.0f, MoravelleAP::bankA), (40.0f + 0.25f * 17.0f) / 60.0f, 1.0e-5f);

    // A bank without nodes changes no level.
    m.getBank (MoravelleAP::bankB).clear();
    EXPECT_FLOAT_EQ (m.getValueAt (0.3f, MoravelleAP::bankB), 0.3f);
    m.rebuildGainTable (MoravelleAP::bankB);
    EXPECT_NEAR (m.getGainTargetFor (juce::Decibels::decibelsToGain (-24.0f), 1.0f), 0.0f, 1.0e-3f);

    // Table entries outside the table are ignored, never grown into.
    m.setGainResponse (MoravelleAP::bankA, MoravelleAP::tableSize + 5, 12.0f);
    m.setGainResponse (MoravelleAP::bankA, -1, 12.0f);
    m.setGainResponse (MoravelleAP::bankA, 7, 12.0f);
    EXPECT_EQ (m.getGainResponse (MoravelleAP::bankA, 7), -12.0f);
}

TEST (Moravelle, ScenesKeepBothBanksExactly)
{
    MoravelleAP original;
    setCurve (original, MoravelleAP::bankA, { { -60.0f, -50.0f, 1 }, { -45.0f, -30.0f, 0 }, { -30.0f, -25.0f, 1 },
                                              { -12.0f, -10.0f, 7 }, { 0.0f, -6.0f, 1 } });
    original.getBank (MoravelleAP::bankA)[2]->curve_x = 0.2f;
    original.getBank (MoravelleAP::bankA)[2]->curve_y = 0.9f;
    original.getBank (MoravelleAP::bankA)[1]->active = true;
    original.rebuildGainTable (MoravelleAP::bankA);
    setCurve (original, MoravelleAP::bankB, { { 0.0f, -1.0f, 0 }, { -60.0f, -60.0f, 1 } });   // kept in stored order
    original.bandOnly = true;
    original.midCompBy = 1;
    original.sideCompBy = 1;
    original.useMidSideMode = true;
    original.getLimiter().threshold = -2.0f;

    // Saved over a tree that held eight nodes: the extra children stay, and are not read.
    juce::ValueTree scene ("scene");
    for (int i = 0; i < 8; ++i)
        scene.getOrCreateChildWithName ("cntl" + juce::String (i), nullptr).setProperty ("curve_x", 0.77f, nullptr);
    original.saveScene (scene);
    EXPECT_EQ ((int) scene["numCntlPoints"], 5);
    EXPECT_EQ ((int) scene["numCntlPointsB"], 2);
    EXPECT_TRUE (scene.getChildWithName ("cntl7").isValid());
    EXPECT_TRUE (scene.getChildWithName ("cntlB1").isValid());

    MoravelleAP copy;
    copy.loadScene (scene);

    for (const auto bank : { MoravelleAP::bankA, MoravelleAP::bankB })
    {
        auto& a = original.getBank (bank);
        auto& b = copy.getBank (bank);
        ASSERT_EQ (a.size(), b.size());
        for (int i = 0; i < a.size(); ++i)
        {
            EXPECT_EQ (b[i]->in_dB.getParamValue(), a[i]->in_dB.getParamValue());
            EXPECT_EQ (b[i]->out_dB.getParamValue(), a[i]->out_dB.getParamValue());
            EXPECT_EQ (b[i]->curveType, a[i]->curveType);
            EXPECT_EQ (b[i]->curve_x, a[i]->curve_x);
            EXPECT_EQ (b[i]->curve_y, a[i]->curve_y);
            EXPECT_EQ (b[i]->active, a[i]->active);
        }
        for (int i = 0; i < MoravelleAP::tableSize; i += 37)
            EXPECT_NEAR (copy.getGainResponse (bank, i), original.getGainResponse (bank, i), 1.0e-4f);
    }

    EXPECT_TRUE (copy.bandOnly.load());
    EXPECT_EQ (copy.midCompBy.load(), 1);
    EXPECT_EQ (copy.sideCompBy.load(), 1);
    EXPECT_TRUE (copy.useMidSideMode.load());
    EXPECT_EQ (copy.getLimiter().threshold.load(), -2.0f);

    // Without a count a bank stays as it was; a count of 0 empties it; an absurd one is capped.
    juce::ValueTree partial ("scene");
    partial.setProperty ("numCntlPoints", 0, nullptr);
    copy.loadScene (partial);
    EXPECT_EQ (copy.getBank (MoravelleAP::bankA).size(), 0);
    EXPECT_EQ (copy.getBank (MoravelleAP::bankB).size(), 2);
    EXPECT_NEAR (copy.getGainTargetFor (0.1f, 0.0f), 0.0f, 1.0e-3f);

    juce::ValueTree hostile ("scene");
    hostile.setProperty ("numCntlPointsB", 2000000000, nullptr);
    copy.loadScene (hostile);
    EXPECT_EQ (copy.getBank (MoravelleAP::bankB).size(), MoravelleAP::maxNodes);
}

TEST (Moravelle, RoundTripThroughTheFramework)
{
    DeviceAt48k device;
    MoravelleAP original;
    setCurve (original, MoravelleAP::bankA, { { -60.0f, -60.0f, 0 }, { -30.0f, -28.0f, 1 }, { 0.0f, -10.0f, 1 } });
    original.getControlParameter (MoravelleAP::loCrossoverIndex)->setParamValue (150.0f);
    original.getControlParameter (MoravelleAP::hiCrossoverIndex)->setParamValue (6000.0f);
    original.getControlParameter (MoravelleAP::driveIndex)->setParamValue (6.0f);
    original.getControlParameter (MoravelleAP::autoReleaseIndex)->setParamValue (1.0f);
    effecttest::checkRoundTripAndRendering (original, MORAVELLE_TYPE, rate, blockSize);
}

} // namespace moravelleTest
