// The entries of a zip archive as its directory lists them, whatever shape the archive has:
// those that can be read are listed in their order, the others refused whole.

#include "framework/ZipArchive.h"

#include "support/TestFolders.h"
#include "support/ZipFixtures.h"

#include <gtest/gtest.h>

namespace zipArchiveTest
{
namespace zips = lumenara::test::zips;

namespace
{
    // Writes an archive with JUCE's own builder, so the reader meets one not made by the fixtures.
    // Each entry's content is simply its own name, and two of the names hold characters beyond
    // ASCII.
    juce::MemoryBlock builtByJuce()
    {
        juce::ZipFile::Builder builder;
        // The length comes from strlen, so it counts UTF-8 bytes and not characters. The stream
        // keeps its own copy of the text, and the builder owns the stream once it is added.
        for (auto* name : { "Presets/Lumenara Synth/caf\xc3\xa9.fx", "Samples/\xe2\x82\xac/loop.wav", "Downloads/readme.txt" })
            builder.addEntry (new juce::MemoryInputStream (name, std::strlen (name), true), 9, juce::String::fromUTF8 (name), juce::Time (2024, 4, 1, 12, 0));

        juce::MemoryOutputStream out;
        builder.writeToStream (out, nullptr);
        return out.getMemoryBlock();
    }

    // The archive that most cases start from. It has to end with its 22-byte end record, since
    // withEndField and endField find that record by counting back from the last byte.
    juce::MemoryBlock twoEntries()
    {
        return zips::archive ({ { "Presets/a.fx", "preset" }, { "Samples/b.wav", std::string (300, 'b'), true } });
    }

    /** The archive with its end record's field at offset (from the record's start) changed. */
    juce::MemoryBlock withEndField (juce::MemoryBlock zip, int offset, juce::uint32 value, int bytes)
    {
        // An end record without a comment is 22 bytes long, so it starts that far from the end.
        // Anything appended first would shift this place, which is why the cases change the field
        // before they call followedBy.
        auto* record = static_cast<char*> (zip.getData()) + zip.getSize() - 22;
        // Zip fields are stored low byte first: 26 over two bytes becomes 1A 00, and 0x7fffffff
        // over four becomes FF FF FF 7F.
        for (int i = 0; i < bytes; ++i)
            record[offset + i] = (char) (value >> (8 * i));
        return zip;
    }

    // Reads four bytes, so it suits only the four-byte fields, such as the directory's offset at
    // 16.
    juce::uint32 endField (const juce::MemoryBlock& zip, int offset)
    {
        return juce::ByteOrder::littleEndianInt (static_cast<const char*> (zip.getData()) + zip.getSize() - 22 + offset);
    }

    // Takes its first archive by value, so the shared plain archive stays as it was for the next
    // case.
    juce::MemoryBlock followedBy (juce::MemoryBlock zip, const juce::MemoryBlock& more)
    {
        zip.append (more.getData(), more.getSize());
        return zip;
    }

    juce::MemoryBlock bytes (const std::string& s)    { return { s.data(), s.size() }; }
}

TEST (ZipArchive, ListsTheEntriesOfAReadableArchiveInItsOrderAndRefusesTheOthersWhole)
{
    const auto folder = lumenara::test::makeTempFolder ("zips");
    const auto plain = twoEntries();
    const std::string fakeRecord ("PK\x05\x06", 4);
    const juce::StringArray byJuce { juce::String::fromUTF8 ("Presets/Lumenara Synth/caf\xc3\xa9.fx"), juce::String::fromUTF8 ("Samples/\xe2\x82\xac/loop.wav"), "Downloads/readme.txt" };
    const juce::StringArray byHand { "Presets/a.fx", "Samples/b.wav" };

    // A null says means the archive must be readable. The comment lengths match their text: 26
    // characters, then 10 + 4 + 26 = 40. In the second, 26 bytes follow the false signature,
    // enough for a whole record to seem to start there. The 100 bytes put in front make the stored
    // offsets 100 too small.
    const struct { const char* what; juce::MemoryBlock zip; juce::StringArray names; const char* says; } cases[] = {
        { "written by JUCE", builtByJuce(), byJuce, nullptr },
        { "written by hand", plain, byHand, nullptr },
        { "with bytes after the end record", followedBy (plain, bytes ("0123456789")), byHand, nullptr },
        { "with a comment", followedBy (withEndField (plain, 20, 26, 2), bytes ("a comment of twenty-six...")), byHand, nullptr },
        { "with an end record's signature in its comment", followedBy (withEndField (plain, 20, 40, 2), bytes ("a comment " + fakeRecord + std::string (26, 'x'))), byHand, nullptr },
        { "whose directory is said to start 4 bytes later", withEndField (plain, 16, endField (plain, 16) + 4, 4), byHand, nullptr },
        { "listing more entries than it holds", withEndField (plain, 10, 5, 2), byHand, nullptr },
        { "with 100 bytes before it", followedBy (bytes (std::string (100, 'x')), plain), byHand, nullptr },
        { "whose directory is said to be the whole file", withEndField (plain, 16, 0, 4), {}, "is said to lie outside the archive" },
        { "whose directory is said to lie past its end", withEndField (plain, 16, 0x7fffffff, 4), {}, "its directory is said to lie outside it" },
        { "whose directory is said to be larger than it", withEndField (plain, 12, 0x7fffffff, 4), {}, "its directory is said to lie outside it" },
        { "whose end record is cut short", juce::MemoryBlock (plain.getData(), plain.getSize() - 5), {}, "it is not a zip archive" },
        { "behind a megabyte of other bytes", followedBy (plain, juce::MemoryBlock (1100000, true)), {}, "it is not a zip archive" },
        { "without an end record", juce::MemoryBlock (plain.getData(), plain.getSize() - 40), {}, "it is not a zip archive" },
        { "shorter than an end record", bytes (fakeRecord + "abc"), {}, "it is not a zip archive" },
        { "empty (which writes no file)", {}, {}, "it cannot be read" },
    };

    for (const auto& c : cases)
    {
        // The cases share one path. The empty one expects "it cannot be read", which holds only if
        // the file of the case before is gone.
        const ZipArchive zip (zips::write (folder.getChildFile ("archive.zip"), c.zip));

        juce::StringArray names;
        for (const auto& entry : zip.getEntries())
            names.add (entry.name);

        // Compared for refused archives too: their expected list is empty, so entries read before
        // the refusal must not be left behind.
        EXPECT_EQ (names, c.names) << c.what;
        if (c.says == nullptr)
            EXPECT_TRUE (zip.getStatus().wasOk()) << c.what << ": " << zip.getStatus().getErrorMessage();
        else
            EXPECT_TRUE (zip.getStatus().getErrorMessage().contains (c.says)) << c.what << ": " << zip.getStatus().getErrorMessage();
    }
}

} // namespace zipArchiveTest
