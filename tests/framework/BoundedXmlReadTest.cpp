// XML from outside (presets, states in their older XML form, settings): what JUCE's parser
// could not read safely (nested without end, declaring entities, cut short) is refused before
// it parses, with the reason.

#include "framework/BoundedXmlRead.h"

#include "support/Utf16Text.h"
#include "support/XmlDepth.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace boundedXmlReadTest
{
namespace
{
    // Every tag is opened before the first is closed, so the innermost element stands at level
    // `depth` with the root as level one: nested (3) is three opening tags, then three closing
    // ones.
    juce::String nested (int depth)
    {
        return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth);
    }

    /** Texts that JUCE's parser reads otherwise than a walk that ends a comment or processing
        instruction at its own opening: it never ends on the first, and runs out of stack on
        the others, where 50 000 elements stand behind character data that is not one. */
    struct Misread { const char* what; juce::String text; const char* says; };

    // Each `says` must be part of the refusal's message, so a text refused for another reason
    // fails the test. Both the plain parse and the binary state form are run over this list, which
    // keeps the two ways in under the same rules.
    std::vector<Misread> misreadTexts()
    {
        // These tags are never closed, yet the expected reason is the depth and not the missing
        // ends, so the depth has to be checked while walking and not once the text is complete.
        const auto elements = juce::String::repeatedString ("<a>", 50000);
        // Take the second text: if "<!-->" were a whole comment, the character data after it would
        // run to "]]>" and hide the elements. Read as an opening, the comment runs on to the later
        // "-->", swallows the "<![CDATA[" and leaves 50 000 real elements behind it. The fourth
        // hides a deep root in the same way, behind a small one that is only comment text.
        return {
            { "a processing instruction before text", "<a><?x?>b</a>", "processing instruction inside an element" },
            { "character data inside a comment opened by <!-->", "<r><!--><![CDATA[--><a>" + elements + "]]></r>", "more than 256 levels deep" },
            { "character data inside an instruction opened by <?>", "<r><?><![CDATA[?><a>" + elements + "]]></r>", "processing instruction inside an element" },
            { "a root inside a comment opened by <!-->", "<!--><r/>-->" + nested (50000), "more than 256 levels deep" },
            { "a root inside an instruction opened by <?>", "<?><r/>?>" + nested (50000), "more than 256 levels deep" },
        };
    }

    /** A small tree of elements with attributes, text, references, comments, character data
        and instructions, behind a prolog, then damaged by a few pieces of markup put in at
        random places: "<!-->" or "<?>" where a later "-->" or "?>" closes them, stray ends
        and openings, elements. */
    juce::String xmlLikeText (juce::Random& random)
    {
        static const char* const prologs[] { "", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", "<!-- saved -->", "<?p?> ", "<!-->", "<?>" };
        static const char* const content[] { "text", " \n", "&amp;&#65;&#x42;", "<!-- c -->", "<!---->", "<![CDATA[x<y>]]>", "<?p?>" };
        static const char* const damage[] { "<!-->", "<?>", "-->", "?>", "<!--", "<?", "<![CDATA[", "]]>", "<a>", "</a>", "<c/>",
                                             "<!-- c -->", "<?p?>", "text", "&", "\"", "<" };

        // Two of the prologs stay open until a later "-->" or "?>", which only content or damage
        // can supply. Without one the text is useless as XML, and the caller skips whatever is
        // refused.
        juce::String text (prologs[random.nextInt ((int) std::size (prologs))]);

        // A std::function because the lambda has to call itself by name. It captures text and
        // random by reference, so it must not outlive this call.
        std::function<void (int)> element = [&] (int depth)
        {
            // Only a, b and c are used, so that the damage pieces "<a>", "</a>" and "<c/>" have a
            // fair chance of pairing with real tags and giving a text that is still well formed.
            const auto name = juce::String::charToString ((juce::juce_wchar) ('a' + random.nextInt (3)));
            // The root has depth 0 and depth 7 is always an empty element, so an undamaged tree
            // has at most eight levels and the recursion ends.
            if (depth > 6 || random.nextInt (5) == 0)
            {
                text << "<" << name << "/>";
                return;
            }

            text << "<" << name << (random.nextBool() ? " k='v' n=\"&lt;\"" : "") << ">";
            // nextInt (4) gives 0 to 3 and the loop runs that many times; with 0 the element is an
            // opening and closing tag with nothing between.
            for (int n = random.nextInt (4); --n >= 0;)
            {
                if (random.nextBool())
                    element (depth + 1);
                else
                    text << content[random.nextInt ((int) std::size (content))];
            }
            text << "</" << name << ">";
        };
        element (0);

        // Between none and three pieces are put in, so some texts stay undamaged and the accepted
        // ones are not only lucky repairs.
        for (int n = random.nextInt (4); --n >= 0;)
        {
            // The + 1 allows a position behind the last character. A position may also fall inside
            // a tag, a value or a reference.
            const auto at = random.nextInt (text.length() + 1);
            text = text.substring (0, at) + damage[random.nextInt ((int) std::size (damage))] + text.substring (at);
        }

        return text;
    }

    /** The form AudioProcessor::copyXmlToBinary writes. */
    juce::MemoryBlock xmlState (const juce::String& text)
    {
        // Two little-endian integers make an eight-byte header: a marker, then the text's length
        // with its closing zero, which getNumBytesAsUTF8 leaves out. The text therefore starts at
        // byte 8, which the tests that patch single bytes rely on.
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
        return out.getMemoryBlock();
    }
}

TEST (BoundedXmlRead, ReadsWellFormedXmlAndRefusesWhatItCannotReadSafely)
{
    const auto preset = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- saved -->\n"
                                      "<Preset name=\"A &amp; B &#233; &#x20AC;\" note='say \"hi\"'><asset id=\"3\"/>"
                                      "<text><![CDATA[<not> an element]]> and words</text></Preset>\n");

    std::unique_ptr<juce::XmlElement> xml;
    ASSERT_TRUE (BoundedXmlRead::parse (preset, xml).wasOk());
    // &#233; is the two bytes c3 a9 in UTF-8 and &#x20AC; the three bytes e2 82 ac, so this checks
    // decimal, hexadecimal and named references together.
    EXPECT_EQ (xml->getStringAttribute ("name"), juce::String (juce::CharPointer_UTF8 ("A & B \xc3\xa9 \xe2\x82\xac")));
    EXPECT_EQ (xml->getStringAttribute ("note"), "say \"hi\"");
    // The asset and the text element: the "<not>" in the character data must not count as an
    // element.
    EXPECT_EQ (xml->getNumChildElements(), 2);

    // The root adds one level to the maxDepth - 1 inside it, so this tree lies exactly on the
    // limit and is still taken. It also leaves a tree in xml for the refusals below to clear.
    ASSERT_TRUE (BoundedXmlRead::parse ("<r>" + nested (BoundedXmlRead::maxDepth - 1) + "</r>", xml).wasOk());

    // In the last row only the innermost pair matches the replacement, since every other "<a>" is
    // followed by another one. The "<b/>" put there is at level maxDepth + 1, so empty elements
    // must count towards the depth too.
    const struct { const char* what; juce::String text; const char* says; } refused[] = {
        { "nested past the limit", nested (BoundedXmlRead::maxDepth + 1), "more than 256 levels deep" },
        { "nested a hundred thousand deep", nested (100000), "more than 256 levels deep" },
        { "a document type", "<!DOCTYPE r [<!ENTITY e \"<a><a>\">]><r>&e;</r>", "document type" },
        { "an entity of its own", "<r>&e;</r>", "character reference" },
        { "a character reference cut short", "<r a=\"&#x", "character reference" },
        { "a character past Unicode", "<r>&#x110000;</r>", "character reference" },
        // A quote the parser does not take for a value's leaves it reading on as content.
        { "a stray quote in a tag", "<r><a \"><b></b></r></r>\"" + nested (300), "start tag" },
        { "a start tag inside a value", "<r a=\"<b>\"/>", "attribute value" },
        { "an end tag that does not match", "<r><a></b></r>", "does not match" },
        { "a comment that does not end", "<r><!-- </r>", "comment" },
        { "text cut short", "<r><a>", "ends inside an element" },
        { "no element", "just words", "no root element" },
        { "an empty element past the limit", nested (BoundedXmlRead::maxDepth).replace ("<a></a>", "<a><b/></a>"), "more than 256 levels deep" },
    };

    for (const auto& c : refused)
    {
        const auto result = BoundedXmlRead::parse (c.text, xml);
        EXPECT_TRUE (result.failed()) << c.what;
        EXPECT_TRUE (result.getErrorMessage().contains (c.says)) << c.what << ": " << result.getErrorMessage();
        // A refusal must empty the result, or a caller would go on with the tree of an earlier
        // read.
        EXPECT_EQ (xml, nullptr) << c.what;
    }

    for (const auto& c : misreadTexts())
    {
        const auto result = BoundedXmlRead::parse (c.text, xml);
        EXPECT_TRUE (result.failed() && result.getErrorMessage().contains (c.says)) << c.what << ": " << result.getErrorMessage();
    }

    // Where JUCE's parser does end them, comments and instructions before the root are read.
    ASSERT_TRUE (BoundedXmlRead::parse ("<?xml version=\"1.0\"?><?x y?><!-- a --><!---->\n<r><!-- b --><a/></r>", xml).wasOk());
    // The comment before it is no child element, so index 0 is already the "a".
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "a");
}

TEST (BoundedXmlRead, FilesSavedAsUtf16WithTheirMarkAreReadWithinTheSameBounds)
{
    // As Notepad's "Unicode" and PowerShell 5 save text; JUCE's own parseXML (File) reads it.
    const juce::String preset (juce::CharPointer_UTF8 ("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n"
                                                       "<Preset name=\"Caf\xc3\xa9 \xf0\x9f\x8e\xb9\"><asset id=\"3\"/></Preset>\r\n"));
    const juce::TemporaryFile temporary (".fx");
    const auto& file = temporary.getFile();

    for (const auto bigEndian : { false, true })
    {
        const auto order = bigEndian ? "big-endian" : "little-endian";
        std::unique_ptr<juce::XmlElement> xml;

        // The name holds a character beyond the 16-bit range, which UTF-16 stores as a surrogate
        // pair, so the byte order has to be right within each unit while the order of the pair
        // stays.
        const auto bytes = lumenara::test::utf16WithMark (preset, bigEndian);
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        const auto read = BoundedXmlRead::parseFile (file, 1 << 20, xml);
        ASSERT_TRUE (read.wasOk()) << order << ": " << read.getErrorMessage();
        EXPECT_EQ (xml->getStringAttribute ("name"), juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xf0\x9f\x8e\xb9"))) << order;
        EXPECT_EQ (xml->getChildByName ("asset")->getIntAttribute ("id"), 3) << order;

        const auto deep = lumenara::test::utf16WithMark ("<r>" + nested (100000) + "</r>", bigEndian);
        ASSERT_TRUE (file.replaceWithData (deep.data(), deep.size()));
        // Each "<a></a>" is 7 characters or 14 bytes here, so 100 000 of them take about 1.4 MB.
        // That is over the 1 << 20 used above, and a limit that low would refuse the file for its
        // size before its depth was seen.
        const auto refused = BoundedXmlRead::parseFile (file, 1 << 22, xml);
        EXPECT_TRUE (refused.getErrorMessage().contains ("more than 256 levels deep")) << order << ": " << refused.getErrorMessage();

        EXPECT_TRUE (BoundedXmlRead::parseFile (file, (juce::int64) deep.size() - 1, xml).failed()) << order << ": the size limit";
    }
}

TEST (BoundedXmlRead, StatesInXmlFormAreDecodedAndBounded)
{
    std::unique_ptr<juce::XmlElement> xml;

    const auto plain = xmlState ("<State gain=\"0.5\"/>");
    ASSERT_TRUE (BoundedXmlRead::isXmlState (plain.getData(), plain.getSize()));
    ASSERT_TRUE (BoundedXmlRead::parseState (plain.getData(), plain.getSize(), xml).wasOk());
    EXPECT_EQ (xml->getDoubleAttribute ("gain"), 0.5);

    // Bytes that are not UTF-8 inside a value: the value is their Latin-1 text.
    auto latin = xmlState ("<State name=\"caf_\"/>");
    // The text begins after the 8 header bytes, and character 16 of it is the underscore. A lone
    // 0xe9 before the closing quote is not valid UTF-8; in Latin-1 it is the é expected below.
    static_cast<char*> (latin.getData())[8 + 16] = (char) 0xe9;
    ASSERT_TRUE (BoundedXmlRead::parseState (latin.getData(), latin.getSize(), xml).wasOk());
    EXPECT_EQ (xml->getStringAttribute ("name"), juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9")));

    auto refused = misreadTexts();
    refused.push_back ({ "nested a hundred thousand deep", nested (100000), "256 levels" });

    for (const auto& c : refused)
    {
        const auto state = xmlState (c.text);
        const auto result = BoundedXmlRead::parseState (state.getData(), state.getSize(), xml);
        EXPECT_TRUE (result.failed() && result.getErrorMessage().contains (c.says)) << c.what << ": " << result.getErrorMessage();
    }

    // A length that claims more than the data holds reads what is there.
    auto claimsMore = xmlState ("<State/>");
    // Byte 4 is the lowest byte of the length. It goes from 9 (eight characters and the zero) to
    // 127, while the block holds only 17 bytes in all.
    static_cast<char*> (claimsMore.getData())[4] = (char) 0x7f;
    EXPECT_TRUE (BoundedXmlRead::parseState (claimsMore.getData(), claimsMore.getSize(), xml).wasOk());

    // sizeof counts the zeros inside and the closing one, ten bytes together, so the data is
    // longer than the header and differs from an XML state by its first bytes.
    const char binaryTree[] = "Scaler\0\0\0";
    EXPECT_FALSE (BoundedXmlRead::isXmlState (binaryTree, sizeof (binaryTree)));
}

TEST (BoundedXmlRead, WhatItTakesJucesParserReadsWithoutErrorToTheDepthItMeasured)
{
    // A fixed seed gives the same texts on each run, so a failure can be repeated. Adding or
    // reordering random calls in xmlLikeText changes the texts that follow.
    juce::Random random (83);

    for (int round = 0; round < 20000; ++round)
    {
        const auto text = xmlLikeText (random);
        // With the largest int as limit the depth plays no part, so only the form decides here.
        // Refused texts say nothing about the parser and are skipped.
        if (! BoundedXmlRead::isWellFormed (text, std::numeric_limits<int>::max()))
            continue;

        juce::XmlDocument document (text);
        const auto xml = document.getDocumentElement();
        ASSERT_NE (xml, nullptr) << text;
        EXPECT_EQ (document.getLastParseError(), juce::String()) << text;

        // The depth is taken from the tree the parser built, independent of the walk. Taking the
        // text at that limit and refusing it at one less pins the walk's own count: a tree of
        // three levels passes with 3 and fails with 2.
        const auto depth = lumenara::test::xmlDepth (*xml);
        EXPECT_TRUE (BoundedXmlRead::isWellFormed (text, depth)) << depth << " " << text;
        EXPECT_FALSE (BoundedXmlRead::isWellFormed (text, depth - 1)) << depth << " " << text;
    }
}

TEST (BoundedXmlRead, DamagedTextsAreReadWholeOrRefused)
{
    // A preset as the program writes it, with random damage: what is taken parses, and the
    // parser never meets what it could not read safely.
    const juce::String preset ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<Preset name=\"Warm &amp; Wide\" product_name=\"Reverb\"\n"
                               "        state=\"45 6e 76 00 01\" note='a &#233; b'>\n  <asset id=\"3\" pack=\"Core\"/>\n"
                               "  <!-- kept --><state><![CDATA[x]]></state>\n</Preset>\n");
    // Mostly halves of pairs, so one insertion opens something that nothing closes, or closes what
    // was never opened, and several together can change how the rest is read.
    const char* pieces[] { "<", ">", "/>", "</", "\"", "'", "&", "&#x", "&#", ";", "<!--", "-->", "<?", "?>", "<![CDATA[", "]]>",
                           "<!DOCTYPE a>", "\xc3", "=", " ", "<a>" };

    juce::Random random (52);
    for (int round = 0; round < 2000; ++round)
    {
        auto text = preset;
        // Unlike in xmlLikeText, at least one change is made: 1 + nextInt (4) is 1 to 4, and the
        // loop runs that often.
        for (int damage = 1 + random.nextInt (4); --damage >= 0;)
        {
            const auto at = random.nextInt (text.length() + 1);
            // Half the changes insert a piece; the others cut 1 to 8 characters, fewer near the
            // end and none when the position is the end itself.
            if (random.nextBool())
                text = text.substring (0, at) + juce::String (juce::CharPointer_UTF8 (pieces[random.nextInt ((int) std::size (pieces))])) + text.substring (at);
            else
                text = text.substring (0, at) + text.substring (at + 1 + random.nextInt (8));
        }

        // A new pointer for each round, so a tree found after a successful parse can only come
        // from this text. Refusal is an equally good outcome.
        std::unique_ptr<juce::XmlElement> xml;
        if (BoundedXmlRead::parse (text, xml).wasOk())
            ASSERT_NE (xml, nullptr) << text;
    }
}
} // namespace boundedXmlReadTest
