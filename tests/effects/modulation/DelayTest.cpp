// The dual delay: its parameters and scene keys, echo times in measures of the transport, the
// memory that a pause empties, the tail it reports, and older scenes.

#include "SpaceTestSupport.h"

#include "effects/modulation/DelayLine.h"
#include "effects/modulation/DelayProcessor.h"
#include "framework/InternalPluginType.h"

namespace delayTest
{
namespace
{
    // Every call puts the shared transport back to 120 bpm in 4/4, where a measure lasts 2 s or
    // 96000 samples. A test that needs another tempo therefore has to set it after calling this,
    // not before.
    std::unique_ptr<DelayProcessor> makeDelay()
    {
        spacetest::setTransport (120.0, 4, 0.0, false);
        std::unique_ptr<DelayProcessor> delay (dynamic_cast<DelayProcessor*> (InternalPlugin::CreatePluginInstance (DELAY_TYPE).release()));
        spacetest::prepare (*delay);
        return delay;
    }

    /** Line 2 silent, line 1 at 0 dB, its filter open and its LFO still. */
    void isolateLineOne (DelayProcessor& d)
    {
        // Lines are counted from 0 in the code and from 1 in the parameter names, so index 1 here
        // is "Mix 2".
        d.lineParam (1, DelayProcessor::mixOffset).setParamValue (-80.0f);
        d.getControlParameter (DelayProcessor::wetIndex)->setParamValue (0.0f);
        d.lineParam (0, DelayProcessor::mixOffset).setParamValue (0.0f);
        d.lineParam (0, DelayProcessor::lfoAmountOffset).setParamValue (0.0f);
        // No feedback means one echo for each click. A test that wants repeats has to raise it
        // after this call, or it is set back to zero. The dry signal is left as it was.
        d.lineParam (0, DelayProcessor::feedbackOffset).setParamValue (0.0f);
        d.getLine (0).filter.enabledParam.setParamValue (0.0f);
    }

    /** Indices where channel 0 rises above the threshold, each the peak of its burst. */
    std::vector<int> echoesOf (const juce::AudioBuffer<float>& b, float threshold, int from)
    {
        std::vector<int> found;
        for (int i = from; i < b.getNumSamples(); ++i)
        {
            // After a peak is found, crossings within 2400 samples (50 ms) of it count as the same
            // burst. A peak at 72012 blocks new finds until 74412. Echoes closer together than
            // that are merged, so this only suits widely spaced ones.
            if (std::abs (b.getSample (0, i)) <= threshold || (! found.empty() && i - found.back() < 2400))
                continue;

            auto peak = i;
            // The first crossing is usually on the rising edge, so the highest sample of the next
            // 100 is taken instead, stopping at the buffer's end. Of equal peaks the earliest
            // wins.
            for (int j = i; j < juce::jmin (i + 100, b.getNumSamples()); ++j)
                if (std::abs (b.getSample (0, j)) > std::abs (b.getSample (0, peak)))
                    peak = j;
            found.push_back (peak);
        }
        return found;
    }
}

TEST (Delay, TwentySevenParametersUnderTheirSceneKeys)
{
    auto delay = makeDelay();

    // Three common parameters and twelve for each line make 27. Keys and names cross over here:
    // "Gain1" is the key of "Mix 1", while the parameter named "Gain 1" is stored as
    // "FilterGain1".
    const char* ids[] = { "intPlugEnabled", "Wet", "Dry",
                          "Gain1", "Feedback1", "Time1", "Offset1", "Pan1", "Sweep1", "Res1", "FilterGain1", "LFOF1", "LFOAmt1", "LFOSkew1", "LFOOffset1",
                          "Gain2", "Feedback2", "Time2", "Offset2", "Pan2", "Sweep2", "Res2", "FilterGain2", "LFOF2", "LFOAmt2", "LFOSkew2", "LFOOffset2" };
    const char* names[] = { "Enabled", "Wet", "Dry",
                            "Mix 1", "Feedback 1", "Time 1", "Offset 1", "Pan 1", "Freq 1", "Res 1", "Gain 1", "LFO F 1", "LFO Amt 1", "LFO Skew 1", "LFO Offset 1",
                            "Mix 2", "Feedback 2", "Time 2", "Offset 2", "Pan 2", "Freq 2", "Res 2", "Gain 2", "LFO F 2", "LFO Amt 2", "LFO Skew 2", "LFO Offset 2" };

    ASSERT_EQ (delay->getNumParams(), 27);
    // The processor's own list and the host's list have to agree, so no parameter is registered in
    // just one of them.
    ASSERT_EQ (delay->getParameters().size(), 27);
    for (int i = 0; i < 27; ++i)
    {
        EXPECT_EQ (delay->getControlParameter (i)->getId().toString(), ids[i]);
        EXPECT_EQ (delay->getControlParameter (i)->getName(), names[i]);
    }

    auto* wet = delay->getControlParameter (DelayProcessor::wetIndex);
    EXPECT_EQ (wet->getParamValue(), 0.0f);
    // getDefaultValue() is a position from 0 to 1 and has to be converted before it compares with
    // a value in the parameter's own scale. A new delay starts at 0, not at this default, so the
    // two must not be taken for each other.
    EXPECT_NEAR (wet->from0to1 (wet->getDefaultValue()), -8.97f, 0.05f) << "position 0.7 of the skewed travel";

    EXPECT_EQ (delay->lineParam (0, DelayProcessor::timeOffset).getUnits(), "meas");
    EXPECT_FLOAT_EQ (delay->lineParam (0, DelayProcessor::timeOffset).getParamValue(), 0.5f);
    EXPECT_FLOAT_EQ (delay->lineParam (1, DelayProcessor::timeOffset).getParamValue(), 0.25f);
    EXPECT_NEAR (delay->lineParam (0, DelayProcessor::freqOffset).getParamValue(), 3000.0f, 1.0f);
    EXPECT_NEAR (delay->lineParam (1, DelayProcessor::freqOffset).getParamValue(), 18000.0f, 1.0f);
    EXPECT_NEAR (delay->lineParam (0, DelayProcessor::mixOffset).getParamValue(), -10.0f, 1.0e-4f);

    // Each line's LFO is locked in its own slot and drives its own line's frequency only.
    for (int line = 0; line < 2; ++line)
    {
        auto mod = delay->getMod (line);
        ASSERT_NE (mod, nullptr);
        EXPECT_EQ (mod->getType(), AutoMod::LFO);
        EXPECT_TRUE (mod->builtIn);
        for (int slot = 0; slot < 2; ++slot)
            EXPECT_EQ (delay->lineParam (line, DelayProcessor::freqOffset).getParam()->getModScalar (slot), slot == line ? 0.5f : 0.0f);
    }
}

TEST (Delay, EchoesComeTimeAfterTheOffsetInMeasuresOfTheTransport)
{
    auto delay = makeDelay();
    EXPECT_EQ (delay->getLine (0).delayBuffer.getNumSamples(), 480000) << "ten seconds at 48 kHz";

    isolateLineOne (*delay);
    // Set after isolateLineOne(), which zeroes the feedback; in the other order there would be no
    // second echo to measure.
    delay->lineParam (0, DelayProcessor::feedbackOffset).setParamValue (50.0f);
    delay->lineParam (0, DelayProcessor::offsetOffset).setParamValue (0.25f);
    effecttest::render (*delay, spacetest::silence (9600), spacetest::blockSize);

    // "Time 1" 0.5 measure at 120 bpm in 4/4 is 1000 ms; the offset a quarter measure more
    // before the first echo.
    const auto out = effecttest::render (*delay, spacetest::click (200000, 10), spacetest::blockSize);
    // Starts at 100 to skip the dry click at 10, which still passes through.
    const auto echoes = echoesOf (out, 0.01f, 100);
    ASSERT_GE (echoes.size(), 2u);
    EXPECT_NEAR (echoes[0], 10 + 72000, 3);
    // The offset delays only the first echo: 24000 + 48000 samples. The repeat follows after "Time
    // 1" alone, 48000 samples later, and at 50 % feedback it has about half the height.
    EXPECT_NEAR (echoes[1], 10 + 72000 + 48000, 3);
    EXPECT_NEAR (std::abs (out.getSample (0, echoes[1]) / out.getSample (0, echoes[0])), 0.5f, 0.05f);
}

TEST (Delay, APauseOfMoreThanHalfASecondEmptiesTheLinesExceptOffline)
{
    // Offline, a long gap between blocks is a busy machine, not a pause: the echoes stay, so
    // a render is the same however long it took.
    const struct { int pauseMs; bool offline; bool echoesStay; } cases[] = {
        { 100, false, true }, { 600, false, false }, { 600, true, true },
    };

    for (const auto& c : cases)
    {
        // A new delay for each case, so no echoes or timing carry over from the case before.
        auto delay = makeDelay();
        delay->setNonRealtime (c.offline);
        isolateLineOne (*delay);
        effecttest::render (*delay, spacetest::silence (9600), spacetest::blockSize);

        effecttest::render (*delay, spacetest::click (spacetest::blockSize, 10), spacetest::blockSize);
        // A real sleep is needed because the pause is a gap in clock time between two blocks,
        // which no number of rendered samples can imitate.
        juce::Thread::sleep (c.pauseMs);
        // "Time 1" is half a measure, 48000 samples, so the click's echo is still inside the line
        // during the pause and falls due within these 60000 samples if it survives.
        const auto out = effecttest::render (*delay, spacetest::silence (60000), spacetest::blockSize);

        if (c.echoesStay)
            EXPECT_GT (effecttest::peakOf (out), 0.01f) << c.pauseMs << (c.offline ? " offline" : "");
        else
            EXPECT_EQ (effecttest::peakOf (out), 0.0f) << c.pauseMs;
    }
}

TEST (Delay, TheTailCoversTheEchoesDownToSixtyDecibels)
{
    auto delay = makeDelay();
    EXPECT_DOUBLE_EQ (delay->getTailLengthSeconds(), 10.0) << "the memory, for short echoes";

    // One measure (2 s) at 97 %: 227 repeats to fall by 60 dB, after an offset of half a measure.
    delay->lineParam (0, DelayProcessor::timeOffset).setParamValue (1.0f);
    delay->lineParam (0, DelayProcessor::offsetOffset).setParamValue (0.5f);
    delay->lineParam (0, DelayProcessor::feedbackOffset).setParamValue (97.0f);
    const auto repeats = std::ceil (std::log (0.001) / std::log (0.97));
    // The offset counts once and the first echo comes on top of the repeats: 1 + 2 * (1 + 227) =
    // 457 seconds. No block is rendered after the changes, so the reported tail has to follow the
    // parameters by itself.
    EXPECT_NEAR (delay->getTailLengthSeconds(), 1.0 + 2.0 * (1.0 + repeats), 1.0e-6);
}

TEST (Delay, TimesBeyondTheMemoryStayInsideIt)
{
    // At 20 bpm a measure lasts 12 s: time and offset together are held inside the ten seconds.
    auto delay = makeDelay();
    // Set after makeDelay(), which would put the tempo back to 120. Time and offset now ask for 12
    // s each, 1152000 samples together, from a line of 480000.
    spacetest::setTransport (20.0, 4, 0.0, false);
    delay->lineParam (0, DelayProcessor::timeOffset).setParamValue (1.0f);
    delay->lineParam (0, DelayProcessor::offsetOffset).setParamValue (1.0f);
    delay->lineParam (0, DelayProcessor::feedbackOffset).setParamValue (97.0f);

    // Loud, dense input at 97 % feedback keeps the whole line busy, so a read outside the memory
    // or a runaway loop has a chance to show as a value that is not finite.
    const auto out = effecttest::render (*delay, spacetest::noise (600 * spacetest::blockSize), spacetest::blockSize);
    ASSERT_TRUE (effecttest::allFinite (out));

    auto& line = delay->getLine (0);
    // The sum has to stay ControlGrid::frames short of the full line, not merely within it.
    EXPECT_LE (line.delaySamples + line.offsetSamples, (double) (line.delayBuffer.getNumSamples() - ControlGrid::frames));
}

TEST (Delay, ScenesKeepEachLinesFilterAndReadOlderLayouts)
{
    auto delay = makeDelay();
    // Different orders for the two lines, so that filters swapped or shared on loading would be
    // noticed.
    delay->getLine (0).filter.setFilterOrder (2);
    delay->getLine (1).filter.setFilterOrder (8);
    // Makes the first line's LFO act on the second line's frequency and saves that into the scene,
    // which gives the load below a wrong amount to put right.
    delay->lineParam (1, DelayProcessor::freqOffset).getParam()->setModScalar (0, 0.9f);

    juce::ValueTree scene ("Delay");
    delay->saveScene (scene);
    ASSERT_TRUE (scene.getChildWithName ("filter0").getChildWithName ("AutoFilter").isValid());
    ASSERT_TRUE (scene.getChildWithName ("filter1").getChildWithName ("AutoFilter").isValid());

    auto restored = makeDelay();
    restored->loadScene (scene);
    // The filter may still be loading when loadScene() returns, so its order is read only after
    // the wait.
    ASSERT_TRUE (lumenara::test::waitUntilLoaded (restored->getLine (1).filter));
    EXPECT_EQ (restored->getLine (0).filter.getFilterBand().order, 2);
    EXPECT_EQ (restored->getLine (1).filter.getFilterBand().order, 8);

    // Whatever amounts a scene left, each LFO drives only its own line.
    EXPECT_EQ (restored->lineParam (1, DelayProcessor::freqOffset).getParam()->getModScalar (0), 0.0f);
    EXPECT_EQ (restored->lineParam (1, DelayProcessor::freqOffset).getParam()->getModScalar (1), 0.5f);

    // An older scene: one filter for both lines directly in the tree, and a percentage "Mix".
    juce::ValueTree old ("Delay");
    // A ValueTree node can have only one parent, so a copy goes into the old scene and the new one
    // keeps its own. This filter has order 8, which both lines must take over.
    old.appendChild (scene.getChildWithName ("filter1").getChildWithName ("AutoFilter").createCopy(), nullptr);
    old.appendChild (juce::ValueTree ("Mix").setProperty ("value", 50.0, nullptr), nullptr);

    auto older = makeDelay();
    older->loadScene (old);
    ASSERT_TRUE (lumenara::test::waitUntilLoaded (older->getLine (0).filter));
    EXPECT_EQ (older->getLine (0).filter.getFilterBand().order, 8);
    EXPECT_EQ (older->getLine (1).filter.getFilterBand().order, 8);
    // getValue() is the position from 0 to 1, so the old 50 % becomes the middle of the wet
    // control's travel, not a level of 50.
    EXPECT_NEAR (older->getControlParameter (DelayProcessor::wetIndex)->getValue(), 0.5f, 1.0e-6f);
    // Loading also writes the converted value into the tree it was given. ValueTree copies share
    // their data, so the caller's own scene changes with it.
    EXPECT_FLOAT_EQ ((float) old.getChildWithName ("wet")["value"], older->getControlParameter (DelayProcessor::wetIndex)->getParamValue());
}

} // namespace delayTest
