#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

/** The entries of a zip archive from outside, read from its central directory as the zip
    format has it, zip64 included.

    juce::ZipFile is not used for archives from outside: it reads no zip64 archive (it takes the
    0xFFFFFFFF that stands for a zip64 size or offset as the value), makes UTF-8 of every name
    whatever it is, and inflates an entry of any method as deflate.

    The whole directory is read and its names decoded (ZipEntryNames) as the archive is opened:
    an archive without a readable directory, or with an entry whose name cannot be decoded or
    whose zip64 field is cut short, is refused whole and lists no entry. As Python's zipfile
    does, the directory is taken to end where the end record (or zip64 end record) starts, and
    an archive with bytes before it (a self-extracting one) has its entries found that much
    further on. Sizes are as the directory declares them: whoever writes an entry counts its
    bytes (BoundedUnzip). Any thread; an object is used by one thread at a time. */
class ZipArchive
{
public:
    struct Entry
    {
        juce::String name;                  // as the archive gives it (ZipEntryNames::pathOf reads it as a path)
        juce::int64 compressedSize = 0;
        juce::int64 uncompressedSize = 0;
        juce::int64 headerOffset = 0;       // where its local header is in the file
        juce::uint16 method = 0;
        bool encrypted = false;
        bool isSymbolicLink = false;
        juce::Time fileTime;

        /** Why the entry's bytes are not read here (encrypted, or compressed with a method other
            than stored or deflate), as "is compressed with bzip2, which is not read"; empty
            when they are. */
        juce::String whyUnreadable() const;
    };

    /** Reads the directory at once; the file is opened again for each entry's stream. */
    explicit ZipArchive (juce::File zip);

    /** Ok, or why the archive is refused whole, as a clause that can follow "refused: " ("it
        is not a zip archive ...", "entry 2 is named ..."). */
    const juce::Result& getStatus() const noexcept     { return status; }

    /** The entries in the directory's order; none when refused. */
    const std::vector<Entry>& getEntries() const noexcept     { return entries; }

    /** The entry's bytes as they were before compression, or nullptr when they are not read
        (whyUnreadable()) or its local header is not where the directory says. The stream ends
        where the stored bytes end, whatever size the entry declares. */
    std::unique_ptr<juce::InputStream> createStream (const Entry&) const;

private:
    juce::Result read();

    juce::File file;
    std::vector<Entry> entries;
    juce::Result status;
};
