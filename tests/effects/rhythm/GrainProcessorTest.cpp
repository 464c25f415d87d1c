// The grain effect: it records and cuts as the stutter does, passes its input through its gate
// gain, and the Gate option silences it.

#include "effects/rhythm/GrainProcessor.h"
#include "effects/rhythm/GrainUI.h"
#include "framework/InternalPluginType.h"
#include "support/AllocationCount.h"
#include "support/MessagePump.h"

#include "RhythmTestSupport.h"

#include <gtest/gtest.h>

namespace grainProcessorTest
{
using namespace rhythmtest;

namespace
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 128;
    // At 120 beats per minute a beat lasts half a second, so a measure of four beats is 2 s, which
    // is 88200 samples at 44100 Hz.
    constexpr int measure = 88200;

    using G = GrainProcessor;

    std::unique_ptr<GrainProcessor> makeGrain()
    {
        auto grain = std::make_unique<GrainProcessor>();
        grain->prepareToPlay (rate, blockSize);
        return grain;
    }
}

TEST (GrainEffect, NoTypeNumberBuildsIt)
{
    EXPECT_EQ (InternalPlugin::CreatePluginInstance (GRAIN_TYPE), nullptr);
    EXPECT_EQ (makeGrain()->getName(), "Grain");
}

TEST (GrainEffect, TheInputPassesUntilTheGateOptionSilencesIt)
{
    Transport transport (rate, 120.0);
    auto grain = makeGrain();

    const auto input = ramp (measure);
    const auto out = transport.render (*grain, input, blockSize);
    // Steps of 313 move the check by 57 within the 128-sample block each time, so the samples
    // compared fall at every offset of a block and an error at a block edge cannot hide.
    for (int i = 5000; i < measure; i += 313)   // after the output stage's start-up ramp
        ASSERT_NEAR (out.getSample (1, i), input.getSample (1, i), 1.0e-6f) << i;

    grain->setGateOption (true);
    const auto gated = transport.render (*grain, ramp (4096), blockSize);
    EXPECT_EQ (gated.getMagnitude (0, 256, 4096 - 256), 0.0f) << "the empty grain signal replaces the input";
}

TEST (GrainEffect, AGrainStartWithTheGateOptionDucksTheInputAndSwitchingItOnRestoresIt)
{
    Transport transport (rate, 120.0);
    auto grain = makeGrain();
    const auto input = ramp (measure);
    transport.render (*grain, input, blockSize);

    grain->setGateOption (true);
    grain->getControlParameter (G::grainPositionIndex)->setValueNotifyingHost (0.25f);
    // A quarter of 88200 is 22050. The start is read before another block is rendered, so setting
    // the parameter has to update it at once.
    EXPECT_EQ (grain->getGrainStart(), measure / 4);

    transport.render (*grain, constant (441, 0.5f), 441);   // 10 ms
    EXPECT_NEAR (grain->getGateGain(), 0.0f, 1.0e-6f);

    // The cut is the measure from the grain start, windowed over at least 1 ms.
    const auto& cut = grain->getGrainBuffer();
    ASSERT_EQ (cut.getNumSamples(), measure / 8 + 1);
    // The window opens at zero, while sample 1000, about 23 ms in, lies past the fade and equals
    // input sample 22050 + 1000 = 23050.
    EXPECT_EQ (cut.getSample (0, 0), 0.0f);
    EXPECT_FLOAT_EQ (cut.getSample (0, 1000), input.getSample (0, measure / 4 + 1000));

    // The option is already on here, so the call itself has to bring the gate gain back to 1; a
    // setter that returned early on an unchanged value would leave the input ducked.
    grain->setGateOption (true);
    transport.render (*grain, constant (441, 0.5f), 441);
    EXPECT_NEAR (grain->getGateGain(), 1.0f, 1.0e-6f);
}

TEST (GrainEffect, TheEditorSetsTheOptionsAndPlacesTheGrainKnobsInARow)
{
    // Declared first so that it is destroyed last: JUCE has to outlive the editor, and the editor
    // goes before its processor.
    juce::ScopedJuceInitialiser_GUI gui;
    auto grain = makeGrain();
    std::unique_ptr<juce::Component> editor (grain->createNativeUI());
    auto& ui = dynamic_cast<GrainUI&> (*editor);

    EXPECT_EQ (ui.getBounds(), juce::Rectangle<int> (0, 0, 700, 250));
    EXPECT_EQ (ui.getGateButton().getBounds(), juce::Rectangle<int> (4, 129, 100, 25));
    EXPECT_EQ (ui.getDynamicsButton().getBounds(), juce::Rectangle<int> (4, 159, 100, 25));
    EXPECT_EQ (ui.getKnob (G::grainLengthIndex)->getBounds(), juce::Rectangle<int> (150, 129, 80, 80));
    EXPECT_EQ (ui.getKnob (G::fadeLengthIndex)->getBounds(), juce::Rectangle<int> (550, 129, 80, 80));

    ui.getGateButton().triggerClick();
    ui.getDynamicsButton().triggerClick();
    // triggerClick() only posts a message, so the options change when the message loop runs.
    lumenara::test::pumpMessages (50);
    EXPECT_TRUE (grain->getGateOption());
    EXPECT_TRUE (grain->getDynamicsOption());

    // "RIAA" and "AA" toggle and change nothing of the effect; they have no place yet.
    for (auto* b : { &ui.getRiaaButton(), &ui.getAaButton() })
    {
        b->triggerClick();
        lumenara::test::pumpMessages (20);
        EXPECT_TRUE (b->getToggleState()) << b->getButtonText();
        EXPECT_TRUE (b->getBounds().isEmpty());
    }
    EXPECT_TRUE (grain->getGateOption());
    EXPECT_TRUE (grain->getDynamicsOption());

    // Another editor on the same processor.
    std::unique_ptr<GrainUI> second (ui.clone());
    EXPECT_EQ (second->getKnob (G::grainLengthIndex)->getMidiParam(), ui.getKnob (G::grainLengthIndex)->getMidiParam());
}

TEST (GrainEffect, BlocksOfSixtyFourNeverAllocate)
{
    if (! lumenara::test::ScopedAllocationCount::isAvailable())
        GTEST_SKIP() << "the sanitizer's allocator is in place";

    Transport transport (48000.0, 120.0);
    auto grain = makeGrain();
    grain->liveParam.setParamValue (1.0f);
    grain->prepareToPlay (48000.0, 64);

    juce::AudioBuffer<float> block (2, 64);
    int allocations = 0;
    // 3000 blocks of 64 samples are 4 s at 48000 Hz, two measures of four beats, so the run passes
    // measure ends too.
    for (int b = 0; b < 3000; ++b)
    {
        // The effect is switched every 100 blocks: on at block 50, off at 150, on again at 250.
        if (b % 100 == 50)
            grain->getControlParameter (G::enabledIndex)->setValueNotifyingHost (b % 200 == 50 ? 1.0f : 0.0f);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (block.getWritePointer (c), 0.25f, 64);

        // Constructed after the parameter change and the fill, so it counts process() alone. The
        // first five blocks are left out of the sum.
        const lumenara::test::ScopedAllocationCount counter;
        transport.process (*grain, block);
        allocations += b > 4 ? counter.get() : 0;
    }
    EXPECT_EQ (allocations, 0);
}

} // namespace grainProcessorTest
