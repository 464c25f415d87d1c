/*
 * Sets the pace of the feeds at the start of each block and moves what add() has gathered into the
 * queues, the holds limited in dB and the envelope pair linear.
 */
#include "CompressorGraphFeeds.h"
#include "CompressorLevelHistory.h"

namespace
{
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
    // At 44100 Hz and 100 steps per second a step is 441 samples, so keep is 440/441; the floor of
    // 1 stops keep from going negative.
    const auto step = juce::jmax (1.0f, (float) sampleRate / rate);
    keep = (step - 1.0f) / step;
    take = 1.0f / step;
    wholeStep = juce::jmax (1, (int) step);
    playing = transportPlays;
}

void CompressorGraphFeeds::pushHolds() noexcept
{
    // A hold of zero becomes -100 dB in gainToDecibels and is raised to -60 here.
    detectorLevelQueue->push (juce::jlimit (-60.0f, 0.0f, juce::Decibels::gainToDecibels (levelHold)));
    detectorOutQueue->push (juce::jlimit (-60.0f, 0.0f, juce::Decibels::gainToDecibels (outHold)));
    gainReductionQueue->push (juce::jlimit (-60.0f, 60.0f, juce::Decibels::gainToDecibels (gainHold)));
}

void CompressorGraphFeeds::pushEnvelope (float envelope, float gain) noexcept
{
    envelopeQueue->push (envelope);
    envelopeOutQueue->push (envelope * gain);
}
