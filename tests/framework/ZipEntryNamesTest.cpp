// The names of a zip archive's entries read from its raw bytes, before juce::ZipFile makes
// strings of them: the same entries JUCE lists, in its order, whatever shape the archive has;
// and a name that is not UTF-8 refuses the archive, naming the entry.

#include "framework/ZipEntryNames.h"

#include "support/TestFolders.h"
#include "support/ZipFixtures.h"

#include <gtest/gtest.h>

namespace zipEntryNamesTest
{
namespace zips = lumenara::test::zips;

namespace
{
    juce::MemoryBlock builtByJuce()
    {
        juce::ZipFile::Builder builder;
        for (auto* name : { "Presets/Lumenara Synth/caf\xc3\xa9.fx", "Samples/\xe2\x82\xac/loop.wav", "Downloads/readme.txt" })
            builder.addEntry (new juce::MemoryInputStream (name, std::strlen (name), true), 9, juce::String::fromUTF8 (name), juce::Time (2024, 4, 1, 12, 0));

        juce::MemoryOutputStream out;
        builder.writeToStream (out, nullptr);
        return out.getMemoryBlock();
    }

    juce::MemoryBlock twoEntries()
    {
        return zips::archive ({ { "Presets/a.fx", "preset" }, { "Samples/b.wav", std::string (300, 'b'), true } });
    }

    /** The archive with its end record's field at offset (from the record's start) changed. */
    juce::MemoryBlock withEndField (juce::MemoryBlock zip, int offset, juce::uint32 value, int bytes)
    {
        auto* record = static_cast<char*> (zip.getData()) + zip.getSize() - 22;
        for (int i = 0; i < bytes; ++i)
            record[offset + i] = (char) (value >> (8 * i));
        return zip;
    }

    juce::uint32 endField (const juce::MemoryBlock& zip, int offset)
    {
        return juce::ByteOrder::littleEndianInt (static_cast<const char*> (zip.getData()) + zip.getSize() - 22 + offset);
    }

    juce::MemoryBlock followedBy (juce::MemoryBlock zip, const juce::MemoryBlock& more)
    {
        zip.append (more.getData(), more.getSize());
        return zip;
    }

    juce::MemoryBlock bytes (const std::string& s)    { return { s.data(), s.size() }; }
}

TEST (ZipEntryNames, ListsTheEntriesJuceListsInItsOrderWhateverTheArchivesShape)
{
    const auto folder = lumenara::test::makeTempFolder ("zips");
    const auto plain = twoEntries();
    const std::string fakeRecord ("PK\x05\x06", 4);

    const struct { const char* what; juce::MemoryBlock zip; } cases[] = {
        { "written by JUCE", builtByJuce() },
        { "written by hand", plain },
        { "with bytes after the end record", followedBy (plain, bytes ("0123456789")) },
        { "with a comment", followedBy (withEndField (plain, 20, 26, 2), bytes ("a comment of twenty-six...")) },
        { "with an end record's signature in its comment", followedBy (withEndField (plain, 20, 40, 2), bytes ("a comment " + fakeRecord + std::string (26, 'x'))) },
        { "whose directory is said to start 4 bytes later", withEndField (plain, 16, endField (plain, 16) + 4, 4) },
        { "listing more entries than it holds", withEndField (plain, 10, 5, 2) },
        { "whose directory is said to be the whole file", withEndField (plain, 16, 0, 4) },
        { "whose directory is said to lie past its end", withEndField (plain, 16, 0x7fffffff, 4) },
        { "whose end record is cut short", juce::MemoryBlock (plain.getData(), plain.getSize() - 5) },
        { "behind a megabyte of other bytes", followedBy (plain, juce::MemoryBlock (1100000, true)) },
        { "without an end record", juce::MemoryBlock (plain.getData(), plain.getSize() - 40) },
        { "shorter than an end record", bytes (fakeRecord + "abc") },
        { "empty", {} },
    };

    for (const auto& c : cases)
    {
        const auto file = zips::write (folder.getChildFile ("archive.zip"), c.zip);
        const auto names = ZipEntryNames::read (file);

        juce::ZipFile zip (file);
        ASSERT_EQ ((int) names.size(), zip.getNumEntries()) << c.what;
        for (int i = 0; i < zip.getNumEntries(); ++i)
            EXPECT_EQ (juce::String::fromUTF8 (names[(size_t) i].data(), (int) names[(size_t) i].size()), zip.getEntry (i)->filename) << c.what;
    }

    EXPECT_EQ (ZipEntryNames::read (folder.getChildFile ("missing.zip")).size(), 0u);
}

TEST (ZipEntryNames, ANameThatIsNotUtf8RefusesTheArchiveNamingTheEntry)
{
    const auto folder = lumenara::test::makeTempFolder ("zips");

    const struct { const char* what; std::string name; const char* says; } cases[] = {
        { "plain", "Presets/Lumenara Synth/Warm Pad.fx", nullptr },
        { "accents, signs and emoji", "Samples/caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9.wav", nullptr },
        { "a continuation byte alone", "K\xaf", "entry 2 is named \"K\\xAF\"" },
        { "a lead byte before a control character", "\xfb\x03", "entry 2 is named \"\\xFB\\x03\"" },
        { "a byte no sequence starts with", "Presets/\xf8/x", "entry 2 is named \"Presets/\\xF8/x\"" },
        { "a slash written in two bytes", "..\xc0\xaf" "evil", "entry 2 is named \"..\\xC0\\xAFevil\"" },
        { "a surrogate", "a\xed\xa0\x80", "entry 2 is named \"a\\xED\\xA0\\x80\"" },
        { "past Unicode", "a\xf4\x90\x80\x80", "entry 2 is named \"a\\xF4\\x90\\x80\\x80\"" },
        { "a lead byte at its end", "name\xe2\x82", "entry 2 is named \"name\\xE2\\x82\"" },
        { "quotes and backslashes", std::string ("a\"b\\c\xff", 6), "entry 2 is named \"a\\x22b\\x5Cc\\xFF\"" },
    };

    for (const auto& c : cases)
    {
        const auto file = zips::write (folder.getChildFile ("archive.zip"), zips::archive ({ { "Presets/first.fx", "x" }, { c.name, "x" } }));
        const auto r = ZipEntryNames::check (file);

        if (c.says == nullptr)
        {
            EXPECT_TRUE (r.wasOk()) << c.what << ": " << r.getErrorMessage();
        }
        else
        {
            EXPECT_TRUE (r.failed()) << c.what;
            EXPECT_TRUE (r.getErrorMessage().contains (c.says)) << c.what << ": " << r.getErrorMessage();
        }
    }
}

} // namespace zipEntryNamesTest
