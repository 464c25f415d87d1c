#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The loop an audio file holds for samplers, as loop points: its first frame and the first
    frame after it, inside the file's frames.

    The file's loop comes as AudioFileOpener gives it, whatever the format: "Loop0Start" and
    "Loop0End" as a WAV or RF64 sampler chunk ("smpl") holds them, where the end is the loop's
    last frame, which is played. The sampler, the clip player and a bank made from an
    instrument take a loop's end as the frame after it, so it is moved on by one here, once.

    The loop is the file's own, not something a user wrote: one the file cannot play as it
    says is mended to what it can play, or is no loop.
    - A loop whose end lies past the audio ends at the audio's last frame.
    - A loop that starts at or past the audio's end, ends before it starts, or whose frames are
      not whole numbers is no loop; the audio plays as if the file held none.

    Any thread; nothing is kept between calls. */
struct FileLoop
{
    juce::int64 start = 0;
    juce::int64 end = 0;   // the first frame after the loop

    /** The first loop of the metadata in a file of numFrames frames, or nothing. */
    static std::optional<FileLoop> read (const juce::StringPairArray& metadata, juce::int64 numFrames);
};
