/*
 * Maps product, pack and preset names to files under up to three roots: the user's, the machine's
 * and the factory's. Listing merges all the roots, whereas getUserPresetFile and setAside work in
 * the user's root alone. Names become paths through childNamed, which answers with an empty file
 * for a name it refuses. That empty file is passed along from root to product to pack, so one
 * refused step makes the whole result empty.
 */
#include "PresetFolders.h"

#include "framework/FolderWalk.h"
#include "framework/globals.h"

namespace PresetFolders
{

namespace
{
    // isSet separates a variable that is missing from one whose value is unusable: a relative path
    // gives no file but still counts as set, which stops getFactoryPresets from searching
    // elsewhere.
    juce::File environmentFolder (const char* name, bool& isSet)
    {
        const auto* value = std::getenv (name);
        isSet = value != nullptr;
        if (value == nullptr)
            return {};

        const auto path = juce::String (juce::CharPointer_UTF8 (value));
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }

    void addNaturally (juce::StringArray& list, const juce::String& name)
    {
        if (name.isNotEmpty() && ! list.contains (name))
            list.add (name);
    }
}

juce::File getUserPresets()    { return SharedFolders::getUserFolder ("Presets"); }
juce::File getMachinePresets() { return SharedFolders::getMachineFolder ("Presets"); }

juce::File getFactoryPresets()
{
    bool chosen = false;
    if (auto folder = environmentFolder ("LUMENARA_FACTORY_PRESETS", chosen); chosen)
        return folder.isDirectory() ? folder : juce::File();

    // A factory preset plays the factory instrument; another default instrument goes without.
    if (std::getenv ("LUMENARA_DEFAULT_INSTRUMENT") != nullptr)
        return {};

    const auto relative = "instruments/Presets";
    auto dir = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();

    // Climbs through at most eight folders, beginning with the executable's own. From /app/bin it
    // tries /app/bin/instruments/Presets, then /app/bin/Resources/instruments/Presets, then the
    // same two under /app. The root is its own parent, so without the break it would be tried
    // repeatedly.
    for (int level = 0; level < 8 && dir.exists(); ++level, dir = dir.getParentDirectory())
    {
        for (auto candidate : { dir.getChildFile (relative), dir.getChildFile ("Resources").getChildFile (relative) })
            if (candidate.isDirectory())
                return candidate;

        if (dir.isRoot())
            break;
    }

    return {};
}

juce::Array<juce::File> getSearchRoots()
{
    juce::Array<juce::File> roots;

    for (const auto& root : { getUserPresets(), getMachinePresets(), getFactoryPresets() })
        if (root != juce::File())
            roots.addIfNotAlreadyThere (root);

    return roots;
}

juce::String toFileSafe (const juce::String& name)
{
    // "Bass/Lead" becomes "BassLead". A name of dots alone, such as "..", would mean a folder, so
    // it gives an empty string, as does a name with nothing left.
    const auto safe = juce::File::createLegalFileName (name.removeCharacters ("/\\")).trim();
    return safe.containsOnly (".") ? juce::String() : safe;
}

juce::File childNamed (const juce::File& folder, const juce::String& name)
{
    // An unsuitable name is refused here, not repaired, so callers with free text must pass it
    // through toFileSafe first.
    if (folder == juce::File() || name.isEmpty() || toFileSafe (name) != name)
        return {};

    const auto child = folder.getChildFile (name);
    return child.getParentDirectory() == folder ? child : juce::File();
}

juce::File getPluginFolder (const juce::File& root, const juce::String& product)
{
    return childNamed (root, product);
}

juce::File getUserPresetFile (const juce::String& product, const juce::String& pack, const juce::String& name)
{
    const auto plugin = getPluginFolder (getUserPresets(), product);
    auto packFolder = childNamed (plugin, toFileSafe (pack));
    // A pack name with nothing usable in it falls back to the user pack; a refused product still
    // yields no file, since plugin is empty then.
    if (packFolder == juce::File())
        packFolder = childNamed (plugin, userPack);

    // The name is checked before the extension is added, otherwise an empty one would produce a
    // file called just by its extension.
    return childNamed (packFolder, toFileSafe (name).isEmpty() ? juce::String() : toFileSafe (name) + extension);
}

juce::Array<juce::File> findAll (const juce::File& folder, const juce::String& fileName)
{
    juce::Array<juce::File> found;
    if (fileName.isEmpty() || ! folder.isDirectory())
        return found;

    FolderWalk::forEachFile (folder, "*", [&] (const juce::File& file)
    {
        if (file.getFileName().equalsIgnoreCase (fileName))
            found.add (file);
        return true;
    });

    return found;
}

juce::File setAside (const juce::File& file)
{
    const auto presets = getUserPresets();
    if (! file.existsAsFile() || ! file.isAChildOf (presets))
        return {};

    // The path below the presets folder is kept, so Synth/Bass/a.fx lands in Synth/Bass inside the
    // set-aside folder.
    auto target = presets.getChildFile (setAsideName).getChildFile (file.getRelativePathFrom (presets));
    if (! target.getParentDirectory().createDirectory())
        return {};

    // moveFileTo replaces an existing target, so a second file of the same name gets a new one and
    // the earlier file stays.
    if (target.exists())
        target = target.getNonexistentSibling (true);

    return file.moveFileTo (target) ? target : juce::File();
}

juce::StringArray listPacks (const juce::String& product)
{
    juce::StringArray packs;

    for (const auto& root : getSearchRoots())
        if (const auto plugin = getPluginFolder (root, product); plugin.isDirectory())
            for (const auto& entry : juce::RangedDirectoryIterator (plugin, false, "*", juce::File::findDirectories))
                addNaturally (packs, entry.getFile().getFileName());

    packs.sortNatural();
    return packs;
}

juce::StringArray listPresetsInPack (const juce::String& product, const juce::String& pack)
{
    juce::StringArray names;

    // An empty pack means the presets lying directly in the product's folder. A refused pack name
    // gives no folder, and the root is passed over.
    for (const auto& root : getSearchRoots())
        if (const auto plugin = getPluginFolder (root, product), folder = pack.isEmpty() ? plugin : childNamed (plugin, pack); folder.isDirectory())
            for (const auto& entry : juce::RangedDirectoryIterator (folder, false, juce::String ("*") + extension, juce::File::findFiles))
                addNaturally (names, entry.getFile().getFileNameWithoutExtension());

    names.sortNatural();
    return names;
}

}
