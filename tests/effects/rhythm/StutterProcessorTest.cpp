// The stutter against a moving host transport: the grain it cuts, how it loops and pitches,
// where grains may start, the dynamics option and its blocks on the audio thread.

#include "effects/rhythm/StutterProcessor.h"
#include "framework/FrameworkTestProcessors.h"
#include "framework/InternalPluginType.h"
#include "support/AllocationCount.h"
#include "support/MessagePump.h"

#include "RhythmTestSupport.h"

#include <gtest/gtest.h>

namespace stutterProcessorTest
{
using namespace rhythmtest;

namespace
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 256;
    // Four beats of half a second are 2 s, or 88200 samples. Half and eighth measures are then
    // whole numbers of samples (44100 and 11025), so grain starts can be compared exactly.
    constexpr int measure = 88200;   // 4/4 at 120 bpm
    constexpr int eighth = measure / 8;   // the default grain and window

    using S = StutterProcessor;

    std::unique_ptr<StutterProcessor> makeStutter()
    {
        // The factory hands out a base-class pointer. release() gives up its ownership so that the
        // typed unique_ptr is the single owner.
        auto s = std::unique_ptr<StutterProcessor> (dynamic_cast<StutterProcessor*> (InternalPlugin::CreatePluginInstance (STUTTER_TYPE).release()));
        // Turned down so that the renders show the grain itself. The tests that need the input at
        // its own level set this back to 0.
        s->getControlParameter (S::thruIndex)->setParamValue (-80.0f);
        s->prepareToPlay (rate, blockSize);
        return s;
    }

    // The default 441 Hz gives exactly 100 samples per cycle at 44.1 kHz. Channel 1 runs one
    // radian ahead, so the two channels differ. The phase starts again at 0 in each call.
    juce::AudioBuffer<float> sine (int n, float amplitude, double frequency = 441.0)
    {
        juce::AudioBuffer<float> b (2, n);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                b.setSample (c, i, amplitude * (float) std::sin (2.0 * M_PI * frequency * i / rate + c));
        return b;
    }

    /** Records a measure of a sine whose frequency rises through it, so every place in the
        measure is told apart, then starts the grain at position (0..1) of the measure. */
    juce::AudioBuffer<float> recordAndStart (StutterProcessor& s, Transport& transport, float position)
    {
        juce::AudioBuffer<float> input (2, measure);
        // The phase grows with the square of i, so the frequency climbs from 0 to about 124 Hz by
        // the end of the measure. The cast comes before the multiplication because i * i would
        // overflow an int above 46340.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < measure; ++i)
                input.setSample (c, i, 0.5f * (float) std::sin (1.0e-7 * (double) i * i + c));

        // The recording has to come first, since the grain is cut from it. One measure moves the
        // transport on by four quarter notes, to the start of the next measure.
        transport.render (s, input, blockSize);
        // This setter takes the normalised value 0..1, while setParamValue takes the parameter's
        // own unit, such as 12 for an octave.
        s.getControlParameter (S::grainPositionIndex)->setValueNotifyingHost (position);
        return input;
    }
}

TEST (Stutter, AGrainIsCutFromTheMeasureWindowedAndLoopedSeamlessly)
{
    Transport transport (rate, 120.0);
    auto stutter = makeStutter();
    const auto input = recordAndStart (*stutter, transport, 0.5f);
    EXPECT_EQ (stutter->getGrainStart(), measure / 2);

    // Silence goes in, so whatever is heard comes from the recorded grain.
    const auto out = transport.render (*stutter, constant (measure, 0.0f), blockSize);

    // The grain holds the measure from its start, faded at its ends by at least 1 ms.
    const auto& grain = stutter->getGrainBuffer();
    ASSERT_EQ (grain.getNumSamples(), eighth + 1);
    // The shortest fade, 1 ms, covers about 44 samples. Staying 100 samples away from both ends
    // compares only material the fade leaves untouched.
    for (int k = 100; k < eighth - 100; k += 301)
        ASSERT_FLOAT_EQ (grain.getSample (0, k), input.getSample (0, measure / 2 + k)) << k;
    // The recording is about -0.147 at this place, so the zero can only come from the fade.
    EXPECT_EQ (grain.getSample (0, 0), 0.0f);

    // The output repeats the grain every pass, with no rebuild between passes.
    const auto period = eighth + 1;
    // The first 3000 samples are skipped to leave out the onset. The last sample read is near
    // 36080, well inside the rendered measure.
    for (int i = 3000; i < 3000 + 2 * period; i += 97)
        ASSERT_NEAR (out.getSample (0, i + period), out.getSample (0, i), 1.0e-4f) << i;
    // Without this, a silent output would pass the comparison above.
    EXPECT_GT (out.getMagnitude (0, 3000, period), 0.3f);
}

TEST (Stutter, AnOctaveUpHoldsTwiceTheMaterialInTheSameTime)
{
    Transport transport (rate, 120.0);
    auto stutter = makeStutter();
    stutter->getControlParameter (S::grainFreqIndex)->setParamValue (12.0f);
    recordAndStart (*stutter, transport, 0.25f);

    const auto out = transport.render (*stutter, constant (measure, 0.0f), blockSize);
    EXPECT_EQ (stutter->getGrainBuffer().getNumSamples(), 2 * eighth + 1);

    // Two passes take the grain's length in output samples, read at twice the speed.
    const auto twoPasses = 2 * eighth + 1;
    // One pass lasts 22051 / 2 = 11025.5 output samples, which is no whole number. Only after two
    // passes does the reader stand at the same fractional place again, so the comparison is made
    // over that distance.
    for (int i = 5000; i < 5000 + twoPasses; i += 89)
        ASSERT_NEAR (out.getSample (0, i + twoPasses), out.getSample (0, i), 2.0e-3f) << i;
}

TEST (Stutter, GrainsStartOnTheWindowGridAndNotInsideTheGrainPlaying)
{
    Transport transport (rate, 120.0);
    auto stutter = makeStutter();
    recordAndStart (*stutter, transport, 0.0f);
    // The short render sets the grain at 0 playing before new starts are asked for.
    transport.render (*stutter, constant (1024, 0.0f), blockSize);

    // The cases run in order on one processor, each beginning from the grain the one before it
    // left. A cell is 11025 samples: 43100 lies 10025 into cell 3, about 91% of it, and so moves
    // up to 44100. 88190 moves up to 88200, which is position 0 again.
    const struct { int request; int expected; } cases[] = {
        { 2 * eighth + 100, 2 * eighth },            // into its cell
        { 4 * eighth - 1000, 4 * eighth },           // in the last fifth: the next cell
        { 4 * eighth + 500, 4 * eighth },            // inside the grain now playing: nothing
        { 7 * eighth + eighth - 10, 0 },             // the next cell wraps to the measure's start
    };

    for (const auto& c : cases)
    {
        stutter->startGrain (c.request);
        EXPECT_EQ (stutter->getGrainStart(), c.expected) << c.request;
        // The parameter is moved to the snapped start too: the request for 22150 leaves it at
        // 22050 / 88200 = 0.25.
        EXPECT_NEAR (stutter->getControlParameter (S::grainPositionIndex)->getValue(), (float) c.expected / measure, 1.0e-6f);
    }

    // Grains of 1/256 measure or less take no new start.
    stutter->getControlParameter (S::grainLengthIndex)->setParamValue (1.0f / 256.0f);
    // 1/256 measure is about 345 samples. The start stays at the 0 left by the last case.
    stutter->startGrain (5 * eighth);
    EXPECT_EQ (stutter->getGrainStart(), 0);
}

TEST (Stutter, LiveModeStartsTheGrainWhereTheMusicIsAndTheGateDucksTheInput)
{
    Transport transport (rate, 120.0);
    auto stutter = makeStutter();
    stutter->getControlParameter (S::thruIndex)->setParamValue (0.0f);
    stutter->liveParam.setParamValue (1.0f);
    stutter->setGateOption (true);
    auto& enabled = *stutter->getControlParameter (S::enabledIndex);
    // Switched off first, so that switching it on after the recording is a real change that starts
    // a grain.
    enabled.setValueNotifyingHost (0.0f);

    // Ends 500 samples into cell 3 of the second measure. The position parameter is not touched,
    // so the expected start of 33075 has to come from the transport.
    transport.render (*stutter, sine (measure + 3 * eighth + 500, 0.5f), blockSize);
    enabled.setValueNotifyingHost (1.0f);
    EXPECT_EQ (stutter->getGrainStart(), 3 * eighth) << "snapped back to the cell being recorded";

    // 4410 samples are 100 ms, ten times the length of the duck, so the gain has settled when it
    // is read.
    transport.render (*stutter, sine (4410, 0.5f), blockSize);
    EXPECT_NEAR (stutter->getGateGain(), 0.0f, 1.0e-6f) << "the input is ducked over 10 ms";

    enabled.setValueNotifyingHost (0.0f);
    transport.render (*stutter, sine (4410, 0.5f), blockSize);
    EXPECT_NEAR (stutter->getGateGain(), 1.0f, 1.0e-6f);
}

TEST (Stutter, DynamicsBringTheStutterToTheInputsLevelWithinAnOctaveEitherWay)
{
    Transport transport (rate, 120.0);
    auto stutter = makeStutter();
    stutter->getControlParameter (S::thruIndex)->setParamValue (0.0f);
    transport.render (*stutter, sine (measure, 0.25f), blockSize);
    // The grain is taken from the sine of amplitude 0.25, the level the gains below are measured
    // against.
    stutter->getControlParameter (S::grainPositionIndex)->setValueNotifyingHost (0.5f);
    stutter->setDynamicsOption (true);

    // The gain is input level over grain level, held between 1/8 and 8: 0.5 / 0.25 = 2, silence
    // stops at 0.125, and 100 / 0.25 = 400 stops at 8.
    const struct { float inputAmplitude; float expectedGain; } cases[] = {
        { 0.5f, 2.0f }, { 0.0f, 0.125f }, { 100.0f, 8.0f },
    };

    for (const auto& c : cases)
    {
        // 200 ms per case gives the gain time to move from the last case's value. All three
        // together reach sample 26460 of the second measure, short of the grain at 44100.
        transport.render (*stutter, sine (8820, c.inputAmplitude), blockSize);
        EXPECT_NEAR (stutter->getDynamicsGain(), c.expectedGain, 0.1f * c.expectedGain) << c.inputAmplitude;
    }
}

TEST (Stutter, TheGrainStartComesBackFromTheHostState)
{
    Transport transport (rate, 120.0);
    auto original = makeStutter();
    recordAndStart (*original, transport, 0.5f);

    juce::MemoryBlock state;
    original->getStateInformation (state);

    // The new instance has recorded nothing, so the start it reports can only come from the state.
    auto restored = makeStutter();
    restored->setStateInformation (state.getData(), (int) state.getSize());
    // The state is not in place as soon as setStateInformation returns. The test waits for loading
    // to finish, then lets the message loop deliver the parameter changes before it reads the
    // start.
    ASSERT_TRUE (lumenara::test::waitUntilLoaded (*restored));
    lumenara::test::pumpMessages (100);   // the host's parameter notifications
    EXPECT_EQ (restored->getGrainStart(), measure / 2);
}

TEST (Stutter, TheShortestGrainsAndAPreRollStayFiniteAndBounded)
{
    for (const auto millisecondGrains : { false, true })
    {
        Transport transport (rate, 120.0, -3.0);   // a pre-roll of three quarter notes
        auto stutter = makeStutter();
        stutter->getControlParameter (S::thruIndex)->setParamValue (0.0f);
        stutter->getControlParameter (S::grainMoveIndex)->setParamValue (-1.0f);
        auto& length = *stutter->getControlParameter (S::grainLengthIndex);
        if (millisecondGrains)
        {
            // The beat grid goes off before the values are set, so that 0.01 is taken as
            // milliseconds, about 0.44 samples, and not as a share of a measure.
            length.setBeatQuant (BeatQuantizations::off);
            stutter->getControlParameter (S::grainWindowIndex)->setBeatQuant (BeatQuantizations::off);
            length.setParamValue (0.01f);   // under one sample
            stutter->getControlParameter (S::grainWindowIndex)->setParamValue (0.01f);
        }
        else
        {
            length.setParamValue (1.0f / 256.0f);
        }

        // Two measures from -3 quarter notes end at +5, so the render crosses position 0 as well
        // as a measure line.
        const auto out = transport.render (*stutter, sine (2 * measure, 0.5f), 64);
        stutter->startGrain (1234);
        const auto later = transport.render (*stutter, sine (measure, 0.5f), 64);

        for (const auto* b : { &out, &later })
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < b->getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (b->getSample (c, i)) && std::abs (b->getSample (c, i)) < 2.0f)
                        << (millisecondGrains ? "ms" : "meas") << " sample " << i;
    }
}

TEST (Stutter, BlocksNeverAllocateThroughTempoChangesMovesAndOddBlocks)
{
    Transport transport (48000.0, 120.0);
    auto stutter = makeStutter();
    stutter->getControlParameter (S::grainMoveIndex)->setParamValue (1.0f);
    stutter->getControlParameter (S::grainFreqIndex)->setParamValue (24.0f);
    stutter->getControlParameter (S::grainLengthIndex)->setParamValue (0.5f);
    stutter->getControlParameter (S::fadeLengthIndex)->setParamValue (100.0f);
    stutter->setDynamicsOption (true);
    // Prepared again for this test's rate and largest block, with the long grain, high pitch and
    // long fade already set, so that memory is reserved before the counting starts.
    stutter->prepareToPlay (48000.0, 512);

    const auto countAllocations = lumenara::test::ScopedAllocationCount::isAvailable();
    juce::AudioBuffer<float> block (2, 512);
    int allocations = 0;
    for (int b = 0; b < 800; ++b)
    {
        if (b == 300)
            transport.shared->playHead.setBpm (97.0f);   // a longer measure, within the reserve
        if (b == 500)
            stutter->getControlParameter (S::grainPositionIndex)->setValueNotifyingHost (0.3f);

        // Every seventh block has 64 samples, every eleventh of the others 300, and blocks 199,
        // 399, 599 and 799 are mono. The last argument lets the buffer keep its memory when it
        // shrinks.
        block.setSize (b % 200 == 199 ? 1 : 2, b % 7 == 0 ? 64 : (b % 11 == 0 ? 300 : 512), false, false, true);
        for (int c = 0; c < block.getNumChannels(); ++c)
            for (int i = 0; i < block.getNumSamples(); ++i)
                block.setSample (c, i, 0.3f * (float) std::sin (0.01 * (i + b * 512)));

        // Created after the block is filled, so that only the processing is counted.
        const lumenara::test::ScopedAllocationCount counter;
        transport.process (*stutter, block);
        // The first nine blocks are left out of the count.
        allocations += b > 8 ? counter.get() : 0;

        ASSERT_TRUE (std::isfinite (block.getMagnitude (0, 0, block.getNumSamples()))) << b;
    }

    // Where allocations can't be counted, the test still checks that the output is finite.
    if (countAllocations)
        EXPECT_EQ (allocations, 0);
}

} // namespace stutterProcessorTest
