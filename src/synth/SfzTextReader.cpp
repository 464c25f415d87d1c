#include "SfzTextReader.h"

#include <string>

namespace
{
    bool isBlank (juce::juce_wchar c) noexcept
    {
        return c == ' ' || c == '\t';
    }

    /** The text's lines, ended by LF, CR LF or a lone CR, in one pass (JUCE's replace copies
        the whole text for every line end it changes). */
    juce::StringArray splitLines (const juce::String& text)
    {
        juce::StringArray lines;
        auto p = text.getCharPointer();
        auto lineStart = p;

        while (! p.isEmpty())
        {
            const auto c = *p;

            if (c == '\n' || c == '\r')
            {
                lines.add (juce::String (lineStart, p));
                ++p;

                if (c == '\r' && *p == '\n')
                    ++p;

                lineStart = p;
            }
            else
            {
                ++p;
            }
        }

        if (! lineStart.isEmpty())
            lines.add (juce::String (lineStart, p));

        return lines;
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

void SfzTextReader::readPairs (const juce::String& line, juce::ValueTree& target)
{
    // One pass over the line by position: each pair costs the text it covers, however many
    // pairs the line holds. The characters that matter ("=", blanks) are single bytes in UTF-8.
    const auto text = line.toStdString();
    const auto size = text.size();
    std::string::size_type pos = 0;

    auto pieceOf = [&text] (std::string::size_type from, std::string::size_type to)
    {
        return juce::String::fromUTF8 (text.data() + from, (int) (to - from)).trim();
    };

    while (pos < size)
    {
        const auto equals = text.find ('=', pos);
        if (equals == std::string::npos)
            return;

        const auto name = pieceOf (pos, equals);
        const auto valueStart = equals + 1;
        const auto nextEquals = text.find ('=', valueStart);

        juce::String value;

        if (nextEquals == std::string::npos)
        {
            value = pieceOf (valueStart, size);
            pos = size;
        }
        else
        {
            // The next name starts after the last blank before the next "=". With no blank
            // there, the value runs into that name and the pair is unusable; the text after
            // this "=" is read again as the next pair so nothing else on the line is lost.
            auto blank = nextEquals;
            while (blank > valueStart && ! isBlank ((juce::juce_wchar) text[blank - 1]))
                --blank;

            if (blank > valueStart)
            {
                value = pieceOf (valueStart, blank - 1);
                pos = blank - 1;
            }
            else
            {
                pos = valueStart;
            }
        }

        if (name.isEmpty() || value.isEmpty())
            continue;

        // Opcodes nobody reads are kept with the region, but not without end: a header that
        // names thousands of them is cut short rather than grown pair by pair.
        const juce::Identifier id (name);
        if (target.hasProperty (id) || target.getNumProperties() < maxOpcodesPerHeader)
            target.setProperty (id, value, nullptr);
    }
}
