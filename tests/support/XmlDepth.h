#pragma once

// How deep the elements of a parsed XML tree nest, counted as BoundedXmlRead counts them: the
// root is the first level, an empty element is a level, and text is none.

#include <juce_core/juce_core.h>

namespace lumenara::test
{
    inline int xmlDepth (const juce::XmlElement& e)
    {
        int deepest = 0;
        for (auto* child : e.getChildIterator())
            if (! child->isTextElement())
                deepest = juce::jmax (deepest, xmlDepth (*child));

        return deepest + 1;
    }
}
