#include "SampleStore.h"

#include "StoppableLock.h"

SampleStore& SampleStore::getInstance()
{
    static SampleStore store;
    return store;
}

SampleData::Ptr SampleStore::getOrRead (const juce::File& file, const std::function<SampleData::Ptr()>& read)
{
    const auto key = file.getFullPathName();
    std::shared_ptr<Entry> entry;
    {
        const juce::ScopedLock sl (lock);
        auto& slot = entries[key];
        if (slot == nullptr)
            slot = std::make_shared<Entry>();
        entry = slot;
    }

    const StoppableLock reading (entry->readLock, 2);
    if (! reading.isLocked())
        return nullptr;

    const auto modified = file.getLastModificationTime();
    const auto size = file.getSize();
    {
        const juce::ScopedLock sl (lock);
        // A file replaced within a second by one of its size looks unchanged: a damaged
        // sample is never handed on, so that a new download of its file is read.
        if (entry->sample != nullptr && ! entry->sample->isDamaged() && entry->modified == modified && entry->size == size)
            return entry->sample;
    }

    // Read outside the store's lock: other files are read meanwhile.
    auto sample = read();

    const juce::ScopedLock sl (lock);

    if (sample != nullptr)
    {
        entry->sample = sample;
        entry->modified = modified;
        entry->size = size;
    }

    return sample;
}

void SampleStore::release()
{
    juce::Array<SampleData::Ptr> unused;
    {
        const juce::ScopedLock sl (lock);

        // Only the store holds such a sample, and only the store hands it out: nothing can take
        // it up again once it is out of the map.
        for (auto it = entries.begin(); it != entries.end();)
        {
            auto& entry = *it->second;
            const auto idle = entry.readLock.tryEnter();

            if (idle && (entry.sample == nullptr || entry.sample->getReferenceCount() == 1))
            {
                unused.add (std::move (entry.sample));
                entry.readLock.exit();
                it = entries.erase (it);
                continue;
            }

            if (idle)
                entry.readLock.exit();

            ++it;
        }
    }

    // Freed here, outside the lock.
    unused.clear();
}

int SampleStore::getNumSamples() const
{
    const juce::ScopedLock sl (lock);
    int n = 0;
    for (const auto& [key, entry] : entries)
        n += entry->sample != nullptr ? 1 : 0;
    return n;
}
