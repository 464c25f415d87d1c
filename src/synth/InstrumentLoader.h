#pragma once

#include "SfzInstrument.h"

#include <atomic>

/** Reads an SFZ instrument, or a stored sample bank, on a worker thread of its own
    ("sfz-Loader"), so that neither the message thread nor the audio thread waits for files:
    the file is read, every region built, and the new list swapped in whole at the end. A load
    that fails in any way (a refused file, a budget passed, memory that ran out, a stop) ends,
    keeps the instrument that played before and says why in getLastResult().

    One load at a time: a new request first stops the one in progress. */
class InstrumentLoader : private juce::Thread
{
public:
    explicit InstrumentLoader (SfzInstrument& instrumentToLoad);
    ~InstrumentLoader() override;

    /** Starts loading sfzFile; false when the previous load could not be stopped in time. */
    bool load (const juce::File& sfzFile);

    /** Stops a load in progress and waits for it, however long that takes. */
    void stop();

    /** True from a request until its load has finished (or was stopped). */
    bool isBusy() const noexcept            { return busy.load (std::memory_order_acquire); }

    /** The file asked for last. */
    juce::File getLastFile() const;

    /** Whether the caller runs on this loader's thread, in the load of getLastFile(). */
    bool isLoaderThread() const noexcept    { return juce::Thread::getCurrentThread() == this; }

    /** The file of the last load that succeeded (its sounds may have been replaced since). */
    juce::File getLoadedFile() const;

    /** How the last load ended (ok while one runs). */
    juce::Result getLastResult() const;

private:
    void run() override;

    SfzInstrument& instrument;
    std::atomic<bool> busy { false };
    mutable juce::CriticalSection fileLock;
    juce::File file, loadedFile;
    juce::Result lastResult { juce::Result::ok() };

    JUCE_DECLARE_NON_COPYABLE (InstrumentLoader)
};
