// A zip archive from outside through both installers: as a content pack downloaded from the
// service and as an installer archive dropped into the per-user root. Neither may write a file
// outside its root, whatever the archive's names and sizes say; and every entry the archive's
// directory lists lies, as read, inside the file.

#include "FuzzSupport.h"

#include "framework/InstallerArchives.h"
#include "framework/ZipArchive.h"
#include "online/ContentPackInstaller.h"

#include <unistd.h>

namespace
{
    /** A folder of this process's own, emptied for every input and removed at exit. The roots
        sit a few levels below it, so that a name leading up out of a root lands inside it,
        where it is seen. */
    struct Scratch
    {
        ~Scratch() { folder.deleteRecursively(); }

        const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                      .getChildFile ("lumenara-fuzz-zip-" + juce::String ((int) ::getpid()));
    };

    const juce::File& scratch()
    {
        static const Scratch scratch;
        return scratch.folder;
    }

    bool isInside (const juce::File& f, const juce::File& folder)
    {
        return f == folder || f.isAChildOf (folder);
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto& base = scratch();
    base.deleteRecursively();

    const auto packRoot = base.getChildFile ("pack/a/b/c/root");
    const auto installerRoot = base.getChildFile ("installer/a/b/c/root");
    const auto pack = base.getChildFile ("pack/download.zip");
    const auto dropped = installerRoot.getChildFile ("dropped.zip");

    packRoot.createDirectory();
    installerRoot.createDirectory();
    pack.replaceWithData (data, size);
    dropped.replaceWithData (data, size);

    const ZipArchive archive (pack);
    for (const auto& entry : archive.getEntries())
        if (entry.headerOffset < 0 || entry.headerOffset >= (juce::int64) size || entry.compressedSize < 0 || entry.uncompressedSize < 0)
            FuzzSupport::fail ("an entry lies outside the archive or declares a size below 0");

    (void) ContentPackInstaller (packRoot).install (pack);
    (void) InstallerArchives (installerRoot).checkForNewInstallers();

    for (const auto& entry : juce::RangedDirectoryIterator (base, true, "*", juce::File::findFiles))
    {
        const auto f = entry.getFile();
        if (f != pack && ! isInside (f, packRoot) && ! isInside (f, installerRoot))
            FuzzSupport::fail (("an archive wrote outside its root: " + f.getFullPathName()).toRawUTF8());
    }

    return 0;
}
