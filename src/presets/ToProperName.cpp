#include "ToProperName.h"

juce::String toProperName (const juce::String& name)
{
    juce::String result;
    result.preallocateBytes (name.getNumBytesAsUTF8() + 8);

    bool atWordStart = true;
    bool inSeparatorRun = false;
    juce::juce_wchar previous = 0;

    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c == ' ' || c == '_')
        {
            if (! inSeparatorRun)
                result << ' ';

            inSeparatorRun = true;
            atWordStart = true;
            previous = c;
            continue;
        }

        inSeparatorRun = false;

        if (atWordStart)
        {
            result << juce::CharacterFunctions::toUpperCase (c);
            atWordStart = false;
        }
        else
        {
            // "myBank": a capital after a small letter starts a new word.
            if (juce::CharacterFunctions::isUpperCase (c) && juce::CharacterFunctions::isLowerCase (previous))
                result << ' ';

            result << c;
        }

        previous = c;
    }

    return result;
}
