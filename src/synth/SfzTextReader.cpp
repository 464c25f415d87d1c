#include "SfzTextReader.h"

namespace
{
    bool isBlank (juce::juce_wchar c) noexcept
    {
        return c == ' ' || c == '\t';
    }

    int lastBlankBefore (const juce::String& text, int end) noexcept
    {
        for (int i = end; --i >= 0;)
            if (isBlank (text[i]))
                return i;

        return -1;
    }

    juce::StringArray splitLines (const juce::String& text)
    {
        // Normalising CR LF and lone CR to LF first keeps the split to one rule.
        return juce::StringArray::fromTokens (text.replace ("\r\n", "\n").replaceCharacter ('\r', '\n'),
                                              "\n", {});
    }
}

juce::ValueTree SfzTextReader::parse (const juce::String& text)
{
    juce::ValueTree root ("SFZ");
    auto current = root;

    for (auto line : splitLines (text))
    {
        if (line.startsWith ("//"))
            continue;

        const auto comment = line.indexOf ("//");

        if (comment >= 0)
            line = line.substring (0, comment);

        if (line.startsWithChar ('<'))
        {
            const auto close = line.indexOfChar ('>');

            // An unclosed or empty header names nothing a tree could be typed with, and
            // guessing where it ends would file the line's pairs under the wrong header.
            if (close <= 1)
                continue;

            current = juce::ValueTree (juce::Identifier (line.substring (1, close)));
            root.appendChild (current, nullptr);
            line = line.substring (close + 1);
        }

        readPairs (line, current);
    }

    return root;
}

void SfzTextReader::readPairs (juce::String remaining, juce::ValueTree& target)
{
    while (remaining.containsChar ('='))
    {
        const auto equals = remaining.indexOfChar ('=');
        const auto name = remaining.substring (0, equals).trim();
        auto rest = remaining.substring (equals + 1);

        juce::String value;
        const auto nextEquals = rest.indexOfChar ('=');

        if (nextEquals < 0)
        {
            value = rest.trim();
            remaining = {};
        }
        else
        {
            // The next name starts after the last blank before the next "=". With no blank
            // there, the value runs into that name and the pair is unusable; the text after
            // this "=" is read again as the next pair so nothing else on the line is lost.
            const auto blank = lastBlankBefore (rest, nextEquals);

            if (blank >= 0)
            {
                value = rest.substring (0, blank).trim();
                remaining = rest.substring (blank);
            }
            else
            {
                remaining = rest;
            }
        }

        if (name.isNotEmpty() && value.isNotEmpty())
            target.setProperty (juce::Identifier (name), value, nullptr);
    }
}
