#pragma once

#include "LockFreeQueue.h"
#include "MelBandTable.h"
#include "PackedRealFFT.h"
#include "framework/InternalPlugin.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <complex>
#include <memory>
#include <vector>

class FFT_Frame;
class FFTGraphView;

/** The spectrum analyser other processors embed (and an internal effect of its own, type 12).

    Its owner runs the framework block on it with the owner's own audio: the audio passes
    unchanged and a mono copy of the newest samples goes into a lock-free queue. Views on the
    message thread drain the queue and ask for a windowed transform reduced to mel bands (or
    to the difference of two such spectra). Owners that need only a transform call
    calculateFFT() and inverseFFT() on their own data. Optionally it keeps the last measure of
    audio, aligned to the host transport, for the frame history.

    Threads and storage: three kinds of callers touch the engine at once: the audio thread
    (the feeds), the readers (the views' queries and the frame history's frame reads) and
    whoever changes the resolution. Each gets storage of its own:
    - the audio thread writes only the queues and the measure capture; it takes only try-locks,
      and skips a feed when a resolution change or a frame read holds the storage (owners
      that call calculateFFT() or inverseFFT() from their audio thread take the transform
      lock, which only readers of the same engine could hold: such owners have none);
    - every transform, the reader-side rings and the result arrays sit behind transformLock,
      which the audio thread never takes;
    - a resolution change builds all new storage first and swaps it in under both locks, so
      nothing is resized under a running reader or writer.

    The transform and the feeds are built when first needed, on the message thread: in
    prepareToPlay, or (for an owner that asked for storage on demand) when a view attaches or a
    reader first asks. Until then the audio thread feeds nothing, so an analyser nobody looks
    at (each sampler voice's filter has one) costs no memory. */
class FFTProcessor : public InternalPlugin
{
public:
    /** One feed from the audio thread to a reader: the queue and the reader's ring of the
        newest values it has seen. */
    struct FFT_DataPipe
    {
        LockFreeQueue::Ptr queue;   // null until the engine's storage is built
        juce::Array<float> ring;
        int readPosition = 0;

        /** Reader side: takes every value waiting in the queue into the ring and copies the n
            newest values seen so far to destination, oldest first (zeros where none came). */
        void drain (float* destination, int n);

        /** Forgets the ring (a new resolution makes old values meaningless) and sizes it to n. */
        void resetRing (int n);
    };

    FFTProcessor();
    ~FFTProcessor() override;

    //==========================================================================
    const juce::String getName() const override { return "FFT Processor"; }

    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    /** The stand-alone effect's editor: a spectrum view of this engine. */
    juce::Component* createNativeUI() override;

    /** A new spectrum view of this engine, for editors that lay it over their own graphs; the
        caller owns it. */
    FFTGraphView* createFFTGraph();

    /** An analyser that another processor feeds its audio for one of its views only, made when
        a view asks for it (see ViewFeed): it loads no default preset, its stages pass the
        audio unchanged from the first block, and it is prepared for the owner's
        rate and block size when the owner has been prepared (rate above 0). Message thread. */
    static std::unique_ptr<FFTProcessor> createEmbedded (double sampleRate, int blockSize, juce::AudioPlayHead*);

    /** Prepares an embedded analyser anew for its owner's rate and block size; nothing while
        the rate is 0. Not while a block runs. */
    void prepareEmbedded (double sampleRate, int blockSize);

    //==========================================================================
    /** Sets the transform size to size raised to the next power of two (at least 2). Nothing
        happens when that is the present size; otherwise a change message is sent and, once
        the storage is built, the transform, window, work arrays and queues are rebuilt (the
        queues lose their contents). */
    void setResolution (int size, bool = true);

    /** Leaves the storage unbuilt by prepareToPlay: it is built when a view attaches or a
        reader first asks (the audio thread feeds nothing before). For owners whose analyser
        is only seen in an editor. Message thread, before the engine is prepared. */
    void setStorageOnDemand (bool onDemand) noexcept { storageOnDemand = onDemand; }

    /** Builds the transform and the feeds for the present resolution unless they exist.
        Message thread (or the thread that reads), never the audio thread: it allocates. The
        readers and FFTGraphView call it themselves. */
    void prepareStorage();

    /** Whether the transform and the feeds have been built. Any thread. */
    bool hasStorage() const noexcept { return storageReady.load (std::memory_order_acquire); }

    /** setResolution for a length in milliseconds at the processor's own rate (44100 until it
        is prepared). */
    void setResMs (float ms, bool = true);

    int getFFTSize() const noexcept { return fftSize.load (std::memory_order_acquire); }

    /** The spacing of successive frames for an owner that cuts overlapping frames: a fraction
        of the transform size, or samples. Half the transform size unless set. The engine's own
        analyses do not use it. */
    void setOverlap (float fraction) noexcept   { frameSpacing.store ((float) getFFTSize() * fraction); }
    void setSpacing (float samples) noexcept    { frameSpacing.store (samples); }
    float getFrameSpacing() const noexcept      { return frameSpacing.load(); }

    //==========================================================================
    /** Forward real transform of N samples into output (at least N values; bins 0..N/2 are
        the result, the rest are work). For owners that use the engine only as a transform. */
    void calculateFFT (const float* input, juce::Array<std::complex<float>>& output, bool applyWindow);

    /** Inverse of calculateFFT: N complex values (input.size() must be N) back to N samples. */
    void inverseFFT (float* output, const juce::Array<std::complex<float>>& input);

    //==========================================================================
    /** Values waiting in the main feed. Reader side. */
    int getNumReadyInQueue() const;

    /** The mel band spectrum of the newest N samples of the main feed, from the lowest band
        to the highest, -1 for a band no bin falls into. Recomputed only when more than N / 8
        new samples have arrived; else the previous values. The storage stays valid until the
        next query. Message thread. */
    float* getMelSpectrum (int numBands, bool logScale);

    /** The signed, log-compressed change of the second feed's mel spectrum against the main
        feed's (0 for empty bands). Same rules as getMelSpectrum. */
    float* getMelDiffSpec (int numBands);

    /** The magnitude of every bin of the newest N samples of the main feed (windowed), N
        values; everything waiting in the feed counts as read. The storage stays valid until
        the next query. Message thread. */
    float* getCurrentFFT();

    /** The name of the note the engine detected ("C#", a blank, the octave: "C# 5" for 61;
        the naturals keep a blank of their own, "C  5" for 60); empty while none is. The engine
        has no pitch tracker of its own, so an owner that wants names tells it the note. */
    juce::String getNoteName() const                    { return getNoteName (detectedNote.load()); }
    void setDetectedNote (int midiNote) noexcept        { detectedNote.store (midiNote); }

    /** The name of a MIDI note as above; empty outside 1 to 119. */
    static juce::String getNoteName (int midiNote);

    /** A block of exact zeros from an owner that plays it at rest: what processBlock makes of
        it (the time stamp, the main feed, the capture) without the framework's block around
        it. Zeros go into the feed only until its readers have been handed a whole transform
        of them: after that, more change nothing a reader shows. Audio thread. */
    void processSilence (const juce::AudioBuffer<float>& silence) noexcept;

    /** The difference feed: channel 0 of input into the main feed, channel 0 of output into
        the second one. Audio thread. */
    void process_difference (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output);

    /** Reduces a spectrum (N values, bins up to N / 2 used) to numBands mel bands: each band
        sums the bins within one band width of its lower edge, weighted by a triangle (the
        layout MelBandTable keeps for the views' queries), and gives each band's phase. */
    static void buildMelSpec (const juce::Array<std::complex<float>>& spectrum, float* bands, int numBands,
                              float sampleRate, juce::Array<float>* bandPhases, bool logScale);

    /** Time stamp (millisecond counter) of the last block or difference feed: views use it to
        tell whether audio is arriving. 0 before the first. */
    juce::uint32 getLastBlockTime() const noexcept { return lastBlockTime.load (std::memory_order_relaxed); }

    //==========================================================================
    // The measure capture that the frame history reads.

    /** Switches recording of the owner's audio into the measure capture on or off. Switching
        it on sizes the capture to the present measure length first. */
    void setCaptureEnabled (bool shouldCapture);
    bool isCaptureEnabled() const noexcept { return captureEnabled.load (std::memory_order_acquire); }

    int getCaptureLength() const noexcept { return captureLength.load (std::memory_order_acquire); }
    int getCaptureWritePosition() const noexcept { return captureWritePosition.load (std::memory_order_acquire); }

    /** Whether [start, start + length) of the capture (taken circularly) lies wholly behind
        the write position, that is, holds finished audio. */
    bool is_STFT_available (int start, int length) const noexcept;

    /** Cuts count samples (which must be the transform size) from start of the capture,
        averages the two channels, and gives the frame its time data (count samples and count
        zeros), its place in the measure and its spectrum. False when count is not the
        transform size or nothing has been captured. */
    bool read_STFT (int start, int count, FFT_Frame& frame);

    /** Transforms the first N time samples of the frame (windowed) into its spectrum, all
        frequencies, and derives the bins. */
    void calculateFrameSpectrum (FFT_Frame& frame);

    /** Write position 0 and, unless it already is, the capture cleared. */
    void resetSTFT();

    /** Appends a block to the measure capture right after the last one, whatever the host's
        position (for audio that comes without a transport). The capture takes the present
        measure length first when it differs. Any thread; a block is left out while a frame read
        holds the capture. */
    void writeToSTFTBuffer (const juce::AudioBuffer<float>& block) noexcept;

private:
    // Everything a transform of size N needs; built whole, then swapped in.
    struct TransformSet
    {
        explicit TransformSet (int size);

        int size;
        juce::dsp::FFT fft;
        std::vector<float> window;                       // periodic Hann
        std::vector<float> work;                         // 2N: the transform's in-place area
        juce::Array<std::complex<float>> spectrum;       // N: the frame history's last transform
        std::vector<float> drainMain, drainDifference;   // N each: the queries' newest samples

        // The mel queries' own path: half-size transform, magnitudes once per bin, and the
        // band layout kept for the last band count and rate.
        PackedRealFFT packedFFT;
        std::vector<std::complex<float>> bins;           // N/2 + 1
        std::vector<float> magnitudes;                   // N/2 + 1
        MelBandTable melBands;
    };

    void transform (TransformSet&, const float* input, bool applyWindow, bool nonNegativeOnly) noexcept;
    void melTransform (TransformSet&, const float* input, float* bands, int numBands, bool logScale);
    void feed (LockFreeQueue* queue, const float* samples, int count) noexcept;
    void feedMonoMix (const juce::AudioBuffer<float>& block) noexcept;
    void feedSilence (int count) noexcept;
    /** With followHost, the block lands where the host's position puts it in the measure;
        otherwise right after the previous one. */
    void captureBlock (const juce::AudioBuffer<float>& block, bool followHost) noexcept;
    void prepareBandValues (int numBands);
    void buildStorage (int size);
    float deviceRate() const noexcept;

    std::atomic<bool> captureEnabled { false };
    std::atomic<int> fftSize { 0 };
    std::atomic<float> frameSpacing { 0.0f };
    std::atomic<int> detectedNote { -1 };
    std::atomic<bool> storageReady { false };
    bool storageOnDemand = false;
    std::atomic<juce::uint32> lastBlockTime { 0 };

    // Reader side: the transform set, the rings and the query results.
    mutable juce::CriticalSection transformLock;
    std::unique_ptr<TransformSet> transformSet;
    FFT_DataPipe dataPipe, differencePipe;
    std::vector<float> bandValues, differenceWork;
    bool bandValuesStale = true;

    // The pipes' queues are swapped only with both transformLock and feedLock held, so either
    // lock keeps them in place: the readers hold the first, the audio thread tries the second
    // (and skips its feed when a swap holds it).
    juce::SpinLock feedLock;
    static constexpr int mixChunk = 256;
    float mixScratch[mixChunk] {};

    // The zeros the main queue took since anything else went in or it was replaced (see
    // feedSilence). Under feedLock.
    int zerosQueued = 0;

    // The measure capture: written by the audio thread under a try-lock, read by the frame
    // history under the lock.
    mutable juce::SpinLock captureLock;
    juce::AudioBuffer<float> captureBuffer;
    std::atomic<int> captureLength { 0 };
    std::atomic<int> captureWritePosition { 0 };
    bool captureCleared = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FFTProcessor)
};
