#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** What the catalogue needs to know of one audio file, read once: its length and its tags.
    The scanner measures thousands of files, so a file is opened a single time and the
    catalogue entry is written from these facts rather than by opening it again.

    Files are opened through AudioFileOpener and its checks: a file it refuses (a pipe or a
    device named like audio, or a damaged file that would take the reader down) is not
    decodable. Any thread. */
struct AudioFileFacts
{
    juce::File file;
    bool decodable = false;             ///< the opener opened it
    juce::String refusal;               ///< why the opener did not, starting with the file's path
    juce::int64 lengthInSamples = 0;    ///< the frames the file holds
    double sampleRate = 0.0;
    juce::StringPairArray metadata;     ///< the reader's tags ("TIT2", "TPE1", ...)

    static AudioFileFacts read (const juce::File&);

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
