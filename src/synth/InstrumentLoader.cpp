#include "InstrumentLoader.h"

#include "StoppableLock.h"

#include "framework/BoundedThreadStop.h"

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
    if (! BoundedThreadStop::stop (*this, 10000))
    {
        DBG ("sfz-Loader: the previous load did not stop; " + sfzFile.getFullPathName() + " is not loaded");
        return false;
    }

    {
        const juce::ScopedLock sl (fileLock);
        file = sfzFile;
    }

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

void InstrumentLoader::run()
{
    const auto file = getLastFile();

    {
        // An import or a bank read may be walking the instrument: this load waits for it.
        const StoppableLock walking (instrument.getWalkLock());

        if (walking.isLocked())
        {
            instrument.clearSounds();

            auto readable = true;

            if (SfzInstrument::isSampleBankFile (file))
                readable = instrument.readSampleBankFile (file);
            else
                instrument.readSFZFile (file);

            if (readable && ! threadShouldExit())
                instrument.parseSFZValueTree (instrument.getSFZTree(), file);
        }
    }

    busy = false;
}
