#pragma once

#include <juce_events/juce_events.h>

class SamplePlayer;

/** Finishes a loop recording on its own thread ("Record helper thread"): fades the recorded
    take in and out, folds what was recorded past the loop's end onto its start, cuts the clip
    to the loop and sends a change message, which the player answers with recordFinished().

    Owned by its player, one per player. The audio thread no longer writes the clip while it
    runs (the recording has ended), and the helper holds the clip's lock while it works, so
    the block plays nothing meanwhile. */
class LoopRecordHelper : public juce::Thread,
                         public juce::ChangeBroadcaster
{
public:
    explicit LoopRecordHelper (SamplePlayer& player);
    ~LoopRecordHelper() override;

    /** Takes the player's start offset and end position and starts folding into a loop of
        loopLength samples. */
    void startCopy (int loopLength);

    void run() override;

    int getStartOffset() const noexcept { return startOffset; }
    int getEndPosition() const noexcept { return endPosition; }
    int getLoopLength() const noexcept  { return loopLength; }

private:
    SamplePlayer& player;
    int startOffset = 0, endPosition = 0, loopLength = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopRecordHelper)
};
