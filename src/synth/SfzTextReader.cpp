#include "SfzTextReader.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace
{
    bool isBlank (char c) noexcept
    {
        return c == ' ' || c == '\t';
    }

    /** Spaces, tabs and the other ASCII blanks (a byte of a longer UTF-8 character never
        counts, so trimming never cuts one). */
    bool isSpace (char c) noexcept
    {
        return c == ' ' || (c >= '\t' && c <= '\r');
    }

    std::string_view trimmed (std::string_view text) noexcept
    {
        while (! text.empty() && isSpace (text.front()))
            text.remove_prefix (1);

        while (! text.empty() && isSpace (text.back()))
            text.remove_suffix (1);

        return text;
    }

    /** One reading of a text. Names become identifiers through a table of their own, so that
        JUCE's process-wide pool of names (which inserts each new name into a sorted array)
        sees each distinct name once, and never more of them than the text may bring. */
    class Reader
    {
    public:
        juce::ValueTree read (const juce::String& text)
        {
            juce::ValueTree root ("SFZ");
            current = root;

            // The UTF-8 bytes are walked as they are: every character the syntax knows is ASCII,
            // and the text is valid UTF-8, so the pieces cut at them are too.
            const std::string_view all (text.toRawUTF8(), text.getNumBytesAsUTF8());
            size_t lineStart = 0;

            while (lineStart < all.size())
            {
                auto lineEnd = all.find_first_of ("\r\n", lineStart);
                if (lineEnd == std::string_view::npos)
                    lineEnd = all.size();

                readLine (all.substr (lineStart, lineEnd - lineStart), root);

                lineStart = lineEnd + 1;
                if (lineEnd + 1 < all.size() && all[lineEnd] == '\r' && all[lineEnd + 1] == '\n')
                    ++lineStart;
            }

            return root;
        }

    private:
        void readLine (std::string_view line, juce::ValueTree& root)
        {
            if (const auto comment = line.find ("//"); comment != std::string_view::npos)
                line = line.substr (0, comment);

            size_t pos = 0;

            if (! line.empty() && line.front() == '<')
            {
                const auto close = line.find ('>');

                // An unclosed or empty header names nothing a tree could be typed with, and
                // guessing where it ends would file the line's pairs under the wrong header.
                if (close == std::string_view::npos || close <= 1)
                    return;

                openHeader (line.substr (1, close - 1), root);
                pos = close + 1;
            }

            // Each header ends the value before it, so the pairs between two headers go to the
            // first of them.
            for (;;)
            {
                const auto header = findHeader (line, pos);
                readPairs (line.substr (pos, header.open - pos));

                if (header.open == line.size())
                    return;

                openHeader (line.substr (header.open + 1, header.close - header.open - 1), root);
                pos = header.close + 1;
            }
        }

        struct HeaderSpan
        {
            size_t open, close;   // the "<" and the ">"; both the line's size when none is left
        };

        /** The next header in the line from `from` on: a "<" that begins the text, follows a
            blank or directly follows another header, then a name without blanks, "=" or "<",
            closed by ">". A "<" glued to the end of a value stays part of that value. Each
            character is looked at a bounded number of times, so a line of thousands of "<"
            costs no more than its length. */
        static HeaderSpan findHeader (std::string_view line, size_t from) noexcept
        {
            auto pos = from;

            while ((pos = line.find ('<', pos)) != std::string_view::npos)
            {
                const bool standsAlone = pos == from || isBlank (line[pos - 1]);
                auto end = pos + 1;

                while (end < line.size() && ! isBlank (line[end]) && line[end] != '>' && line[end] != '=' && line[end] != '<')
                    ++end;

                if (standsAlone && end > pos + 1 && end < line.size() && line[end] == '>')
                    return { pos, end };

                pos = end;
            }

            return { line.size(), line.size() };
        }

        void openHeader (std::string_view name, juce::ValueTree& root)
        {
            namesOfCurrent.clear();

            if (const auto* type = identifierFor (name))
            {
                current = juce::ValueTree (*type);
                root.appendChild (current, nullptr);
            }
            else
            {
                current = {};   // a header past the text's names: its pairs go with it
            }
        }

        void readPairs (std::string_view text)
        {
            // One pass over the line by position: each pair costs the text it covers, however
            // many pairs the line holds.
            const auto size = text.size();
            size_t pos = 0;

            while (pos < size)
            {
                const auto equals = text.find ('=', pos);
                if (equals == std::string_view::npos)
                    return;

                const auto name = trimmed (text.substr (pos, equals - pos));
                const auto valueStart = equals + 1;
                const auto nextEquals = text.find ('=', valueStart);

                std::string_view value;

                if (nextEquals == std::string_view::npos)
                {
                    value = trimmed (text.substr (valueStart));
                    pos = size;
                }
                else
                {
                    // The next name starts after the last blank before the next "=". With no
                    // blank there, the value runs into that name and the pair is unusable; the
                    // text after this "=" is read again as the next pair so nothing else on the
                    // line is lost.
                    auto blank = nextEquals;
                    while (blank > valueStart && ! isBlank (text[blank - 1]))
                        --blank;

                    if (blank > valueStart)
                    {
                        value = trimmed (text.substr (valueStart, blank - 1 - valueStart));
                        pos = blank - 1;
                    }
                    else
                    {
                        pos = valueStart;
                    }
                }

                if (! name.empty() && ! value.empty())
                    set (name, value);
            }
        }

        void set (std::string_view name, std::string_view value)
        {
            if (! current.isValid())
                return;

            // Opcodes nobody reads are kept with the region, but not without end: a header
            // that names thousands of them is cut short rather than grown pair by pair.
            key.assign (name);

            if (namesOfCurrent.count (key) == 0)
            {
                if (namesOfCurrent.size() >= (size_t) SfzTextReader::maxOpcodesPerHeader)
                    return;

                namesOfCurrent.insert (key);
            }

            if (const auto* id = identifierFor (name))
                current.setProperty (*id, juce::String::fromUTF8 (value.data(), (int) value.size()), nullptr);
        }

        /** The identifier of a name, or null for a new name once the text has brought as many
            as it may. */
        const juce::Identifier* identifierFor (std::string_view name)
        {
            key.assign (name);

            if (const auto found = identifiers.find (key); found != identifiers.end())
                return &found->second;

            if (identifiers.size() >= (size_t) SfzTextReader::maxDistinctNames)
                return nullptr;

            const auto inserted = identifiers.emplace (key, juce::Identifier (juce::String::fromUTF8 (name.data(), (int) name.size())));
            return &inserted.first->second;
        }

        std::unordered_map<std::string, juce::Identifier> identifiers;
        std::unordered_set<std::string> namesOfCurrent;
        std::string key;   // the name looked up, in a buffer that is reused
        juce::ValueTree current;
    };
}

juce::ValueTree SfzTextReader::parse (const juce::String& text)
{
    return Reader().read (text);
}
