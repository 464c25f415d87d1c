/*
 * Turns the raw name bytes of a zip entry into text, then splits that text into path parts a
 * reader can judge. Bytes go through decode() first, which either fills in the name or fails with
 * a message quoting them through escaped(), leaving the name untouched. pathOf() works on the
 * decoded text and refuses nothing: it only records what it finds. No state is kept between calls.
 */
#include "ZipEntryNames.h"

#include "TextDecoding.h"

namespace
{
    /** The characters of IBM 437's upper half, 0x80 to 0xFF; its lower half is ASCII. */
    constexpr juce::juce_wchar cp437UpperHalf[128] = {
        0x00c7, 0x00fc, 0x00e9, 0x00e2, 0x00e4, 0x00e0, 0x00e5, 0x00e7,
        0x00ea, 0x00eb, 0x00e8, 0x00ef, 0x00ee, 0x00ec, 0x00c4, 0x00c5,
        0x00c9, 0x00e6, 0x00c6, 0x00f4, 0x00f6, 0x00f2, 0x00fb, 0x00f9,
        0x00ff, 0x00d6, 0x00dc, 0x00a2, 0x00a3, 0x00a5, 0x20a7, 0x0192,
        0x00e1, 0x00ed, 0x00f3, 0x00fa, 0x00f1, 0x00d1, 0x00aa, 0x00ba,
        0x00bf, 0x2310, 0x00ac, 0x00bd, 0x00bc, 0x00a1, 0x00ab, 0x00bb,
        0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
        0x2555, 0x2563, 0x2551, 0x2557, 0x255d, 0x255c, 0x255b, 0x2510,
        0x2514, 0x2534, 0x252c, 0x251c, 0x2500, 0x253c, 0x255e, 0x255f,
        0x255a, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256c, 0x2567,
        0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256b,
        0x256a, 0x2518, 0x250c, 0x2588, 0x2584, 0x258c, 0x2590, 0x2580,
        0x03b1, 0x00df, 0x0393, 0x03c0, 0x03a3, 0x03c3, 0x00b5, 0x03c4,
        0x03a6, 0x0398, 0x03a9, 0x03b4, 0x221e, 0x03c6, 0x03b5, 0x2229,
        0x2261, 0x00b1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00f7, 0x2248,
        0x00b0, 0x2219, 0x00b7, 0x221a, 0x207f, 0x00b2, 0x25a0, 0x00a0,
    };

    juce::String fromCp437 (const std::string& stored)
    {
        juce::String text;
        text.preallocateBytes (stored.size() * 3);

        for (const auto c : stored)
        {
            // Where char is signed, a byte from 0x80 up would be negative and index before the
            // table. As unsigned, 0x82 reads element 2, U+00E9. Table values all fit in three
            // bytes of UTF-8, hence the preallocation.
            const auto b = (juce::uint8) c;
            text += b < 0x80 ? (juce::juce_wchar) b : cp437UpperHalf[b - 0x80];
        }

        return text;
    }
}

juce::Result ZipEntryNames::decode (const std::string& stored, bool markedUtf8, juce::String& name)
{
    // Comes first because a zero byte is itself valid UTF-8 and would pass the next test.
    if (stored.find ('\0') != std::string::npos)
        return juce::Result::fail ("is named \"" + escaped (stored) + "\", which holds a zero byte");

    if (TextDecoding::isValidUtf8 (stored.data(), stored.size()))
    {
        name = juce::String::fromUTF8 (stored.data(), (int) stored.size());
        return juce::Result::ok();
    }

    if (markedUtf8)
        return juce::Result::fail ("is named \"" + escaped (stored) + "\", which is not UTF-8 text");

    name = fromCp437 (stored);
    return juce::Result::ok();
}

juce::String ZipEntryNames::escaped (const std::string& bytes)
{
    std::string text;

    for (const auto c : bytes)
    {
        const auto b = (juce::uint8) c;

        // Escaping the backslash too keeps the result unambiguous: a "\x" in it can only start an
        // escaped byte. 0xE9 becomes \xE9.
        if (b >= 0x20 && b < 0x7f && b != '"' && b != '\\')
        {
            text += c;
        }
        else
        {
            static const char hex[] = "0123456789ABCDEF";
            text += "\\x";
            text += hex[b >> 4];
            text += hex[b & 15];
        }
    }

    return juce::String (text.data(), text.size());
}

ZipEntryNames::Path ZipEntryNames::pathOf (const juce::String& name)
{
    const auto text = name.replaceCharacter ('\\', '/');

    Path path;
    // Empty tokens are kept, so "a//b" gives "a", "", "b".
    path.parts.addTokens (text, "/", {});
    path.isFolder = text.endsWithChar ('/');

    // Only one part goes: "a//" still keeps an empty part after "a".
    if (path.isFolder)
        path.parts.remove (path.parts.size() - 1);     // the empty part after the separator

    path.parts.removeString (".");

    // A leading separator leaves an empty first part.
    const auto& first = path.parts[0];
    // parts[0] of an empty array is an empty string, so without the isEmpty() test "./" would
    // count as absolute. A drive needs no separator after it: "C:x" is absolute too.
    path.isAbsolute = ! path.parts.isEmpty()
                      && (first.isEmpty() || (first.length() >= 2 && first[1] == ':' && juce::CharacterFunctions::isLetter (first[0])));
    return path;
}

bool ZipEntryNames::Path::isFinderLeftover() const
{
    if (isAbsolute || parts.isEmpty())
        return false;

    // A plain file called "__MACOSX" at the top is not a leftover, nor is a folder called
    // ".DS_Store".
    return (parts[0] == "__MACOSX" && (isFolder || parts.size() > 1))
           || (! isFolder && parts[parts.size() - 1] == ".DS_Store");
}

juce::String ZipEntryNames::skippedFinderLeftovers (size_t count)
{
    return "skipped what the macOS Finder adds to its archives (" + juce::String ((juce::int64) count)
           + (count == 1 ? " entry" : " entries") + " in \"__MACOSX\" or named \".DS_Store\")";
}
