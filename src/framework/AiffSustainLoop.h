#pragma once

#include <juce_core/juce_core.h>

/** The sustain loop of an AIFF or AIFF-C file as those who play a file's loop look for it: as
    JUCE's WAV reader gives a sampler chunk's loop, "Loop0Start" and "Loop0End", frames of the
    file, the end being the loop's last frame (see FileLoop). A marker stands between frames,
    so the loop's last frame is the one before its end marker.

    JUCE's AIFF reader gives the INST chunk as it is: the sustain loop's play mode ("Loop0Type")
    and the identifiers of the two MARK markers it runs between ("Loop0StartIdentifier",
    "Loop0EndIdentifier"), and each marker's identifier and frame ("Cue<i>Identifier",
    "Cue<i>Offset"). A loop that does not play (mode 0, or one AIFF does not define), names a
    marker the file lacks or does not end after its start is no loop; the audio reads as ever.

    Any thread; nothing is kept between calls. */
struct AiffSustainLoop
{
    /** Adds "Loop0Start" and "Loop0End" to what JUCE's AIFF reader gave, when its sustain
        loop plays. */
    static void addFrames (juce::StringPairArray& metadata);
};
