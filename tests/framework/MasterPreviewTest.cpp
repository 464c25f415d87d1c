// The shared preview player heard through the master processor, as a host runs it.

#include "ChainTestSupport.h"

#include "framework/MySharedData.h"
#include "library/PreviewPlayer.h"

#include "support/MessagePump.h"
#include "support/TestFolders.h"

namespace masterPreviewTest
{
using namespace lumenara::test;

TEST (MasterPreview, APreviewIsAddedToTheMastersOutputAtItsWorkingRate)
{
    // Half a second of 1000 Hz at 44.1 kHz, previewed by a master running at 48 kHz.
    const auto file = makeTempFolder ("master-preview").getChildFile ("tone.wav");
    {
        juce::AudioBuffer<float> tone (1, 22050);
        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / 44100.0));

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::OutputStream> out (file.createOutputStream().release());
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out.get(), 44100.0, 1, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        out.release();
        writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    }

    juce::SharedResourcePointer<MySharedData> shared;
    ChainMaster master;
    master.prepareToPlay (48000.0, 480);
    EXPECT_EQ (shared->getPreviewPlayer().getPreparedSampleRate(), 48000);

    // The player decodes on a thread of its own.
    shared->getPreviewPlayer().play (file.getFullPathName());
    ASSERT_TRUE (pumpUntil ([&] { return ! shared->getPreviewPlayer().isLoading(); }, 30000));
    ASSERT_TRUE (shared->getPreviewPlayer().isPlaying());

    juce::AudioBuffer<float> heard (2, 48000);
    heard.clear();
    juce::MidiBuffer midi;

    for (int start = 0; start < heard.getNumSamples(); start += 480)
    {
        juce::AudioBuffer<float> block (2, 480);
        block.clear();
        master.processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
            heard.copyFrom (c, start, block, c, 0, 480);
    }

    EXPECT_FALSE (shared->getPreviewPlayer().isPlaying());

    // Half a second at the working rate, at its own pitch, on both channels.
    int last = 0, crossings = 0;
    for (int i = 1; i < heard.getNumSamples(); ++i)
    {
        if (std::abs (heard.getSample (0, i)) > 1.0e-4f)
            last = i;
        if ((heard.getSample (0, i - 1) < 0.0f) != (heard.getSample (0, i) < 0.0f) && i < 20000)
            ++crossings;
    }

    EXPECT_NEAR (last, 24000, 50);
    EXPECT_NEAR (crossings, 2000 * 20000 / 48000, 4);
    EXPECT_NEAR (heard.getMagnitude (1, 0, 20000), 0.5f, 0.05f);
}

} // namespace masterPreviewTest
