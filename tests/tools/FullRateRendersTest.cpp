// At the host rates the processors are made for (44.1 kHz and above) renders stay exactly as
// they were: the demo phrase on the default instrument, an SFZ instrument through a chain of
// effects, and a clip, each hashed sample by sample against the hashes of the same renders
// from before processors could be driven below 44.1 kHz.

#include "ClipPlayerHosting.h"
#include "RenderCli.h"
#include "RenderInProcess.h"

#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <functional>

namespace fullRateRendersTest
{
namespace
{
    using Factory = std::function<std::unique_ptr<juce::AudioProcessor>()>;

    /** FNV-1a over the bits of every sample, channel after channel. */
    juce::String hashOf (const juce::AudioBuffer<float>& audio)
    {
        juce::uint64 h = 14695981039346656037ull;
        for (int c = 0; c < audio.getNumChannels(); ++c)
        {
            const auto* d = audio.getReadPointer (c);
            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                juce::uint32 bits;
                std::memcpy (&bits, d + i, sizeof (bits));
                for (int b = 0; b < 4; ++b)
                {
                    h ^= (bits >> (8 * b)) & 0xffu;
                    h *= 1099511628211ull;
                }
            }
        }
        return juce::String::toHexString ((juce::int64) h) + "/" + juce::String (audio.getNumSamples());
    }

    juce::String renderHash (const Factory& make, lumenara::render::RenderOptions options)
    {
        options.bitDepth = 32;
        const auto processor = make();
        lumenara::render::OfflineRenderer renderer (*processor, options);
        const auto result = renderinprocess::renderOnAudioThread (renderer);
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();

        const auto audio = rendercli::readWav (options.output);
        EXPECT_GT (audio.getMagnitude (0, audio.getNumSamples()), 1.0e-3f) << "the render sounds";
        return hashOf (audio);
    }

    struct Expected
    {
        double rate;
        const char* hash;
    };

    void expectHashes (const Factory& make, lumenara::render::RenderOptions options, std::initializer_list<Expected> table)
    {
        for (const auto& row : table)
        {
            options.sampleRate = row.rate;
            EXPECT_EQ (renderHash (make, options), juce::String (row.hash)) << row.rate << " Hz";
        }
    }

    juce::File writeClip (const juce::File& f)
    {
        // Two measures at 120 bpm at 44.1 kHz: a chirp, a click, and silence.
        juce::AudioBuffer<float> audio (2, 176400);
        audio.clear();
        double phase = 0.0;
        for (int i = 0; i < 88200; ++i)
        {
            phase += juce::MathConstants<double>::twoPi * (200.0 + 2000.0 * i / 88200.0) / 44100.0;
            for (int c = 0; c < 2; ++c)
                audio.setSample (c, i, 0.3f * (float) std::sin (phase + c));
        }
        audio.setSample (0, 100000, 0.9f);
        audio.setSample (1, 100000, -0.9f);

        return rendercli::writeWav (f, audio, 44100.0);
    }
}

#if defined (LUMENARA_DEFAULT_INSTRUMENT_DIR)

TEST (FullRateRenders, TheDemoPhraseIsUnchanged)
{
    lumenara::render::RenderOptions options;
    options.seconds = 2.0;
    options.output = lumenara::test::makeTempFolder ("full-rate-demo").getChildFile ("demo.wav");

    expectHashes (renderinprocess::createSynthWithDefaultInstrument, options, { { 44100.0, "2782d98db04143e1/88200" }, { 48000.0, "a452641c17ace8d7/96000" }, { 96000.0, "df15d7d5011eba9a/192000" } });
}

#endif

TEST (FullRateRenders, AChainOfEffectsIsUnchanged)
{
    // Hashed again when loops came to play as their files define them: the flute's sampler
    // loop runs to its last frame, and the 120-frame loop from frame 4 leaves its fade in off.
    lumenara::render::RenderOptions options;
    options.sfzFile = lumenara::test::getSharedTestData ("sfz/looped_regions.sfz");
    options.chainEffects = { "Delay", "Chorus", "Compressor", "Ombrel EQ" };
    options.seconds = 2.0;
    options.output = lumenara::test::makeTempFolder ("full-rate-chain").getChildFile ("chain.wav");

    expectHashes ([] { return std::unique_ptr<juce::AudioProcessor> (createPluginFilter()); },
                  options, { { 44100.0, "27ec5fce35365061/88200" }, { 48000.0, "c2e3ffd7876aa8d3/96000" }, { 96000.0, "857bda7e4c725a0a/192000" } });
}

TEST (FullRateRenders, AClipIsUnchanged)
{
    const auto folder = lumenara::test::makeTempFolder ("full-rate-clip");

    lumenara::render::RenderOptions options;
    options.processorName = "Sample Player";
    options.clipFile = writeClip (folder.getChildFile ("clip.wav"));
    options.playMode = "loop";
    options.bpm = 100.0;
    options.useDemoPhrase = false;
    options.seconds = 3.0;
    options.output = folder.getChildFile ("clip-out.wav");

    expectHashes ([] { return std::unique_ptr<juce::AudioProcessor> (lumenara::render::createClipPlayer()); },
                  options, { { 44100.0, "7c935ef281a442cd/132300" }, { 48000.0, "fd1c965130a94373/144000" }, { 96000.0, "4f603a19a8af101b/288000" } });
}

} // namespace fullRateRendersTest
