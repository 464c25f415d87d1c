#pragma once

#include <juce_core/juce_core.h>

/** Turns a Windows-style path as SFZ files write it into a platform path: back-slashes
    become "/" and a leading drive "C:" is dropped ("C:\x" becomes "/x"). A text without a
    back-slash is returned unchanged. */
juce::String cleanFilePath (const juce::String& path);

/** Finds the sample files of one instrument, and only inside the instrument's folder.

    An SFZ file comes from outside: its sample paths must not make the program read (or
    report on) files elsewhere on the user's disk. Relative paths are taken from the
    instrument's folder, or from its default path below that folder; a path that is
    absolute, that climbs out with "..", or that leaves through a link is refused. */
class SfzSampleLocator
{
public:
    explicit SfzSampleLocator (const juce::File& instrumentFolder);

    /** Sets the folder that following sample paths are taken from, relative to the
        instrument's folder (a cleaned "default_path"; empty for the instrument's folder). A
        default path outside the instrument's folder is refused, and every sample looked up
        under it is refused too until the next call. */
    juce::Result setDefaultPath (const juce::String& cleanedDefaultPath);

    /** The file a cleaned sample path names, or an error that says why it is refused. The
        file itself need not exist. */
    juce::Result locate (const juce::String& cleanedSamplePath, juce::File& result) const;

private:
    juce::Result checkInside (const juce::File& candidate, const juce::String& written) const;

    juce::File instrumentFolder, searchFolder;
    juce::Result defaultPathState = juce::Result::ok();
};
