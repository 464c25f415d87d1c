#pragma once

#include "dsp/LockFreeQueue.h"
#include "SlidingMeanSquare.h"

/** The compressor's input and output level histories: one RMS level in dB (-60 … +20) of
    each per history step, over a window of two steps, of the mean magnitude of the two
    channels.

    The audio thread feeds it while the transport plays; views on the message thread drain the
    queues, which they share by reference count. */
class CompressorLevelHistory
{
public:
    static constexpr float slowestRate = 20.0f;     // history steps per second
    static constexpr float fastestRate = 2000.0f;

    /** Makes room for the longest window at this rate, so that a change of history rate on
        the audio thread never allocates. */
    void prepare (double sampleRate);

    /** False while both queues are full: no view has drained them for a while. */
    bool isRead() const noexcept;

    /** Adds one block: input and output are two channels (the same pointer twice for mono). */
    void process (const float* const* input, const float* const* output, int numSamples,
                  double sampleRate, float historyRate) noexcept;

    const LockFreeQueue::Ptr inputLevelQueue { new LockFreeQueue() };
    const LockFreeQueue::Ptr outputLevelQueue { new LockFreeQueue() };

private:
    SlidingMeanSquare inputMeter, outputMeter;
    int counter = 0;
};
