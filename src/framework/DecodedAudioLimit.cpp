/*
 * Works out a decoding limit from a file's size on disk and turns an excess into a readable error.
 */
#include "DecodedAudioLimit.h"

#include "BoundedFileRead.h"

juce::int64 DecodedAudioLimit::forFile (const juce::File& file)
{
    // The floor governs up to 8 MiB, where 64 times the size reaches 512 MiB; a 10 MiB file may
    // take 640 MiB.
    return juce::jmax (floorBytes, file.getSize() * maxExpansion);
}

juce::Result DecodedAudioLimit::check (const juce::File& file, juce::int64 bytes, const juce::String& what)
{
    if (bytes <= forFile (file))
        return juce::Result::ok();

    return juce::Result::fail (file.getFullPathName() + ": " + what + " would take " + BoundedFileRead::describeSize (bytes)
                               + " of memory, more than the " + BoundedFileRead::describeSize (forFile (file)) + " the audio of a file of "
                               + BoundedFileRead::describeSize (file.getSize()) + " may take");
}
