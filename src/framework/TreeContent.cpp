#include "TreeContent.h"

#include <vector>

bool TreeContent::same (const juce::ValueTree& a, const juce::ValueTree& b)
{
    if (a.getType() != b.getType() || a.getNumProperties() != b.getNumProperties() || a.getNumChildren() != b.getNumChildren())
        return false;

    for (int i = 0; i < a.getNumProperties(); ++i)
    {
        const auto name = a.getPropertyName (i);
        const auto* other = b.getPropertyPointer (name);
        if (other == nullptr || *other != a[name])
            return false;
    }

    // Each child of a takes the first of b's still free that is the same, looking first at
    // its own place (where most are). Sameness is an equivalence, so taking the first never
    // leaves a later child without the one it needed.
    const auto n = a.getNumChildren();
    std::vector<bool> taken ((size_t) n, false);

    for (int i = 0; i < n; ++i)
    {
        const auto child = a.getChild (i);
        auto found = false;

        for (int k = 0; k < n && ! found; ++k)
        {
            const auto j = (i + k) % n;
            if (! taken[(size_t) j] && same (child, b.getChild (j)))
                taken[(size_t) j] = found = true;
        }

        if (! found)
            return false;
    }

    return true;
}
