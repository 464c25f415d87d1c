// A zip archive from outside through both installers: as a content pack downloaded from the
// service and as an installer archive dropped into the per-user root. Neither may write a file
// outside its root, whatever the archive's names and sizes say; and every entry the archive's
// directory lists lies, as read, inside the file.

#include "FuzzSupport.h"

#include "framework/InstallerArchives.h"
#include "framework/ZipArchive.h"
#include "online/ContentPackInstaller.h"

namespace
{
    bool isInside (const juce::File& f, const juce::File& folder)
    {
        return f == folder || f.isAChildOf (folder);
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The roots sit a few levels below the scratch folder, so that a name leading up out of a
    // root lands inside it, where it is seen.
    const auto& base = FuzzSupport::scratchFolder ("zip");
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
