/*
 * Both entry points end in replaceWithData, which checks the target, makes its folder, fills a
 * hidden sibling file and swaps it in. The first step to fail returns its message, and no later
 * step runs.
 */
#include "SafeFileWriter.h"

#include "FolderCreation.h"

namespace SafeFileWriter
{

juce::Result replaceWithData (const juce::File& target, const void* data, size_t numBytes)
{
    if (target.isDirectory())
        return juce::Result::fail ("cannot write " + target.getFullPathName() + ": a folder of that name is in the way");

    if (auto r = FolderCreation::createFolder (target.getParentDirectory()); r.failed())
        return juce::Result::fail ("cannot create folder for " + target.getFullPathName() + ": " + r.getErrorMessage());

    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);

    {
        // The inner block closes the stream before the swap below, since Windows may refuse to
        // rename a file that is still open.
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk())
            return juce::Result::fail ("cannot write " + temp.getFile().getFullPathName() + ": " + out.getStatus().getErrorMessage());

        if (numBytes > 0 && ! out.write (data, numBytes))
            return juce::Result::fail ("write failed for " + target.getFullPathName() + " (disk full?)");

        // Output is buffered, so a full disk may show only at the flush; the status is read after
        // it.
        out.flush();
        if (out.getStatus().failed())
            return juce::Result::fail ("write failed for " + target.getFullPathName() + ": " + out.getStatus().getErrorMessage());
    }

    if (! temp.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot replace " + target.getFullPathName());

    return juce::Result::ok();
}

juce::Result replaceWithText (const juce::File& target, const juce::String& text)
{
    const auto utf8 = text.toUTF8();
    // The size includes the terminating zero: "abc" counts 4 and 3 bytes are written.
    return replaceWithData (target, utf8.getAddress(), utf8.sizeInBytes() - 1);
}

} // namespace SafeFileWriter
