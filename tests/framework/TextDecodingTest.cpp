// Bytes from outside (SFZ files, presets, states in XML form, settings) turned into text
// without trusting them: any bytes give a valid string, and nothing is lost.

#include "framework/TextDecoding.h"

#include "support/Utf16Text.h"

#include <gtest/gtest.h>

namespace textDecodingTest
{
namespace
{
    // The length goes along with the pointer, so a NUL inside the bytes reaches the decoder
    // instead of ending the input early.
    juce::String decode (const std::string& bytes)
    {
        return TextDecoding::decode (bytes.data(), bytes.size());
    }

    /** The code points of a string, so that a failure shows what came out. */
    juce::String codePoints (const juce::String& s)
    {
        // Each character becomes its number in hex, parted by spaces: "aé" gives "61 e9". The loop
        // ends at the string's terminating null.
        juce::StringArray out;
        for (auto p = s.getCharPointer(); ! p.isEmpty(); ++p)
            out.add (juce::String::toHexString ((int) *p));
        return out.joinIntoString (" ");
    }
}

TEST (TextDecoding, ValidUtf8StaysAndEveryOtherByteIsItsLatin1Character)
{
    // A byte that is not part of a valid sequence becomes the code point of the same number: e9
    // turns into U+00E9, which UTF-8 writes as c3 a9. The refused forms are well formed at first
    // sight: c0 af would be "/" in two bytes, ed a0 80 would be U+D800, f4 90 80 80 would be
    // U+110000. The NUL case gives its length, as a std::string made from a bare literal would
    // stop at the NUL.
    const struct { const char* what; std::string bytes; juce::String expected; } cases[] = {
        { "ASCII", "lokey=60", "lokey=60" },
        { "two, three and four byte characters", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9", juce::CharPointer_UTF8 ("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9") },
        { "a Latin-1 file", "caf\xe9.wav", juce::CharPointer_UTF8 ("caf\xc3\xa9.wav") },
        { "a lead byte whose continuation is missing", std::string ("<region>\xf0 sample=kick.wav"), juce::CharPointer_UTF8 ("<region>\xc3\xb0 sample=kick.wav") },
        { "a sequence cut by the end", "ab\xe2\x82", juce::CharPointer_UTF8 ("ab\xc3\xa2\xc2\x82") },
        { "an overlong form", "\xc0\xaf", juce::CharPointer_UTF8 ("\xc3\x80\xc2\xaf") },
        { "a surrogate", "\xed\xa0\x80", juce::CharPointer_UTF8 ("\xc3\xad\xc2\xa0\xc2\x80") },
        { "past U+10FFFF", "\xf4\x90\x80\x80", juce::CharPointer_UTF8 ("\xc3\xb4\xc2\x90\xc2\x80\xc2\x80") },
        { "a byte-order mark is dropped", "\xef\xbb\xbf<region>", "<region>" },
        { "a NUL does not end the text", std::string ("a\0b", 3), "a b" },
    };

    for (const auto& c : cases)
    {
        const auto text = decode (c.bytes);
        EXPECT_EQ (codePoints (text), codePoints (c.expected)) << c.what;
        // The byte count leaves out the terminating null, so just the text itself is checked.
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8())) << c.what;
    }
}

TEST (TextDecoding, BytesBehindAUtf16MarkAreUtf16InEitherOrder)
{
    using lumenara::test::utf16WithMark;
    const juce::String keys (juce::CharPointer_UTF8 ("<Preset name=\"caf\xc3\xa9 \xf0\x9f\x8e\xb9\"/>"));
    // U+FFFD is ef bf bd in UTF-8. The literal is split because "b" is a hex digit and would
    // otherwise be read as part of the escape before it.
    const juce::String replaced (juce::CharPointer_UTF8 ("a\xef\xbf\xbd" "b"));

    // After ff fe the bytes 3c d8 read as D83C, a high surrogate. The "b" behind it is no low
    // surrogate, so D83C alone turns into U+FFFD and "b" is kept. With DFB9 behind it, the pair
    // would be U+1F3B9, the last character of the name in keys. The lengths count the two bytes of
    // the mark.
    const struct { const char* what; std::string bytes; juce::String expected; } cases[] = {
        { "little-endian, a pair of surrogates included", utf16WithMark (keys, false), keys },
        { "big-endian, a pair of surrogates included", utf16WithMark (keys, true), keys },
        { "a lone high surrogate", std::string ("\xff\xfe" "a\0\x3c\xd8" "b\0", 8), replaced },
        { "a lone low surrogate", std::string ("\xfe\xff" "\0a\xdf\xb9" "\0b", 8), replaced },
        { "a high surrogate at the end", std::string ("\xff\xfe" "a\0b\0\x3c\xd8", 8), juce::CharPointer_UTF8 ("ab\xef\xbf\xbd") },
        { "an odd last byte", std::string ("\xff\xfe" "a\0b\0c", 7), juce::CharPointer_UTF8 ("ab\xef\xbf\xbd") },
        { "a NUL does not end the text", std::string ("\xff\xfe" "a\0\0\0b\0", 8), "a b" },
        { "only the mark", "\xfe\xff", "" },
    };

    for (const auto& c : cases)
    {
        const auto text = decode (c.bytes);
        EXPECT_EQ (codePoints (text), codePoints (c.expected)) << c.what;
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8())) << c.what;
    }
}

TEST (TextDecoding, AnyBytesGiveAValidString)
{
    // A fixed seed gives the same bytes on every run, so a round that fails can be repeated.
    juce::Random random (52);

    for (int round = 0; round < 200; ++round)
    {
        // Lengths run from 0 to 63, so empty input can come up too.
        std::string bytes ((size_t) random.nextInt (64), '\0');
        for (auto& b : bytes)
            b = (char) random.nextInt (256);

        const auto text = decode (bytes);
        ASSERT_TRUE (juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8())) << round;
    }
}

} // namespace textDecodingTest
