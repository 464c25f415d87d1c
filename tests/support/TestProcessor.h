/*
 * Provides an audio processor that leaves its buffers alone and listens to itself, so that value
 * changes and gestures on its parameters end up in public members a test can read.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace lumenara::test
{
    /** A bare processor that parameters can be registered with, as a host would see them.
        It owns the parameters added to it, and records what its parameter listeners hear. */
    class TestProcessor : public juce::AudioProcessor,
                          private juce::AudioProcessorListener
    {
    public:
        TestProcessor() { addListener (this); }
        /* Unregisters while the listener part of this object still exists. */
        ~TestProcessor() override { removeListener (this); }

        const juce::String getName() const override { return "Test"; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return true; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}

        /* Nothing here resets these, so a test that acts in several steps compares against earlier
           counts or clears them itself. */
        int valueChanges = 0, gestureBegins = 0, gestureEnds = 0;
        /* Normalised values run from 0 to 1, so -1 means that no change has been heard yet. */
        float lastValue = -1.0f;

    private:
        /* The index is ignored: changes of all parameters share one count, and lastValue is the
           latest of any. The value is normalised, so 50 in a linear range of 0 to 200 arrives as
           0.25. */
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float v) override { ++valueChanges; lastValue = v; }
        void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override {}
        /* Begins and ends are counted apart, so a gesture left open shows as a difference between
           them. */
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestureBegins; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestureEnds; }
    };
}
