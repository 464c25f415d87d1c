// The sound does not depend on how the host cuts its stream into blocks: renders in host
// blocks from 1 to 4096 frames, against one in blocks of 512, for the synthesizer (the demo
// phrase on the default instrument, an SFZ instrument with MIDI) and for every internal effect
// on a tone.

#include "EffectHosting.h"
#include "RenderCli.h"
#include "RenderInProcess.h"

#include "framework/InternalPlugin.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <functional>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace hostBlockSizeTest
{
namespace
{
    using Factory = std::function<std::unique_ptr<juce::AudioProcessor>()>;

    constexpr int referenceBlockSize = 512;
    constexpr int otherBlockSizes[] { 1, 7, 32, 64, 256, 1024, 4096 };

    /** How far renders may differ where floating-point order must: -120 dBFS. */
    constexpr float tolerance = 1.0e-6f;

    /** The options rendered by a new processor in host blocks of blockSize, read back. */
    juce::AudioBuffer<float> renderAt (const Factory& make, lumenara::render::RenderOptions options, int blockSize)
    {
        options.blockSize = blockSize;
        options.bitDepth = 32;
        options.output = options.output.getSiblingFile (options.output.getFileNameWithoutExtension() + "-" + juce::String (blockSize) + ".wav");

        const auto processor = make();
        lumenara::render::OfflineRenderer renderer (*processor, options);
        const auto result = renderinprocess::renderOnAudioThread (renderer);
        EXPECT_TRUE (result.wasOk()) << "blocks of " << blockSize << ": " << result.getErrorMessage();
        return rendercli::readWav (options.output);
    }

    float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        float largest = 0.0f;
        for (int c = 0; c < juce::jmin (a.getNumChannels(), b.getNumChannels()); ++c)
            for (int i = 0; i < juce::jmin (a.getNumSamples(), b.getNumSamples()); ++i)
                largest = juce::jmax (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));
        return largest;
    }

    void expectTheSameInEveryHostBlockSize (const Factory& make, const lumenara::render::RenderOptions& options)
    {
        const auto reference = renderAt (make, options, referenceBlockSize);
        ASSERT_GT (reference.getNumSamples(), 0);
        ASSERT_GT (reference.getMagnitude (0, reference.getNumSamples()), 1.0e-3f) << "the render sounds";

        for (const auto blockSize : otherBlockSizes)
        {
            const auto render = renderAt (make, options, blockSize);
            ASSERT_EQ (render.getNumSamples(), reference.getNumSamples()) << "blocks of " << blockSize;
            EXPECT_LE (largestDifference (render, reference), tolerance) << "blocks of " << blockSize;
        }
    }

    /** Notes off the control grid, overlapping, one struck again while it sounds, and bends,
        one of them let go while a note plays high above its root. */
    juce::File writePhrase (const juce::File& f)
    {
        juce::MidiMessageSequence track;
        const struct { double start, length; int note, velocity; } notes[] {
            { 0.0103, 0.61, 60, 100 }, { 0.0371, 0.93, 64, 70 }, { 0.2519, 0.27, 67, 127 },
            { 0.4127, 0.55, 60, 40 }, { 0.7777, 0.48, 72, 90 }, { 1.1234, 0.62, 55, 110 },
            { 1.5, 0.4167, 72, 88 },
        };

        for (const auto& n : notes)
        {
            track.addEvent (juce::MidiMessage::noteOn (1, n.note, (juce::uint8) n.velocity), n.start * 960.0);
            track.addEvent (juce::MidiMessage::noteOff (1, n.note), (n.start + n.length) * 960.0);
        }

        track.addEvent (juce::MidiMessage::pitchWheel (1, 12000), 0.8888 * 960.0);
        track.addEvent (juce::MidiMessage::pitchWheel (1, 8192), 1.3011 * 960.0);
        track.addEvent (juce::MidiMessage::pitchWheel (1, 10240), 1.4375 * 960.0);
        track.addEvent (juce::MidiMessage::pitchWheel (1, 8192), 1.5625 * 960.0);
        track.sort();
        return rendercli::writeMidi (f, track);
    }
}

TEST (HostBlockSize, AnSfzInstrumentPlaysMidiAlikeInAnyHostBlocks)
{
    // Looped regions, and a one-shot whose notes run off its end, some of them while bent.
    for (const auto* instrument : { "sfz/looped_regions.sfz", "sfz/kick.sfz" })
    {
        SCOPED_TRACE (instrument);
        const auto folder = lumenara::test::makeTempFolder ("block-size-sfz");

        lumenara::render::RenderOptions options;
        options.sfzFile = lumenara::test::getSharedTestData (instrument);
        options.midiFile = writePhrase (folder.getChildFile ("phrase.mid"));
        options.useDemoPhrase = false;
        options.tailSeconds = 0.5;
        options.output = folder.getChildFile ("sfz.wav");

        expectTheSameInEveryHostBlockSize ([] { return std::unique_ptr<juce::AudioProcessor> (createPluginFilter()); }, options);
    }
}

#if defined (LUMENARA_DEFAULT_INSTRUMENT_DIR)

TEST (HostBlockSize, TheDemoPhrasePlaysAlikeInAnyHostBlocks)
{
    // The default instrument, its filter envelope and LFO, the first bars of the phrase.
    lumenara::render::RenderOptions options;
    options.seconds = 3.0;
    options.output = lumenara::test::makeTempFolder ("block-size-demo").getChildFile ("demo.wav");

    expectTheSameInEveryHostBlockSize (renderinprocess::createSynthWithDefaultInstrument, options);
}

#endif

/** One effect type per test, so that the renders of all of them run side by side. */
class EachEffectInAnyHostBlocks : public ::testing::TestWithParam<int> {};

TEST_P (EachEffectInAnyHostBlocks, ATonePlaysAlike)
{
    const auto type = GetParam();
    const auto folder = lumenara::test::makeTempFolder ("block-size-effect");

    const auto options = renderinprocess::effectOnATone (type, folder, 0.5);
    ASSERT_TRUE (options.loadState.existsAsFile());

    SCOPED_TRACE (InternalPlugin::getTypeName (type));
    expectTheSameInEveryHostBlockSize ([type] { return std::unique_ptr<juce::AudioProcessor> (lumenara::render::createHostedEffect (type)); },
                                       options);
}

INSTANTIATE_TEST_SUITE_P (EveryType, EachEffectInAnyHostBlocks, ::testing::ValuesIn (InternalPlugin::getBuildableTypes()));

} // namespace hostBlockSizeTest
