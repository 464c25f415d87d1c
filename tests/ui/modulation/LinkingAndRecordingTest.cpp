// Link mode, the amount mixer and the automation recorder, through a real processor's slots,
// parameters and modulation engine.

#include "ModUITestSupport.h"

#include "modulation/SeqMod.h"
#include "ui/modulation/AutomationRecorder.h"
#include "ui/modulation/ModMixer.h"
#include "ui/modulation/ModToolbar.h"
#include "ui/style/VQ_Slider.h"

namespace linkingAndRecordingTest
{
using namespace lumenara::test;

namespace
{
    // Puts an LFO in slot 0 and an ADSR in slot 1, with one toolbar tile for each and a knob on
    // parameter 0. The toolbar and the knob are destroyed before the processor, which belongs to
    // the base fixture.
    class Linking : public ModUITest
    {
    protected:
        void SetUp() override
        {
            ModUITest::SetUp();
            setSlots ({ AutoMod::LFO, AutoMod::ADSR });
            toolbar.setSize (430, 45);
            toolbar.rebuildEditors();
            // A fatal failure in SetUp keeps the test body from running, so tile() is not called
            // for a tile that does not exist.
            ASSERT_EQ (toolbar.getNumTiles(), 2);
        }

        ModToolbar::ModSelector& tile (int i) { return *toolbar.getTile (i); }

        void arm (int i)
        {
            // The synchronous notification runs the button's listeners before this returns, so
            // tests can check link mode at once without pumping messages.
            tile (i).linkButton.setToggleState (true, juce::sendNotificationSync);
        }

        /** A press on the knob as the desktop reports it to every global listener. */
        void pressKnob (VQ_Slider& k, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
        {
            // The event is made on the knob although a tile receives it: the event's component is
            // what leads the tile to the parameter. Unarmed tiles hear the press too and must not
            // link their own slot.
            for (int i = 0; i < toolbar.getNumTiles(); ++i)
                tile (i).mouseDown (pressOn (k, { 5.0f, 5.0f }, mods));
            k.mouseDown (pressOn (k, { 5.0f, 5.0f }, mods));
            k.mouseUp (pressOn (k, { 5.0f, 5.0f }, mods));
        }

        ModToolbar toolbar { &processor };
        VQ_Slider knob { &param (0) };
    };
}

TEST_F (Linking, ArmingAndPressingAKnobLinksItAtFullDepthAndEndsLinkMode)
{
    arm (0);
    EXPECT_TRUE (shared->linkMode);
    EXPECT_EQ (shared->linkingMod.get(), mod (0).get());
    EXPECT_EQ (shared->linkColour, mod (0)->colour);

    knob.setSize (40, 40);
    // The press serves the link only, so the knob's own value has to come out the same.
    const auto before = param (0).getValue();
    pressKnob (knob);

    EXPECT_FLOAT_EQ (amount (0, 0), 1.0f);
    EXPECT_FLOAT_EQ (amount (0, 1), 0.0f);
    EXPECT_FALSE (shared->linkMode);
    EXPECT_EQ (shared->linkingMod.get(), nullptr);
    EXPECT_FALSE (tile (0).linkButton.getToggleState());
    EXPECT_EQ (param (0).getValue(), before);
    EXPECT_EQ (shared->lastTouchedParam.get(), &param (0));
}

TEST_F (Linking, WithShiftTheAmountTogglesAndLinkModeStays)
{
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    // A partial amount tells a toggle from a plain link: any amount other than 0 counts as linked,
    // so the first press clears it and the next sets full depth.
    param (0).getParam()->setModScalar (0, 0.5f);

    arm (0);
    pressKnob (knob, shift);
    EXPECT_FLOAT_EQ (amount (0, 0), 0.0f);   // 0.5 is linked: it goes to 0, not to 1
    EXPECT_TRUE (shared->linkMode);
    pressKnob (knob, shift);
    EXPECT_FLOAT_EQ (amount (0, 0), 1.0f);
    pressKnob (knob, shift);
    EXPECT_FLOAT_EQ (amount (0, 0), 0.0f);
    EXPECT_TRUE (shared->linkMode);
}

TEST_F (Linking, WhileArmedDraggingAKnobLeavesItsValue)
{
    knob.setSize (40, 40);
    arm (1);
    const auto before = param (0).getValue();
    // The events go to the knob alone, so no tile ends link mode and it lasts for the whole
    // gesture. Without it, a drag of 100 pixels would turn the knob.
    knob.mouseDown (pressOn (knob, { 20.0f, 20.0f }));
    knob.mouseDrag (mouseEvent (knob, { 20.0f, -80.0f }, { 20.0f, 20.0f }, juce::ModifierKeys::leftButtonModifier, 1, true));
    knob.mouseUp (mouseEvent (knob, { 20.0f, -80.0f }, { 20.0f, 20.0f }));
    EXPECT_EQ (param (0).getValue(), before);
}

TEST_F (Linking, AKnobOfAnotherProcessorIsNotLinkedAndLinkModeStays)
{
    // A slot index means something only within its own processor. Slot 0 of this one must stay
    // unlinked, and link mode goes on waiting for a knob that fits.
    ScaleProcessor other ("Other");
    VQ_Slider foreign (other.getControlParameter (0));

    arm (0);
    pressKnob (foreign);
    EXPECT_FLOAT_EQ (other.getControlParameter (0)->getParam()->getModScalar (0), 0.0f);
    EXPECT_TRUE (shared->linkMode);
}

TEST_F (Linking, AReplacedModulatorLinksNothingButEndsLinkMode)
{
    arm (0);
    // The toolbar is not rebuilt, so its armed tile still holds the old LFO. Linking by slot
    // number alone would connect the new step sequence, which nobody armed.
    processor.setMod (0, AutoMod::STEP_SEQUENCE);
    pressKnob (knob);
    EXPECT_FLOAT_EQ (amount (0, 0), 0.0f);
    EXPECT_FALSE (shared->linkMode);
}

TEST_F (Linking, TheMixerShowsOneAmountPerSlot)
{
    // The empty slot counts as well, so there are four sliders. They show percent: a stored -0.25
    // reads -25, and setting 50 stores 0.5.
    setSlots ({ AutoMod::LFO, AutoMod::ADSR, AutoMod::NONE, AutoMod::META });
    param (0).getParam()->setModScalar (2, -0.25f);

    auto* mixer = new ModMixer (&processor, 0);
    std::pair<int, int> opened { -1, -1 };
    mixer->onShowPanel = [&opened] (int p, int slot) { opened = { p, slot }; };
    // The mixer goes away by itself once a kind button is clicked, so the test does not delete it.
    // This pointer turns null when that happens, and the result is then read from the local pair.
    juce::Component::SafePointer<ModMixer> safe (mixer);

    EXPECT_EQ (mixer->getBounds().getWidth(), 130);
    EXPECT_EQ (mixer->getHeight(), 150);
    ASSERT_EQ (mixer->getNumSliders(), 4);
    EXPECT_EQ (mixer->getSlider (0)->getBounds(), juce::Rectangle<int> (10, 10, 21, 106));
    EXPECT_EQ (mixer->getKindButton (0)->getBounds(), juce::Rectangle<int> (10, 120, 21, 26));
    EXPECT_EQ (mixer->getKindButton (1)->getName(), "mod 2");
    EXPECT_DOUBLE_EQ (mixer->getSlider (2)->getValue(), -25.0);

    mixer->getSlider (1)->setValue (50.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (amount (0, 1), 0.5f);

    // A new slot adds a slider.
    processor.addMod (AutoMod::NONE);
    // The mixer learns of the new slot through the message loop, so the slider is not there right
    // after addMod.
    pumpUntil ([mixer] { return mixer->getNumSliders() == 5; });
    EXPECT_EQ (mixer->getNumSliders(), 5);

    mixer->getKindButton (1)->triggerClick();
    EXPECT_TRUE (pumpUntil ([&safe] { return safe == nullptr; }));
    EXPECT_EQ (opened, std::make_pair (0, 1));
}

TEST_F (Linking, AnAmountSliderShowsTheModulatorsOutput)
{
    auto lfo = mod (0);
    ModSlider slider (lfo);
    slider.setSize (21, 100);
    slider.setValue (50.0, juce::sendNotificationSync);
    const auto still = snapshot (slider);

    // Run as an effect in a slot is: its block state is the one its views show.
    processor.runsModulators = true;
    processor.prepareToPlay (44100.0, 441);
    ASSERT_TRUE (waitUntilLoaded (processor));
    // Each poll runs five more blocks of 441 samples, 50 ms of audio, until the output is far
    // enough from 0 to be told apart in the picture.
    ASSERT_TRUE (pumpUntil ([this, &lfo]
    {
        runBlocks (processor, 5);
        return std::abs (lfo->getLatestOutput()) > 0.2f;
    }, 10000));

    const auto a = lfo->getLatestOutput();
    const auto moving = snapshot (slider);
    // Halfway between the output's height, (1 - a) * 50, and the centre line at 50. For a = 0.5
    // that is (25 + 50) / 2, row 37. With the output beyond 0.2 either way, the row is at least 5
    // pixels off the centre.
    const auto inside = (int) (((1.0f - a) * 50.0f + 50.0f) / 2.0f);
    EXPECT_NE (moving.getPixelAt (3, inside), still.getPixelAt (3, inside)) << a;
    EXPECT_NE (moving.getPixelAt (18, inside), still.getPixelAt (18, inside)) << a;
}

//==============================================================================
using Recording = ModUITest;

TEST_F (Recording, TheRecorderLaysOutARowOrAGrid)
{
    AutomationRecorder recorder (&processor);
    recorder.setSize (80, 22);
    EXPECT_EQ (recorder.getRecButton().getBounds(), juce::Rectangle<int> (12, 1, 20, 20));
    EXPECT_EQ (recorder.getClearButton().getBounds(), juce::Rectangle<int> (32, 1, 20, 20));
    EXPECT_EQ (recorder.getLengthKnob().getBounds(), juce::Rectangle<int> (53, 1, 20, 20));
    EXPECT_EQ (recorder.getSyncKnob().getBounds(), juce::Rectangle<int> (74, 1, 20, 20));

    // Taller than wide, the recorder becomes a grid of two by two cells, each half the height:
    // clear at the top right, sync at the bottom right.
    recorder.setSize (60, 100);
    EXPECT_EQ (recorder.getSyncKnob().getBounds(), juce::Rectangle<int> (50, 50, 50, 50));
    EXPECT_EQ (recorder.getClearButton().getBounds(), juce::Rectangle<int> (50, 0, 50, 50));
}

TEST_F (Recording, TheRingFollowsTheBar)
{
    using R = AutomationRecorder::RecButton;
    // The position is divided by 4 and the whole part dropped: 6 / 4 = 1.5 gives 0.5. A negative
    // position keeps its sign, so -1 gives -0.25 and does not wrap to 0.75.
    EXPECT_FLOAT_EQ (R::barPhase (6.0), 0.5f);
    EXPECT_FLOAT_EQ (R::barPhase (3.0), 0.75f);
    EXPECT_FLOAT_EQ (R::barPhase (-1.0), -0.25f);
}

TEST_F (Recording, AGestureWhileRecordingMakesALinkedStepSequence)
{
    setSlots ({ AutoMod::LFO });
    processor.setAsMasterProcessor (true);
    processor.prepareToPlay (44100.0, 441);
    ASSERT_TRUE (waitUntilLoaded (processor));

    AutomationRecorder recorder (&processor);
    // triggerClick only posts the click, so messages have to be pumped before its effect can be
    // checked.
    recorder.getRecButton().triggerClick();
    pumpMessages (20);
    ASSERT_TRUE (processor.recordMods);

    param (0).startGesture();
    // The gesture is held until the new slot has arrived through the message loop. It is slot 1,
    // linked to the touched parameter at full depth.
    pumpUntil ([this] { return processor.getNumMods() == 2; });
    param (0).endGesture();

    ASSERT_EQ (processor.getNumMods(), 2);
    auto* seq = dynamic_cast<SeqMod*> (mod (1).get());
    ASSERT_NE (seq, nullptr);
    EXPECT_FLOAT_EQ (amount (0, 1), 1.0f);
    EXPECT_TRUE (seq->wasRecorded.load());

    recorder.getRecButton().triggerClick();
    pumpMessages (20);
    EXPECT_FALSE (processor.recordMods);
    EXPECT_FALSE (seq->isRecording.load());
}

TEST_F (Recording, ClearRemovesOnlyRecordedSequences)
{
    setSlots ({ AutoMod::STEP_SEQUENCE, AutoMod::LFO, AutoMod::STEP_SEQUENCE, AutoMod::STEP_SEQUENCE });
    // The mark, not the kind, decides what Clear removes: slot 3 is a step sequence too, but
    // stays. The two survivors move down to slots 0 and 1 as the same objects.
    for (int i : { 0, 2 })
        dynamic_cast<SeqMod*> (mod (i).get())->setWasRecorded (true);
    auto drawn = mod (3);

    AutomationRecorder recorder (&processor);
    recorder.getClearButton().triggerClick();
    pumpMessages (20);

    ASSERT_EQ (processor.getNumMods(), 2);
    EXPECT_EQ (mod (0)->getType(), AutoMod::LFO);
    EXPECT_EQ (mod (1), drawn);
}

TEST_F (Recording, TheOutputHistoryKeepsTheNewestSeventyInSteps)
{
    AutoMod m;
    auto push = [&m] (int first, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            const auto v = (float) (first + i);
            m.displayQueue->writeTo (&v, 1);
        }
    };

    push (1, 2);
    EXPECT_EQ (m.getLatestData()[69], 0.0f);   // two waiting values are left waiting

    // With these three, five values are waiting and are taken together. They fill places 65 to 69,
    // oldest first, and the places before them keep their zeros.
    push (3, 3);
    auto data = m.getLatestData();
    ASSERT_EQ (data.size(), 70);
    EXPECT_EQ (data[64], 0.0f);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (data[65 + i], (float) (i + 1));

    AutoMod fresh;
    // Nothing is read in between, so the queue fills up and later values are lost. The history
    // ends at 99, not 200, and its 70 places start at 99 - 69 = 30.
    for (int i = 1; i <= 200; ++i)
    {
        const auto v = (float) i;
        fresh.displayQueue->writeTo (&v, 1);
    }
    data = fresh.getLatestData();
    EXPECT_EQ (data[0], 30.0f);
    EXPECT_EQ (data[69], 99.0f);
}

} // namespace linkingAndRecordingTest
