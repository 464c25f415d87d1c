#pragma once

#include "SampleData.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <memory>

/** The samples read in this process, by file: every instrument that reads a file that has not
    changed since it was read last (same path, size and modification time) shares the frames
    read then, and so do the copies made of them. A sample found damaged while its frames were
    decoded is read again by the next instrument that reads its file. Several instances of the plug-in in one host
    playing the same bank hold its audio once.

    Reads of one file wait for each other, so instances that load the same bank at once read it
    once. A sample no instrument holds any more is let go by release(), which the instruments
    call when they drop sounds, never on the audio thread. One store per process. */
class SampleStore
{
public:
    static SampleStore& getInstance();

    /** The sample of file as read before, or the one read (returns null for none) and kept.
        Waits while another thread reads the same file, or gives up (null) once the calling
        thread is asked to stop. */
    SampleData::Ptr getOrRead (const juce::File& file, const std::function<SampleData::Ptr()>& read);

    /** Lets go of every sample that only the store still holds. */
    void release();

    /** Samples held now. */
    int getNumSamples() const;

private:
    SampleStore() = default;

    struct Entry
    {
        juce::CriticalSection readLock;   // held while the file is read
        juce::Time modified;
        juce::int64 size = -1;
        SampleData::Ptr sample;
    };

    mutable juce::CriticalSection lock;
    std::map<juce::String, std::shared_ptr<Entry>> entries;

    JUCE_DECLARE_NON_COPYABLE (SampleStore)
};
