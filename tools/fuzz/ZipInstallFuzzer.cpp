// A zip archive from outside through both installers: as a content pack downloaded from the
// service and as an installer archive dropped into the per-user root. Neither may write a file
// outside its root, whatever the archive's names and sizes say; and the names read from the
// raw bytes before JUCE sees them are the ones JUCE then lists.

#include "FuzzSupport.h"

#include "framework/InstallerArchives.h"
#include "framework/ZipEntryNames.h"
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

    if (ZipEntryNames::check (pack).wasOk())
    {
        const auto names = ZipEntryNames::read (pack);
        juce::ZipFile zip (pack);

        if ((int) names.size() != zip.getNumEntries())
            FuzzSupport::fail ("the raw names are not as many as JUCE's entries");

        for (int i = 0; i < zip.getNumEntries(); ++i)
            if (juce::String::fromUTF8 (names[(size_t) i].data(), (int) names[(size_t) i].size()) != zip.getEntry (i)->filename)
                FuzzSupport::fail ("a raw name is not the name JUCE lists");
    }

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
