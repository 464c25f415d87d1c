#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** What the catalogue needs to know of one audio file, read once: its length and its tags.
    The scanner measures thousands of files, so a file is opened a single time and the
    catalogue entry is written from these facts rather than by opening it again.

    Only regular files are opened: a pipe or a device named like an audio file would block the
    reading thread forever. Any thread; the format manager is only read. */
struct AudioFileFacts
{
    juce::File file;
    bool decodable = false;             ///< a reader could be made
    juce::int64 lengthInSamples = 0;
    double sampleRate = 0.0;
    juce::StringPairArray metadata;     ///< the reader's tags ("TIT2", "TPE1", ...)

    static AudioFileFacts read (const juce::File&, juce::AudioFormatManager&);

    /** The length in seconds as the catalogue stores it: the sample count as a float over the
        rate, so that stored values stay what earlier versions wrote. */
    double getLengthInSeconds() const noexcept;

    /** The length in whole seconds, truncated: 60 and more make a track. */
    int getWholeSeconds() const noexcept;

    bool isTrack() const noexcept       { return getWholeSeconds() > 59; }

    /** A name that ends in "_p" (case counts) is the store's preview of a clip, not the clip. */
    static bool isPreviewName (const juce::File&);

    /** The file's name without extension with the characters that no file name may hold
        removed: the "title" and "filename" of a sample. */
    static juce::String legalName (const juce::File&);
};
