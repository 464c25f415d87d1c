/*
 * Tests that JSON text becomes a juce::ValueTree of the expected shape, or is refused with the
 * tree left empty. The synchronous reads fill a fresh tree, which is flattened to one line and
 * compared with a line written out by hand, or probed value by value where types and counts
 * matter. Several cases sit exactly at a limit or one past it, built from the constants of the
 * reader and of JsonTextCheck. The threaded read needs its steps in order: parse, set the lock,
 * start the thread, then pump messages until the change arrives. Saving works on the tree last
 * read and writes below the user root, so that test empties its folder first.
 */
#include "online/JsonToJuceReader.h"

#include "framework/globals.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <cstring>

namespace jsonToJuceReaderTest
{
namespace
{
    // Uses a new reader and a new tree for each call, so nothing carries over between cases. The
    // tree is returned even after a refusal, which lets callers check that it stayed empty.
    juce::ValueTree convert (const juce::String& text, bool* ok = nullptr)
    {
        juce::ValueTree tree ("response");
        JsonToJuceReader reader;
        const auto parsed = reader.ReadJsonSynchronous (text, tree);
        if (ok != nullptr)
            *ok = parsed;
        return tree;
    }

    /** The tree as one line: type, properties in order, children in order. */
    juce::String describe (const juce::ValueTree& t)
    {
        // Builds the line recursively: type, "(", properties, children, ")". Each entry adds a
        // trailing space and the last one is trimmed, so a node without content prints as "k()".
        juce::String s = t.getType().toString() + "(";
        for (int i = 0; i < t.getNumProperties(); ++i)
        {
            const auto name = t.getPropertyName (i);
            const auto& v = t[name];
            // Strings are quoted so that a number kept as text shows: 5 prints as 5, but "5" with
            // its quotes. Void gets a word of its own, since its text would be empty, and true
            // prints as 1.
            s << name.toString() << "=" << (v.isVoid() ? "void" : v.isString() ? v.toString().quoted() : v.toString()) << " ";
        }
        for (const auto& child : t)
            s << describe (child) << " ";
        return s.trimEnd() + ")";
    }
}

TEST (JsonToJuceReader, ObjectsBecomeChildrenArraysRunsAndScalarsPropertiesInReverseOrder)
{
    bool ok = false;
    // Mixes a scalar, an array and an object at the top level, so that one text shows what becomes
    // a property and what a child.
    const auto tree = convert (R"({"a": 1, "b": [ {"x": "y"}, 5 ], "c": {"d": true}})", &ok);

    EXPECT_TRUE (ok);
    // In "b" the object at index 0 becomes a child named object, while 5 becomes property "1",
    // named by its place in the array and not by a count of scalars. There is thus no property
    // "0". Of the top-level children, "c" comes before "b" because members are added last to
    // first.
    EXPECT_EQ (describe (tree), R"(response(a=1 c(d=1) b(1="5" object(x="y"))))");

    // The scalars keep their JSON types, except inside arrays, which hold text.
    EXPECT_TRUE (tree["a"].isInt());
    EXPECT_TRUE (tree.getChildWithName ("c")["d"].isBool());
    EXPECT_TRUE (tree.getChildWithName ("b")["1"].isString());
    EXPECT_EQ (tree.getChild (0).getType().toString(), "c");
}

TEST (JsonToJuceReader, EdgeShapes)
{
    // Each pair is a text and the line expected from describe. An array inside an array becomes a
    // child named array, and null is void as a member but empty text as an array value. Empty or
    // blank text counts as read and leaves the tree empty.
    const std::pair<const char*, const char*> cases[] = {
        { R"({"k": []})",          "response(k())" },
        { "[1, 2]",                R"(response(0="1" 1="2"))" },
        { "[[1], [2]]",            R"(response(array(0="1") array(0="2")))" },
        { R"({"n": null})",        "response(n=void)" },
        { "[null]",                R"(response(0=""))" },
        { R"({"a": 1, "b": 2})",   "response(b=2 a=1)" },
        { "",                      "response()" },
        { "  \n ",                 "response()" },
    };

    for (auto [text, expected] : cases)
    {
        // Starts as false, so the check below passes just when the read has written true.
        bool ok = false;
        EXPECT_EQ (describe (convert (text, &ok)), expected) << text;
        EXPECT_TRUE (ok) << text;
    }
}

TEST (JsonToJuceReader, AnythingButAnObjectOrArrayIsRefusedAndLeavesTheTreeAlone)
{
    // The brackets are balanced, 100000 open and 100000 closed, so depth is what this text is
    // refused for, not a missing end.
    const juce::String deep = juce::String::repeatedString ("[", 100000) + juce::String::repeatedString ("]", 100000);

    for (auto text : { juce::String ("\"abc\""), juce::String ("abc"), juce::String ("42"), juce::String ("true"),
                       juce::String ("<html><body><h1>502 Bad Gateway</h1></body></html>"),
                       juce::String (R"({"a": [1, 2)"), deep })
    {
        // Starts as true, the opposite of the expected result, so a read that never reported back
        // would fail the check.
        bool ok = true;
        const auto tree = convert (text, &ok);
        // The deep text has 200000 characters; forty are enough to tell which case failed.
        EXPECT_FALSE (ok) << text.substring (0, 40);
        // Neither count can be negative, so a sum of 0 means that there are neither properties nor
        // children.
        EXPECT_EQ (tree.getNumProperties() + tree.getNumChildren(), 0) << text.substring (0, 40);
    }

    // Deep, but within what any reply needs.
    bool ok = false;
    // Exactly maxNesting levels are still read. One level more is refused in the next test, which
    // pins the limit from both sides.
    convert (juce::String::repeatedString ("[", JsonToJuceReader::maxNesting) + juce::String::repeatedString ("]", JsonToJuceReader::maxNesting), &ok);
    EXPECT_TRUE (ok);
}

TEST (JsonToJuceReader, WhatJucesParserCannotTakeSafelyIsRefusedWithItsReasonAndTheRestReadAsItReadsIt)
{
    // Bytes as they may come, not checked to be UTF-8.
    const auto bytes = [] (const char* text) { return juce::String::fromUTF8 (text, (int) std::strlen (text)); };
    // Gives balanced brackets: nested (2) is "[[]]".
    const auto nested = [] (int levels) { return juce::String::repeatedString ("[", levels) + juce::String::repeatedString ("]", levels); };
    // Writes n - 1 times "7," and then a last 7 without a comma, so values (3) is "[7,7,7]".
    const auto values = [] (int n) { return "[" + juce::String::repeatedString ("7,", n - 1) + "7]"; };
    // Numbers the names from 0 so that no two members are equal: fields (2, "k") gives "k0": 7,
    // "k1": 7. The prefix keeps two runs in one object apart, and the caller adds the braces.
    const auto fields = [] (int n, const char* prefix)
    {
        juce::StringArray named;
        for (int i = 0; i < n; ++i)
            named.add ("\"" + juce::String (prefix) + juce::String (i) + "\": 7");
        return named.joinIntoString (", ");
    };
    // One colon more than an object may have members. Inside a string they must not count, or the
    // last case of the table would be refused.
    const auto colons = juce::String::repeatedString (":", JsonTextCheck::maxObjectMembers + 1);
    const auto full = values (JsonTextCheck::maxArrayValues);
    const auto over = JsonToJuceReader::maxNesting + 1;

    // A case with refusedFor set must fail with an error containing those words, and its read
    // stays empty. With nullptr there, read is the line that describe must give.
    struct Case { juce::String text; const char* refusedFor; juce::String read; };
    // The quote cases place brackets behind a double quote in a single-quoted string, behind an
    // escaped single quote, and behind a single quote in a double-quoted string. Taking any of
    // these for the start or end of a string would hide the brackets from the depth count. The
    // split array holds 5000 + 1 + 5001 = 10002 values and the split object 5000 + 1 + 5000 =
    // 10001 members, counted across what stands between the two runs.
    const Case cases[] = {
        { bytes ("\xF0"),                                          "is not UTF-8", {} },
        { bytes ("[\"\xF0"),                                      "is not UTF-8", {} },
        { bytes ("{\"a\": \"\xC3\"}"),                           "is not UTF-8", {} },
        { "['\"'," + juce::String::repeatedString ("[", 200000),   "nests deeper", {} },
        { "['\\'', " + nested (over) + "]",                      "nests deeper", {} },
        { "[\"'\", " + nested (over) + "]",                       "nests deeper", {} },
        // Too large for a double's exponent to be written for it, or without its exponent's digits.
        { "[92233720368547758080e5555555555]",                     "number too large", {} },
        { "[92233720368547758080e]",                               "number too large", {} },
        { "[0e5555555555]",                                        "exponent is too large", {} },
        { "[1.5E-0005555555555]",                                  "exponent is too large", {} },
        { "[-a99999999999999999999]",                              "minus sign", {} },
        { "[- ]",                                                  "minus sign", {} },
        { values (JsonTextCheck::maxArrayValues + 1),              "array of more than", {} },
        // An inner array does not start the count of the one around it again.
        { values (5000).dropLastCharacters (1) + ", [1], " + values (5001).substring (1), "array of more than", {} },
        { "{" + fields (JsonTextCheck::maxObjectMembers + 1, "k") + "}", "object of more than", {} },
        // As full as each may be, but more of them than can be read in reasonable time.
        { "[" + juce::StringArray { full, full, full, full, full }.joinIntoString (",") + "]", "reasonable time", {} },
        { "[" + juce::StringArray { full, "{" + fields (JsonTextCheck::maxObjectMembers, "k") + "}", full, full, full }.joinIntoString (",") + "]",
          "reasonable time", {} },
        // An inner object does not start the count of the one around it again.
        { "[{" + fields (5000, "a") + ", \"inner\": {\"x\": 1}, " + fields (5000, "b") + "}]", "object of more than", {} },
        // Overlong forms and surrogates, which JUCE's own check lets through.
        { bytes ("[\"\xC0\xAF\"]"),                                "is not UTF-8", {} },
        { bytes ("{\"a\": \"\xED\xA0\x80\"}"),                     "is not UTF-8", {} },

        { "['a', \"b\"]",                                          nullptr, R"(response(0="a" 1="b"))" },
        { R"(["[\"[", ']', '\'[', "'"])",                          nullptr, R"(response(0="["[" 1="]" 2="'[" 3="'"))" },
        { "[9223372036854775807, -9223372036854775807]",           nullptr, R"(response(0="9223372036854775807" 1="-9223372036854775807"))" },
        { "[00000000000000000000001]",                             nullptr, R"(response(0="1"))" },
        { "[1e000000000000002, 0.1234e-1]",                        nullptr, R"(response(0="100.0" 1="0.01234"))" },
        { "{\"a\": - 5, \"b\": 0.50000000000000000000000000001}", nullptr, "response(b=0.5 a=-5)" },
        // Colons in strings of either quote name no member.
        { "{\"a:b\": \"" + colons + "\", \"c\": '" + colons + "'}", nullptr, "response(c=" + colons.quoted() + " a:b=" + colons.quoted() + ")" },
    };

    // Every row gets its own reader and tree, so an error or a half-filled tree from one row
    // cannot reach the next.
    for (const auto& c : cases)
    {
        // The first bytes, each as the character of its value: JUCE's own string walks
        // would read past the end of the texts that are not UTF-8.
        const auto* raw = c.text.toRawUTF8();
        const juce::String what (raw, juce::jmin ((size_t) 60, std::strlen (raw)));
        JsonToJuceReader reader;
        juce::ValueTree tree ("response");
        const auto ok = reader.ReadJsonSynchronous (c.text, tree);

        // A refusal has to show in three places: the result is false, the tree is untouched and
        // the error names the reason. Checking the reason matters because a text could otherwise
        // be refused for something other than what its row is about.
        if (c.refusedFor != nullptr)
        {
            EXPECT_FALSE (ok) << what;
            EXPECT_EQ (tree.getNumProperties() + tree.getNumChildren(), 0) << what;
            EXPECT_TRUE (reader.getError().contains (c.refusedFor)) << what << ": " << reader.getError();
        }
        else
        {
            EXPECT_TRUE (ok) << what << ": " << reader.getError();
            // Numbers are judged by value where leading zeros pad them: 1e000000000000002 is 1e2
            // and reads as "100.0", and the long row of zeros before a 1 reads as "1". A minus
            // sign may stand apart from its digits, so "- 5" gives -5, while "- ]" is refused.
            EXPECT_EQ (describe (tree), c.read) << what;
        }
    }

    // As many values as an array may hold keep their numbered properties.
    bool ok = false;
    // The second array "b" makes sure that reading goes on after a long one.
    const auto tree = convert ("{\"a\": " + values (JsonTextCheck::maxArrayValues - 1) + ", \"b\": [7]}", &ok);
    EXPECT_TRUE (ok);
    EXPECT_EQ (tree.getChildWithName ("a").getNumProperties(), JsonTextCheck::maxArrayValues - 1);
    // Indices start at 0, so the last of maxArrayValues - 1 values has index maxArrayValues - 2.
    EXPECT_EQ (tree.getChildWithName ("a")[juce::Identifier (juce::String (JsonTextCheck::maxArrayValues - 2))].toString(), "7");

    // As many members as one object may hold, in each of two: members are counted per object,
    // so a reply of many results with their fields each is read.
    const auto results = convert ("[{" + fields (JsonTextCheck::maxObjectMembers, "k") + "}, {"
                                  + fields (JsonTextCheck::maxObjectMembers, "k") + "}]", &ok);
    EXPECT_TRUE (ok);
    // Stops the test on a wrong count. With no children at all, the loop below would check nothing
    // and pass.
    ASSERT_EQ (results.getNumChildren(), 2);
    for (const auto& result : results)
        EXPECT_EQ (result.getNumProperties(), JsonTextCheck::maxObjectMembers);
}

TEST (JsonToJuceReader, ReadsWhatOrdinaryServersWrite)
{
    // The four bytes are one character, U+1F3B9. As a pair: 0x1F3B9 - 0x10000 = 0xF3B9, whose
    // upper ten bits 0x3C give D83C and whose lower ten 0x3B9 give DFB9, the two escapes used in
    // the cases below.
    const juce::String keys (juce::CharPointer_UTF8 ("Keys \xf0\x9f\x8e\xb9"));
    // The bytes ef bf bd are U+FFFD, the replacement character. The literal is split because "b"
    // is a hex digit and would otherwise be read as part of the escape before it.
    const juce::String replaced (juce::CharPointer_UTF8 ("a\xef\xbf\xbd" "b"));

    // A reply's member "v", or the first value of its array "v", and what it reads as.
    struct Case { const char* what; juce::String text; juce::var expected; };
    const Case cases[] = {
        // Python's json.dumps and most servers escape a character beyond U+FFFF as a pair.
        { "an escaped pair",                 R"({"v": "Keys \uD83C\uDFB9"})",  keys },
        { "an escaped pair in lower case",   R"({"v": ['Keys \ud83c\udfb9']})", keys },
        { "a lone high surrogate",           R"({"v": "a\uD83Cb"})",           replaced },
        { "a high surrogate, then no low",   R"({"v": "a\uD83C\u0062"})",      replaced },
        { "a lone low surrogate",            R"({"v": "a\uDFB9b"})",           replaced },
        { "an escaped backslash before u",   R"({"v": "\\uD83C\\uDFB9"})",   R"(\uD83C\uDFB9)" },
        // Integers beyond 64 bits read as doubles, as JUCE's parser reads a number with a fraction.
        { "the least 64-bit integer",        R"({"v": -9223372036854775808})",  -9223372036854775808.0 },
        { "two to the 63rd",                 R"({"v": 9223372036854775808})",   9223372036854775808.0 },
        { "ten to the 30th",                 R"({"v": 1000000000000000000000000000000})", 1.0e30 },
        { "with a fraction and an exponent", R"({"v": -00123456789012345678901234567890.5e-5})", -1.234567890123456789012345678905e24 },
        { "in an array",                     R"({"v": [18446744073709551616]})", juce::var (18446744073709551616.0).toString() },
    };

    for (const auto& c : cases)
    {
        JsonToJuceReader reader;
        juce::ValueTree tree ("response");
        if (! reader.ReadJsonSynchronous (c.text, tree))
        {
            // Records the failure and goes on, so one refused text does not keep the remaining
            // cases from being checked.
            ADD_FAILURE() << c.what << ": " << reader.getError();
            continue;
        }

        // A scalar member is a property of the tree itself. An array is a child named "v", whose
        // first value is its property "0".
        const auto read = tree.hasProperty ("v") ? tree["v"] : tree.getChildWithName ("v")["0"];
        EXPECT_EQ (read.isDouble(), c.expected.isDouble()) << c.what;

        // Doubles are compared with the few units in the last place that EXPECT_DOUBLE_EQ allows,
        // because a long decimal need not round to the very same bits as the literal.
        if (c.expected.isDouble())
            EXPECT_DOUBLE_EQ ((double) read, (double) c.expected) << c.what;
        else
            EXPECT_EQ (read.toString(), c.expected.toString()) << c.what;
    }

    // Values are counted per array: neither a search reply of 3 400 results with three tags
    // each nor 120 clips of 100 waveform points each holds one too long.
    juce::StringArray results, clips;
    // 3400 results with 3 tags make 10200 tags in the whole reply, but the longest single array
    // has 3400 entries. A count over the whole text would be three times as high.
    for (int i = 0; i < 3400; ++i)
        results.add (R"({"name": "r)" + juce::String (i) + R"(", "tags": ["pad", "warm", "keys"]})");
    // 99 times 0.5 and a closing 0.25 make 100 points per clip, 12000 in the reply. The odd one at
    // the end lets the check of index 99 show that the order is kept.
    for (int i = 0; i < 120; ++i)
        clips.add (R"({"id": )" + juce::String (i) + R"(, "waveform": [)" + juce::String::repeatedString ("0.5,", 99) + "0.25]}");

    bool ok = false;
    const auto search = convert (R"({"results": [)" + results.joinIntoString (",") + "]}", &ok);
    EXPECT_TRUE (ok);
    const auto found = search.getChildWithName ("results");
    EXPECT_EQ (found.getNumChildren(), 3400);
    EXPECT_EQ (found.getChild (3399).getChildWithName ("tags")["2"].toString(), "keys");

    const auto waveforms = convert (R"({"clips": [)" + clips.joinIntoString (",") + "]}", &ok);
    EXPECT_TRUE (ok);
    const auto read = waveforms.getChildWithName ("clips");
    EXPECT_EQ (read.getNumChildren(), 120);
    EXPECT_EQ (read.getChild (119).getChildWithName ("waveform").getNumProperties(), 100);
    EXPECT_EQ (read.getChild (119).getChildWithName ("waveform")["99"].toString(), "0.25");
}

TEST (JsonToJuceReader, ItsOwnThreadFillsTheTreeUnderTheTreeLockAndTellsWhenDone)
{
    const juce::String text (R"({"a": 1, "b": [ {"x": "y"}, 5 ], "c": {"d": true}})");
    juce::ValueTree tree ("response");
    juce::CriticalSection lock;

    // Notes the change message that the reader sends after filling the tree. It is delivered
    // through the message loop, so done stays false until messages are pumped.
    struct Done : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { done = true; }
        bool done = false;
    } listener;

    JsonToJuceReader reader;
    reader.addChangeListener (&listener);
    ASSERT_TRUE (reader.ReadJson (text, tree));
    // Set before the thread starts, so that the thread has the lock from its first write.
    reader.setTreeLock (&lock);
    EXPECT_EQ (tree.getNumChildren(), 0);   // parsed, not converted

    {
        // Holds the lock while the thread starts and gives it 100 ms to get as far as writing. A
        // child seen now would mean that it did not wait. The block must end before the pumping
        // below, or the thread could never finish.
        const juce::ScopedLock held (lock);
        reader.startThread();
        juce::Thread::sleep (100);
        EXPECT_EQ (tree.getNumChildren(), 0) << "written without the tree lock";
    }

    EXPECT_TRUE (lumenara::test::pumpUntil ([&] { return listener.done; }));
    // The threaded read must give the same tree as the synchronous one does for the same text.
    EXPECT_EQ (describe (tree), describe (convert (text)));
    reader.removeChangeListener (&listener);
}

TEST (JsonToJuceReader, ATrackIsKeptUnderItsArtistAndFileNameInTrackData)
{
    const auto folder = SharedFolders::getUserRoot().getChildFile ("TrackData");
    // Files left by an earlier run would upset the counts of 2 below.
    folder.deleteRecursively();

    struct Case { const char* json; const char* file; };
    // In the second case the slashes drop out of the file name: "../../Settings/user" becomes
    // "....Settingsuser", a plain name directly inside TrackData instead of a path leading out of
    // it.
    const Case cases[] = {
        { R"({"Artist": "Ann", "filename": "Loop One.wav", "path": "/clips/Loop One.wav"})", "Ann_Loop One.wav" },
        { R"({"Artist": "Bo", "filename": "../../Settings/user", "path": "p"})",          "Bo_....Settingsuser" },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree tree ("track");
        JsonToJuceReader reader;
        ASSERT_TRUE (reader.ReadJsonSynchronous (c.json, tree));
        ASSERT_TRUE (reader.saveToFile()) << c.json;
        // The saved path is the track's own "path" value, not the place of the file just written.
        EXPECT_EQ (reader.getSavedPath(), tree["path"].toString());

        const auto file = folder.getChildFile (c.file);
        juce::FileInputStream in (file);
        ASSERT_TRUE (in.openedOk()) << c.file;
        // The file holds the tree in JUCE's binary form, so reading it back must give an
        // equivalent tree.
        EXPECT_TRUE (juce::ValueTree::readFromStream (in).isEquivalentTo (tree)) << c.file;
    }

    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 2);

    // Without both names nothing is kept.
    juce::ValueTree nameless ("track");
    JsonToJuceReader reader;
    // Property names are case-sensitive: "artist" is not the "Artist" that the cases above use, so
    // this track has a file name but no artist.
    ASSERT_TRUE (reader.ReadJsonSynchronous (R"({"artist": "Cy", "filename": "x.wav"})", nameless));
    EXPECT_FALSE (reader.saveToFile());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 2);
}

} // namespace jsonToJuceReaderTest
