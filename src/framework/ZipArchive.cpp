#include "ZipArchive.h"

#include "ZipEntryNames.h"

#include <limits>

namespace
{
    /** A record of the format: its signature and the size of its fixed part. */
    struct Record
    {
        juce::uint32 signature;
        int size;
    };

    constexpr Record endRecord { 0x06054b50, 22 }, zip64EndRecord { 0x06064b50, 56 }, zip64Locator { 0x07064b50, 20 },
                     directoryEntry { 0x02014b50, 46 }, localHeader { 0x04034b50, 30 };

    // What a 32-bit size or offset holds when the real one is in the entry's zip64 field.
    constexpr juce::uint32 inZip64Field = 0xffffffff;
    constexpr juce::uint16 zip64FieldId = 0x0001;

    constexpr juce::uint16 stored = 0, deflated = 8;
    constexpr juce::uint16 encryptedFlag = 1, utf8NameFlag = 1 << 11;

    juce::uint16 shortAt (const char* p) noexcept    { return juce::ByteOrder::littleEndianShort (p); }
    juce::uint32 intAt (const char* p) noexcept      { return juce::ByteOrder::littleEndianInt (p); }
    juce::uint64 longAt (const char* p) noexcept     { return juce::ByteOrder::littleEndianInt64 (p); }

    bool readAt (juce::InputStream& in, juce::int64 position, juce::MemoryBlock& bytes, size_t size)
    {
        bytes.setSize (size);
        return position >= 0 && in.setPosition (position) && in.read (bytes.getData(), size) == (int) size;
    }

    /** As juce::ZipFile has it: local time, fields taken as they are. */
    juce::Time dosTime (juce::uint32 time, juce::uint32 date)
    {
        return { (int) (1980 + (date >> 9)), (int) (((date >> 5) & 15) - 1), (int) (date & 31),
                 (int) (time >> 11), (int) ((time >> 5) & 63), (int) ((time & 31) << 1) };
    }

    const char* methodName (juce::uint16 method) noexcept
    {
        switch (method)
        {
            case 1:  return "Shrink";
            case 6:  return "Implode";
            case 9:  return "Deflate64";
            case 12: return "bzip2";
            case 14: return "LZMA";
            case 93: return "Zstandard";
            case 95: return "XZ";
            case 97: return "WavPack";
            case 98: return "PPMd";
            default: return nullptr;
        }
    }

    /** The sizes and offset that the entry's zip64 field holds, each there only when its
        32-bit field says so, in this order. False when the field is cut short. */
    bool readZip64Field (const char* extra, size_t length, juce::uint64* wanted[3], int numWanted)
    {
        size_t pos = 0;

        while (pos + 4 <= length)
        {
            const auto id = shortAt (extra + pos);
            const auto size = (size_t) shortAt (extra + pos + 2);
            pos += 4;

            if (id == zip64FieldId)
            {
                if ((size_t) numWanted * 8 > juce::jmin (size, length - pos))
                    return false;

                for (int i = 0; i < numWanted; ++i)
                    *wanted[i] = longAt (extra + pos + (size_t) i * 8);

                return true;
            }

            pos += size;
        }

        return numWanted == 0;
    }
}

juce::String ZipArchive::Entry::whyUnreadable() const
{
    if (encrypted)
        return "is encrypted, which is not read";

    if (method == stored || method == deflated)
        return {};

    if (const auto* known = methodName (method))
        return "is compressed with " + juce::String (known) + ", which is not read";

    return "is compressed with method " + juce::String (method) + ", which is not read";
}

ZipArchive::ZipArchive (juce::File zip)
    : file (std::move (zip)), status (read())
{
    if (status.failed())
        entries.clear();
}

juce::Result ZipArchive::read()
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return juce::Result::fail ("it cannot be read: " + in.getStatus().getErrorMessage());

    const auto total = in.getTotalLength();
    const auto notAZip = juce::Result::fail ("it is not a zip archive (it has no end record)");

    // The end record: 22 bytes and a comment of up to 65535 at the end of the file. The one
    // whose comment ends the file is taken (a comment may hold the signature), else the last
    // one, with something after it.
    juce::MemoryBlock tail;
    const auto tailStart = juce::jmax ((juce::int64) 0, total - endRecord.size - 65535);
    if (total < endRecord.size || ! readAt (in, tailStart, tail, (size_t) (total - tailStart)))
        return notAZip;

    const auto* t = static_cast<const char*> (tail.getData());
    juce::int64 endAt = -1;

    for (auto p = (juce::int64) tail.getSize() - endRecord.size; p >= 0; --p)
    {
        if (intAt (t + p) != endRecord.signature)
            continue;

        if (endAt < 0)
            endAt = p;

        if (p + endRecord.size + shortAt (t + p + 20) == (juce::int64) tail.getSize())
        {
            endAt = p;
            break;
        }
    }

    if (endAt < 0)
        return notAZip;

    const auto* end = t + endAt;
    auto directoryEnd = tailStart + endAt;
    juce::uint64 directorySize = intAt (end + 12), directoryOffset = intAt (end + 16);
    juce::uint32 disk = shortAt (end + 4), directoryDisk = shortAt (end + 6), numDisks = 1;

    // A zip64 end record, found through the locator just before the end record, holds the
    // directory's size and place in 64 bits, as Info-ZIP writes for `zip -fz`, from a pipe or
    // past 4 GB. It is looked for just before the locator first, where every writer puts it,
    // since the place the locator gives is wrong by as much as bytes before the archive.
    juce::MemoryBlock locator, zip64End;
    if (readAt (in, directoryEnd - zip64Locator.size, locator, zip64Locator.size)
        && intAt (static_cast<const char*> (locator.getData())) == zip64Locator.signature)
    {
        const auto* l = static_cast<const char*> (locator.getData());
        const auto latest = directoryEnd - zip64Locator.size - zip64EndRecord.size;
        numDisks = intAt (l + 16);

        const auto isRecordAt = [&] (juce::int64 position)
        {
            return position >= 0 && position <= latest && readAt (in, position, zip64End, zip64EndRecord.size)
                   && intAt (static_cast<const char*> (zip64End.getData())) == zip64EndRecord.signature;
        };

        auto recordAt = latest;
        if (! isRecordAt (recordAt))
        {
            recordAt = (juce::int64) juce::jmin (longAt (l + 8), (juce::uint64) latest + 1);
            if (! isRecordAt (recordAt))
                return juce::Result::fail ("it is damaged (its zip64 end record is not where it is said to be)");
        }

        const auto* z = static_cast<const char*> (zip64End.getData());
        disk = intAt (z + 16);
        directoryDisk = intAt (z + 20);
        directorySize = longAt (z + 40);
        directoryOffset = longAt (z + 48);
        directoryEnd = recordAt;
    }

    if (disk != 0 || directoryDisk != 0 || numDisks > 1)
        return juce::Result::fail ("it is one part of an archive split into several, which is not read");

    if (directorySize > (juce::uint64) directoryEnd || directoryOffset > (juce::uint64) directoryEnd)
        return juce::Result::fail ("it is damaged (its directory is said to lie outside it)");

    // The directory ends where the end record starts; bytes before the archive (a
    // self-extracting one) move it, and every entry, that much further on. A directory said
    // to start later than that (some writers give the offset just past its first signature)
    // moves nothing.
    const auto directoryStart = directoryEnd - (juce::int64) directorySize;
    const auto shift = juce::jmax ((juce::int64) 0, directoryStart - (juce::int64) directoryOffset);

    juce::MemoryBlock directory;
    if (! in.setPosition (directoryStart) || in.readIntoMemoryBlock (directory, (ssize_t) directorySize) != (size_t) directorySize)
        return juce::Result::fail ("its directory is cut short");

    const auto* d = static_cast<const char*> (directory.getData());
    const auto size = directory.getSize();

    for (size_t pos = 0; pos < size;)
    {
        const auto named = "entry " + juce::String ((juce::int64) entries.size() + 1);
        const auto* e = d + pos;

        if (size - pos < (size_t) directoryEntry.size || intAt (e) != directoryEntry.signature)
            return juce::Result::fail ("its directory is cut short or damaged at " + named);

        const auto flags = shortAt (e + 8);
        const auto nameLength = (size_t) shortAt (e + 28);
        const auto extraLength = (size_t) shortAt (e + 30);
        const auto length = (size_t) directoryEntry.size + nameLength + extraLength + shortAt (e + 32);

        if (length > size - pos)
            return juce::Result::fail ("its directory is cut short or damaged at " + named);

        Entry entry;
        if (auto r = ZipEntryNames::decode ({ e + directoryEntry.size, nameLength }, (flags & utf8NameFlag) != 0, entry.name); r.failed())
            return juce::Result::fail (named + " " + r.getErrorMessage());

        juce::uint64 uncompressed = intAt (e + 24), compressed = intAt (e + 20), offset = intAt (e + 42);
        juce::uint64* wanted[3] = {};
        int numWanted = 0;
        for (auto* field : { &uncompressed, &compressed, &offset })
            if (*field == inZip64Field)
                wanted[numWanted++] = field;

        if (! readZip64Field (e + directoryEntry.size + nameLength, extraLength, wanted, numWanted))
            return juce::Result::fail (named + " (" + entry.name.quoted() + ") is damaged (its zip64 field is cut short)");

        constexpr auto largest = (juce::uint64) std::numeric_limits<juce::int64>::max();
        if (uncompressed > largest || compressed > largest)
            return juce::Result::fail (named + " (" + entry.name.quoted() + ") declares a size past any file");

        // Every entry's local header comes before the directory.
        entry.headerOffset = offset < (juce::uint64) directoryEnd ? (juce::int64) offset + shift : -1;
        if (entry.headerOffset < 0 || entry.headerOffset >= directoryStart)
            return juce::Result::fail (named + " (" + entry.name.quoted() + ") is said to lie outside the archive");

        entry.uncompressedSize = (juce::int64) uncompressed;
        entry.compressedSize = (juce::int64) compressed;
        entry.method = shortAt (e + 10);
        entry.encrypted = (flags & encryptedFlag) != 0;
        entry.isSymbolicLink = ((intAt (e + 38) >> 28) & 0xf) == 0xa;
        entry.fileTime = dosTime (shortAt (e + 12), shortAt (e + 14));
        entries.push_back (std::move (entry));

        pos += length;
    }

    return juce::Result::ok();
}

std::unique_ptr<juce::InputStream> ZipArchive::createStream (const Entry& entry) const
{
    if (entry.whyUnreadable().isNotEmpty())
        return nullptr;

    auto in = std::make_unique<juce::FileInputStream> (file);
    juce::MemoryBlock header;

    // The local header's own sizes (0xFFFFFFFF and a zip64 field, or zeros before a data
    // descriptor) are not needed: the directory's are the ones read.
    if (! in->openedOk() || ! readAt (*in, entry.headerOffset, header, localHeader.size)
        || intAt (static_cast<const char*> (header.getData())) != localHeader.signature)
        return nullptr;

    const auto* h = static_cast<const char*> (header.getData());
    const auto dataStart = entry.headerOffset + localHeader.size + shortAt (h + 26) + shortAt (h + 28);

    std::unique_ptr<juce::InputStream> data = std::make_unique<juce::SubregionStream> (in.release(), dataStart, entry.compressedSize, true);

    if (entry.method == deflated)
        data = std::make_unique<juce::BufferedInputStream> (new juce::GZIPDecompressorInputStream (data.release(), true,
                                                                                                   juce::GZIPDecompressorInputStream::deflateFormat,
                                                                                                   entry.uncompressedSize),
                                                            32768, true);

    return data;
}
