#include "ToProperName.h"

juce::String toProperName (const juce::String& name)
{
    juce::String result;
    result.preallocateBytes (name.getNumBytesAsUTF8() + 8);

    auto isSeparator = [] (juce::juce_wchar c) { return c == '_' || juce::CharacterFunctions::isWhitespace (c); };

    bool first = true;
    bool afterSeparator = false;
    juce::juce_wchar last = 0;   // the last character of the result; none at its start

    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        auto c = p.getAndAdvance();

        // "myBank": a capital after a small letter starts a new word.
        if (juce::CharacterFunctions::isUpperCase (c) && juce::CharacterFunctions::isLowerCase (last))
        {
            result << ' ';
            last = ' ';
        }

        if (isSeparator (c))
        {
            afterSeparator = true;
            first = false;
            continue;
        }

        if (first || afterSeparator)
        {
            // "_lead" keeps one blank in front: at the start of the result there is none yet.
            if (afterSeparator && ! juce::CharacterFunctions::isWhitespace (last))
                result << ' ';

            c = juce::CharacterFunctions::toUpperCase (c);
        }

        result << c;
        last = c;
        first = afterSeparator = false;
    }

    return result;
}
