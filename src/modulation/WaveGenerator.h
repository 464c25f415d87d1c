#pragma once

#include "LiveWaveTable.h"
#include "WaveRenderQueue.h"
#include "dsp/MinBlepGenerator.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

/** The table oscillator behind every LFO: one cycle of the selected wave held as a table and
    read with linear interpolation at a phase angle.

    The process's one "wave renderer" thread (WaveRenderQueue) draws one table per wave type
    whenever the shape settings (wave type, skew, tone offset, band-limiting and its depth)
    change, then publishes the selected one into the live table that queries read. Besides the table the
    generator keeps the phase, pitch and gain state its users drive.

    Share it through WaveGenerator::Ptr only. Its count lives in the object, so a
    ReferenceCountedObjectPtr taken from one that a std::shared_ptr owns would delete it twice.

    Threads: queries (getValueAt and the audio-rate helpers) come from the audio and message
    threads; shape settings from the message thread and scene loads from the load/save thread.
    The fields below that cross threads are atomic, so users may keep writing them directly
    (then call triggerRefresh for the shape ones). The smoothed values belong to the one thread
    that renders audio with them. */
class WaveGenerator : public juce::ChangeBroadcaster,
                      public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<WaveGenerator>;

    enum WaveType : int
    {
        sine = 0,
        sawDown,
        sawUp,
        triangle,
        square,
        noise
    };

    static constexpr int numWaveTypes = 6;
    static constexpr int defaultWaveType = square;

    static constexpr bool isValidWaveType (int type) noexcept { return type >= 0 && type < numWaveTypes; }

    //==============================================================================
    /** Renders the six tables on the shared worker, one render per request. A request made
        while a render runs is kept and leads to another render once that one is done, so the
        last shape change is always the one published. */
    class WaveRenderer : private WaveRenderQueue::Job
    {
    public:
        explicit WaveRenderer (WaveGenerator& ownerToRenderFor);
        ~WaveRenderer() override;

        /** Ends rendering for good: a render under way gives up (it checks between samples,
            so this is quick) and later requests are ignored. Waits without limit. */
        void stop();

        /** Queues a render on the worker; the owner makes its first request once all its own
            members exist. Any thread. */
        void requestRender();

        /** Samples per table; a new resolution is rendered at once. */
        void setResolution (int newResolution);
        int getResolution() const noexcept { return resolution.load(); }

        /** True when no render is pending or running and every table has the resolution. */
        bool isReady() const;

        /** A copy of the last rendered table of a wave type (zeros before the first render,
            empty for an unknown type): the wave icons draw from these. */
        std::vector<float> getWaveTable (int type) const;

        /** Writes the sine table as "out.wav" (mono, 16 bit, 44100 Hz) on the desktop. */
        bool exportWave() const;

        /** The wave formulas at a phase angle in [0, 2pi); 0 for an unknown type. Noise draws
            from this renderer's own random generator. */
        float calculateWaveformValue (float angle, int type) noexcept;

        /** The skew warp: angle + skew * cos (angle), wrapped into [0, 2pi). */
        static float skewAngle (float angle, float skew) noexcept;

    private:
        friend class WaveGenerator;

        /** What a render of the five wave types other than noise depends on: two renders with
            the same shape give the same tables, so every generator of the process with that
            shape takes them from one render. */
        struct Shape
        {
            int samples = 0;
            double ratio = 1.0;
            float skew = 0.0f;
            bool bandLimited = false;
            float blepDepth = 0.0f;   // counts only when band-limited

            bool operator== (const Shape& other) const noexcept;
        };

        class SharedTables;

        void renderQueued() override;
        bool shouldStop() const noexcept { return stopping.load (std::memory_order_acquire); }
        bool rebuildWaveforms();
        bool renderTable (std::vector<float>& table, int type, const Shape& shape);
        MinBlepGenerator& getBlepGenerator (float depth);
        void publish();

        std::atomic<int> resolution { 1024 };

        // Made on the worker for the first band-limited render: a modulator's tables never
        // need one, and making its step table costs more than rendering every wave.
        std::unique_ptr<MinBlepGenerator> blepGenerator;
        float blepLimit = -1.0f;   // the band limit its table is stretched to

        std::array<std::vector<float>, numWaveTypes> workTables;  // the worker's own
        std::array<std::vector<float>, numWaveTypes> waveTables;  // guarded by the owner's tableLock

        WaveGenerator& owner;
        juce::Random random;  // own generator: the process-wide one is not safe across threads

        std::atomic<juce::uint32> requestedRenders { 0 }, finishedRenders { 0 };
        std::atomic<bool> stopping { false };
        juce::SharedResourcePointer<WaveRenderQueue> queue;

        JUCE_DECLARE_NON_COPYABLE (WaveRenderer)
    };

    //==============================================================================
    /** Starts the first render at once: a new generator publishes the square table. A table
        read only at a modulator's rate needs no band-limiting; such a generator is made without
        it, so that its first render is already the one it keeps. */
    explicit WaveGenerator (bool bandLimitedTables = true);
    ~WaveGenerator() override;

    /** The live table's value at angle (radians; any finite angle wraps), linearly
        interpolated; 0 before the first publication. Never waits or allocates. */
    float getValueAt (float angle) const noexcept;

    /** getValueAt for a whole run of angles in 0..2π (out may be the same array as angles),
        from one table: the per-block path of modulators and audio-rate users. */
    void getValuesAt (const float* angles, float* out, int count) const noexcept;

    /** getValuesAt through a reader's own copy of the table (see LiveWaveTable::Copy), bit
        for bit: what a modulator asks for every voice in every span. The copy is the calling
        thread's. */
    void getValuesAt (const float* angles, float* out, int count, LiveWaveTable::Copy& copy) const noexcept;

    /** getValuesAt for one angle in 0..2π through a copy, bit for bit: what a modulator asks
        of a block whose last value alone is read. */
    float getValueInCycleAt (float angle, LiveWaveTable::Copy& copy) const noexcept;

    /** Asks for a new render with the present shape settings. */
    void triggerRefresh();
    void setBlepOvertoneDepth (float depth);

    /** Stores the rate and resets the ramps (each jumps to its target). */
    void prepareToPlay (float newSampleRate);

    /** Sets the phase increment (radians per sample) of the oscillator. */
    void setCurrentFreq (float angleIncrement) noexcept;

    /** The skew warp with this generator's skew. */
    float skewAngle (float angle) const noexcept;

    /** Reads the keys from tree, or from its child "WaveGenProcessor" when it has one (the
        layout of the audio-rate LFO's scenes). A wave type outside 0 to 5 selects the square.
        Starts one render after all keys are in, so no render keeps a half-loaded shape. */
    void loadScene (juce::ValueTree tree);
    void saveScene (juce::ValueTree tree) const;

    /** Audio-rate output: the wave at the running phase into channel 0 and 1 with the pan law,
        channel 1 inverted when stereo. */
    void renderWave (juce::AudioBuffer<float>& buffer) noexcept;

    /** Adds source channel 0 into the destination's channels with the pan law, each gain
        ramping across the block. */
    void mixTo (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination) noexcept;

    /** Morphs between two generators: settings interpolated, the table a mix of a's and b's
        wave types. */
    void interpolateFrom (const WaveGenerator& a, const WaveGenerator& b, float amount);

    float getCurrentValue() const noexcept;
    void moveAngleForward (float delta) noexcept;
    void setCurrentAngle (float angle) noexcept { currentAngle = angle; }

    void resetPitch() noexcept;
    void clear() noexcept;

    bool isMute() const noexcept;
    float getWaveLengthSamples() const noexcept;
    float getCurrentPitchActual() const noexcept;
    float getCurrentPitchBase() const noexcept;
    float getCurrentBaseAngleChange() const noexcept;

    //==============================================================================
    WaveRenderer renderer;

    std::atomic<int> waveType { defaultWaveType };

    std::atomic<float> blepOvertoneDepth { 128.0f };  // band limit of the step corrections
    std::atomic<float> baseAngleDelta { 0.0f };
    std::atomic<float> masterPitchOffset { 1.0f };     // pitch factor of the oscillator
    std::atomic<float> angleDelta { 0.0f };
    std::atomic<float> toneRatio { 1.0f };             // masterPitchOffset * 2^(tone offset / 12)
    std::atomic<float> currentAngle { 0.0f };

    juce::SmoothedValue<float> pitchFactor;

    std::atomic<bool> bandLimited { true };
    std::atomic<float> actualAngleDelta { 0.1f };
    std::atomic<float> sampleRate { 44100.0f };
    std::atomic<float> volume { 1.0f };
    std::atomic<float> pan { 0.5f };
    std::atomic<float> skew { 0.0f };
    std::atomic<float> offset { 0.0f };

    juce::SmoothedValue<float> phaseAngle;  // target: the scene's "phaseAngleTarget"
    juce::SmoothedValue<float> leftGain, rightGain;

    std::atomic<bool> stereo { false };
    std::atomic<bool> hardSync { true };

private:
    /** Fills the live table from the renderer's tables (a mix when morphing) and broadcasts.
        Runs on the renderer thread under tableLock. */
    void refreshWave();
    void updateGainTargets() noexcept;

    float mixAmount = 0.0f;       // guarded by tableLock
    int secondWaveType = sine;    // guarded by tableLock

    LiveWaveTable liveTable;      // published by refreshWave(), read without a lock
    juce::CriticalSection tableLock;

    JUCE_DECLARE_WEAK_REFERENCEABLE (WaveGenerator)
    JUCE_DECLARE_NON_COPYABLE (WaveGenerator)
};
