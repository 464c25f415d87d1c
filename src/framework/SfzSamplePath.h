#pragma once

#include <juce_core/juce_core.h>

#include <map>

/** Turns a Windows-style path as SFZ files write it into a platform path: back-slashes
    become "/" and a leading drive "C:" is dropped ("C:\x" becomes "/x"). A text without a
    back-slash is returned unchanged. */
juce::String cleanFilePath (const juce::String& path);

/** Finds the sample files of one instrument.

    An SFZ file the user opens is the user's instrument: its sample paths name files to read,
    wherever they are. A path that is absolute is taken as it stands; any other is taken from
    the instrument's folder, or from its default path ("default_path"), which is itself taken
    from the instrument's folder unless it is absolute. ".." climbs as usual, so libraries that
    keep their samples in a sibling folder play.

    Libraries are mostly written on file systems that ignore letter case, so a name may differ
    in case from the file it means ("dummy1.wav" for "Dummy1.wav"). When the path as written
    does not exist, each of its folders and its file name is matched ignoring case, folder by
    folder, an exact name first; two names that match alike are refused, since either could
    be meant.

    A stored sample bank may have arrived from the online service, so its names never leave
    its folder: in the confined form, absolute paths, ".." that climbs out and links that lead
    out are refused.

    A path longer than the system can open is refused before any folder is looked at; the
    others cost time in proportion to their length. */
class SfzSampleLocator
{
public:
    enum class Scope
    {
        anywhere,          // the user's own SFZ file
        insideFolder       // a tree that may come from another machine
    };

    SfzSampleLocator (const juce::File& instrumentFolder, Scope scope);

    /** Sets the folder that following sample paths are taken from (a cleaned "default_path";
        empty for the instrument's folder). In the confined form a default path outside the
        instrument's folder is refused, and so is every sample looked up under it until the
        next call; so is a default path longer than the system can open, in either form. */
    juce::Result setDefaultPath (const juce::String& cleanedDefaultPath);

    /** The file a cleaned sample path names, or an error that says why it is refused. The
        file itself need not exist: a path that matches nothing, even ignoring case, gives the
        file as written. */
    juce::Result locate (const juce::String& cleanedSamplePath, juce::File& result) const;

private:
    juce::Result checkInside (const juce::File& candidate, const juce::String& written) const;
    juce::Result matchIgnoringCase (const juce::File& written, const juce::String& samplePath, juce::File& result) const;
    const juce::StringArray& namesIn (const juce::File& folder) const;

    juce::File instrumentFolder, searchFolder;
    Scope scope;
    juce::Result defaultPathState = juce::Result::ok();

    // The names in each folder a case-insensitive match has listed: a library whose names
    // all differ in case lists each folder once, not once per sample.
    mutable std::map<juce::String, juce::StringArray> folderNames;
};
