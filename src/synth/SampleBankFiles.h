#pragma once

#include <juce_core/juce_core.h>

/** Names and places of sample-bank files.

    A bank name is used as a file name in folders the program reads and deletes in, and it can
    come from outside (an SFZ file's name, preset metadata, an asset's title): whatever it holds,
    the files made from it stay in their folder and match only themselves. */
namespace SampleBankFiles
{
    inline constexpr const char* audioSuffix = "_sample.flac";
    inline constexpr const char* productFolder = "Lumenara Synth";

    /** The bank name for a raw name: characters that cannot stand in a file name ("/", "\\",
        ":", "*", "?", quotes, "<", ">", "|", control characters) become separators, then the
        name is proper-cased and trimmed. Empty when nothing usable is left (a name of dots
        only, for instance). */
    juce::String makeBankName (const juce::String& rawName);

    /** The bank's audio file name: the whole bank name + "_sample.flac". */
    juce::String audioFileNameFor (const juce::String& bankName);

    /** The file called exactly name directly inside folder; no file when name is not a plain
        file name (empty, ".", "..", or holding a separator). */
    juce::File childNamed (const juce::File& folder, const juce::String& name);

    /** Of the files called exactly fileName anywhere below root (links followed, each real folder
        looked in once, names compared as the file system does, never as a pattern), the newest; no file when there is none.
        Nothing is deleted. */
    juce::File findNewest (const juce::File& root, const juce::String& fileName);

    /** The per-user folder imports write banks into. */
    juce::File getImportFolder();
}
