/*
 * Hands one file at a time from a caller to a worker thread. load() ends the previous run, stores
 * the file and starts the thread; run() reads the file while holding the instrument's walk lock,
 * then stores the outcome. fileLock covers the file names and the result, which both threads
 * touch; busy is atomic and read without it.
 */
#include "InstrumentLoader.h"

#include "StoppableLock.h"

#include "framework/BoundedThreadStop.h"
#include "framework/FailureGuard.h"

InstrumentLoader::InstrumentLoader (SfzInstrument& i)
    : juce::Thread ("sfz-Loader"), instrument (i)
{
}

InstrumentLoader::~InstrumentLoader()
{
    BoundedThreadStop::stopForDestruction (*this);
}

bool InstrumentLoader::load (const juce::File& sfzFile)
{
    // On failure nothing has changed yet: file, result and busy still describe the earlier load.
    if (! BoundedThreadStop::stop (*this, 10000))
    {
        DBG ("sfz-Loader: the previous load did not stop; " + sfzFile.getFullPathName() + " is not loaded");
        return false;
    }

    {
        const juce::ScopedLock sl (fileLock);
        file = sfzFile;
        lastResult = juce::Result::ok();
    }

    // Set before the thread starts: set afterwards, it could overwrite the false of a run() that
    // had already finished.
    busy = true;

    if (! startThread())
    {
        busy = false;
        return false;
    }

    return true;
}

void InstrumentLoader::stop()
{
    BoundedThreadStop::stopForDestruction (*this);
    busy = false;
}

juce::File InstrumentLoader::getLastFile() const
{
    const juce::ScopedLock sl (fileLock);
    return file;
}

juce::File InstrumentLoader::getLoadedFile() const
{
    const juce::ScopedLock sl (fileLock);
    return loadedFile;
}

juce::Result InstrumentLoader::getLastResult() const
{
    const juce::ScopedLock sl (fileLock);
    return lastResult;
}

void InstrumentLoader::run()
{
    const auto toLoad = getLastFile();

    const auto result = FailureGuard::run (toLoad.getFullPathName(), [&]
    {
        // An import or a bank read may be walking the instrument: this load waits for it.
        const StoppableLock walking (instrument.getWalkLock());

        return walking.isLocked() ? instrument.loadReplacing (toLoad)
                                  : juce::Result::fail ("stopped before " + toLoad.getFullPathName() + " was read");
    });

    if (result.failed())
        juce::Logger::writeToLog ("sfz-Loader: " + result.getErrorMessage());
    else if (const auto said = instrument.getMessages(); ! said.isEmpty())
        juce::Logger::writeToLog ("sfz-Loader: " + toLoad.getFullPathName() + " loaded; " + said.joinIntoString ("; "));

    {
        const juce::ScopedLock sl (fileLock);
        lastResult = result;

        // After a failure loadedFile keeps naming the earlier success.
        if (result.wasOk())
            loadedFile = toLoad;
    }

    // Cleared last, so whoever sees isBusy() turn false finds this load's result already stored.
    busy = false;
}
