#pragma once

#include "dsp/LockFreeQueue.h"

/** What the compressor's first detector channel tells its live graphs, sample by sample.

    Three held values, one point per history step while the transport plays: the detected
    level (held at its peak, falling back with a one-pole of one step), that level after the
    gain, and the gain (held at its lowest, recovering likewise); in dB. And every 20th sample,
    playing or not, the envelope and the envelope times its gain, linear.

    The audio thread writes; views on the message thread drain the queues, which they share by
    reference count. */
class CompressorGraphFeeds
{
public:
    /** False while every queue is full: no view has drained them for a while (views drain
        them when they paint), so there is nobody to compute for. */
    bool isRead() const noexcept;

    /** At the start of each block: one history step is sampleRate / historyRate samples. */
    void startBlock (double sampleRate, float historyRate, bool transportPlays) noexcept;

    void add (float level, float gain, float envelope) noexcept
    {
        // The envelope count restarts with each step, so it marks the step's multiples of 20.
        counter = counter + 1 < wholeStep ? counter + 1 : 0;
        envelopeCount = counter == 0 || envelopeCount + 1 == envelopeInterval ? 0 : envelopeCount + 1;

        const auto out = level * gain;
        levelHold = level > levelHold ? level : keep * levelHold + take * level;
        outHold = out > outHold ? out : keep * outHold + take * out;
        gainHold = gain < gainHold ? gain : keep * gainHold + take * gain;

        if (counter == 0 && playing)
            pushHolds();

        if (envelopeCount == 0)
            pushEnvelope (envelope, gain);
    }

    const LockFreeQueue::Ptr detectorLevelQueue { new LockFreeQueue() };   // dB, -60 … 0
    const LockFreeQueue::Ptr detectorOutQueue { new LockFreeQueue() };     // dB, -60 … 0
    const LockFreeQueue::Ptr gainReductionQueue { new LockFreeQueue() };   // dB, -60 … +60
    const LockFreeQueue::Ptr envelopeQueue { new LockFreeQueue() };        // linear
    const LockFreeQueue::Ptr envelopeOutQueue { new LockFreeQueue() };     // linear

private:
    static constexpr int envelopeInterval = 20;

    void pushHolds() noexcept;
    void pushEnvelope (float envelope, float gain) noexcept;

    float keep = 440.0f / 441.0f, take = 1.0f / 441.0f;   // the one-pole fall over a step
    int wholeStep = 441;
    int counter = 0, envelopeCount = 0;
    bool playing = false;
    float levelHold = 0.0f, outHold = 0.0f, gainHold = 0.0f;
};
