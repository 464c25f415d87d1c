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

TEST (OfflineRenderer, ARestoredStateRendersTheSameEveryTime)
{
    auto dir = lumenara::test::makeTempFolder ("state");
    const auto stateFile = dir.getChildFile ("quiet.state");

    {
        std::unique_ptr<juce::AudioProcessor> p (createPluginFilter());
        auto* gain = dynamic_cast<juce::RangedAudioParameter*> (p->getParameters()[0]);
        ASSERT_NE (gain, nullptr);
        gain->setValueNotifyingHost (gain->convertTo0to1 (-12.0f));
        juce::MemoryBlock state;
        p->getStateInformation (state);
        ASSERT_TRUE (stateFile.replaceWithData (state.getData(), state.getSize()));
    }

    auto render = [&] (const juce::String& name)
    {
        lumenara::render::RenderOptions o;
        o.output = dir.getChildFile (name);
        o.useDemoPhrase = false;
        o.toneHz = 500.0;
        o.toneGainDb = -6.0;
        o.seconds = 1.0;
        o.loadState = stateFile;

        std::unique_ptr<juce::AudioProcessor> p (createPluginFilter());
        lumenara::render::OfflineRenderer renderer (*p, o);
        EXPECT_TRUE (renderer.run().wasOk());

        auto reader = openWav (o.output);
        juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    };

    const auto a = render ("a.wav");
    const auto b = render ("b.wav");
    ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << c << ":" << i;

    // The tail of the render carries the restored gain.
    const auto expected = 0.5012f * std::pow (10.0f, -12.0f / 20.0f);
    EXPECT_NEAR (a.getMagnitude (0, 24000, 20000), expected, 0.01f);
}
