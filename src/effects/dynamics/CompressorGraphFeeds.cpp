#include "CompressorGraphFeeds.h"
#include "CompressorLevelHistory.h"

namespace
{
    float decibels (float x) noexcept
    {
        return x > 0.0f ? juce::jmax (20.0f * std::log10 (x), -100.0f) : -100.0f;
    }

    void push (LockFreeQueue& queue, float value) noexcept
    {
        queue.writeTo (&value, 1);
    }
}

bool CompressorGraphFeeds::isRead() const noexcept
{
    for (const auto* queue : { detectorLevelQueue.get(), detectorOutQueue.get(), gainReductionQueue.get(),
                               envelopeQueue.get(), envelopeOutQueue.get() })
        if (queue->getNumReady() < queue->getTotalSize() - 1)
            return true;

    return false;
}

void CompressorGraphFeeds::startBlock (double sampleRate, float historyRate, bool transportPlays) noexcept
{
    // The rate is written by a view: it is taken within the range the views offer.
    const auto rate = juce::jlimit (CompressorLevelHistory::slowestRate, CompressorLevelHistory::fastestRate, historyRate);
    const auto step = juce::jmax (1.0f, (float) sampleRate / rate);
    keep = (step - 1.0f) / step;
    take = 1.0f / step;
    wholeStep = juce::jmax (1, (int) step);
    playing = transportPlays;
}

void CompressorGraphFeeds::pushHolds() noexcept
{
    push (*detectorLevelQueue, juce::jlimit (-60.0f, 0.0f, decibels (levelHold)));
    push (*detectorOutQueue, juce::jlimit (-60.0f, 0.0f, decibels (outHold)));
    push (*gainReductionQueue, juce::jlimit (-60.0f, 60.0f, decibels (gainHold)));
}

void CompressorGraphFeeds::pushEnvelope (float envelope, float gain) noexcept
{
    push (*envelopeQueue, envelope);
    push (*envelopeOutQueue, envelope * gain);
}
