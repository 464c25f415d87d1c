#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The order of a results table's rows: by one property's text, compared naturally with case
    ignored ("item 2" before "item 10"). Rows without any property go after all others and
    compare equal among themselves, so the order is a strict weak ordering whatever the rows
    hold. Invalid rows and an empty key leave the order as it is. */
class ValueTreeSorter
{
public:
    explicit ValueTreeSorter (juce::String key = "title") : sortKey (std::move (key)) {}

    void setKey (const juce::String& key) { sortKey = key; }
    const juce::String& getKey() const noexcept { return sortKey; }

    /** Negative, zero or positive as a goes before, with or after b. */
    int compareElements (const juce::ValueTree& a, const juce::ValueTree& b) const;

private:
    juce::String sortKey;
};
