#pragma once

#include <juce_core/juce_core.h>

/** Where preset files live, and the one way names become paths.

    Three roots hold a "Presets" layout of plug-in folder / pack folder / "<Proper Name>.fx":
    the per-user Presets folder (the only one written), the machine-wide one, and the factory
    presets shipped with the plug-in (read only). Names of presets, packs and products come
    from files, downloads and the service, so each one becomes a single file-name component
    here, and every path made from them is checked to stay inside its folder. Any thread. */
namespace PresetFolders
{
    /** The pack of the user's own presets. */
    inline constexpr const char* userPack = "User";

    /** The folder (in the per-user Presets folder) that duplicates are moved into: they are
        never deleted, and no plug-in folder lists them. */
    inline constexpr const char* setAsideName = "Set Aside";

    inline constexpr const char* extension = ".fx";

    juce::File getUserPresets();
    juce::File getMachinePresets();

    /** The presets shipped with the plug-in: LUMENARA_FACTORY_PRESETS when set; otherwise the
        folder "instruments/Presets" beside the running binary or plug-in (or in its bundle's
        Resources, or a folder above), as the default instrument is found, unless
        LUMENARA_DEFAULT_INSTRUMENT chose another instrument, which the factory presets do not
        play. No file when there is none. */
    juce::File getFactoryPresets();

    /** The roots searched for a preset, in order: per-user, machine-wide, factory. */
    juce::Array<juce::File> getSearchRoots();

    /** A name as one file-name component: characters no file name may hold are dropped and
        the result trimmed; empty for a name that is nothing else (empty, ".", ".."). */
    juce::String toFileSafe (const juce::String& name);

    /** folder / name when name is a safe file-name component as it stands (see toFileSafe);
        otherwise no file. */
    juce::File childNamed (const juce::File& folder, const juce::String& name);

    /** root / product: the plug-in folder of a product; no file for an unsafe product name. */
    juce::File getPluginFolder (const juce::File& root, const juce::String& product);

    /** The file a preset of that product, pack and (proper) name is written to in the per-user
        folder. Unsafe product names give no file; unsafe pack names fall back to "User";
        the name is made file-safe, and one that becomes empty gives no file. */
    juce::File getUserPresetFile (const juce::String& product, const juce::String& pack, const juce::String& name);

    /** Every file called fileName below folder (links followed, each real folder looked in
        once), compared as whole names ignoring case (as preset names are), never as a pattern;
        in the order the walk finds them. */
    juce::Array<juce::File> findAll (const juce::File& folder, const juce::String& fileName);

    /** Moves a per-user preset file into "Set Aside", keeping its path relative to the per-user
        Presets folder (an existing file there is kept too: the new one gets a free name).
        Returns where it went; no file when it could not be moved or lies elsewhere. */
    juce::File setAside (const juce::File& file);

    /** The pack folders of a product in every root, each name once, in natural order. */
    juce::StringArray listPacks (const juce::String& product);

    /** The preset names (files less ".fx") of one pack of a product in every root, each once,
        in natural order; the empty pack is the files lying in the plug-in folder itself. */
    juce::StringArray listPresetsInPack (const juce::String& product, const juce::String& pack);
}
