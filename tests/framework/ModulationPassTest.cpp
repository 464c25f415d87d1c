#include "FrameworkTestProcessors.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

namespace modulationPassTest
{
using namespace lumenara::test;

namespace
{
    /** A modulator that outputs a fixed value and records its input. */
    struct ConstantMod : AutoMod
    {
        explicit ConstantMod (float v) : value (v) { modType = META; }

        void processAutomation (const ModState::Ptr& state) override
        {
            if (! shouldRun())
                return;
            lastInput = state->inputValue;
            state->setNumOutputs (state->numSamples);
            std::fill (state->outputs.begin(), state->outputs.end(), value);
            updateQueue (state);
        }

        float value;
        float lastInput = -1.0f;
    };

    juce::ReferenceCountedObjectPtr<ConstantMod> install (InternalPlugin& p, float value)
    {
        juce::ReferenceCountedObjectPtr<ConstantMod> mod (new ConstantMod (value));
        p.mods.modify ([&] (auto& slots) { slots.clear(); slots.push_back (mod); });
        return mod;
    }

    /** A modulator whose output at each frame is the frame's index / 1000. Asked for its last
        output only, it leaves every other frame not a number, so that whoever reads those
        shows it. It can set an amount while it runs, as an editor may between the modulators
        and the parameters of a block. */
    struct FrameIndexMod : AutoMod
    {
        FrameIndexMod() { modType = META; }

        void processAutomation (const ModState::Ptr& state) override
        {
            state->setNumOutputs (state->numSamples);
            askedForLastOnly.push_back (state->lastOutputOnly);

            for (int i = 0; i < state->numSamples; ++i)
                state->outputs[(size_t) i] = state->lastOutputOnly && i < state->numSamples - 1
                                           ? std::numeric_limits<float>::quiet_NaN() : (float) i / 1000.0f;

            if (auto* p = std::exchange (amountToSet, nullptr))
                p->getParam()->setModScalar (0, 0.5f);
        }

        std::vector<bool> askedForLastOnly;
        MidiParam* amountToSet = nullptr;
    };

    /** A processor whose sound reads only its first parameter's modulation frame by frame. */
    struct FramesOfTheFirstOnly : ScaleProcessor
    {
        bool readsModulationFrames (const MidiParam& p) const noexcept override { return &p == getControlParameter (0); }
    };

    /** A master of the framework with four known presets to step through. */
    struct SteppingProcessor : ScaleProcessor
    {
        SteppingProcessor()
        {
            presetNames = { "A", "B", "C", "D" };
        }
    };
}

TEST (ModulationPass, AmountTimesOutputMovesOnlySwitchedOnParameters)
{
    ScaleProcessor p;
    p.prepareToPlay (44100.0, 256);
    install (p, 0.4f);

    auto* param = p.getControlParameter (0);    // 0..10
    param->setParamValue (2.0f);
    param->getParam()->setModScalar (0, 0.5f);

    p.runsModulators = true;
    runBlocks (p, 1, 256);
    EXPECT_NEAR (param->getParamValue(), 2.0f, 1e-5);          // modulation switch off

    // One control block: its modulation total and its frames.
    param->setModulationOn (true);
    runBlocks (p, 1, ControlGrid::frames);
    EXPECT_NEAR (param->getParamValue(), 4.0f, 1e-4);          // (0.2 + 0.5 × 0.4) × 10
    EXPECT_NEAR (param->getParam()->getModTotal(), 0.2f, 1e-6);
    EXPECT_NEAR (param->getParam()->getModBuffer()[ControlGrid::frames - 1], 0.2f, 1e-6);

    p.getMod (0)->enabled = false;
    runBlocks (p, 1, 256);
    EXPECT_NEAR (param->getParamValue(), 2.0f, 1e-5);
}

TEST (ModulationPass, AModulatorGivesEveryFrameOnlyWhileAParameterReadFrameByFrameTakesIt)
{
    FramesOfTheFirstOnly p;
    p.prepareToPlay (44100.0, 256);
    p.runsModulators = true;
    juce::ReferenceCountedObjectPtr<FrameIndexMod> mod (new FrameIndexMod());
    p.mods.modify ([&] (auto& slots) { slots.clear(); slots.push_back (mod); });

    auto* framewise = p.getControlParameter (0);
    auto* totalOnly = p.getControlParameter (1);
    framewise->setModulationOn (true);
    totalOnly->setModulationOn (true);

    // One control block at a time, whose frames the modulator gives: frame i is i / 1000.
    constexpr int frames = ControlGrid::frames;
    constexpr float last = (float) (frames - 1) / 1000.0f;
    const auto frame = [] (MidiParam* param, int i) { return param->getParam()->readModBuffer()[i]; };
    const auto block = [&]
    {
        // The master starts every value's block; this processor is not one.
        for (auto* param : { framewise, totalOnly })
            param->getParam()->clearModBuffer (frames);
        runBlocks (p, 1, frames);
        return mod->askedForLastOnly.back();
    };

    // Only a parameter whose total counts: the last output does, and no frame is written.
    totalOnly->getParam()->setModScalar (0, 0.5f);
    EXPECT_TRUE (block());
    EXPECT_NEAR (totalOnly->getParam()->getModTotal(), 0.5f * last, 1e-6f);
    EXPECT_EQ (frame (totalOnly, 10), 0.0f);

    // A parameter read frame by frame takes every frame from the next block on, and gives
    // them up again when its amount goes.
    framewise->getParam()->setModScalar (0, 0.5f);
    EXPECT_FALSE (block());
    EXPECT_NEAR (frame (framewise, 10), 0.005f, 1e-6f);
    framewise->getParam()->setModScalar (0, 0.0f);
    EXPECT_TRUE (block());

    // Nor does switching its modulation off and on again leave it without frames.
    framewise->getParam()->setModScalar (0, 0.5f);
    framewise->setModulationOn (false);
    EXPECT_TRUE (block());
    framewise->setModulationOn (true);
    EXPECT_FALSE (block());
    EXPECT_NEAR (frame (framewise, 10), 0.005f, 1e-6f);

    // An amount that comes while the modulators run: that block holds the last output on
    // every frame rather than frames never computed, and the next has every frame again.
    framewise->getParam()->setModScalar (0, 0.0f);
    EXPECT_TRUE (block());
    mod->amountToSet = framewise;
    EXPECT_TRUE (block());
    EXPECT_NEAR (frame (framewise, 0), 0.5f * last, 1e-6f);
    EXPECT_NEAR (frame (framewise, frames - 1), 0.5f * last, 1e-6f);
    EXPECT_FALSE (block());
    EXPECT_NEAR (frame (framewise, 10), 0.005f, 1e-6f);
}

TEST (ModulationPass, AProcessorThatIsNeitherMasterNorInASlotEvaluatesNothing)
{
    ScaleProcessor p;
    p.prepareToPlay (44100.0, 256);
    auto mod = install (p, 0.4f);
    runBlocks (p, 1, 256);
    EXPECT_EQ (mod->lastInput, -1.0f);
}

TEST (ModulationPass, GlobalStatesGetTheInputLevelOrTheHeldNotes)
{
    ScaleProcessor effect;
    effect.prepareToPlay (44100.0, 256);
    effect.runsModulators = true;
    auto mod = install (effect, 0.0f);
    runBlocks (effect, 20, 256, 0.5f);                         // past the input stage's first ramp
    EXPECT_NEAR (mod->lastInput, 0.5f, 0.02f);                 // RMS of the first channel

    // An instrument (no input bus) gets 1 while a note is held on any channel, else 0.
    struct Instrument : InternalPlugin
    {
        Instrument() : InternalPlugin (BusesProperties().withOutput ("Out", juce::AudioChannelSet::stereo(), true)) {}
        void prepareToPlay_internal (double, int) override {}
        void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        juce::Component* createNativeUI() override { return nullptr; }
    };

    Instrument synth;
    ASSERT_EQ (synth.getTotalNumInputChannels(), 0);
    synth.prepareToPlay (44100.0, 256);
    synth.runsModulators = true;
    auto m = install (synth, 0.0f);

    juce::AudioBuffer<float> b (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (9, 40, 1.0f), 0);
    synth.processBlock (b, midi);
    EXPECT_EQ (m->lastInput, 1.0f);

    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOff (9, 40), 0);
    synth.processBlock (b, midi);
    EXPECT_EQ (m->lastInput, 0.0f);
}

TEST (ModulationPass, ProgramChangesStepPresetsAndTheMonitorSeesEveryMessage)
{
    SteppingProcessor p;
    p.setAsMasterProcessor (true);
    p.prepareToPlay (44100.0, 256);
    ASSERT_TRUE (waitUntilLoaded (p));

    // Preset files for the names, so that a step really loads one.
    for (auto name : p.presetNames)
    {
        p.metaTree.setProperty ("name", name, nullptr);
        p.saveCurrentPreset();
    }
    p.metaTree.setProperty ("name", "A", nullptr);

    auto send = [&] (int program)
    {
        juce::AudioBuffer<float> b (2, 256);
        b.clear();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::programChange (1, program), 0);
        p.processBlock (b, midi);
        pumpMessages (20);
        waitUntilLoaded (p);
    };

    const auto before = p.sharedData->midiMonitor.getWritePosition();
    send (5);   // the reference
    EXPECT_EQ (p.getCurrentPresetName(), "A");
    send (6);   // +1: next
    EXPECT_EQ (p.getCurrentPresetName(), "B");
    send (20);  // +14: nothing
    EXPECT_EQ (p.getCurrentPresetName(), "B");
    send (12);  // -8: previous
    EXPECT_EQ (p.getCurrentPresetName(), "A");
    EXPECT_EQ (p.lastProgramNumber, 12);
    EXPECT_EQ ((p.sharedData->midiMonitor.getWritePosition() - before + MidiMonitor::size) % MidiMonitor::size, 4);
    EXPECT_TRUE (p.sharedData->midiMonitor.getMessages().getLast().isProgramChange());
}

} // namespace modulationPassTest
