#pragma once

#include "Turntable.h"
#include "dsp/LiveResampler.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** Scratching live input as on a record deck: the incoming stereo signal is recorded into a
    60-second ring, and the ring is played back through a read head whose speed, sample by
    sample, comes from a linked turntable. The head may run backwards or faster than real time
    but never overtakes the live input: a block that would carry it past the newest sample is
    played at the one constant speed that lands it on the write head.

    An unlinked stream plays at normal speed. The audio thread is the only writer of the ring
    and the heads; copyAudioTo() and addToRMSArray() read them without locks (a display may see
    a block half written). The ring is allocated when prepared; processing allocates nothing
    while the turntable's list has room for the block. */
class ScratchableStream : public juce::AudioProcessor
{
public:
    ScratchableStream();
    ~ScratchableStream() override;

    const juce::String getName() const override { return "Scratchable Stream"; }
    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 1.0; }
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
    const juce::String getInputChannelName (int i) const override  { return juce::String (i + 1); }
    const juce::String getOutputChannelName (int i) const override { return juce::String (i + 1); }

    void linkToTurntable (Turntable* deck) noexcept { turntable = deck; }

    /** The read head jumps to the live input. */
    void resync() noexcept { readPosition = writePosition; }

    /** Adds, per value, half the RMS of each ring channel over the ring samples it covers,
        around the read head and never past the live input. */
    void addToRMSArray (juce::Array<float>* values, int span) const;

    /** Copies the start ring samples before the read head into the destination's first start
        samples, then what lies between the read and the write head after them; returns how
        many samples followed the read head. */
    int copyAudioTo (juce::AudioBuffer<float>* destination, int start) const;

    double getReadPosition() const noexcept { return readPosition; }
    int getWritePosition() const noexcept   { return writePosition; }
    const juce::AudioBuffer<float>& getRing() const noexcept { return ring; }

private:
    void readRing (juce::AudioBuffer<float>& output, const juce::Array<float>& speeds, int from, int count);

    juce::AudioBuffer<float> ring { 2, 2646000 };
    Turntable* turntable = nullptr;
    Turntable ownSpeeds;
    int writePosition = 0;
    double readPosition = 0.0;
    LiveResampler resampler;
    juce::Array<float> partSpeeds;
    juce::AudioBuffer<float> partOutput;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScratchableStream)
};
