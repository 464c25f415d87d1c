// How a zip entry's stored name becomes text: UTF-8 when it is marked so or is valid UTF-8,
// the DOS code page (IBM 437) otherwise; and a name marked UTF-8 that is not refuses the
// archive, naming the entry.

#include "framework/ZipArchive.h"
#include "framework/ZipEntryNames.h"

#include "support/TestFolders.h"
#include "support/ZipFixtures.h"

#include <gtest/gtest.h>

namespace zipEntryNamesTest
{
namespace zips = lumenara::test::zips;

// Calls the decoder directly with the raw bytes and the mark, so both outcomes can be checked
// without building an archive.
TEST (ZipEntryNames, AnUnmarkedNameThatIsNotUtf8IsReadInTheDosCodePageAndAMarkedOneIsRefused)
{
    // In IBM 437 the byte 8A is è, 96 is û, 82 is é and E1 is ß, which the expected text spells in
    // UTF-8. A literal is split where the next letter, such as e, would be taken into the hex
    // escape. The name with a zero byte gives its length, 10, because a plain C string would end
    // at the zero.
    const struct { const char* what; std::string stored; bool marked; const char* text; const char* says; } cases[] = {
        { "IBM 437, unmarked", "Cr\x8a" "me br\x96l\x82" "e \xe1\xe2\xee\xfb.fx", false, "Cr\xc3\xa8me br\xc3\xbbl\xc3\xa9" "e \xc3\x9f\xce\x93\xce\xb5\xe2\x88\x9a.fx", nullptr },
        { "UTF-8, unmarked", "caf\xc3\xa9.fx", false, "caf\xc3\xa9.fx", nullptr },
        { "UTF-8, marked", "caf\xc3\xa9.fx", true, "caf\xc3\xa9.fx", nullptr },
        { "ASCII, unmarked", "Presets/a.fx", false, "Presets/a.fx", nullptr },
        { "IBM 437, marked", "Cr\x8a" "me.fx", true, nullptr, "is named \"Cr\\x8Ame.fx\", which is not UTF-8 text" },
        { "a zero byte", std::string ("a.fx\0/../b", 10), false, nullptr, "is named \"a.fx\\x00/../b\", which holds a zero byte" },
    };

    for (const auto& c : cases)
    {
        juce::String name;
        const auto r = ZipEntryNames::decode (c.stored, c.marked, name);

        if (c.says == nullptr)
        {
            EXPECT_TRUE (r.wasOk()) << c.what << ": " << r.getErrorMessage();
            // The expected text is decoded as UTF-8 explicitly, since a plain char pointer is not
            // a way to hand JUCE characters beyond ASCII.
            EXPECT_EQ (name, juce::String::fromUTF8 (c.text)) << c.what;
        }
        else
        {
            EXPECT_TRUE (r.failed()) << c.what;
            EXPECT_TRUE (r.getErrorMessage().contains (c.says)) << c.what << ": " << r.getErrorMessage();
        }
    }
}

TEST (ZipEntryNames, ANameMarkedUtf8ThatIsNotRefusesTheArchiveNamingTheEntry)
{
    const auto folder = lumenara::test::makeTempFolder ("zips");

    // The bytes C0 AF would spell a slash in two bytes where one is enough, ED A0 80 would be
    // U+D800, and F4 90 80 80 would be U+110000, one past the last code point. The last row shows
    // that a quote and a backslash are escaped as well, so the quoted name in the message has one
    // clear end.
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
        // A good entry comes first, so the message must say "entry 2": entries are counted from
        // one, and one bad name is enough to refuse the archive that holds the good one.
        const auto file = zips::write (folder.getChildFile ("archive.zip"), zips::archive ({ { "Presets/first.fx", "x" }, { c.name, "x" } }));
        // The archive is a temporary that ends with this statement; auto makes r a copy of the
        // status, which outlives it.
        const auto r = ZipArchive (file).getStatus();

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
