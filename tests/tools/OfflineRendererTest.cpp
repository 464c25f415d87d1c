#include "DemoPhrase.h"
#include "OfflineRenderer.h"

#include "support/TestFolders.h"

#include <gtest/gtest.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
    std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& f)
    {
        juce::AudioFormatManager fm;
        fm.registerBasicFormats();
        return std::unique_ptr<juce::AudioFormatReader> (fm.createReaderFor (f));
    }
}

TEST (DemoPhrase, PeaksAtFifteenNotesOnSeparateChannels)
{
    auto seq = lumenara::render::createDemoPhrase (120.0);
    EXPECT_GE (seq.getEndTime(), 10.0);

    int sounding = 0, peak = 0;
    std::array<int, 17> perChannel {};
    for (int i = 0; i < seq.getNumEvents(); ++i)
    {
        const auto& m = seq.getEventPointer (i)->message;
        if (m.isNoteOn())
        {
            peak = std::max (peak, ++sounding);
            EXPECT_EQ (++perChannel[(size_t) m.getChannel()], 1) << "two notes share channel " << m.getChannel();
        }
        else if (m.isNoteOff())
        {
            --sounding;
            --perChannel[(size_t) m.getChannel()];
        }
    }
    EXPECT_EQ (peak, 15);
    EXPECT_EQ (sounding, 0);
}

TEST (OfflineRenderer, RendersAToneThroughTheEntryPoint)
{
    auto dir = lumenara::test::makeTempFolder ("render");
    lumenara::render::RenderOptions o;
    o.output = dir.getChildFile ("tone.wav");
    o.useDemoPhrase = false;
    o.toneHz = 1000.0;
    o.toneGainDb = -6.0;
    o.seconds = 0.5;
    o.sampleRate = 44100.0;
    o.blockSize = 100; // not a divisor of the length: the last block is short

    std::unique_ptr<juce::AudioProcessor> p (createPluginFilter());
    lumenara::render::OfflineRenderer renderer (*p, o);
    auto r = renderer.run();
    ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();
    EXPECT_EQ (renderer.getSamplesWritten(), 22050);

    auto reader = openWav (o.output);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 22050);
    EXPECT_EQ (reader->sampleRate, 44100.0);

    juce::AudioBuffer<float> audio (2, 22050);
    reader->read (&audio, 0, 22050, 0, true, true);
    EXPECT_NEAR (audio.getMagnitude (0, 0, 22050), 0.5f, 0.01f);
}
