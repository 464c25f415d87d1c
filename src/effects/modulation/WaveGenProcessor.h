#pragma once

#include "framework/InternalPlugin.h"
#include "modulation/WaveGenerator.h"

#include <atomic>

class WaveGeneratorGraph;

/** The audio-rate LFO ("LFO", plug-in id 9): a processor whose output is not audio but a
    two-channel block of oscillator values, one per sample, read from a shared WaveGenerator.
    The factory never builds it; the chorus, flanger, tremolo, vibrato and ring modulator each
    own one, link some of their parameters to its parameters, run it once per block and read
    its wave buffer as their modulation signal.

    Its rate is free in Hz, or, while "Freq" is beat-quantised, a cycle length in measures of
    the shared transport; when the transport starts playing a measure-locked LFO re-aligns its
    phase to the position in the bar. Rate, phase offset and amplitude each move along a 50 ms
    linear ramp, so an owner sweeping them gets no steps.

    Parameter order (owners and MIDI maps address them by index): 0 "Freq", 1 "Amp", 2 "Skew"
    (identifier "Warp"), 3 "Phase", 4 "Tone", 5 "Tone Depth", 6 "Pitch Offset". Scenes keep the
    generator's keys in a child "WaveGenProcessor"; owners save the parameters they link.

    Threads: the owner's audio thread runs the block (renderBlock); parameter changes arrive
    on the message thread, which writes the generator's shape settings (atomics) and starts
    table renders on the generator's own thread. The ramps and the phase belong to the audio
    thread, which also works out the rate at the start of every block. The units of "Freq"
    and "Amp" are text that views and scene loads write; the audio thread reads a cached form
    of them, refreshed where they may change. */
class WaveGenProcessor : public InternalPlugin
{
public:
    enum ParameterIndex
    {
        freqIndex = 0,
        ampIndex,
        skewIndex,
        phaseIndex,
        toneIndex,
        toneDepthIndex,
        pitchOffsetIndex
    };

    WaveGenProcessor();
    ~WaveGenProcessor() override;

    const juce::String getName() const override { return "LFO"; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    juce::Component* createNativeUI() override { return nullptr; }

    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void loadScene (juce::ValueTree) override;
    void saveScene (juce::ValueTree) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    //==========================================================================
    /** What owners call once per block: runs the LFO through the framework's block for
        exactly numSamples values (so its phase moves by the owner's block, whatever size the
        LFO was prepared with) and returns the wave buffer, whose first numSamples values are
        the block's: channel 0 the wave at the running phase, channel 1 the same or a quarter
        cycle ahead (the generator's stereo flag), each times the amplitude. Audio thread;
        allocates only for a block longer than any before. */
    const juce::AudioBuffer<float>& renderBlock (int numSamples, juce::MidiBuffer& midi);

    /** Renders the next numSamples values of both channels into left and right. Audio thread. */
    void buildWaveform (float* left, float* right, int numSamples);

    /** Recomputes the phase increment from "Freq" and its units. Audio thread. */
    void calculateAngleDelta();

    /** The rate in Hz "Freq" asks for now, before clamping. */
    float getRateHz() const noexcept;

    /** Moves the phase to the bar position of a playing transport while "Freq" is in measures. */
    void syncToPlayCurrentPosition (const juce::AudioPlayHead::PositionInfo&);

    /** Advances the phase by n samples of the generator's rate and returns the wave there. */
    float getValueAfter (int numSamples);

    void setBWLimited (bool bandLimited);

    /** A new waveform graph on the generator, its axes on "Freq" and "Amp"; the caller owns it.
        Message thread. */
    WaveGeneratorGraph* getGraph();

    WaveGenerator& getGenerator() const noexcept    { return *generator; }

    /** The phase (radians, 0 to 2pi) at the next sample, before the phase offset. */
    float getCurrentAngle() const noexcept          { return (float) currentAngle; }

    MidiParam& freq() const noexcept    { return *getControlParameter (freqIndex); }
    MidiParam& amp() const noexcept     { return *getControlParameter (ampIndex); }

    /** Reads the units of "Freq" and "Amp" again into the forms the audio thread uses; owners
        call it after changing those units themselves. */
    void refreshUnits();

private:
    enum class RateUnits { measures, hertz, seconds, milliseconds, semitones, unknown };

    void applyParameterChange (int index);

    WaveGenerator::Ptr generator;

    float lastTempo = 0.0f;
    bool wasPlaying = false;
    double currentAngle = 0.0;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> angleIncrement { 0.0f }, phaseOffset { 0.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> amplitude[2] { { 0.0f }, { 0.0f } };

    juce::AudioBuffer<float> waveBuffer { 2, 1024 };
    juce::HeapBlock<float> angles;
    int angleCapacity = 0;

    std::atomic<RateUnits> rateUnits { RateUnits::hertz };
    std::atomic<bool> ampInDecibels { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveGenProcessor)
};
