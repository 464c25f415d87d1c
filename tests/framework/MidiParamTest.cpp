/*
 * Tests a parameter as the host sees it, as a range conversion, under MIDI triggers, in saved
 * trees and when linked to another. Two scales are in play: updateValue and setValue take
 * normalised 0..1 numbers, while setParamValue, getParamValue and the saved value use the units of
 * the range. Reports to the host and change callbacks can arrive through the message loop, so
 * tests pump before counting them. DawSupportsSyncAutomation is shared by all parameters, and the
 * gesture test that switches it off also switches it on again.
 */
#include "framework/MidiParam.h"

#include "support/MessagePump.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

namespace midiParamTest
{
using lumenara::test::pumpMessages;
using lumenara::test::pumpUntil;

namespace
{
    // Change messages may be merged before delivery, so tests compare this count with an earlier
    // one or ask for at least one, not for an exact number.
    struct ChangeCounter : juce::ChangeListener
    {
        int changes = 0;
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
    };

    /** A parameter registered with a processor, as the host sees it. */
    struct HostedParam
    {
        explicit HostedParam (juce::NormalisableRange<float> r = { 0.0f, 1.0f })
        {
            param = new MidiParam ("Freq", r);
            // The processor takes ownership here, so the raw pointer is never deleted by this
            // struct.
            processor.addParameter (param);
            param->addChangeListener (&counter);
        }
        // The counter is declared after the processor and so is destroyed before it, while the
        // parameter is still alive. Without this removal the parameter would keep a pointer to a
        // dead listener.
        ~HostedParam() { param->removeChangeListener (&counter); }

        lumenara::test::TestProcessor processor;
        MidiParam* param = nullptr;
        ChangeCounter counter;
    };
}

TEST (MidiParam, UpdateValueTellsTheHostOnceAndOnlyOnChange)
{
    HostedParam h;
    h.param->updateValue (0.25f, true, 0.0);
    EXPECT_EQ (h.param->getParamValue(), 0.25f);
    ASSERT_TRUE (pumpUntil ([&] { return h.processor.valueChanges == 1 && h.counter.changes >= 1; }));
    EXPECT_EQ (h.processor.lastValue, 0.25f);

    const auto changes = h.counter.changes;
    h.param->updateValue (0.25f, true, 0.0);
    // Pumping gives an unwanted report time to arrive. Checking straight away could pass merely
    // because the message was still queued.
    pumpMessages (30);
    EXPECT_EQ (h.processor.valueChanges, 1);
    EXPECT_EQ (h.counter.changes, changes);

    // A host change is stored quietly: the host already knows it.
    h.param->setValue (0.5f);
    pumpMessages (30);
    EXPECT_EQ (h.param->getParamValue(), 0.5f);
    EXPECT_EQ (h.processor.valueChanges, 1);

    // A move of its own is told once: no second report follows it a moment later.
    h.param->updateValue (0.75f, true, 0.0);
    ASSERT_TRUE (pumpUntil ([&] { return h.processor.valueChanges >= 2; }));
    pumpMessages (300);
    EXPECT_EQ (h.processor.valueChanges, 2);
    EXPECT_EQ (h.processor.lastValue, 0.75f);
}

TEST (MidiParam, ConversionsInversionIntegersAndModulation)
{
    MidiParam p ("Gain", { -100.0f, 24.0f });
    // Half of the 124 wide range above its start: -100 + 0.5 × 124 = -38.
    EXPECT_NEAR (p.from0to1 (0.5f), -38.0f, 1e-4);
    EXPECT_NEAR (p.to0to1 (-38.0f), 0.5f, 1e-6);

    // A host that lets the user type a value reads it back as a normalised one.
    EXPECT_EQ (p.getText (0.5f, 20), "-38");
    EXPECT_NEAR (p.getValueForText ("-38"), 0.5f, 1e-6);
    // Typed values beyond the range are clamped to its ends, so -500 reads as 0 and 99 as 1.
    EXPECT_EQ (p.getValueForText ("-500"), 0.0f);
    EXPECT_EQ (p.getValueForText ("99"), 1.0f);

    p.setInverted (true);
    p.updateValue (0.2f, false, 0.0);
    // Inversion sits between the outside and the stored value: 0.2 is held as 1 - 0.2 = 0.8, and
    // getValue turns it back, so the host reads what was set.
    EXPECT_FLOAT_EQ (p.getParam()->getNormalisedValue(), 0.8f);
    EXPECT_FLOAT_EQ (p.getValue(), 0.2f);
    juce::ValueTree scene ("scene");
    p.saveScene (scene);
    EXPECT_NEAR ((double) scene.getChildWithName ("Gain")["value"], p.from0to1 (0.2f), 1e-4);

    MidiParam steps ("Steps", { 0.0f, 16.0f });
    steps.getParam()->setIntegerOnly (true);
    // Both ends count as steps, so 0..16 has 17.
    EXPECT_EQ (steps.getNumSteps(), 17);
    steps.setParamValue (3.9f);
    // Integer parameters cut the fraction off: 3.9 becomes 3, where rounding would give 4.
    EXPECT_EQ (steps.getParamValue(), 3.0f);

    MidiParam mod ("Mod", { 0.0f, 10.0f });
    mod.setModValue (0.1f);                      // switch off: ignored
    EXPECT_EQ (mod.getModValue(), 0.0f);
    mod.setModulationOn (true);
    mod.setModValue (0.1f);
    mod.updateValue (0.95f, false, 0.0);
    EXPECT_FLOAT_EQ (mod.getParam()->getNormalisedValue(), 0.95f);
    // Modulation is added to the normalised value and the sum is clamped: 0.95 + 0.1 is held to 1,
    // which is 10 in range units. The stored 0.95 is untouched, so the parameter returns to it
    // when the modulation goes.
    EXPECT_FLOAT_EQ (mod.getParamValue(), 10.0f);
}

TEST (MidiParam, NamesStayWholeWhateverLengthIsAskedFor)
{
    // Lists of ten-character names would make neighbours alike.
    MidiParam attack ("Filter Env Attack", { 0.0f, 1.0f }), decay ("Filter Env Decay", { 0.0f, 1.0f });
    EXPECT_EQ (attack.getName (10), "Filter Env Attack");
    EXPECT_NE (attack.getName (10), decay.getName (10));
    EXPECT_EQ (attack.getName (3), "Filter Env Attack");
}

TEST (MidiParam, SetRangeWidensTheMaximumAndClampsTheValue)
{
    MidiParam p ("Depth", { 0.0f, 1.0f });
    p.setParamValue (0.9f);
    p.setRange (0.0f, 50.0f);                    // a fresh 0..1 range takes the new bounds
    EXPECT_EQ (p.getMaxRange().end, 50.0f);

    p.setRange (10.0f, 20.0f);
    // Narrowing the current range leaves the widest maximum seen so far at 50.
    EXPECT_EQ (p.getMaxRange().end, 50.0f);
    EXPECT_EQ (p.getCurrentRange().start, 10.0f);
    // The value was below the new start, so it is lifted to 10.
    EXPECT_EQ (p.getParamValue(), 10.0f);

    MidiParam mid ("Res", { 0.01f, 10.0f });
    mid.setSkewFactorFromMidPoint (2.0);
    // The skew puts 2.0 at the middle of the travel, where a linear 0.01..10 range would have
    // 5.005.
    EXPECT_NEAR (mid.from0to1 (0.5f), 2.0f, 1e-4);
}

TEST (MidiParam, ToggleAndMomentaryTriggers)
{
    MidiParam t ("Switch", { 0.0f, 1.0f });
    t.midiTriggerMode = MidiParam::toggle;
    t.setParamValue (0.2f);
    t.onMidiMatched (0.0f, 0.0);
    // A matched value of 0, such as a note-off, must not toggle, or one key press would switch
    // twice.
    EXPECT_EQ (t.getParamValue(), 0.2f);
    t.onMidiMatched (0.7f, 0.0);
    // The parameter's own position decides the direction, not the size of the incoming value: from
    // 0.2 it goes to the top, and from 0.6 below it goes to the bottom.
    EXPECT_EQ (t.getParamValue(), 1.0f);
    t.setParamValue (0.6f);
    t.onMidiMatched (1.0f, 0.0);
    EXPECT_EQ (t.getParamValue(), 0.0f);

    t.setParamValue (0.999f);
    // 0.999 × 127 is about 126.87 and is truncated, where rounding would give 127.
    EXPECT_EQ (t.getMidiValue(), 126);
}

TEST (MidiParam, SceneRoundTripKeepsRangesQuantisationAndEveryModAmount)
{
    juce::ValueTree scene ("scene");
    {
        MidiParam p ("Rate", { 0.0f, 8.0f });
        p.setQProps (QuantizeBeat, { 0.015625f, 4.0f }, 0, false);
        p.setRange (1.0f, 6.0f);
        p.setParamValue (3.0f);
        // Ten different amounts, 0.1 to 1.0, so that a dropped or shifted entry shows when the
        // last one is read back.
        for (int i = 0; i < 10; ++i)
            p.getParam()->setModScalar (i, 0.1f * (float) (i + 1));
        p.saveScene (scene);
    }

    auto child = scene.getChildWithName ("Rate");
    EXPECT_EQ ((double) child["UnQ_Prop_CurrentRange_min"], 1.0);
    EXPECT_EQ ((double) child["UnQ_Prop_CurrentRange_max"], 6.0);
    EXPECT_TRUE (child.getChildWithName ("Automator").isValid());
    // A null pointer here means the property is not an array, so the test has to stop before the
    // size is read through it.
    ASSERT_NE (child["mod_scalars"].getArray(), nullptr);
    EXPECT_EQ (child["mod_scalars"].getArray()->size(), 10);

    MidiParam q ("Rate", { 0.0f, 8.0f });
    // The quantisation is set up again before loading, so both parameters are configured alike
    // when the scene arrives.
    q.setQProps (QuantizeBeat, { 0.015625f, 4.0f }, 0, false);
    q.loadScene (scene);
    EXPECT_EQ (q.getCurrentRange().start, 1.0f);
    EXPECT_EQ (q.getCurrentRange().end, 6.0f);
    EXPECT_EQ (q.getParamValue(), 3.0f);
    EXPECT_FLOAT_EQ (q.getParam()->getModScalar (9), 1.0f);

    // An older state holding eight amounts sets those eight only.
    juce::ValueTree old ("scene");
    auto oldChild = old.getOrCreateChildWithName ("Rate", nullptr);
    oldChild.setProperty ("value", 2.0, nullptr);
    oldChild.setProperty ("mod_scalars", juce::Array<juce::var> { 0.5, 0.0, 0.0 }, nullptr);
    MidiParam r ("Rate", { 0.0f, 8.0f });
    // This index lies past the end of the stored array, so a load that reset amounts it has no
    // value for would lose the 0.9.
    r.getParam()->setModScalar (4, 0.9f);
    r.loadScene (old);
    EXPECT_EQ (r.getParam()->getModScalar (0), 0.5f);
    EXPECT_FLOAT_EQ (r.getParam()->getModScalar (4), 0.9f);

    // No child: back to the default, and an empty child is left behind.
    juce::ValueTree empty ("scene");
    MidiParam d ("Other", { 0.0f, 10.0f });
    d.setDefaultValue (5.0f, false);
    d.setParamValue (9.0f);
    d.loadScene (empty);
    EXPECT_EQ (d.getParamValue(), 5.0f);
    EXPECT_TRUE (empty.getChildWithName ("Other").isValid());
}

TEST (MidiParam, PanAndPercentMixGetTheirFixedRangesOnLoad)
{
    juce::ValueTree scene ("scene");
    scene.getOrCreateChildWithName ("Pan", nullptr).setProperty ("value", 25.0, nullptr);
    auto mixChild = scene.getOrCreateChildWithName ("Mix", nullptr);
    mixChild.setProperty ("value", 40.0, nullptr);
    mixChild.setProperty ("units", "%", nullptr);

    MidiParam pan ("Pan", { 0.0f, 1.0f });
    // The stored 25 lies outside the 0..1 range given at construction. The fixed range has to be
    // in place before the value is applied, or the value would be clamped to 1.
    pan.loadScene (scene);
    EXPECT_EQ (pan.getMaxRange().start, -100.0f);
    EXPECT_EQ (pan.getParamValue(), 25.0f);

    MidiParam mix ("Mix", { 0.0f, 1.0f });
    // Here the units accompany the name, on the parameter and in the saved child alike; the pan
    // above gets its range without any.
    mix.setUnits ("%");
    mix.loadScene (scene);
    EXPECT_EQ (mix.getMaxRange().end, 100.0f);
    EXPECT_EQ (mix.getParamValue(), 40.0f);
}

TEST (MidiParam, SettingsFollowTheSaveScope)
{
    juce::ValueTree settings ("settings");
    {
        MidiParam scene0 ("A", { 0.0f, 1.0f });
        MidiParam session1 ("B", { 0.0f, 1.0f });
        session1.saveScope = MidiParam::saveInSessions;
        scene0.setInverted (true);
        scene0.setParamValue (0.3f);
        session1.setParamValue (0.7f);
        scene0.saveSettings (settings);
        session1.saveSettings (settings);
    }

    EXPECT_TRUE ((bool) settings.getChildWithName ("A")["inverted"]);
    // Inversion is a property directly on the parameter's settings child, whatever the scope. The
    // value goes into a scene nested one level deeper under the same name, and that exists only
    // for the session scope.
    EXPECT_FALSE (settings.getChildWithName ("A").getChildWithName ("A").isValid());
    EXPECT_TRUE (settings.getChildWithName ("B").getChildWithName ("B").isValid());

    MidiParam a ("A", { 0.0f, 1.0f }), b ("B", { 0.0f, 1.0f });
    // The scope is not restored from the tree, so it is set before loading; it decides whether the
    // nested scene is read.
    b.saveScope = MidiParam::saveInSessions;
    a.loadSettings (settings);
    b.loadSettings (settings);
    EXPECT_TRUE (a.isInverted());
    EXPECT_EQ (a.getParamValue(), 0.0f);         // scope 0 takes no scene from settings
    EXPECT_NEAR (b.getParamValue(), 0.7f, 1e-6);
}

TEST (MidiParam, GesturesWithoutSyncedAutomationEndAfterTheValueRests)
{
    HostedParam h;
    DawSupportsSyncAutomation = false;

    h.param->startGesture();
    // Without synced automation the begin is only expected after messages have been pumped, unlike
    // the direct checks at the end of this test.
    ASSERT_TRUE (pumpUntil ([&] { return h.processor.gestureBegins == 1; }));
    h.param->updateValue (0.4f, true, 0.0);
    h.param->endGesture();

    const auto ended = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (pumpUntil ([&] { return h.processor.gestureEnds == 1; }, 3000));
    // The end is held back for at least 90 ms after endGesture. The unsigned subtraction stays
    // right even if the millisecond counter wraps in between.
    EXPECT_GE (juce::Time::getMillisecondCounter() - ended, 90u);

    DawSupportsSyncAutomation = true;
    h.param->startGesture();
    EXPECT_EQ (h.processor.gestureBegins, 2);    // at once
    h.param->endGesture();
    EXPECT_EQ (h.processor.gestureEnds, 2);
}

TEST (MidiParam, LinkedCopiesShareTheirValue)
{
    MidiParam source ("Cutoff", { 20.0f, 20000.0f });
    MidiParam copy ("Filter Freq", source);
    // The copy shows the source's name but derives its id from the name it was given, so the two
    // can be saved under different keys while sharing one underlying parameter.
    EXPECT_EQ (copy.getName(), "Cutoff");
    EXPECT_EQ (copy.getId().toString(), "FilterFreq");
    EXPECT_EQ (copy.getParam(), source.getParam());

    source.setParamValue (1000.0f);
    EXPECT_EQ (copy.getParamValue(), 1000.0f);

    // Linking to null detaches the copy: it gets an underlying parameter of its own and loses the
    // borrowed name.
    copy.linkToParam (nullptr, true, true);
    EXPECT_NE (copy.getParam(), source.getParam());
    EXPECT_TRUE (copy.getName().isEmpty());
}

} // namespace midiParamTest
