#include "framework/FileLoop.h"

#include <gtest/gtest.h>

namespace fileLoopTest
{

TEST (FileLoop, TheLastFramePlayedEndsTheLoopAndWhatTheAudioCannotHoldIsMendedOrNone)
{
    // A file of 1000 frames. The end a sampler chunk gives is the loop's last frame.
    const struct { const char* start; const char* last; juce::int64 from, to; } cases[] = {
        { "100", "199",   100, 200 },
        { "0", "999",     0,   1000 },
        { "500", "500",   500, 501 },    // one frame
        { "100", "50000", 100, 1000 },   // past the audio: to its last frame
        { "500", "100",   -1,  -1 },     // reversed: no loop
        { "1000", "1200", -1,  -1 },     // starts past the audio
        { "100", "",      -1,  -1 },
        { "-5", "100",    -1,  -1 },
        { "1e2", "500",   -1,  -1 },
        { nullptr, "500", -1,  -1 },     // none
    };

    for (const auto& c : cases)
    {
        juce::StringPairArray metadata;
        metadata.set ("NumSampleLoops", "1");
        if (c.start != nullptr)
            metadata.set ("Loop0Start", c.start);
        metadata.set ("Loop0End", c.last);

        const auto loop = FileLoop::read (metadata, 1000);
        const auto described = juce::String (c.start != nullptr ? c.start : "none") + " to " + c.last;

        if (c.from < 0)
        {
            EXPECT_FALSE (loop.has_value()) << described;
            continue;
        }

        ASSERT_TRUE (loop.has_value()) << described;
        EXPECT_EQ (loop->start, c.from) << described;
        EXPECT_EQ (loop->end, c.to) << described;
    }
}
}
