#include "FrameworkTestProcessors.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace idleParameterPassTest
{
using namespace lumenara::test;

namespace
{
    /** A master whose sound is its input times "Amount" / 10 as the block applied it. */
    struct AmountGain : ScaleProcessor
    {
        AmountGain() { setAsMasterProcessor (true); }

        void processBlock_internal (juce::AudioBuffer<float>& b, juce::MidiBuffer&) override
        {
            b.applyGain (getControlParameter (0)->getParamValue() / 10.0f);
        }
    };

    /** A modulator that holds one output. */
    struct ConstantMod : AutoMod
    {
        explicit ConstantMod (float v) : value (v) { modType = META; }

        void processAutomation (const ModState::Ptr& state) override
        {
            state->setNumOutputs (state->numSamples);
            std::fill (state->outputs.begin(), state->outputs.end(), value);
            updateQueue (state);
        }

        float value;
    };

    /** What one block played: the gain of a constant 0.5. */
    float playBlock (InternalPlugin& p, juce::MidiBuffer midi = {}, int frames = 256)
    {
        auto b = constantBuffer (2, frames, 0.5f);
        p.processBlock (b, midi);
        return b.getSample (0, frames / 2) / 0.5f;
    }

    /** A master that has played long enough to be idle: past its fade-in, with a modulator in
        its first slot (output 0.4) that no parameter takes yet, "Amount" at 2 with its
        modulation switched on. */
    struct IdleMaster
    {
        IdleMaster()
        {
            p.prepareToPlay (44100.0, 256);
            loaded = waitUntilLoaded (p);
            p.mods.modify ([] (auto& slots) { slots.clear(); slots.push_back (AutoMod::Ptr (new ConstantMod (0.4f))); });
            amount().setParamValue (2.0f);
            amount().setModulationOn (true);
            for (int i = 0; i < 20; ++i)
                playBlock (p);
        }

        ~IdleMaster()
        {
            // A parameter's inversion and learnt controls outlive the instance in the
            // per-plugin settings, which the next instance of the test would read.
            amount().setInverted (false);
            amount().clearMap();
        }

        MidiParam& amount() { return *p.getControlParameter (0); }

        AmountGain p;
        bool loaded = false;
    };

    juce::MemoryBlock stateWithAmount (float plain, bool asHostState)
    {
        AmountGain source;
        source.getControlParameter (0)->setParamValue (plain);
        juce::MemoryBlock block;
        if (asHostState)
        {
            source.getStateInformation (block);
            return block;
        }

        juce::MemoryOutputStream out (block, false);
        source.SaveVar (false).writeToStream (out);
        return block;
    }
}

TEST (IdleParameterPass, EveryWayAValueChangesIsPlayedInTheVeryNextBlock)
{
    struct Case
    {
        const char* what;
        std::function<void (IdleMaster&)> change;
        float played;   // the gain the next block plays
    };

    const std::vector<Case> cases {
        { "host automation", [] (IdleMaster& m) { m.amount().setValue (0.7f); }, 0.7f },
        { "modulation amount", [] (IdleMaster& m) { m.amount().getParam()->setModScalar (0, 0.5f); }, 0.4f },
        { "range", [] (IdleMaster& m) { m.amount().getParam()->setMaxRange (0.0f, 5.0f); }, 0.1f },
        { "inversion", [] (IdleMaster& m) { m.amount().setInverted (true); }, 0.8f },
        { "saved state", [] (IdleMaster& m)
            {
                const auto state = stateWithAmount (6.0f, true);
                m.p.setStateInformation (state.getData(), (int) state.getSize());
                ASSERT_TRUE (waitUntilLoaded (m.p));
            }, 0.6f },
        { "preset", [] (IdleMaster& m)
            {
                const auto preset = stateWithAmount (9.0f, false);
                m.p.setStateFromData (preset.getData(), (int) preset.getSize(), false);
                ASSERT_TRUE (waitUntilLoaded (m.p));
            }, 0.9f },
    };

    for (const auto& c : cases)
    {
        IdleMaster m;
        ASSERT_TRUE (m.loaded);
        ASSERT_NEAR (playBlock (m.p), 0.2f, 1e-5f) << c.what;
        c.change (m);
        EXPECT_NEAR (playBlock (m.p), c.played, 1e-4f) << c.what;
    }
}

TEST (IdleParameterPass, ALearntControllerIsPlayedInItsBlockAndStaysAfterIt)
{
    IdleMaster m;
    ASSERT_TRUE (m.loaded);
    m.amount().mapNextMidi();

    juce::MidiBuffer learn;
    learn.addEvent (juce::MidiMessage::controllerEvent (1, 20, 0), 0);
    playBlock (m.p, learn);
    ASSERT_TRUE (m.amount().isMappedToMidi());
    for (int i = 0; i < 5; ++i)
        playBlock (m.p);

    juce::MidiBuffer move;
    move.addEvent (juce::MidiMessage::controllerEvent (1, 20, 127), 0);
    playBlock (m.p, move);
    EXPECT_NEAR (playBlock (m.p), 1.0f, 1e-4f);
    EXPECT_NEAR (playBlock (m.p), 1.0f, 1e-4f);
}

TEST (IdleParameterPass, ModulationAddedAfterThePassIsShownOnceThenCleared)
{
    // Voices add to a value's modulation after the master's pass: the next control block
    // shows it on the displays and starts the value afresh, and the one after shows nothing
    // again.
    IdleMaster m;
    ASSERT_TRUE (m.loaded);
    auto& other = *m.p.getControlParameter (1)->getParam();

    other.addToModTotal (0.25f);
    playBlock (m.p, {}, ControlGrid::frames);
    EXPECT_EQ (other.getVisualModValue(), 0.25f);
    EXPECT_EQ (other.getModTotal(), 0.0f);

    playBlock (m.p, {}, ControlGrid::frames);
    EXPECT_EQ (other.getVisualModValue(), 0.0f);

    // A modulation amount taken away again: the displays go back to nothing too.
    m.amount().getParam()->setModScalar (0, 0.5f);
    playBlock (m.p);
    playBlock (m.p);
    EXPECT_GT (m.amount().getVisualModValue(), 0.0f);
    m.amount().getParam()->setModScalar (0, 0.0f);
    EXPECT_NEAR (playBlock (m.p), 0.2f, 1e-5f);
    playBlock (m.p);
    playBlock (m.p);
    EXPECT_EQ (m.amount().getVisualModValue(), 0.0f);
}

TEST (IdleParameterPass, AReportWaitingForABlockGoesOutInTheNextOne)
{
    struct Reports : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float v) override { seen.push_back ({ index, v }); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        std::vector<std::pair<int, float>> seen;
    };

    IdleMaster m;
    ASSERT_TRUE (m.loaded);
    m.amount().setReportsFromBlocks (true);
    m.amount().getParam()->setIntegerOnly (true);
    playBlock (m.p);
    playBlock (m.p);

    Reports reports;
    m.p.addListener (&reports);

    // 3.33 is kept as 3: the host hears of the 3 from the next block.
    m.amount().updateValue (0.333f, true, 0.0);
    playBlock (m.p);
    m.p.removeListener (&reports);

    ASSERT_FALSE (reports.seen.empty());
    EXPECT_NEAR (reports.seen.back().second, 0.3f, 1e-5f);
}
}
