#pragma once

#include "ProbabilitySequencer.h"

#include "dsp/AutoFilterProcessor.h"
#include "effects/EmbeddingEffect.h"
#include "modulation/ADSRMod.h"

/** The glitch machine (internal effect type 11, "Glitch Machine").

    While the shared transport plays it keeps the last two measures of its input in a capture
    ring. At every sixteenth of a measure, counted on that ring from where capture started, its
    sequencer decides by chance whether a glitch starts: a slice of the ring beginning at the
    current sixteenth's place in the measure, "Length" measures long, replayed "Repeats" times,
    each pass "Decay" dB quieter, perhaps reversed ("Reverse Chance") or pitched ("Pitch
    Chance", "Pitch Shift"), with "Pitch Ramp" gliding the speed back towards normal over the
    repeats. The glitch signal goes through an embedded band-pass auto filter swept by an LFO
    of this processor's own (locked in its modulator slot), through an attack/decay/sustain/
    release envelope restarted by every step that fires and released by every one that does
    not, and through a wet stage ("Wet" volume, "Pan"); it is added to the input, which passes
    a dry stage.

    Parameters (by index, as MIDI maps store them): 0 "Enabled", 1 "Dry" and 2 "Wet" (the two
    stages' volumes), 3 "Length", 4 "Repeats", 5 "Decay", 6 "Pan", 7 "Reverse Chance",
    8 "Pitch Chance", 9 "Pitch Shift", 10 "Pitch Ramp", 11 to 15 the filter's "Enabled", "Mix",
    "Freq", "Res" and "Gain" ("Filter ..."), 16 to 19 the LFO's "Freq", "Amp", "Skew" and
    "Phase", 20 to 23 the envelope's "Attack", "Decay", "Sustain" and "Release" ("ADSR ...").
    Scenes keep the filter's whole state in a child "AutoFilter" and the step chances as
    "prob0" … "prob15".

    Threads: the audio thread runs the block. Views read the capture through withCapture(),
    which holds the lock under which the audio thread resizes the ring (a new tempo or metre),
    and read the slice bounds and play position as plain values. The ring is sized when the
    processor is prepared with room for slower tempi; only a measure longer than that makes the
    audio thread allocate. */
class GlitchProcessor : public EmbeddingEffect
{
public:
    enum ParameterIndex
    {
        enabledIndex = 0, dryIndex, wetIndex, lengthIndex, repeatsIndex, decayIndex, panIndex,
        reverseChanceIndex, pitchChanceIndex, pitchShiftIndex, pitchRampIndex,
        filterEnabledIndex, filterMixIndex, filterFreqIndex, filterResIndex, filterGainIndex,
        lfoFreqIndex, lfoAmpIndex, lfoSkewIndex, lfoPhaseIndex,
        attackIndex, envDecayIndex, sustainIndex, releaseIndex
    };

    GlitchProcessor();
    ~GlitchProcessor() override;

    const juce::String getName() const override { return "Glitch Machine"; }
    void releaseResources() override {}
    /** The time the repeats of a slice of the present "Length" (or of the slice playing, when
        longer) take: the host keeps processing that long after the input ends. */
    double getTailLengthSeconds() const override;

    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    juce::Component* createNativeUI() override;

    void loadScene (juce::ValueTree) override;
    void saveScene (juce::ValueTree) override;

    /** Where playback stands within a measure, 0 to 1. */
    float getPlayPosPercent() const noexcept;

    /** Calls reader (const juce::AudioBuffer<float>&) with the capture ring while the audio
        thread cannot resize it. Message thread. */
    template <typename Reader>
    void withCapture (Reader&& reader) const
    {
        const juce::SpinLock::ScopedLockType sl (captureLock);
        reader (static_cast<const juce::AudioBuffer<float>&> (captureBuffer));
    }

    int getSliceStart() const noexcept   { return sliceStart.load (std::memory_order_relaxed); }
    int getSliceEnd() const noexcept     { return sliceEnd.load (std::memory_order_relaxed); }
    int getWritePosition() const noexcept { return writePos; }

    ProbabilitySequencer& getSequencer() noexcept { return sequencer; }
    ADSRMod& getEnvelope() noexcept               { return *envelope; }
    AutoFilterProcessor& getFilter() noexcept     { return filter; }
    /** The stages of the input ("Dry", shown "Thru") and of the glitch signal ("Wet"). */
    AudioNode& getDryNode() noexcept              { return dryNode; }
    AudioNode& getWetNode() noexcept              { return wetNode; }
    /** The source of the reverse and pitch chances; tests reseed it. */
    juce::Random& getRandom() noexcept            { return random; }

    /** The LFO that sweeps the filter (its kind is locked), or null. */
    AutoMod::Ptr getFilterLFO() const;

private:
    void attachFilterLFO();
    void ensureCaptureLength (int length);
    void capture (const juce::AudioBuffer<float>&);
    void checkBoundaryTrigger();
    void startSlice (int sixteenth, int measure);
    void renderSlice (int numSamples);
    float param (int index) const noexcept { return getControlParameter (index)->getParamValue(); }
    float normalised (int index) const noexcept { return getControlParameter (index)->getValue(); }
    int captureLength() const noexcept { return captureBuffer.getNumSamples(); }
    int measureLength() const;

    std::atomic<int> sliceStart { 0 }, sliceEnd { 0 };
    int repeatCount = 0;
    AutoFilterProcessor filter;
    juce::ReferenceCountedObjectPtr<ADSRMod> envelope { new ADSRMod() };
    juce::Random random;
    AudioNode dryNode { {} };
    ProbabilitySequencer sequencer;
    juce::AudioBuffer<float> workBuffer { 2, 512 };
    int writePos = 0;
    mutable juce::SpinLock captureLock;
    juce::AudioBuffer<float> captureBuffer { 2, 1024 };
    AudioNode wetNode { {} };
    std::atomic<float> readPos { 0.0f };
    int lastSixteenth = 0;
    float speed = 1.0f;
    float triggerRate = 1.0f;
    float repeatGain = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlitchProcessor)
};
