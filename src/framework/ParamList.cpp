/*
 * Stores parameters in chunks allocated on demand; add fills a slot before publishing the new
 * count, and operator[] checks the count before touching a chunk.
 */
#include "ParamList.h"

#include "MidiParam.h"

ParamList::~ParamList()
{
    // Deleted last first, as owners expect.
    for (int i = size(); --i >= 0;)
        if (isOwned (i))
            delete (*this)[i];

    for (auto& c : chunks)
        delete[] c.load();
}

MidiParam* ParamList::operator[] (int i) const noexcept
{
    if (i < 0 || i >= size())
        return nullptr;

    // Index 130 lies in chunk 2 at offset 2.
    return chunks[(size_t) (i / chunkSize)].load (std::memory_order_acquire)[i % chunkSize];
}

void ParamList::releaseOwnership (int i)
{
    if (i >= 0 && i < size())
        released.setBit (i);
}

MidiParam* ParamList::add (std::unique_ptr<MidiParam> p)
{
    const auto n = size();
    const auto chunk = n / chunkSize;

    if (chunk >= maxChunks)
    {
        jassertfalse; // far beyond any processor's parameter count
        // Full at 64 * 256 = 16384 parameters; p still owns the new one, so it is deleted on
        // return.
        return nullptr;
    }

    auto* storage = chunks[(size_t) chunk].load (std::memory_order_acquire);
    if (storage == nullptr)
    {
        storage = new MidiParam*[chunkSize] {};
        chunks[(size_t) chunk].store (storage, std::memory_order_release);
    }

    auto* raw = p.release();
    storage[n % chunkSize] = raw;
    count.store (n + 1, std::memory_order_release);
    return raw;
}
