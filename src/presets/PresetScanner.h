#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <vector>

/** Finds a product's preset files on disk: the walk behind the preset list's refresh.

    Walks the product's folder in the factory, machine-wide and per-user Presets folders for
    ".fx" files. A per-user file whose name is not in proper form is renamed to it; when a
    different file already has the proper name, the improper one is set aside, never deleted
    (a name differing only in letter case is renamed in place, for file systems that ignore
    case). Files still being written (hidden ones, and the temporary sibling a download
    writes first) are left alone. Reads no file. Any thread; the walk ends early when
    shouldStop says so. */
namespace PresetScanner
{
    struct Found
    {
        juce::String name;    // proper name
        juce::String pack;    // the folder it lies in; empty directly in the plug-in folder
        juce::File file;
    };

    /** One entry per preset name: the per-user file wins over the machine-wide one, that one
        over the factory's, and within one root the newest; in natural order of names. */
    std::vector<Found> scan (const juce::String& product, const std::function<bool()>& shouldStop = {});

    /** A file's metadata as a library entry would hold it: its tree without "state", with
        "name" (when missing), "pack" (its folder), "path" and "file". Invalid when the file
        cannot be read (the reason goes to the log; the file is kept). */
    juce::ValueTree readEntry (const Found& found, const juce::String& product);
}
