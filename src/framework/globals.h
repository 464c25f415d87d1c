#pragma once

#include <juce_core/juce_core.h>

/** The folders, file kinds and mappings every part of the system shares.

    Two roots named "Harrowmint Software": a per-user one (downloads, settings, layouts,
    MIDI maps, tests, updates, the library, presets, sample banks) and a machine-wide one
    (presets, downloads, sample banks). On Linux the per-user root sits in the user's data
    folder ($XDG_DATA_HOME, else ~/.local/share) and the machine-wide one under /opt when
    that is writable, otherwise it falls back to the per-user root.

    The environment variables LUMENARA_USER_ROOT, LUMENARA_MACHINE_ROOT and LUMENARA_DESKTOP
    replace the roots and the desktop folder; tests point them at temporary folders. */
namespace SharedFolders
{
    inline constexpr const char* makerWord = "Harrowmint";
    inline constexpr const char* rootName  = "Harrowmint Software";

    juce::File getUserRoot();
    juce::File getMachineRoot();
    juce::File getDesktop();

    /** A subfolder of the per-user root ("Settings", "Presets", "Downloads/API/Media", ...). */
    juce::File getUserFolder (const juce::String& relativePath);
    juce::File getMachineFolder (const juce::String& relativePath);

    /** The per-user subfolders, in the order they are created at first start. */
    const juce::StringArray& getUserSubfolders();
    const juce::StringArray& getMachineSubfolders();

    /** Creates every subfolder of both roots that is missing. Returns false and names the
        folder in the error when one cannot be created. */
    juce::Result createAll();
}

/** File kinds the system reads, as lower-case extensions with the dot. */
namespace FileKinds
{
    const juce::StringArray& audio();   // ".wav", ".aif", ".aiff", ".flac", ".mp3"
    const juce::StringArray& images();  // ".jpg", ".jpeg", ".png"

    bool isAudio (const juce::File&);
    bool isImage (const juce::File&);
}
