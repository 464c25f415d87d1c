#include "LoopRecordHelper.h"

#include "SamplePlayer.h"
#include "framework/BoundedThreadStop.h"

LoopRecordHelper::LoopRecordHelper (SamplePlayer& p)
    : juce::Thread ("Record helper thread"), player (p)
{
}

LoopRecordHelper::~LoopRecordHelper()
{
    BoundedThreadStop::stopForDestruction (*this);
}

void LoopRecordHelper::startCopy (int length)
{
    // A fold still running finishes first: one take is folded at a time.
    BoundedThreadStop::stop (*this, -1);

    startOffset = player.getRecordStartOffset();
    endPosition = (int) player.getRecordPosition();
    loopLength = length;
    startThread();
}

void LoopRecordHelper::run()
{
    auto& clip = player.getClip();
    const auto measure = player.sharedData->getMeasureLengthSamples();

    {
        const juce::ScopedLock sl (clip.getLock());
        auto& buffer = clip.getBuffer();
        const auto available = juce::jmin (buffer.getNumSamples(), juce::jmax (clip.getLength(), endPosition));
        const auto e = juce::jlimit (0, available, endPosition);
        const auto l = juce::jlimit (1, juce::jmax (1, available), loopLength);

        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            auto* d = buffer.getWritePointer (c);

            if (measure >= 32)
            {
                const auto a = measure / 32;

                // The take fades in where it begins in the clip (its first sample).
                for (int k = 0; k < a && k < available; ++k)
                    d[k] *= (float) k / (float) a;

                for (int k = 0; k < a && e - a + k >= 0 && e - a + k < available; ++k)
                    d[e - a + k] *= 1.0f - (float) k / (float) a;
            }

            // The tail recorded past the loop's end goes onto its start (read from one
            // sample before the end, as the loop's first sample continues its last).
            for (int k = 0; k < e - l && l - 1 + k < available; ++k)
                d[k] += d[l - 1 + k];
        }

        clip.setLength (l, false);
    }

    clip.refreshFullRMS();
    sendChangeMessage();
}
