#include "BoundedUnzip.h"

#include "FolderCreation.h"
#include "ZipEntryNames.h"

namespace BoundedUnzip
{

namespace
{
    bool leadsThroughLink (const juce::File& folder, const juce::File& target)
    {
        for (auto f = target.getParentDirectory(); f != folder && f.isAChildOf (folder); f = f.getParentDirectory())
            if (f.isSymbolicLink())
                return true;

        return false;
    }
}

juce::Result writeEntry (const ZipArchive& zip, size_t index, const juce::File& folder, juce::int64& budget)
{
    if (index >= zip.getEntries().size())
        return juce::Result::fail ("the archive has no entry " + juce::String ((juce::int64) index + 1));

    const auto* entry = &zip.getEntries()[index];
    const auto where = ZipEntryNames::pathOf (entry->name);
    const auto path = where.toString();
    const auto named = "entry " + juce::String ((juce::int64) index + 1) + " (" + path.quoted() + ")";

    if (where.isFolder || where.parts.isEmpty())
        return juce::Result::ok();

    if (entry->isSymbolicLink)
        return juce::Result::fail (named + " is a link");

    if (const auto why = entry->whyUnreadable(); why.isNotEmpty())
        return juce::Result::fail (named + " " + why);

    const auto target = folder.getChildFile (path);
    if (! target.isAChildOf (folder))
        return juce::Result::fail (named + " leads outside " + folder.getFullPathName());

    if (leadsThroughLink (folder, target))
        return juce::Result::fail (named + " leads through a linked folder");

    if (auto r = FolderCreation::createFolder (target.getParentDirectory()); r.failed())
        return juce::Result::fail (named + ": " + r.getErrorMessage());

    const auto in = zip.createStream (*entry);
    if (in == nullptr)
        return juce::Result::fail (named + " cannot be read (its local header is not where the archive's directory says)");

    // The entry may write up to what it declares, and no more than the budget; one byte past
    // the smaller shows that it would write more.
    const auto limit = juce::jmin (entry->uncompressedSize, budget);
    juce::int64 written = 0;

    // A short hidden name beside the target: one made from the target's own name could pass
    // the system's limit where the target's does not.
    juce::TemporaryFile temp (target, target.getSiblingFile (".unzip-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())));
    {
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk())
            return juce::Result::fail (named + ": cannot write " + temp.getFile().getFullPathName() + ": " + out.getStatus().getErrorMessage());

        juce::HeapBlock<char> buffer (65536);

        while (written <= limit)
        {
            const auto wanted = (int) juce::jmin ((juce::int64) 65536, limit - written + 1);
            const auto got = in->read (buffer, wanted);
            if (got <= 0)
                break;

            written += got;
            if (written <= limit && ! out.write (buffer, (size_t) got))
                return juce::Result::fail (named + ": writing " + target.getFullPathName() + " failed (disk full?)");
        }

        // What the stopped entry wrote goes with the temporary file.
        if (written > entry->uncompressedSize)
            return juce::Result::fail (named + " holds more than the " + juce::String (entry->uncompressedSize)
                                       + " bytes the archive declares for it");

        if (written > limit)
            return juce::Result::fail (named + " holds more than the " + juce::String (budget) + " bytes the archive may still unpack");

        // A stream that ends early (data cut off, a damaged deflate stream, an unreadable local
        // header) must not replace the user's file with a part of the new one.
        if (written < entry->uncompressedSize)
            return juce::Result::fail (named + " holds fewer bytes than the " + juce::String (entry->uncompressedSize)
                                       + " the archive declares for it (cut short or damaged)");

        out.flush();
        if (out.getStatus().failed())
            return juce::Result::fail (named + ": writing " + target.getFullPathName() + " failed: " + out.getStatus().getErrorMessage());
    }

    if (! temp.overwriteTargetFileWithTemporary())
        return juce::Result::fail (named + ": cannot replace " + target.getFullPathName());

    budget -= written;

    target.setCreationTime (entry->fileTime);
    target.setLastModificationTime (entry->fileTime);
    target.setLastAccessTime (entry->fileTime);
    return juce::Result::ok();
}

}
