#pragma once

#include "framework/MySharedData.h"
#include "modulation/AutoMod.h"
#include "modulation/WaveGenerator.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumenara::test
{
    /** A host transport at a fixed position. */
    struct FixedPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return info; }
        PositionInfo info;
    };

    /** Gives the modulators a working rate and a transport position, and puts the process's
        defaults (44100 Hz, 120 bpm in 4/4 at quarter note 0) back afterwards. */
    class ModulatorTest : public ::testing::Test
    {
    protected:
        void TearDown() override
        {
            shared->setDeviceSetup (44100.0, 512);
            setTransport (120.0, 0.0);
        }

        void setRate (double sampleRate) { shared->setDeviceSetup (sampleRate, 512); }

        void setTransport (double bpm, double quarterNotes, int beatsPerMeasure = 4)
        {
            FixedPlayHead host;
            host.info.setBpm (bpm);
            host.info.setPpqPosition (quarterNotes);
            host.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { beatsPerMeasure, 4 });
            shared->playHead.updateFromDAW (&host);
        }

        /** Runs one block of n samples with a constant input; returns its outputs. */
        static std::vector<float> run (AutoMod& mod, AutoMod::ModState& state, int n, float input = 0.0f)
        {
            state.numSamples = n;
            state.inputValue = input;
            mod.processAutomation (&state);
            return state.outputs;
        }

        juce::SharedResourcePointer<MySharedData> shared;
    };

    /** Waits for a generator's renderer to publish what it was asked; the bound only keeps a
        broken renderer from hanging the run. */
    inline ::testing::AssertionResult waitUntilRendered (const WaveGenerator& generator)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 20000;

        while (! generator.renderer.isReady())
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return ::testing::AssertionFailure() << "the renderer never finished";

            juce::Thread::sleep (1);
        }

        return ::testing::AssertionSuccess();
    }
}
