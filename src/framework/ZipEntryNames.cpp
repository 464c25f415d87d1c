#include "ZipEntryNames.h"

#include "TextDecoding.h"

#include <cstring>

namespace
{
    constexpr juce::uint32 endRecordSignature = 0x06054b50;
    constexpr juce::uint32 directoryEntrySignature = 0x02014b50;

    juce::uint16 shortAt (const char* p) noexcept    { return juce::ByteOrder::littleEndianShort (p); }
    juce::uint32 intAt (const char* p) noexcept      { return juce::ByteOrder::littleEndianInt (p); }

    /** The offset of the central directory and its count of entries, found as juce::ZipFile
        finds them: the end record is searched for backwards over the last megabyte, 22 bytes at
        a time (each step also sees the first bytes of the step after it), and the first
        signature in the first step that holds one is taken, whatever follows it. An offset that
        points 4 bytes past a directory entry's signature is moved back to it. 0 when there is
        none, as JUCE has it. */
    juce::int64 findDirectory (juce::InputStream& input, int& numEntries)
    {
        juce::BufferedInputStream in (input, 8192);

        in.setPosition (in.getTotalLength());
        auto pos = in.getPosition();
        const auto lowest = juce::jmax ((juce::int64) 0, pos - 1048576);
        char step[32] = {};

        while (pos > lowest)
        {
            in.setPosition (pos - 22);
            pos = in.getPosition();
            std::memcpy (step + 22, step, 4);

            if (in.read (step, 22) != 22)
                return 0;

            for (int i = 0; i < 22; ++i)
            {
                if (intAt (step + i) != endRecordSignature)
                    continue;

                // A record cut short by the end of the file keeps the bytes of the step it
                // was found in, as JUCE's buffer does.
                in.setPosition (pos + i);
                in.read (step, 22);
                numEntries = shortAt (step + 10);
                auto offset = (juce::int64) intAt (step + 16);

                if (offset >= 4)
                {
                    in.setPosition (offset);

                    if ((juce::uint32) in.readInt() != directoryEntrySignature)
                    {
                        in.setPosition (offset - 4);

                        if ((juce::uint32) in.readInt() == directoryEntrySignature)
                            offset -= 4;
                    }
                }

                return offset;
            }
        }

        return 0;
    }
}

std::vector<std::string> ZipEntryNames::read (const juce::File& zip)
{
    juce::FileInputStream in (zip);
    if (! in.openedOk())
        return {};

    int numEntries = 0;
    const auto directory = findDirectory (in, numEntries);
    const auto total = in.getTotalLength();

    if (directory < 0 || directory >= total)
        return {};

    // The whole rest of the file, as JUCE reads it; each entry is a fixed part of 46 bytes, the
    // name, an extra field and a comment. JUCE checks no entry's signature, and stops at the
    // first entry that does not fit.
    const auto size = (size_t) (total - directory);
    juce::MemoryBlock data;
    in.setPosition (directory);
    if (in.readIntoMemoryBlock (data, (ssize_t) size) != size)
        return {};

    const auto* bytes = static_cast<const char*> (data.getData());
    std::vector<std::string> names;
    size_t pos = 0;

    for (int i = 0; i < numEntries; ++i)
    {
        if (pos + 46 > size)
            break;

        const auto* entry = bytes + pos;
        const auto nameLength = (size_t) shortAt (entry + 28);

        if (pos + 46 + nameLength > size)
            break;

        names.emplace_back (entry + 46, nameLength);
        pos += 46 + nameLength + shortAt (entry + 30) + shortAt (entry + 32);
    }

    return names;
}

juce::Result ZipEntryNames::check (const juce::File& zip)
{
    const auto names = read (zip);

    for (size_t i = 0; i < names.size(); ++i)
        if (! TextDecoding::isValidUtf8 (names[i].data(), names[i].size()))
            return juce::Result::fail ("entry " + juce::String ((juce::int64) i + 1) + " is named \"" + escaped (names[i])
                                       + "\", which is not UTF-8 text");

    return juce::Result::ok();
}

juce::String ZipEntryNames::escaped (const std::string& bytes)
{
    std::string text;

    for (const auto c : bytes)
    {
        const auto b = (juce::uint8) c;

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
