/*
 * Checks how SfzTextReader::parse turns SFZ text into a ValueTree: a root of type SFZ with one
 * child per header, in the order of the text, and the opcodes as text properties. Small inputs go
 * through a table, where describe() flattens the tree into one string to compare. The later tests
 * build large texts to reach the reader's two bounds, opcodes per header and distinct names per
 * text, and then damage a valid file at random. Only that last test goes through TextDecoding, as
 * it alone starts from raw bytes.
 */
#include "framework/TextDecoding.h"
#include "synth/SfzTextReader.h"

#include <gtest/gtest.h>

#include <set>

namespace sfzTextReaderTest
{
namespace
{
    /** "type{name=value|name=value}" for the root and each child in order, so a whole tree
        compares as one string and a failure shows what was read. */
    juce::String describe (const juce::ValueTree& tree)
    {
        // Properties are listed in the order they were first set. A value set again keeps its
        // place, so the expected strings depend on the order of the opcodes.
        auto one = [] (const juce::ValueTree& t)
        {
            juce::StringArray pairs;

            for (int i = 0; i < t.getNumProperties(); ++i)
                pairs.add (t.getPropertyName (i).toString() + "=" + t[t.getPropertyName (i)].toString());

            return t.getType().toString() + "{" + pairs.joinIntoString ("|") + "}";
        };

        auto text = one (tree);

        // Headers lie side by side under the root: a region is not a child of its group. Anything
        // nested deeper would not show in the text.
        for (const auto& child : tree)
            text << " " << one (child);

        return text;
    }

    // The text goes in as it stands, line ends included; what is printed when the case fails.
    struct Case
    {
        const char* what;
        const char* text;
        const char* expected;
    };

    // A name is what stands between the last blank and its "=". So in "lokey=60 hikey =72" the
    // second "=" has no name: its pair is dropped and "hikey" stays in the value before it. In
    // "sample=a.wavlokey=3" the name reaches back to the first "=", which leaves sample empty and
    // unset. A header needs a blank, a line start or another header before its "<", and a closed
    // name without blanks. A broken header at a line start takes its line with it but ends
    // nothing: the "key=2" after it still goes to the region and replaces 1.
    const Case cases[] = {
        { "headers and pairs",
          "<control> default_path=Samples/\n<group> lokey=60\n<region> sample=a.wav key=61",
          "SFZ{} control{default_path=Samples/} group{lokey=60} region{sample=a.wav|key=61}" },
        { "pairs before the first header stay on the root",
          "volume=3\n<region> sample=a.wav",
          "SFZ{volume=3} region{sample=a.wav}" },
        { "pairs on lines of their own belong to the last header",
          "<region>\nsample=a.wav\n  lokey = 60  \n",
          "SFZ{} region{sample=a.wav|lokey=60}" },
        { "comment lines, trailing comments and // inside a value",
          "// a comment <region> sample=x.wav\n<region> sample=a.wav // the kick\n<region> sample=http://b.wav",
          "SFZ{} region{sample=a.wav} region{sample=http:}" },
        { "CR LF and lone CR end lines",
          "<region> sample=a.wav\r\n<region> sample=b.wav\r<region> sample=c.wav",
          "SFZ{} region{sample=a.wav} region{sample=b.wav} region{sample=c.wav}" },
        { "values keep blanks up to the next name",
          "<region> sample=My Piano C4.wav lokey=60 hikey=62",
          "SFZ{} region{sample=My Piano C4.wav|lokey=60|hikey=62}" },
        { "a later pair replaces an earlier one",
          "<region> lokey=1 lokey=2",
          "SFZ{} region{lokey=2}" },
        { "header names keep their case",
          "<Region> sample=a.wav",
          "SFZ{} Region{sample=a.wav}" },
        { "indented headers, with blanks or tabs",
          "<region> lokey=1\n  <group> hikey=9\n\t<region> sample=a.wav",
          "SFZ{} region{lokey=1} group{hikey=9} region{sample=a.wav}" },
        { "a header after a pair ends the value before it",
          "<group> lovel=1 <region> sample=My Piano.wav",
          "SFZ{} group{lovel=1} region{sample=My Piano.wav}" },
        { "several headers on one line, glued or apart",
          "<region> sample=a.wav <region> sample=b.wav\n<group><region>key=3",
          "SFZ{} region{sample=a.wav} region{sample=b.wav} group{} region{key=3}" },
        { "a header after a path leaves the path whole",
          "<control> default_path=./ <global> ampeg_release=0.05",
          "SFZ{} control{default_path=./} global{ampeg_release=0.05}" },
        { "a < glued to a value, or a name with blanks, is not a header",
          "<region> sample=a<b>.wav key=1 <not one> lokey=2 <x",
          "SFZ{} region{sample=a<b>.wav|key=1 <not one>|lokey=2 <x}" },
        { "a blank before a following = pulls that name into the value",
          "<region> lokey=60 hikey =72",
          "SFZ{} region{lokey=60 hikey}" },
        { "empty names and values set nothing and reading moves on",
          "<region> lokey= \n<region> =5 hikey=9\n<region> sample=a.wavlokey=3 hikey=4",
          "SFZ{} region{} region{hikey=9} region{a.wavlokey=3|hikey=4}" },
        { "an unclosed or empty header is dropped with its line",
          "<region> key=1\n<group lokey=5\n<> hikey=6\nkey=2",
          "SFZ{} region{key=2}" },
    };
}

TEST (SfzTextReader, ReadsSfzSyntax)
{
    // EXPECT rather than ASSERT, so one wrong case does not hide the ones after it.
    for (const auto& c : cases)
        EXPECT_EQ (describe (SfzTextReader::parse (c.text)), juce::String (c.expected)) << c.what;
}

TEST (SfzTextReader, EmptyTextGivesEmptyTree)
{
    // Even with nothing to read the root is a valid tree of its type, so a caller can walk it
    // without asking first.
    const auto tree = SfzTextReader::parse ({});
    EXPECT_TRUE (tree.hasType ("SFZ"));
    EXPECT_EQ (tree.getNumChildren(), 0);
    EXPECT_EQ (tree.getNumProperties(), 0);
}

TEST (SfzTextReader, LongLinesAndManyOpcodes)
{
    // Tens of thousands of pairs on one line read like the same pairs on lines of their own.
    std::string oneLine ("<region>"), manyLines ("<region>\n");
    // The single line grows to about 149000 characters. Each pair sets the same opcode, so one
    // property is left, with the last value, 19999.
    for (int i = 0; i < 20000; ++i)
    {
        oneLine += " x=" + std::to_string (i);
        manyLines += "x=" + std::to_string (i) + "\n";
    }

    EXPECT_EQ (describe (SfzTextReader::parse (oneLine)), "SFZ{} region{x=19999}");
    EXPECT_EQ (describe (SfzTextReader::parse (manyLines)), "SFZ{} region{x=19999}");

    // A header keeps a bounded number of distinct opcodes; those it has still take new values.
    std::string distinct ("<region> lokey=1");
    // With lokey these are 3001 distinct opcodes in one header. The test needs more than
    // maxOpcodesPerHeader of them: raise the count here if that bound ever passes it.
    for (int i = 0; i < 3000; ++i)
        distinct += " op" + std::to_string (i) + "=1";
    // Comes after the bound is reached. lokey was the first opcode, so it is among those kept and
    // must change from 1 to 2.
    distinct += " lokey=2";

    const auto region = SfzTextReader::parse (distinct).getChild (0);
    EXPECT_EQ (region.getNumProperties(), SfzTextReader::maxOpcodesPerHeader);
    EXPECT_EQ (region["lokey"].toString(), "2");
}

TEST (SfzTextReader, ATextBringsABoundedNumberOfDistinctNames)
{
    // Each new name would join JUCE's process-wide pool of names, which grows by inserting
    // into a sorted array: a text of a million distinct names would take minutes. Names past
    // the bound are dropped, a header with its pairs; those known still take new values.
    std::string text;
    // Twenty headers with 1000 new names each, and region and lokey besides, offer 20002 names;
    // the bound must lie below that to be met. Spreading them over headers keeps each at 1001
    // opcodes.
    for (int header = 0; header < 20; ++header)
    {
        text += "<region> lokey=" + std::to_string (header);
        for (int i = 0; i < 1000; ++i)
            text += " op" + std::to_string (header * 1000 + i) + "=1";
        text += "\n";
    }
    // never_seen is a new name past the bound, so it goes with its lokey=1. op0 is new to the last
    // region but known from the first one, so it is still set there.
    text += "<never_seen> lokey=1\n<region> lokey=99 op0=2";

    const auto tree = SfzTextReader::parse (text);
    std::set<juce::String> names;
    // Header names count towards the bound together with opcode names; the root's SFZ does not.
    for (const auto& region : tree)
    {
        names.insert (region.getType().toString());
        for (int i = 0; i < region.getNumProperties(); ++i)
            names.insert (region.getPropertyName (i).toString());
    }

    EXPECT_EQ ((int) names.size(), SfzTextReader::maxDistinctNames);
    EXPECT_EQ (tree.getNumChildren(), 21) << "the header with a new name goes with its pairs";
    // Index 20 is the last region: twenty from the loop come before it, and the dropped header
    // leaves no gap.
    EXPECT_EQ (tree.getChild (20)["lokey"].toString(), "99");
    EXPECT_EQ (tree.getChild (20)["op0"].toString(), "2");
}

TEST (SfzTextReader, AnyBytesReadIntoATreeOfValidText)
{
    // An SFZ file with random damage, decoded as a file is: every name and value read is text.
    const std::string sfz ("<control> default_path=Samples/\r\n<group> lokey=60 // comment\n<region> sample=My Piano C4.wav key=61 \xc3\xa9=1\n");

    // The fixed seed makes the same damage in every run, so the round printed by a failure can be
    // replayed.
    juce::Random random (52);
    for (int round = 0; round < 1000; ++round)
    {
        auto bytes = sfz;
        // Runs one to six times: a start value of 1 is lowered to 0 and still passes, then -1 ends
        // the loop.
        for (int damage = 1 + random.nextInt (6); --damage >= 0;)
        {
            // The position may be the end of the text, where insert appends and erase takes
            // nothing. An erase of up to three bytes stops at the end by itself, and may split the
            // two-byte character in the text.
            const auto at = (size_t) random.nextInt ((int) bytes.size() + 1);
            // Draws from the reader's own syntax, blanks, line ends and bytes that are not valid
            // UTF-8 alone. The 0 only ends the array; one byte is inserted.
            const char inserted[] { "<>=/ \r\n\xf0\xc3\xff\x80"[random.nextInt (11)], 0 };
            if (random.nextBool())
                bytes.insert (at, inserted, 1);
            else
                bytes.erase (at, (size_t) random.nextInt (4));
        }

        const auto tree = SfzTextReader::parse (TextDecoding::decode (bytes.data(), bytes.size()));
        ASSERT_TRUE (tree.hasType ("SFZ"));
        for (const auto& header : tree)
            for (int i = 0; i < header.getNumProperties(); ++i)
            {
                const auto value = header[header.getPropertyName (i)].toString();
                // ASSERT stops at the first bad value instead of reporting it again in later
                // rounds.
                ASSERT_TRUE (juce::CharPointer_UTF8::isValidString (value.toRawUTF8(), (int) value.getNumBytesAsUTF8())) << round;
            }
    }
}

} // namespace sfzTextReaderTest
