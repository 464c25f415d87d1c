/*
 * Runs ScaleProcessor, which settles at half its input unless its scale is changed, through the
 * calls a host makes, and checks audio, MIDI, reported values and heap use. Most audio tests
 * follow one order: set the master role if wanted, call prepareToPlay, wait until loaded, run
 * blocks until the start ramps are over, then compare samples. Reading earlier would catch a fade
 * between dry and processed sound instead of the settled level. The master role adds an effects
 * host and a soft clipper on the output, so the clipper is tested both alone and through
 * processBlock. processBlock works in place, on the audio and on the MIDI buffer alike.
 */
#include "FrameworkTestProcessors.h"

#include "framework/MidiAppender.h"
#include "framework/SoftClipper.h"
#include "support/AllocationCount.h"

#include <gtest/gtest.h>

namespace internalPluginTest
{
using namespace lumenara::test;

namespace
{
    juce::AudioProcessor::BusesLayout layout (juce::AudioChannelSet in, juce::AudioChannelSet out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    }
}

TEST (InternalPlugin, HostFacingConstantsAndDescription)
{
    ScaleProcessor p;
    using S = juce::AudioChannelSet;
    EXPECT_TRUE (p.isBusesLayoutSupported (layout (S::mono(), S::mono())));
    EXPECT_TRUE (p.isBusesLayoutSupported (layout (S::stereo(), S::stereo())));
    // Input and output must match, and even a matching pair is refused when it has three channels
    // or none.
    EXPECT_FALSE (p.isBusesLayoutSupported (layout (S::mono(), S::stereo())));
    EXPECT_FALSE (p.isBusesLayoutSupported (layout (S::createLCR(), S::createLCR())));
    EXPECT_FALSE (p.isBusesLayoutSupported (layout (S::disabled(), S::disabled())));

    EXPECT_EQ (p.getTailLengthSeconds(), 1.0);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_EQ (p.getInputChannelName (0), "1");
    EXPECT_EQ (p.getOutputChannelName (1), "2");
    EXPECT_EQ (p.getNumPrograms(), 1);
    // The current index has to stay below the count, so with one program only 0 or less passes.
    EXPECT_LT (p.getCurrentProgram(), p.getNumPrograms());

    juce::PluginDescription d;
    p.fillInPluginDescription (d);
    EXPECT_EQ (d.name, "Scaler");
    EXPECT_EQ (d.pluginFormatName, "custom");
    EXPECT_EQ (d.manufacturerName, "Harrowmint Software");
    EXPECT_EQ (d.category, "Native");
    EXPECT_EQ (d.version, "9.0.9");
    EXPECT_EQ (d.uniqueId, 99);
    EXPECT_FALSE (d.isInstrument);

    // The ID is the name with its spaces dropped, digits kept.
    EXPECT_EQ (ScaleProcessor ("Ruveziriz 5").getPlugID().toString(), "Ruveziriz5");
    EXPECT_EQ (ScaleProcessor ("Lumenara Synth").getPlugID().toString(), "LumenaraSynth");
}

TEST (InternalPlugin, MasterRoleIsIdempotent)
{
    ScaleProcessor p;
    EXPECT_FALSE (p.getParameters()[0]->isMetaParameter());
    // The parameters already exist here, as the line above reads the first of them, so registering
    // them again would show as more than three.
    p.initParams();
    EXPECT_EQ (p.getParameters().size(), 3);

    p.setAsMasterProcessor (true);
    // The repeated call must change nothing: a second registration would make two instances, and a
    // second filling of the host more than four effects.
    p.setAsMasterProcessor (true);
    EXPECT_TRUE (p.isMasterProcessor());
    EXPECT_EQ (p.sharedData->getInstances().size(), 1);
    ASSERT_NE (p.getEffectsHost(), nullptr);
    EXPECT_EQ (p.getEffectsHost()->getNumEffects(), 4);
    EXPECT_EQ (p.getEffectsHost()->getName(), "FXHost");
    EXPECT_TRUE (p.getControlParameter (0)->isModulationOn());
    EXPECT_TRUE (waitUntilLoaded (p));
    EXPECT_EQ (p.settingsTree["pluginName"].toString(), "Scaler");

    ScaleProcessor effect;
    // Modulation is switched on in either role, but only the master owns an effects host.
    effect.setAsMasterProcessor (false);
    EXPECT_TRUE (effect.getControlParameter (0)->isModulationOn());
    EXPECT_EQ (effect.getEffectsHost(), nullptr);
}

TEST (InternalPlugin, SoftClipperCurve)
{
    constexpr auto infinity = std::numeric_limits<float>::infinity();
    // Up to 1 the curve is the input itself. The cases between 1 and 1.5 fit x - (x - 1)^2: 1.2
    // gives 1.2 - 0.04 = 1.16, and 1.5 gives 1.5 - 0.25 = 1.25, where the slope reaches zero and
    // the curve stays flat. Negative input mirrors it.
    const std::pair<float, float> cases[] = { { 0.999f, 0.999f }, { 1.0f, 1.0f }, { -1.0f, -1.0f }, { 1.2f, 1.16f },
                                              { -1.2f, -1.16f }, { 1.5f, 1.25f }, { 7.0f, 1.25f }, { -3.0f, -1.25f },
                                              { 1.0e38f, 1.25f },
                                              // Never a value a host cannot play, nor full scale made from one.
                                              { infinity, 0.0f }, { -infinity, 0.0f }, { std::numeric_limits<float>::quiet_NaN(), 0.0f } };
    for (auto [in, out] : cases)
        EXPECT_NEAR (softClipSample (in), out, 1e-6) << in;
}

TEST (InternalPlugin, BlocksBeforePreparationPassUntouched)
{
    ScaleProcessor p;
    auto b = constantBuffer (2, 64, 0.3f);
    juce::MidiBuffer midi;
    // prepareToPlay has not been called, so the block must come back as it went in; 0.15 would
    // mean the processor had run.
    p.processBlock (b, midi);
    EXPECT_EQ (b.getSample (0, 10), 0.3f);
}

TEST (InternalPlugin, TheMidiMeterReadsFullAtTheTopOfEachControlAndNeverMore)
{
    ScaleProcessor p;
    p.prepareToPlay (44100.0, 64);
    ASSERT_TRUE (waitUntilLoaded (p));

    // Each control has to be divided by its own top value: 127 / 128 would read 0.992 and miss the
    // tolerance. A centred wheel, 8192 of 16383, reads 0.50003, which is within it.
    const std::pair<juce::MidiMessage, float> cases[] = {
        { juce::MidiMessage::pitchWheel (1, 16383), 1.0f },
        { juce::MidiMessage::pitchWheel (1, 8192), 0.5f },
        { juce::MidiMessage::controllerEvent (1, 7, 127), 1.0f },
        { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 1.0f },
    };

    for (const auto& [message, expected] : cases)
    {
        // Zeroed for each case, so the half-way wheel is not judged on the full reading left by
        // the message before.
        p.midiInLevel = 0.0f;
        auto b = constantBuffer (2, 64, 0.0f);
        juce::MidiBuffer midi;
        midi.addEvent (message, 0);
        p.processBlock (b, midi);
        EXPECT_NEAR (p.midiInLevel.load(), expected, 1.0e-3f) << message.getDescription();
    }
}

TEST (InternalPlugin, AHostBlockOfTensOfThousandsOfEventsReachesTheProcessorAndTheMastersOutputInOrder)
{
    // A host may hand over a whole file's events at one frame. Every one reaches the
    // processor in its segment, at its frame and in its order, and the master passes them all
    // on; how long that takes grows with the events (lumenara-bench's synthBlockOfEvents).
    struct Recorder final : ScaleProcessor
    {
        // Takes the place of the scaling and only records. Event positions count from the start of
        // the segment handed in, so blockStart, the sum of the segments before, turns them back
        // into frames of the host's block: position 0 in a segment that follows 300 samples is
        // frame 300.
        void processBlock_internal (juce::AudioBuffer<float>& b, juce::MidiBuffer& midi) override
        {
            for (const auto e : midi)
                seen.push_back ({ blockStart + e.samplePosition, e.getMessage().getControllerValue() });
            blockStart += b.getNumSamples();
        }

        std::vector<std::pair<int, int>> seen;
        int blockStart = 0;
    };

    Recorder p;
    p.setAsMasterProcessor (true);
    p.prepareToPlay (48000.0, 512);
    ASSERT_TRUE (waitUntilLoaded (p));
    runBlocks (p, 20, 512, 0.5f);
    // The settling blocks moved blockStart on by 20 * 512 = 10240 frames; both fields start afresh
    // so that recorded frames compare directly with the sent ones.
    p.seen.clear();
    p.blockStart = 0;

    juce::MidiBuffer midi;
    MidiAppender events (midi);
    std::vector<std::pair<int, int>> sent;
    for (int i = 0; i < 60000; ++i)
    {
        // Two crowded frames, 40000 events at 0 and 20000 at 300. The running value i % 128
        // exposes a lost or swapped neighbour, which equal events would hide.
        const auto frame = i < 40000 ? 0 : 300;
        events.add (juce::MidiMessage::controllerEvent (1, 20, i % 128), frame);
        sent.push_back ({ frame, i % 128 });
    }

    // Sounding input: no segment passes at rest without the processor.
    auto b = constantBuffer (2, 512, 0.5f);
    p.processBlock (b, midi);

    EXPECT_EQ (p.seen, sent);

    std::vector<std::pair<int, int>> out;
    // The same buffer now holds the master's MIDI output, which must equal what went in.
    for (const auto e : midi)
        out.push_back ({ e.samplePosition, e.getMessage().getControllerValue() });
    EXPECT_EQ (out, sent);
}

TEST (InternalPlugin, PreparationFadesFromDryToProcessedOverTenMilliseconds)
{
    ScaleProcessor p;
    p.prepareToPlay (44100.0, 441);
    ASSERT_TRUE (waitUntilLoaded (p));
    auto settled = runBlocks (p, 20);                 // the stages' own 100 ms ramps are over
    EXPECT_NEAR (settled.getSample (0, 440), 0.5f, 1e-5);

    p.prepareToPlay (48000.0, 480);                   // prepared again: a block is 10 ms
    EXPECT_EQ (p.getSampleRate(), 48000.0);
    auto b = runBlocks (p, 1, 480);
    EXPECT_NEAR (b.getSample (0, 0), 1.0f, 1e-4);     // starts at the dry signal
    // Half-way through a fade that spans 100 dB, the processed share is still about -50 dB, or 0.3
    // percent, so the output is near 0.998.
    EXPECT_GT (b.getSample (0, 240), 0.5f);
    // A fade in decibels, a step a sample: the last sample is a step short of processed.
    EXPECT_NEAR (b.getSample (0, 479), 1.0f - 0.5f * std::pow (10.0f, -100.0f / 480.0f / 20.0f), 1e-4);
    b = runBlocks (p, 1, 480);
    EXPECT_NEAR (b.getSample (0, 0), 0.5f, 1e-5);
}

TEST (InternalPlugin, AHostRateBelow44100IsWorkedAtItsLeastMultipleFromThere)
{
    // The working rate and block, and the delay the host is told: none from 44.1 kHz on.
    const struct { double hostRate, workingRate; int factor; } cases[] {
        { 8000.0, 64000.0, 8 }, { 16000.0, 64000.0, 4 }, { 22050.0, 44100.0, 2 }, { 32000.0, 64000.0, 2 },
        { 44100.0, 44100.0, 1 }, { 48000.0, 48000.0, 1 }, { 96000.0, 96000.0, 1 },
    };

    for (const auto& c : cases)
    {
        ScaleProcessor p;
        p.prepareToPlay (c.hostRate, 100);
        EXPECT_EQ (p.getSampleRate(), c.workingRate) << c.hostRate;
        // The block grows with the rate, so 100 host frames at 8000 Hz become 800 working frames
        // of the same duration.
        EXPECT_EQ (p.getBlockSize(), 100 * c.factor) << c.hostRate;
        EXPECT_EQ (p.currentRate, (float) c.workingRate) << c.hostRate;

        if (c.factor == 1)
            EXPECT_EQ (p.getLatencySamples(), 0) << c.hostRate;
        else
            EXPECT_GT (p.getLatencySamples(), 0) << c.hostRate;
    }
}

TEST (InternalPlugin, TheMastersOutputIsClippedExactlyWhereItPassesFullScale)
{
    ScaleProcessor p;
    // With unity gain the processor leaves levels alone, so any change in the output comes from
    // the clipper.
    p.scale = 1.0f;
    p.setAsMasterProcessor (true);
    p.prepareToPlay (44100.0, 441);
    ASSERT_TRUE (waitUntilLoaded (p));
    runBlocks (p, 20, 441, 0.5f);

    // One sample of the left channel beyond quiet 0.5s; the right channel stays quiet.
    const std::pair<float, float> cases[] = { { 0.999f, 0.999f }, { 1.2f, 1.16f }, { -3.0f, -1.25f }, { 1.0e3f, 1.25f } };

    for (auto [in, out] : cases)
    {
        auto b = constantBuffer (2, 441, 0.5f);
        b.setSample (0, 300, in);
        juce::MidiBuffer midi;
        p.processBlock (b, midi);

        EXPECT_NEAR (b.getSample (0, 300), out, 1e-5f) << in;
        // The neighbours before the peak, the ends of its channel and the same frame of the other
        // channel must be exactly 0.5: clipping one sample may not touch the rest.
        for (auto [channel, i] : { std::pair { 0, 0 }, { 0, 299 }, { 0, 440 }, { 1, 300 } })
            EXPECT_EQ (b.getSample (channel, i), 0.5f) << in;
    }
}

TEST (InternalPlugin, TheMastersClipperGivesEverySampleTheCurvesOwnValue)
{
    ScaleProcessor p;
    p.scale = 1.0f;
    p.setAsMasterProcessor (true);
    p.prepareToPlay (44100.0, 441);
    ASSERT_TRUE (waitUntilLoaded (p));
    runBlocks (p, 20, 441, 0.5f);

    // Every branch of the curve in every place of a run of four and in the block's odd last
    // sample, each channel shifted against the other.
    constexpr auto infinity = std::numeric_limits<float>::infinity();
    // Seventeen values share no factor with four, so within 68 samples each value falls on each
    // place of a run of four. The block is 4 * 110 + 1 samples long; its last one, index 440,
    // takes entry 15 (NaN) on the left and entry 1 (-0.999) on the right.
    const float values[] = { 0.5f, -0.999f, 1.0f, -1.0f, 1.2f, -1.2f, 1.4999f, 1.5f, -1.5f, 7.0f, -0.0f, 1.0e3f,
                             -1.0e3f, infinity, -infinity, std::numeric_limits<float>::quiet_NaN(), 1.0000001f };
    constexpr auto count = (int) std::size (values);

    auto b = constantBuffer (2, 441, 0.5f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 441; ++i)
            b.setSample (c, i, values[(i + 3 * c) % count]);

    juce::MidiBuffer midi;
    p.processBlock (b, midi);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 441; ++i)
        {
            const auto expected = softClipSample (values[(i + 3 * c) % count]);
            // Bytes are compared because == treats -0.0 and 0.0 as equal, and would miss a lost
            // sign.
            EXPECT_EQ (std::memcmp (b.getReadPointer (c) + i, &expected, sizeof (float)), 0) << c << " " << i << " " << b.getSample (c, i);
        }
}

TEST (InternalPlugin, MastersMixEnableAndChannelCopyBack)
{
    ScaleProcessor p;
    p.setAsMasterProcessor (true);
    p.prepareToPlay (44100.0, 441);
    ASSERT_TRUE (waitUntilLoaded (p));
    runBlocks (p, 20);

    p.mixParam.setParamValue (50.0f);
    auto b = runBlocks (p, 2);
    EXPECT_NEAR (b.getSample (1, 440), 0.75f, 1e-4);  // half dry, half processed

    p.enabledParam.setParamValue (0.0f);
    b = runBlocks (p, 2);
    EXPECT_NEAR (b.getSample (0, 0), 1.0f, 1e-5);     // the dry input once the 5 ms ramp is over
    // Enabled and fully processed again, so the copy-back check below sees plain halved input.
    p.enabledParam.setParamValue (1.0f);
    p.mixParam.setParamValue (100.0f);
    runBlocks (p, 2);

    // Two more channels than the processor works on, silent at first. Opposite signs in the first
    // pair show which source each extra channel was copied from: 2 from 0, and 3 from 1.
    auto four = constantBuffer (4, 441, 0.0f);
    for (int i = 0; i < 441; ++i)
    {
        four.setSample (0, i, 0.2f);
        four.setSample (1, i, -0.2f);
    }
    juce::MidiBuffer midi;
    p.processBlock (four, midi);
    EXPECT_NEAR (four.getSample (0, 100), 0.1f, 1e-4);
    EXPECT_NEAR (four.getSample (1, 100), -0.1f, 1e-4);
    EXPECT_EQ (four.getSample (2, 100), four.getSample (0, 100));
    EXPECT_EQ (four.getSample (3, 100), four.getSample (1, 100));
}

TEST (InternalPlugin, BlocksOfAnyLengthUpToTheMostPreparedAndWiderThanTheLayoutNeverAllocate)
{
    if (! ScopedAllocationCount::isAvailable())
        GTEST_SKIP() << "the sanitizer's allocator is in place";

    struct Case
    {
        int layoutChannels, bufferChannels;
        bool master;
    };

    // Layout and buffer widths differ in two of the cases, so extra channels are covered with and
    // without the master's output stage.
    for (const auto& c : { Case { 2, 2, true }, Case { 2, 4, true }, Case { 6, 6, false }, Case { 1, 2, false } })
    {
        SCOPED_TRACE (juce::String (c.layoutChannels) + " channels, blocks of " + juce::String (c.bufferChannels)
                      + (c.master ? ", master" : ""));

        ScaleProcessor p ("Scaler", c.layoutChannels);
        p.setAsMasterProcessor (c.master);
        p.prepareToPlay (48000.0, 8192);
        ASSERT_TRUE (waitUntilLoaded (p));
        runBlocks (p, 200, 480, 1.0f, c.bufferChannels);   // past every fade and ramp of the start

        juce::MidiBuffer midi;
        for (const auto n : { 1, 7, 32, 333, 8192 })
        {
            // Built before counting starts, since the buffer's own allocation would otherwise be
            // counted.
            auto b = constantBuffer (c.bufferChannels, n, 1.0f);
            const ScopedAllocationCount counting;
            p.processBlock (b, midi);
            EXPECT_EQ (counting.get(), 0) << n << " frames";
            // The halved last sample proves that the block was processed to its end, and that the
            // zero count does not come from skipped work.
            EXPECT_FLOAT_EQ (b.getSample (0, n - 1), 0.5f) << n << " frames";
        }
    }
}

TEST (InternalPlugin, LoadMeasureOnlyForAnOpenEditorSkipsShortBlocksAndStaffSwitchSilences)
{
    ScaleProcessor p;
    p.prepareToPlay (44100.0, 512);

    // A marker no measure can give: without an editor's meter to read it nothing is measured,
    // and a block this small can take less than a clock tick.
    p.cpuLoad = -1.0f;
    // 65 samples is a length that is measured once an editor is open, so the untouched marker here
    // is down to the missing editor alone.
    runBlocks (p, 1, 65);
    EXPECT_EQ (p.cpuLoad.load(), -1.0f);

    p.editorOpened();
    // 64 is the longest block left unmeasured; one sample more, below, replaces the marker.
    runBlocks (p, 1, 64);
    EXPECT_EQ (p.cpuLoad.load(), -1.0f);
    runBlocks (p, 1, 65);
    EXPECT_GE (p.cpuLoad.load(), 0.0f);
    p.editorClosed();

    // This switch clears the audio and also drops the incoming note, so nothing can sound further
    // down the chain.
    p.sharedData->noAudioProcessing = true;
    auto b = constantBuffer (2, 64, 0.3f);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    p.processBlock (b, midi);
    EXPECT_EQ (b.getMagnitude (0, 64), 0.0f);
    EXPECT_TRUE (midi.isEmpty());
    // Put back because the flag lives in the shared data, not in this processor.
    p.sharedData->noAudioProcessing = false;
}

} // namespace internalPluginTest
