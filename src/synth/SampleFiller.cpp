/*
 * Hands a list of samples to one background thread, which fills them in turn until done or
 * stopped.
 */
#include "SampleFiller.h"

SampleFiller::SampleFiller() : juce::Thread ("sample filler") {}

SampleFiller::~SampleFiller()
{
    // The thread uses members destroyed after this body, so it must end first.
    stop();
}

void SampleFiller::fill (const juce::ReferenceCountedArray<SampleData>& samples)
{
    // startThread() would do nothing while the previous run still went on.
    stop();

    {
        const juce::ScopedLock sl (lock);
        toFill = samples;
    }

    if (! samples.isEmpty())
        startThread (juce::Thread::Priority::low);
}

void SampleFiller::stop()
{
    // A page being decoded is finished first: a few milliseconds at most.
    stopThread (-1);

    const juce::ScopedLock sl (lock);
    toFill.clear();
}

void SampleFiller::run()
{
    juce::ReferenceCountedArray<SampleData> samples;
    {
        const juce::ScopedLock sl (lock);
        // Copied so that the lock is not held during the long decoding.
        samples = toFill;
    }

    for (auto* sample : samples)
        sample->fillRemaining ([this] { return threadShouldExit(); });

    const juce::ScopedLock sl (lock);
    toFill.clear();
}
