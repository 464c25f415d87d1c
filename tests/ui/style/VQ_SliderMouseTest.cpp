/*
 * Drives parameter sliders through synthetic mouse, wheel, text and menu input and checks what
 * arrives in the MidiParam behind them. Most tests first set a known value, then perform a gesture
 * and compare the result with the pixels or the text given. Menus are not opened: the tests
 * inspect the menu that is built and hand the chosen id straight to its handler. Text entry and
 * the label's return to the name finish through the message loop, so those tests pump it before
 * checking.
 */
#include "ui/style/CustomMenuItem.h"
#include "ui/style/VQ_Slider.h"

#include "support/MessagePump.h"
#include "WidgetTestSupport.h"

#include <optional>

namespace vQ_SliderMouseTest
{
using namespace lumenara::test;

namespace
{
    struct KnobFixture : ::testing::Test
    {
        KnobFixture()
        {
            defaultStyle();
            knob.setSize (60, 60);
        }

        // Link mode sits in data shared between tests, so it is switched off here even when a test
        // stops early on a failed assertion.
        ~KnobFixture() override
        {
            shared->linkMode = false;
        }

        // A command-click opens the label's editor, then the text is typed key by key and
        // confirmed with return. An ASSERT in here leaves only this helper, not the test that
        // called it.
        void typeIntoLabel (const juce::String& text)
        {
            click (knob, { 30.0f, 30.0f }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::commandModifier));
            auto* editor = knob.getLabel().getCurrentTextEditor();
            ASSERT_NE (editor, nullptr);
            // With the old text selected, the first typed character replaces it.
            editor->selectAll();

            for (auto c : text)
                editor->keyPressed (juce::KeyPress ((int) c, {}, c));
            editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

            // The editor hands the return key on through the message loop.
            ASSERT_TRUE (pumpUntil ([this] { return knob.getLabel().getCurrentTextEditor() == nullptr; }));
        }

        // Lists the top level only; the iterator does not descend into submenus here.
        juce::StringArray itemTexts (const juce::PopupMenu& menu)
        {
            juce::StringArray texts;
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                texts.add (it.getItem().text);
            return texts;
        }

        juce::SharedResourcePointer<MySharedData> shared;
        MidiParam param { "Cutoff", { 0.0f, 1.0f } };
        VQ_Slider knob { &param };
    };
}

TEST_F (KnobFixture, DraggingAKnobCovers300PixelsForTheWholeRange)
{
    param.updateValue (0.0f, true, 0.0);
    // From y = 30 to y = -270 is 300 pixels upwards, the full range.
    dragGesture (knob, { 30.0f, 30.0f }, { 30.0f, -270.0f });
    EXPECT_FLOAT_EQ (param.getValue(), 1.0f);

    // Right and up both increase; right and down cancel out.
    param.updateValue (0.5f, true, 0.0);
    // 150 pixels right would add 0.5 and 150 pixels down take it away again, so the value stays.
    dragGesture (knob, { 30.0f, 30.0f }, { 180.0f, 180.0f });
    EXPECT_FLOAT_EQ (param.getValue(), 0.5f);

    dragGesture (knob, { 30.0f, 30.0f }, { 60.0f, 30.0f });
    // 30 / 300 = 0.1 on top of 0.5.
    EXPECT_NEAR (param.getValue(), 0.6f, 1.0e-5f);
}

TEST_F (KnobFixture, TheLabelShowsTheValueForAsLongAsADragLasts)
{
    param.updateValue (0.0f, true, 0.0);
    pumpMessages (50);

    // A drag 60 pixels up moves a fifth of the range, and a hand resting longer than the
    // label's second still reads the value.
    knob.mouseDown (mouseEvent (knob, { 30.0f, 30.0f }, { 30.0f, 30.0f }));
    // 60 of 300 pixels gives 0.2. The button is not released yet, so the drag stays open while
    // messages are pumped.
    knob.mouseDrag (mouseEvent (knob, { 30.0f, -30.0f }, { 30.0f, 30.0f }, juce::ModifierKeys::leftButtonModifier, 1, true));
    EXPECT_NEAR (param.getValue(), 0.2f, 1.0e-5f);
    pumpMessages (1300);
    EXPECT_EQ (knob.getLabel().getText(), knob.getLabel().getCurrentValueString());
    EXPECT_NE (knob.getLabel().getText(), "Cutoff");

    // After the release the name returns.
    knob.mouseUp (mouseEvent (knob, { 30.0f, -30.0f }, { 30.0f, 30.0f }, juce::ModifierKeys::leftButtonModifier, 1, true));
    EXPECT_TRUE (pumpUntil ([this] { return knob.getLabel().getText() == "Cutoff"; }, 3000));
}

TEST_F (KnobFixture, AModifierKeyGivesAFineDrag)
{
    for (auto key : { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::altModifier, juce::ModifierKeys::ctrlModifier })
    {
        param.updateValue (0.5f, true, 0.0);
        dragGesture (knob, { 30.0f, 30.0f }, { 30.0f, -270.0f }, juce::ModifierKeys (key));
        // The same 300 pixels that would cover the whole range move it by 0.05 here, a twentieth.
        // The value is reset to 0.5 for each key, so the results do not add up.
        EXPECT_NEAR (param.getValue(), 0.55f, 1.0e-5f);
    }
}

TEST_F (KnobFixture, ADragIsOneHostGesture)
{
    EXPECT_FALSE (param.isGesturing());
    const auto at = juce::Point<float> (30.0f, 30.0f);
    knob.mouseDown (mouseEvent (knob, at, at));
    // The press alone opens the gesture, before any movement, and the release closes it.
    EXPECT_TRUE (param.isGesturing());
    knob.mouseUp (mouseEvent (knob, at, at));
    EXPECT_FALSE (param.isGesturing());
}

TEST_F (KnobFixture, BarsAndFadersFollowThePointerAbsolutely)
{
    VQ_Slider bar (&param);
    bar.setSize (100, 20);
    // No drag is needed: the pointer at 25 of 100 pixels sets 0.25 at once.
    click (bar, { 25.0f, 10.0f });
    EXPECT_FLOAT_EQ (param.getValue(), 0.25f);

    VQ_Slider fader (&param);
    fader.sliderStyle = juce::Slider::LinearVertical;
    fader.setSize (30, 100);
    // Only the end point counts: y = 20 in a height of 100 is (100 - 20) / 100 = 0.8, wherever the
    // drag began.
    dragGesture (fader, { 15.0f, 90.0f }, { 15.0f, 20.0f });
    EXPECT_FLOAT_EQ (param.getValue(), 0.8f);
}

TEST_F (KnobFixture, TheWheelTurnsAKnobAndAModifierMakesItFine)
{
    const auto wheel = [this] (float deltaY, juce::ModifierKeys mods)
    {
        knob.mouseWheelMove (mouseEvent (knob, { 30.0f, 30.0f }, { 30.0f, 30.0f }, mods), { 0.0f, deltaY, false, false, false });
    };

    struct Case { float deltaY; juce::ModifierKeys mods; float change; };
    // One unit of wheel movement is 0.15 of the range, so -2 gives -0.3, and shift cuts it to a
    // tenth, 0.015. No gesture may stay open afterwards, since a wheel has no release to end it.
    for (const auto& c : { Case { 1.0f, {}, 0.15f }, Case { -2.0f, {}, -0.3f }, Case { 1.0f, juce::ModifierKeys::shiftModifier, 0.015f } })
    {
        param.updateValue (0.5f, true, 0.0);
        wheel (c.deltaY, c.mods);
        EXPECT_NEAR (param.getValue(), 0.5f + c.change, 1.0e-5f);
        EXPECT_FALSE (param.isGesturing());
    }

    // Not past the ends, and not while disabled.
    wheel (10.0f, {});
    EXPECT_FLOAT_EQ (param.getValue(), 1.0f);
    knob.setEnabled (false);
    wheel (-1.0f, {});
    EXPECT_FLOAT_EQ (param.getValue(), 1.0f);
}

TEST_F (KnobFixture, ADoubleClickRestoresTheDefault)
{
    MidiParam volume ("Volume", { -80.0f, 6.0f });
    volume.setSkewFactorFromMidPoint (-12.0);
    // The default is given as a linear share of the range, not a skewed one: -80 + 86 * (80 / 86)
    // = 0, the value the double click has to restore in spite of the skew.
    volume.setDefaultValue (80.0f / 86.0f, true);
    VQ_Slider slider (&volume);
    slider.setSize (60, 60);

    volume.setParamValue (-40.0f);
    slider.mouseDoubleClick (mouseEvent (slider, { 30.0f, 30.0f }, { 30.0f, 30.0f }, {}, 2));
    EXPECT_NEAR (volume.getParamValue(), 0.0f, 0.01f);

    // Not while the control is disabled.
    volume.setParamValue (-40.0f);
    slider.setEnabled (false);
    slider.mouseDoubleClick (mouseEvent (slider, { 30.0f, 30.0f }, { 30.0f, 30.0f }, {}, 2));
    EXPECT_NEAR (volume.getParamValue(), -40.0f, 0.01f);
}

TEST_F (KnobFixture, TypedValuesReachTheParameterOnlyWhenTheyAreNumbers)
{
    MidiParam freq ("Freq", { 20.0f, 20000.0f });
    VQ_Slider slider (&freq);
    slider.setSize (60, 60);
    freq.setParamValue (1000.0f);

    struct Case { const char* typed; float expected; };
    // The rows build on each other: "440" is accepted first, and each rejected text after it has
    // to leave that 440 in place.
    const Case cases[] = { { "440", 440.0f }, { "abc", 440.0f }, { "1.2.3", 440.0f }, { "-", 440.0f }, { "2500.5", 2500.5f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // Repeats the steps of typeIntoLabel because that helper is tied to the fixture's knob.
        click (slider, { 30.0f, 30.0f }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::commandModifier));
        auto* editor = slider.getLabel().getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        editor->selectAll();
        for (auto ch : juce::String (c.typed))
            editor->keyPressed (juce::KeyPress ((int) ch, {}, ch));
        editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

        ASSERT_TRUE (pumpUntil ([&slider] { return slider.getLabel().getCurrentTextEditor() == nullptr; }));
        EXPECT_NEAR (freq.getParamValue(), c.expected, 0.01f);
    }
}

TEST_F (KnobFixture, ARatioIsTypedAsItsLeftNumber)
{
    param.customPrefix = ":1";
    typeIntoLabel ("12.5");
    // A ratio r:1 is stored as 1 - 1 / r, so 12.5 becomes 1 - 0.08 = 0.92.
    EXPECT_NEAR (param.getParamValue(), 0.92f, 1.0e-5f);

    // 0:1 would be minus infinity.
    typeIntoLabel ("0");
    EXPECT_NEAR (param.getParamValue(), 0.92f, 1.0e-5f);
}

TEST_F (KnobFixture, ClicksOnASwitchFlipItWithoutAGesture)
{
    MidiParam toggle ("Sw", { 0.0f, 1.0f });
    // Whole numbers in a range of 0 to 1 leave two values, which turns the slider into a switch.
    toggle.getParam()->setIntegerOnly (true);
    VQ_Slider slider (&toggle);
    slider.setSize (40, 24);

    slider.mouseDown (mouseEvent (slider, { 20.0f, 12.0f }, { 20.0f, 12.0f }));
    // The flip happens on the press. The drag and release that follow must not flip it again, and
    // only the next press brings it back to 0.
    EXPECT_EQ (toggle.getValue(), 1.0f);
    EXPECT_FALSE (toggle.isGesturing());
    slider.mouseDrag (mouseEvent (slider, { 0.0f, 12.0f }, { 20.0f, 12.0f }, juce::ModifierKeys::leftButtonModifier, 1, true));
    EXPECT_EQ (toggle.getValue(), 1.0f);
    slider.mouseUp (mouseEvent (slider, { 0.0f, 12.0f }, { 20.0f, 12.0f }, juce::ModifierKeys::leftButtonModifier, 1, true));

    click (slider, { 20.0f, 12.0f });
    EXPECT_EQ (toggle.getValue(), 0.0f);
}

TEST_F (KnobFixture, LearnAndLinkModesTakeThePressAndLeaveTheValue)
{
    param.updateValue (0.5f, true, 0.0);

    param.mapNextMidi();
    // A drag this long would otherwise push the value to 1. Learn mode swallows it and stays
    // armed, still waiting for its MIDI message.
    dragGesture (knob, { 30.0f, 30.0f }, { 30.0f, -270.0f });
    EXPECT_FLOAT_EQ (param.getValue(), 0.5f);
    EXPECT_TRUE (param.isMidiLearnEnabled());
    param.clearMap();

    MidiParam other ("Other", { 0.0f, 1.0f });
    VQ_Slider otherKnob (&other);
    otherKnob.setSize (60, 60);
    shared->linkMode = true;
    dragGesture (otherKnob, { 30.0f, 30.0f }, { 30.0f, -270.0f });
    EXPECT_FLOAT_EQ (other.getValue(), 0.0f);
    // In link mode the press only records which parameter was touched.
    EXPECT_EQ (shared->lastTouchedParam.get(), &other);
}

TEST_F (KnobFixture, AClickOnADisabledControlEnablesItForThePress)
{
    param.setEnabled (false);
    // The knob takes over the parameter's enabled flag when it is refreshed.
    knob.refreshUI();
    ASSERT_FALSE (knob.isEnabled());

    param.updateValue (0.0f, true, 0.0);
    // 30 of 300 pixels, so 0.1 if the press got through.
    dragGesture (knob, { 30.0f, 30.0f }, { 30.0f, 0.0f });

    // The press went through; the release sets the control back after its parameter.
    EXPECT_NEAR (param.getValue(), 0.1f, 1.0e-5f);
    EXPECT_FALSE (knob.isEnabled());
}

TEST_F (KnobFixture, AControlIsEnabledOnlyWhileBothItsParameterAndItsViewAllowIt)
{
    struct Case { bool allowed, parameterEnabled, enabled; };
    // The control is enabled only if both flags are true. The last row repeats the first to show
    // that it recovers after both were off.
    for (const auto c : { Case { true, true, true }, Case { false, true, false }, Case { true, false, false },
                          Case { false, false, false }, Case { true, true, true } })
    {
        knob.setAllowed (c.allowed);
        param.setEnabled (c.parameterEnabled);
        knob.refreshUI();
        EXPECT_EQ (knob.isEnabled(), c.enabled) << c.allowed << c.parameterEnabled;
    }

    // A press on a control the view ruled out ends with it ruled out still.
    knob.setAllowed (false);
    dragGesture (knob, { 30.0f, 30.0f }, { 30.0f, 0.0f });
    EXPECT_FALSE (knob.isEnabled());
    knob.setAllowed (true);
    // The parameter is still enabled from the last row, so allowing the control is enough and no
    // refresh is needed.
    EXPECT_TRUE (knob.isEnabled());
}

TEST_F (KnobFixture, ValueNamesPickTheirEntry)
{
    param.valueTexts = { "Low", "Mid", "High" };
    param.updateValue (0.5f, true, 0.0);

    // Results count from 1 because a pop-up menu returns 0 when it is dismissed, and that must
    // change nothing.
    knob.handleValueNameResult (0);
    EXPECT_FLOAT_EQ (param.getValue(), 0.5f);
    knob.handleValueNameResult (3);
    // The names are spread evenly over the range: the third of three gives (3 - 1) / (3 - 1) = 1,
    // the first gives 0.
    EXPECT_FLOAT_EQ (param.getValue(), 1.0f);
    knob.handleValueNameResult (1);
    EXPECT_FLOAT_EQ (param.getValue(), 0.0f);

    // Names that are numbers set that plain value; "1/0" is none.
    MidiParam length ("Length", { 0.0f, 1.0f });
    length.valueTexts = { "1/4", "1/0", "0.75" };
    length.valueTextsAreValues = true;
    VQ_Slider slider (&length);
    slider.handleValueNameResult (1);
    EXPECT_FLOAT_EQ (length.getParamValue(), 0.25f);
    slider.handleValueNameResult (2);
    // The rejected entry leaves the 0.25 set by "1/4" just before.
    EXPECT_FLOAT_EQ (length.getParamValue(), 0.25f);
    slider.handleValueNameResult (3);
    EXPECT_FLOAT_EQ (length.getParamValue(), 0.75f);
}

TEST_F (KnobFixture, TheParameterMenuOffersLearnInvertAndTheEditor)
{
    const auto texts = itemTexts (knob.buildParameterMenu());
    EXPECT_EQ (texts, juce::StringArray ({ "Midi Learn", "Mods", "Invert", "Parameter Editor" }));

    // "Invert" is an icon row that shows the ticked tint while the parameter is inverted.
    const auto invertRowTicked = [this]() -> std::optional<bool>
    {
        // The menu is built anew on each call because the tick is fixed at the time of building.
        // It is kept in a local since the iterator refers to it.
        const auto menu = knob.buildParameterMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (auto* row = dynamic_cast<CustomMenuItem*> (it.getItem().customComponent.get());
                row != nullptr && it.getItem().itemID == VQ_Slider::invertItemId)
                return row->isTicked();
        // An empty result differs from both true and false, so a missing row fails the checks
        // instead of passing as unticked.
        return std::nullopt;
    };
    EXPECT_EQ (invertRowTicked(), std::optional<bool> (false));
    knob.handleMenuResult (VQ_Slider::invertItemId);
    EXPECT_EQ (invertRowTicked(), std::optional<bool> (true));
    knob.handleMenuResult (VQ_Slider::invertItemId);

    MidiParam crossfade ("CROSSFADE", { 0.0f, 1.0f });
    // The two quantization settings are what the extra rows below depend on.
    crossfade.setQProps (QuantizeBeat, { 0.0f, 4.0f }, 0, false);
    crossfade.setQProps (QuantizePitch, { -24.0f, 24.0f }, 0, true);
    VQ_Slider slider (&crossfade);
    EXPECT_EQ (itemTexts (slider.buildParameterMenu()),
               juce::StringArray ({ "Midi Learn", "Beat Quantization", "Pitch Quantization", "Base Key", "Mods",
                                    "Hamster Style (inverted)", "Parameter Editor" }));

    slider.handleMenuResult (VQ_Slider::invertItemId);
    EXPECT_TRUE (crossfade.isOrientationInverted());
    // Submenu choices arrive as a base plus an index, so one handler can tell key 7 from a beat
    // quantization or an action.
    slider.handleMenuResult (QuantKeys::menuIdBase + 7);
    EXPECT_EQ (crossfade.getParam()->getQKey(), 7);
    slider.handleMenuResult (BeatQuantizations::menuIdBase + BeatQuantizations::straight);
    EXPECT_EQ (crossfade.getParam()->getBeatQuant(), BeatQuantizations::straight);
}

TEST_F (KnobFixture, LearnedTriggersNeverReachTheControlsActions)
{
    // Ten learned triggers: under the learn menu's own numbering the last ones would be 11, 12
    // and 13, the ids of the control's actions.
    for (int cc = 1; cc <= 10; ++cc)
        param.mapMidiCommand (MidiMessageParsed (juce::MidiMessage::controllerEvent (1, cc, 64), (juce::MidiInput*) nullptr));

    const auto menu = knob.buildParameterMenu();
    juce::Array<int> triggerIds;
    // The second argument makes the iterator enter submenus, where the learned triggers would
    // otherwise be missed.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID >= VQ_Slider::learnedTriggerIdBase)
            triggerIds.add (it.getItem().itemID);

    EXPECT_EQ (triggerIds.size(), 10);
    for (auto id : triggerIds)
        knob.handleMenuResult (id);

    // Choosing any of the triggers must neither invert the parameter nor drop a mapping, so all
    // ten are still there.
    EXPECT_FALSE (param.isOrientationInverted());
    EXPECT_EQ ((int) param.getMapEntries().size(), 10);
}

TEST_F (KnobFixture, TheParameterMenuLinksToAnotherParameter)
{
    ObjectWithParamArray params;
    params.addParam ("Drive", juce::NormalisableRange<float> (0.0f, 10.0f));
    // Despite the variable's name this is the second entry, "Tone", at index 1.
    auto* drive = params.addParam ("Tone", juce::NormalisableRange<float> (0.0f, 1.0f));
    knob.linkedParams = &params;

    EXPECT_TRUE (itemTexts (knob.buildParameterMenu()).contains ("Parameter"));

    // The id is the link base plus the index into linkedParams, so 1 selects "Tone". The knob's
    // own MidiParam then refers to that entry's underlying parameter, and the knob takes on its
    // name.
    knob.handleMenuResult (ParamLinkableComponent::linkMenuIdBase + 1);
    EXPECT_EQ (param.getParam(), drive->getParam());
    EXPECT_EQ (knob.getName(), "Tone");
}

} // namespace vQ_SliderMouseTest
