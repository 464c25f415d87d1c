#pragma once

#include "ZipArchive.h"

/** Writes the entries of a zip archive from outside (ZipArchive) into a folder, counting the bytes as they are written instead of
    trusting the sizes the archive's directory declares (a pack of a few megabytes can declare
    1 byte for each of many entries of gigabytes).

    An entry that writes more than its directory declares, or more than the caller has left to
    give, is stopped there: what it wrote is removed and the entry fails, naming it. An entry
    that ends before the size it declares (cut short or damaged) fails the same way. Each entry
    is written where its name puts it (ZipEntryNames::pathOf), into a hidden file beside its
    target that is then moved over it, so a failed entry
    leaves the file it would have replaced as it was. Nothing is written through a linked
    folder, and folders are made as the files inside them need them. An entry whose bytes are
    not read (ZipArchive::Entry::whyUnreadable()) fails saying so. Any thread; the archive is
    used by one thread at a time. */
namespace BoundedUnzip
{
    /** Writes the file entry at index of zip below folder. budget holds the bytes the archive
        may still write, and loses what the entry wrote. An entry for a folder writes nothing
        and succeeds; a link fails. */
    juce::Result writeEntry (const ZipArchive& zip, size_t index, const juce::File& folder, juce::int64& budget);
}
