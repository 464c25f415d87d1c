#include "BoundedXmlRead.h"

#include "BoundedFileRead.h"
#include "TextDecoding.h"

#include <cstring>
#include <vector>

namespace
{
    constexpr juce::uint32 xmlStateMagic = 0x21324356;   // as AudioProcessor::copyXmlToBinary writes it

    /** Walks XML text as plain well-formed XML: elements with quoted attribute values, text,
        the five named and the numeric character references, comments, character data, and
        processing instructions before the root element. Anything else (a document type, an
        unknown entity, a stray "<" or quote, a mismatched end tag) is refused, so that a text
        that passes is one whose structure JUCE's parser reads exactly as walked here, nesting
        included. Each piece of markup ends where JUCE's parser ends it: that parser looks for
        the end of a comment, a processing instruction or character data only after its whole
        opening, so "<!-->" and "<?>" open what a later "-->" or "?>" closes. Every markup
        character is ASCII, so the UTF-8 bytes are walked as they are, once. */
    class XmlWalker
    {
    public:
        XmlWalker (const char* text, size_t size, int depthLimit) noexcept
            : p (text), end (text + size), limit (depthLimit) {}

        /** Empty when the text is plain well-formed XML no deeper than the limit. */
        juce::String walk()
        {
            skipMisc();

            if (p == end || *p != '<')
                return "has no root element";

            if (startsWith ("<!"))
                return "declares a document type or holds other markup that is not read";

            std::vector<Name> open;   // the names of the elements around p

            for (;;)
            {
                // An empty element counts as a level too, as it does in the parsed tree.
                if ((int) open.size() >= limit)
                    return "nests its elements more than " + juce::String (limit) + " levels deep";

                if (! readStartTag())
                    return problem;

                if (! selfClosing)
                    open.push_back (lastName);

                // Content up to the next element's start or the end of the current one.
                while (! open.empty())
                {
                    if (! readContent())
                        return problem;

                    if (startsWith ("</"))
                    {
                        p += 2;
                        if (! readName() || ! sameName (lastName, open.back()))
                            return problem.isNotEmpty() ? problem : juce::String ("has an end tag that does not match its element");

                        skipSpace();
                        if (! expect ('>'))
                            return problem;

                        open.pop_back();
                        continue;
                    }

                    break;   // a child element starts
                }

                if (open.empty())
                    return {};   // what follows the root element is never read
            }
        }

    private:
        bool fail (const char* why)
        {
            problem = why;
            return false;
        }

        bool startsWith (const char* prefix) const noexcept
        {
            const auto n = std::strlen (prefix);
            return (size_t) (end - p) >= n && std::memcmp (p, prefix, n) == 0;
        }

        /** Moves past the opening, then past the next match of what after it; false when
            there is none. */
        bool skipPast (const char* opening, const char* what) noexcept
        {
            p += std::strlen (opening);
            const auto n = std::strlen (what);

            for (; (size_t) (end - p) >= n; ++p)
            {
                if (std::memcmp (p, what, n) == 0)
                {
                    p += n;
                    return true;
                }
            }

            p = end;
            return false;
        }

        using Name = std::pair<const char*, size_t>;

        static bool sameName (const Name& a, const Name& b) noexcept
        {
            return a.second == b.second && std::memcmp (a.first, b.first, a.second) == 0;
        }

        static bool isSpace (char c) noexcept       { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
        static bool isNameChar (char c) noexcept    { return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.'; }

        void skipSpace() noexcept
        {
            while (p < end && isSpace (*p))
                ++p;
        }

        bool expect (char c)
        {
            if (p == end || *p != c)
                return fail ("is not well-formed XML");

            ++p;
            return true;
        }

        /** Blanks, comments and processing instructions, as before the root element. */
        void skipMisc() noexcept
        {
            for (;;)
            {
                skipSpace();

                if (startsWith ("<!--"))
                    skipPast ("<!--", "-->");
                else if (startsWith ("<?"))
                    skipPast ("<?", "?>");
                else
                    return;
            }
        }

        bool readName()
        {
            const auto* start = p;
            while (p < end && (unsigned char) *p < 0x80 && isNameChar (*p))
                ++p;

            if (p == start)
                return fail ("is not well-formed XML (a name is missing)");

            lastName = { start, (size_t) (p - start) };
            return true;
        }

        /** A character reference or one of the five named ones, as JUCE's parser reads them. */
        bool readReference()
        {
            ++p;

            for (auto* named : { "amp;", "lt;", "gt;", "quot;", "apos;" })
            {
                const auto n = std::strlen (named);
                if ((size_t) (end - p) >= n && juce::String (p, n).equalsIgnoreCase (named))
                {
                    p += n;
                    return true;
                }
            }

            if (p < end && *p == '#')
            {
                ++p;
                const auto hex = p < end && (*p == 'x' || *p == 'X');
                if (hex)
                    ++p;

                // A code point of Unicode's, in at most as many digits as JUCE's parser reads.
                juce::int64 value = 0;
                int digits = 0;

                for (; p < end && digits <= 8; ++p, ++digits)
                {
                    const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *p)
                                           : (*p >= '0' && *p <= '9' ? *p - '0' : -1);
                    if (digit < 0)
                        break;

                    value = value * (hex ? 16 : 10) + digit;
                }

                if (digits > 0 && digits <= 8 && value <= 0x10ffff && p < end && *p == ';')
                {
                    ++p;
                    return true;
                }
            }

            return fail ("holds a character reference that is not one of XML's own");
        }

        bool readStartTag()
        {
            ++p;   // "<"
            if (! readName())
                return false;

            const auto name = lastName;

            for (;;)
            {
                const auto* beforeSpace = p;
                skipSpace();

                if (startsWith ("/>"))
                {
                    p += 2;
                    selfClosing = true;
                    break;
                }

                if (p < end && *p == '>')
                {
                    ++p;
                    selfClosing = false;
                    break;
                }

                if (p == beforeSpace || ! readName())
                    return fail ("is not well-formed XML (in a start tag)");

                skipSpace();
                if (! expect ('='))
                    return false;

                skipSpace();
                if (p == end || (*p != '"' && *p != '\''))
                    return fail ("is not well-formed XML (an attribute value without quotes)");

                const auto quote = *p++;

                while (p < end && *p != quote)
                {
                    if (*p == '<')
                        return fail ("is not well-formed XML (a \"<\" in an attribute value)");

                    if (*p == '&')
                    {
                        if (! readReference())
                            return false;
                    }
                    else
                    {
                        ++p;
                    }
                }

                if (! expect (quote))
                    return false;
            }

            lastName = name;
            return true;
        }

        /** Text, comments and character data, up to the next "<" that starts or ends an
            element. A processing instruction is refused here: JUCE's parser takes one that
            text follows for an empty text and comes back to it for ever, and this program
            writes none inside an element. */
        bool readContent()
        {
            while (p < end)
            {
                if (*p == '&')
                {
                    if (! readReference())
                        return false;
                }
                else if (*p != '<')
                {
                    ++p;
                }
                else if (startsWith ("<!--"))
                {
                    if (! skipPast ("<!--", "-->"))
                        return fail ("has a comment that does not end");
                }
                else if (startsWith ("<?"))
                {
                    return fail ("has a processing instruction inside an element (one may only come before the root element)");
                }
                else if (startsWith ("<![CDATA["))
                {
                    if (! skipPast ("<![CDATA[", "]]>"))
                        return fail ("has character data that does not end");
                }
                else if (startsWith ("<!"))
                {
                    return fail ("declares a document type or holds other markup that is not read");
                }
                else
                {
                    return true;
                }
            }

            return fail ("ends inside an element");
        }

        const char* p;
        const char* const end;
        const int limit;
        Name lastName;
        bool selfClosing = false;
        juce::String problem;
    };
}

bool BoundedXmlRead::isWellFormed (const juce::String& text, int depthLimit, juce::String* problem)
{
    const auto* utf8 = text.toRawUTF8();
    const auto why = XmlWalker (utf8, std::strlen (utf8), depthLimit).walk();

    if (problem != nullptr)
        *problem = why;

    return why.isEmpty();
}

juce::Result BoundedXmlRead::parse (const juce::String& text, std::unique_ptr<juce::XmlElement>& result)
{
    result.reset();

    if (juce::String problem; ! isWellFormed (text, maxDepth, &problem))
        return juce::Result::fail (problem);

    juce::XmlDocument document (text);
    result = document.getDocumentElement();

    if (result == nullptr)
        return juce::Result::fail ("is not XML (" + document.getLastParseError() + ")");

    return juce::Result::ok();
}

juce::Result BoundedXmlRead::parseFile (const juce::File& file, juce::int64 maxBytes, std::unique_ptr<juce::XmlElement>& result)
{
    result.reset();

    juce::String text;
    if (const auto read = BoundedFileRead::readText (file, maxBytes, text); read.failed())
        return read;

    if (const auto parsed = parse (text, result); parsed.failed())
        return juce::Result::fail (file.getFullPathName() + " " + parsed.getErrorMessage());

    return juce::Result::ok();
}

bool BoundedXmlRead::isXmlState (const void* data, size_t size) noexcept
{
    return data != nullptr && size > 8 && juce::ByteOrder::littleEndianInt (data) == xmlStateMagic;
}

juce::Result BoundedXmlRead::parseState (const void* data, size_t size, std::unique_ptr<juce::XmlElement>& result)
{
    result.reset();

    if (! isXmlState (data, size))
        return juce::Result::fail ("is not a state in XML form");

    // The text's length as written, cut to what the data holds; the writer ends it with a NUL.
    const auto* text = static_cast<const char*> (data) + 8;
    const auto claimed = (size_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (data) + 4);
    auto length = juce::jmin (size - 8, claimed);

    if (const auto* nul = static_cast<const char*> (std::memchr (text, 0, length)))
        length = (size_t) (nul - text);

    if (length == 0)
        return juce::Result::fail ("holds no text");

    return parse (TextDecoding::decode (text, length), result);
}
