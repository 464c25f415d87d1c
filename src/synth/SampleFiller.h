#pragma once

#include "SampleData.h"

#include <juce_core/juce_core.h>

/** Decodes, in the background, the frames that samples decoded on demand do not hold yet:
    the pages voices wait for first, then the rest in the file's order, until everything is in
    (then it ends). An instrument hands it the samples of the sounds it has just published.

    Owned by an instrument; its calls come from the threads that load the instrument. The
    decoding runs on a thread of its own, at low priority, and stops when asked (a new load,
    or the instrument going away). */
class SampleFiller : private juce::Thread
{
public:
    SampleFiller();
    ~SampleFiller() override;

    /** Stops what is being decoded and decodes what these samples still miss. */
    void fill (const juce::ReferenceCountedArray<SampleData>& samples);

    /** Stops decoding and lets go of the samples. */
    void stop();

private:
    void run() override;

    juce::CriticalSection lock;
    juce::ReferenceCountedArray<SampleData> toFill;

    JUCE_DECLARE_NON_COPYABLE (SampleFiller)
};
