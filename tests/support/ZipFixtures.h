#pragma once

// Zip archives written byte by byte, so that a test can give an entry any name and declare any
// size for it: what a damaged or hostile pack or installer archive holds.

#include "Crc32.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <string>
#include <vector>

namespace lumenara::test::zips
{
    struct Entry
    {
        std::string name;               // the stored bytes, UTF-8 or not
        std::string data;
        bool deflate = false;           // else stored as it is
        juce::int64 declared = -1;      // the uncompressed size the directory gives; -1: the true one;
                                        // past 32 bits, in a zip64 field
        bool marksUtf8 = true;          // a name past ASCII is marked UTF-8 (general purpose bit 11),
                                        // as Python's zipfile and 7-Zip write it; else left unmarked,
                                        // as Windows' built-in zip and older tools write it
    };

    /** An archive of the entries as regular files, a local header and data each, then the
        central directory and its end record: 22 bytes, plus 76 and two lengths of the name
        and the data per stored entry (and 24 for a zip64 field). */
    inline juce::MemoryBlock archive (const std::vector<Entry>& entries)
    {
        juce::MemoryOutputStream local, directory;

        for (const auto& e : entries)
        {
            juce::MemoryOutputStream stored;
            if (e.deflate)
            {
                juce::GZIPCompressorOutputStream deflater (stored, 9, juce::GZIPCompressorOutputStream::windowBitsRaw);
                deflater.write (e.data.data(), e.data.size());
            }
            else
            {
                stored.write (e.data.data(), e.data.size());
            }

            const auto offset = (int) local.getDataSize();
            const auto declared = e.declared >= 0 ? e.declared : (juce::int64) e.data.size();
            const auto zip64 = declared >= 0xffffffff;

            auto fields = [&] (juce::MemoryOutputStream& out)
            {
                out.writeShort (20);                                    // version needed
                const auto pastAscii = std::any_of (e.name.begin(), e.name.end(), [] (char c) { return (juce::uint8) c >= 0x80; });
                out.writeShort (e.marksUtf8 && pastAscii ? 0x800 : 0);  // flags
                out.writeShort (e.deflate ? 8 : 0);                     // method
                out.writeShort (0);                                     // time
                out.writeShort (0x21);                                  // date: 1 January 1980
                out.writeInt ((int) crc32 (e.data.data(), e.data.size()));
                out.writeInt ((int) stored.getDataSize());
                out.writeInt (zip64 ? -1 : (int) declared);
                out.writeShort ((short) e.name.size());
                out.writeShort (zip64 ? 12 : 0);                        // extra field
            };

            auto nameAndExtra = [&] (juce::MemoryOutputStream& out)
            {
                out.write (e.name.data(), e.name.size());
                if (zip64)
                {
                    out.writeShort (1);                                 // the zip64 field
                    out.writeShort (8);
                    out.writeInt64 (declared);
                }
            };

            local.writeInt (0x04034b50);
            fields (local);
            nameAndExtra (local);
            local << stored.getMemoryBlock();

            directory.writeInt (0x02014b50);
            directory.writeShort (0x031e);                              // made on Unix
            fields (directory);
            directory.writeShort (0);                                   // comment
            directory.writeShort (0);                                   // disk
            directory.writeShort (0);                                   // internal attributes
            directory.writeInt ((int) (0100644u << 16));                // a regular file
            directory.writeInt (offset);
            nameAndExtra (directory);
        }

        juce::MemoryOutputStream zip;
        zip << local.getMemoryBlock() << directory.getMemoryBlock();
        zip.writeInt (0x06054b50);
        zip.writeShort (0);
        zip.writeShort (0);
        zip.writeShort ((short) entries.size());
        zip.writeShort ((short) entries.size());
        zip.writeInt ((int) directory.getDataSize());
        zip.writeInt ((int) local.getDataSize());
        zip.writeShort (0);                                             // comment
        return zip.getMemoryBlock();
    }

    inline juce::File write (const juce::File& file, const juce::MemoryBlock& data)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithData (data.getData(), data.getSize());
        return file;
    }
}
