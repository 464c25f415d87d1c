/*
 * Orders two rows by one property's text once invalid and empty rows are settled.
 */
#include "ValueTreeSorter.h"

int ValueTreeSorter::compareElements (const juce::ValueTree& a, const juce::ValueTree& b) const
{
    if (! a.isValid() || ! b.isValid() || sortKey.isEmpty())
        return 0;

    const auto aEmpty = a.getNumProperties() == 0, bEmpty = b.getNumProperties() == 0;
    // Only a empty gives 1 - 0 = 1, placing a after b.
    if (aEmpty || bEmpty)
        return (int) aEmpty - (int) bEmpty;

    const juce::Identifier key (sortKey);
    return a[key].toString().compareNatural (b[key].toString(), false);
}
