// The equalisers' and the compressors' blocks run on the audio thread, where allocating or
// freeing memory may block.

#include "dsp/GraphicEQProcessor.h"
#include "dsp/MultiBandEQProcessor.h"
#include "dsp/OmbrelEQAP.h"
#include "effects/dynamics/CompressorProcessor.h"
#include "effects/dynamics/MBandCompressorProcessor.h"
#include "framework/InternalPluginType.h"

#include "FFTTestSupport.h"

#include "support/AllocationCount.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace effectAllocationTest
{
TEST (EffectAllocation, BlocksOfThePreparedLengthOrShorterNeverAllocate)
{
    if (! lumenara::test::ScopedAllocationCount::isAvailable())
        GTEST_SKIP() << "the sanitizer's allocator is in place";

    ffttest::SharedTransport transport;

    const auto set = [] (InternalPlugin& p, int index, float value) { p.getControlParameter (index)->setParamValue (value); };

    // Settings that make every block redesign or move something.
    const struct { int type; const char* what; std::function<void (InternalPlugin&, int)> eachBlock; } cases[] = {
        { OMBREL_EQ_TYPE, "Ombrel EQ, all bands in use and gliding", [&set] (InternalPlugin& p, int block)
          {
              auto& eq = dynamic_cast<OmbrelEQAP&> (p);
              for (int k = 0; k < OmbrelEQAP::numBands; ++k)
              {
                  eq.getBand (k).set = true;
                  eq.getBand (k).enabled = k != block % OmbrelEQAP::numBands;   // one band comes and goes
                  set (eq, OmbrelEQAP::gainIndex (k), block % 2 == 0 ? 6.0f : -3.0f);
              }
          } },
        { MULTIBAND_EQ_TYPE, "four-band equaliser, crossovers gliding", [&set] (InternalPlugin& p, int block)
          { set (p, MultiBandEQProcessor::freqLoIndex, block % 2 == 0 ? 300.0f : 150.0f); } },
        { GRAPHIC_EQ_TYPE, "graphic equaliser, Q changing", [&set] (InternalPlugin& p, int block)
          { set (p, GraphicEQProcessor::qIndex, block % 2 == 0 ? 2.0f : 0.7f); } },
        { COMPRESSOR_TYPE, "compressor with lookahead, link and automatic make-up", [&set] (InternalPlugin& p, int block)
          {
              set (p, CompressorProcessor::lookaheadIndex, 2.0f + (float) (block % 3));
              set (p, CompressorProcessor::stereoLinkIndex, 50.0f);
              set (p, CompressorProcessor::autoMakeupIndex, 1.0f);
              set (p, CompressorProcessor::autoReleaseIndex, (float) (block % 2));
              dynamic_cast<CompressorProcessor&> (p).historyRate = block % 2 == 0 ? 20.0f : 2000.0f;
          } },
        { MULTIBAND_COMPRESSOR_TYPE, "multiband compressor with lookaheads", [&set] (InternalPlugin& p, int block)
          { set (p, MBandCompressorProcessor::firstLoIndex + 4, (float) (block % 4)); } },
    };

    for (const auto& c : cases)
    {
        auto effect = InternalPlugin::CreatePluginInstance (c.type);
        effect->prepareToPlay (48000.0, 512);

        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        auto fill = [&buffer] (int block, int length)
        {
            buffer.setSize (2, length, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < length; ++i)
                    buffer.setSample (ch, i, (block % 3 == 2 ? 0.001f : 0.5f) * (float) std::sin (0.03 * (i + block * 512)));
        };

        // The first blocks may settle what a preparation leaves to them.
        for (int block = 0; block < 8; ++block)
        {
            fill (block, 512);
            effect->processBlock (buffer, midi);
        }

        int allocations = 0;
        for (int block = 8; block < 40; ++block)
        {
            c.eachBlock (*effect, block);
            fill (block, block % 5 == 0 ? 100 : 512);   // a shorter block now and then

            const lumenara::test::ScopedAllocationCount counter;
            effect->processBlock (buffer, midi);
            allocations += counter.get();
        }

        EXPECT_EQ (allocations, 0) << c.what;
    }
}

TEST (EffectAllocation, TheFirstBlockAfterAPreparationFindsRoomForASideChain)
{
    if (! lumenara::test::ScopedAllocationCount::isAvailable())
        GTEST_SKIP() << "the sanitizer's allocator is in place";

    ffttest::SharedTransport transport;

    // The compressor takes its side chain as a second stereo input: its blocks carry four
    // channels, of which the framework keeps a dry copy. Blocks of one control block leave
    // the least room to spare.
    auto effect = InternalPlugin::CreatePluginInstance (COMPRESSOR_TYPE);
    ASSERT_EQ (effect->getTotalNumInputChannels(), 4);
    effect->getControlParameter (CompressorProcessor::sidechainIndex)->setParamValue (1.0f);

    constexpr int blockSize = 32;
    juce::AudioBuffer<float> buffer (4, blockSize);
    juce::MidiBuffer midi;
    auto fill = [&buffer] (int block)
    {
        for (int ch = 0; ch < 4; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, 0.5f * (float) std::sin (0.03 * (i + block * blockSize) * (1 + ch)));
    };

    // What a first preparation leaves to its first blocks is settled by a few of them.
    effect->prepareToPlay (48000.0, blockSize);
    for (int block = 0; block < 8; ++block)
    {
        fill (block);
        effect->processBlock (buffer, midi);
    }

    // A host prepares again (another rate, a restart of its engine) and plays on.
    for (const auto rate : { 48000.0, 44100.0 })
    {
        effect->prepareToPlay (rate, blockSize);
        fill (0);

        const lumenara::test::ScopedAllocationCount counter;
        effect->processBlock (buffer, midi);
        EXPECT_EQ (counter.get(), 0) << rate;
    }
}

} // namespace effectAllocationTest
