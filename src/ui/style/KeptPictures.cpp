/*
 * Finds and stores pictures by key, stamping each from one rising counter so that the smallest
 * stamp marks the least lately used.
 */
#include "KeptPictures.h"

#include "StaticLayer.h"

KeptPictures::Kept* KeptPictures::find (std::uint64_t key) noexcept
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto found = pictures.find (key);
    if (found == pictures.end())
        return nullptr;

    found->second.lastUse = ++uses;
    return &found->second;
}

KeptPictures::Kept& KeptPictures::keep (std::uint64_t key, juce::Image picture)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (pictures.size() >= capacity)
    {
        // Dropped before the insertion, so a 97th picture still leaves 96 kept.
        const auto oldest = std::min_element (pictures.begin(), pictures.end(),
                                              [] (const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; });
        pictures.erase (oldest);
    }

    // Measured first, since picture is moved from below.
    const auto painted = StaticLayer::paintedRows (picture).getBounds();
    auto& kept = pictures[key];
    kept = { std::move (picture), painted, ++uses };
    return kept;
}
