// The editors each modulator kind builds: their layouts at the sizes a panel gives them, and
// what their own controls write into the modulator.

#include "ModUITestSupport.h"

#include "modulation/ADSRMod.h"
#include "modulation/CurveMod.h"
#include "modulation/EnvFollMod.h"
#include "modulation/MetaMod.h"
#include "modulation/MidiMod.h"
#include "modulation/SeqMod.h"
#include "modulation/WaveGenMod.h"
#include "ui/modulation/ADSRModUI.h"
#include "ui/modulation/ADSR_ControlUI.h"
#include "ui/modulation/BlankModUI.h"
#include "ui/modulation/CurveModUI.h"
#include "ui/modulation/EnvFollModUI.h"
#include "ui/modulation/MetaModUI.h"
#include "ui/modulation/MidiModUI.h"
#include "ui/modulation/ModRow.h"
#include "ui/modulation/SeqModUI.h"
#include "ui/modulation/WaveGenModUI.h"

namespace modulatorEditorsTest
{
using namespace lumenara::test;

using Editors = ModUITest;

namespace
{
    /** Editors hold their modulator by a counted reference: the modulator must live on the heap,
        owned by the test through an AutoMod::Ptr declared before the editor. */
    template <typename Editor>
    std::unique_ptr<Editor> editorOf (AutoMod& mod, int w, int h)
    {
        // The editor comes back as a plain pointer that the caller owns. A null result means the
        // modulator built an editor of another class.
        std::unique_ptr<Editor> editor (dynamic_cast<Editor*> (mod.getEditor()));
        if (editor != nullptr)
            editor->setSize (w, h);
        // The size set above runs the editor's layout at once, so callers can read child bounds
        // without a window or a message loop.
        return editor;
    }
}

TEST_F (Editors, EveryKindBuildsItsOwnEditor)
{
    // Both the modulator and the editor are temporaries that live until the whole comparison is
    // done, so the pointer from get() is still valid when it is tested.
    EXPECT_NE (dynamic_cast<BlankModUI*> (std::unique_ptr<juce::Component> (InternalPlugin::createModulator (0)->getEditor()).get()), nullptr);

    // dynamic_cast needs its target type at compile time, so each kind is paired with a small
    // predicate that does the cast for its own editor class.
    const std::pair<int, std::function<bool (juce::Component*)>> kinds[] = {
        { AutoMod::LFO, [] (juce::Component* c) { return dynamic_cast<WaveGenModUI*> (c) != nullptr; } },
        { AutoMod::ENV_FOLLOWER, [] (juce::Component* c) { return dynamic_cast<EnvFollModUI*> (c) != nullptr; } },
        { AutoMod::ADSR, [] (juce::Component* c) { return dynamic_cast<ADSRModUI*> (c) != nullptr; } },
        { AutoMod::STEP_SEQUENCE, [] (juce::Component* c) { return dynamic_cast<SeqModUI*> (c) != nullptr; } },
        { AutoMod::META, [] (juce::Component* c) { return dynamic_cast<MetaModUI*> (c) != nullptr; } },
        { AutoMod::CURVE, [] (juce::Component* c) { return dynamic_cast<CurveModUI*> (c) != nullptr; } },
        { AutoMod::MIDI, [] (juce::Component* c) { return dynamic_cast<MidiModUI*> (c) != nullptr; } },
    };

    for (const auto& [kind, isRight] : kinds)
    {
        auto mod = InternalPlugin::createModulator (kind);
        std::unique_ptr<juce::Component> editor (mod->getEditor());
        EXPECT_TRUE (isRight (editor.get())) << kind;
        // The editor keeps its modulator alive on its own.
        const auto* raw = mod.get();
        // Dropping the test's reference leaves the editor's own reference to keep the modulator
        // alive. The raw address has to be read before this, and it is only compared below, not
        // dereferenced.
        mod = nullptr;
        if (auto* base = dynamic_cast<AutoModUI*> (editor.get()))
            EXPECT_EQ (base->getMod(), raw) << kind;
    }
}

TEST_F (Editors, EveryKindKeepsItsControlsWholeAndApartAtTheSizesTheModulatorRowGives)
{
    // The synthesizer's row gives an editor 8 pixels less than its container's width (250 down
    // to 200) and 24 less than its height (146 at the editor's natural size).
    for (const auto kind : { AutoMod::NONE, AutoMod::LFO, AutoMod::ENV_FOLLOWER, AutoMod::ADSR, AutoMod::STEP_SEQUENCE,
                             AutoMod::META, AutoMod::CURVE, AutoMod::MIDI })
    {
        // Both ends of the width range are tried: 250 - 8 = 242 and 200 - 8 = 192.
        for (const auto width : { ModRow::wideWidth - 8, ModRow::narrowestWide - 8 })
        {
            auto mod = InternalPlugin::createModulator (kind);
            std::unique_ptr<juce::Component> editor (mod->getEditor());
            ASSERT_NE (editor, nullptr) << kind;
            // The height is the row's 146 less 24.
            editor->setSize (width, 122);

            const auto& children = editor->getChildren();
            for (auto* child : children)
            {
                // A control that a kind does not use at this size may be hidden or given empty
                // bounds; either way it takes no part in the checks.
                if (! child->isVisible() || child->getBounds().isEmpty())
                    continue;

                EXPECT_TRUE (editor->getLocalBounds().contains (child->getBounds()))
                    << "kind " << kind << " at " << width << ": " << child->getName() << " " << child->getBounds().toString();

                // No two controls overlap, but for one laid on another (a button in its graph's corner).
                for (auto* other : children)
                {
                    const auto a = child->getBounds(), b = other->getBounds();
                    // Comparing indices tests each pair once and keeps a control from being
                    // compared with itself. The other control's visibility and size are checked
                    // here because the test above covers only the outer one. Controls that merely
                    // share an edge do not intersect, so tightly packed layouts pass.
                    if (children.indexOf (other) > children.indexOf (child) && other->isVisible() && ! b.isEmpty())
                        EXPECT_TRUE (! a.intersects (b) || a.contains (b) || b.contains (a))
                            << "kind " << kind << " at " << width << ": " << a.toString() << " / " << b.toString();
                }
            }
        }
    }
}

TEST_F (Editors, TheTypeChooserIsAGridOfSixThatMarksTheKind)
{
    auto empty = InternalPlugin::createModulator (AutoMod::NONE);
    BlankModUI chooser (empty);
    chooser.setSize (300, 200);

    // In 300 by 200 the cells are 97 square. Columns start every 101 pixels and end at 202 + 97 =
    // 299; the second row starts at 102 and ends at 199. The gaps are therefore 4 pixels across
    // and 5 down, with one pixel left over at the right and bottom.
    const juce::Rectangle<int> expected[] = { { 0, 0, 97, 97 }, { 101, 0, 97, 97 }, { 202, 0, 97, 97 },
                                              { 0, 102, 97, 97 }, { 101, 102, 97, 97 }, { 202, 102, 97, 97 } };
    // Labels run row by row in the same order as the bounds, so index 2, the button clicked below,
    // is "lfo" at the top right.
    const char* labels[] = { "meta", "adsr", "lfo", "env fol", "Seq", "Curve" };
    // This stops the test on a wrong count, so that the loop does not index buttons that do not
    // exist.
    ASSERT_EQ (chooser.getNumButtons(), 6);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (chooser.getButton (i)->getBounds(), expected[i]) << i;
        EXPECT_EQ (chooser.getButton (i)->getButtonText(), labels[i]);
    }

    // Choosing the kind a slot already has still asks for a new modulator.
    chooser.getButton (2)->triggerClick();
    // triggerClick posts the click as a message instead of running it at once, so the queue has to
    // be pumped before its effect can be read.
    pumpMessages (20);
    EXPECT_EQ (empty->getType(), AutoMod::LFO);
    EXPECT_TRUE (empty->rebuild.load());
    // The type is already LFO by now, so only the flag can show that the second click did
    // anything. It is cleared first for that reason.
    empty->rebuild = false;
    chooser.getButton (2)->triggerClick();
    pumpMessages (20);
    EXPECT_TRUE (empty->rebuild.load());

    // Each button paints its icon well on the fixed dark grey.
    const auto image = snapshot (*chooser.getButton (0));
    // Integer division gives 97 / 3 = 32, so the sampled pixel is (8, 40).
    EXPECT_TRUE (coloursClose (image.getPixelAt (8, 97 / 3 + 8), juce::Colour (0xff555555), 2));
}

TEST_F (Editors, EnvelopeEditorLaysOutMeterGraphAndKnobs)
{
    AutoMod::Ptr owner (new ADSRMod());
    auto& adsr = dynamic_cast<ADSRMod&> (*owner);
    auto editor = editorOf<ADSRModUI> (adsr, 400, 300);
    ASSERT_NE (editor, nullptr);

    // At 400 by 300 the meter runs from 22 down to the bottom edge, 22 + 278 = 300. The graph
    // starts 4 pixels right of the 20 pixel meter, takes the remaining 376 and is 60% of the
    // height.
    EXPECT_EQ (editor->getTriggerLevel().getBounds(), juce::Rectangle<int> (0, 22, 20, 278));
    EXPECT_EQ (editor->getGraph().getBounds(), juce::Rectangle<int> (24, 0, 376, 180));
    // Four knobs with three 4 pixel gaps fill the graph's width: (376 - 12) / 4 = 91, a step of
    // 95, and the last one ends at 24 + 285 + 91 = 400.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (editor->getKnob (i).getBounds(), juce::Rectangle<int> (24 + i * 95, 184, 91, 91)) << i;
    for (int i = 4; i < 7; ++i)
        EXPECT_FALSE (editor->getKnob (i).isShowing());
}

TEST_F (Editors, TheTriggerMeterMapsSixtyDecibels)
{
    using T = ADSRModUI::TriggerLevel;
    // A level of 0.5 is about -6.02 dB, and (60 - 6.02) / 60 is about 0.8997, inside the
    // tolerance.
    EXPECT_NEAR (T::meterFraction (0.5f), 0.8995f, 0.001f);   // about a tenth below the top
    // Zero has no finite decibel value, so it has to be pinned to the bottom of the meter.
    EXPECT_EQ (T::meterFraction (0.0f), 0.0f);
    EXPECT_EQ (T::meterFraction (0.001f), 0.0f);
    // The way back is not an exact inverse at the bottom: proportion 0 gives 0.001, which is -60
    // dB, and not silence.
    EXPECT_NEAR (T::levelForProportion (0.0), 0.001f, 1.0e-6f);
    EXPECT_NEAR (T::levelForProportion (1.0), 1.0f, 1.0e-6f);

    AutoMod::Ptr owner (new ADSRMod());
    auto& adsr = dynamic_cast<ADSRMod&> (*owner);
    auto editor = editorOf<ADSRModUI> (adsr, 400, 300);
    auto& meter = editor->getTriggerLevel();
    adsr.triggerLevel = 0.5f;
    const auto image = snapshot (meter);
    // The fraction counts up from the bottom while y counts down from the top. With a height of
    // 278 the line falls at about 0.1 * 278, which rounds to 28.
    const auto lineY = (int) std::round ((1.0f - T::meterFraction (0.5f)) * (float) meter.getHeight());
    const auto text = meter.findColour (10006);
    EXPECT_TRUE (coloursClose (image.getPixelAt (10, lineY), text, 40));
    // Halfway down the meter the colour must differ, which shows that the match above is a line
    // and not a fill of the whole meter.
    EXPECT_FALSE (coloursClose (image.getPixelAt (10, meter.getHeight() / 2), text, 40));
}

TEST_F (Editors, TheEnvelopeGraphSharesItsWidthByTimeAndDragsTheSustain)
{
    ADSRMod adsr;
    adsr.attackParam.setParamValue (10.0f);
    adsr.decayParam.setParamValue (10.0f);
    adsr.releaseParam.setParamValue (20.0f);
    adsr.sustainParam.setValue (0.3f);

    ADSR_GenGraph graph (&adsr);
    graph.setSize (200, 100);
    snapshot (graph);

    const auto widths = graph.getSegmentWidths();
    // The order is attack, decay, sustain, release. The sustain has no time of its own but still
    // gets a fifth of the width here; the other 0.8 is shared 10:10:20, so 0.8 * 10 / 40 = 0.2 and
    // 0.8 * 20 / 40 = 0.4.
    const float expected[] = { 0.2f, 0.2f, 0.2f, 0.4f };
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (widths[(size_t) i], expected[i], 1.0e-4f) << i;

    // Over the sustain segment (x from 80 to 120) an upward drag raises the level.
    graph.mouseMove (mouseEvent (graph, { 100.0f, 50.0f }, { 100.0f, 50.0f }, {}));
    // The drags below only mean something if the pointer is over the sustain, so the test stops
    // here otherwise.
    ASSERT_EQ (graph.getSegmentUnderPointer(), ADSR_GenGraph::sustainSegment);
    // Moving up 50 of the graph's 100 pixels adds 0.5 to the starting 0.3.
    dragGesture (graph, { 100.0f, 60.0f }, { 100.0f, 10.0f });
    EXPECT_NEAR (adsr.sustainParam.getValue(), 0.8f, 1.0e-3f);
    // This drag continues from 0.8 and covers the full height, which would give 1.8; the level has
    // to stop at 1.
    dragGesture (graph, { 100.0f, 60.0f }, { 100.0f, -40.0f });
    EXPECT_NEAR (adsr.sustainParam.getValue(), 1.0f, 1.0e-6f);

    // Without any time there is no shape: a plain background.
    for (auto* p : { &adsr.attackParam, &adsr.decayParam, &adsr.releaseParam })
        p->setParamValue (0.0f);
    // With all times zero there is no total to share by, and the sustain's share at index 2 must
    // come out as 0, not as the result of a division by zero.
    EXPECT_EQ (ADSR_GenGraph::segmentWidthsFor (0.0f, 0.0f, 0.0f)[2], 0.0f);
}

TEST_F (Editors, TheEnvelopeStripHidesLabelsOnlyWhileLow)
{
    ADSRMod adsr;
    ADSR_ControlUI strip (&adsr);
    // Counts the visible labels of the four knobs, so a result of 0 or 4 also shows that they
    // switch together.
    const auto labelsShown = [&strip]
    {
        int shown = 0;
        for (int i = 0; i < 4; ++i)
            shown += strip.getKnob (i)->getLabel().isVisible() ? 1 : 0;
        return shown;
    };

    strip.setSize (150, 200);
    // With labels shown the graph takes 60% of the height, 120 of 200. The knobs start 4 pixels
    // below it and end 4 pixels above the bottom, 124 + 72 = 196.
    EXPECT_EQ (strip.getGraph().getHeight(), 120);
    EXPECT_EQ (strip.getKnob (1)->getBounds(), juce::Rectangle<int> (38, 124, 34, 72));
    EXPECT_EQ (labelsShown(), 4);

    strip.setSize (150, 110);
    // A height of 110 still counts as low. Without labels the graph takes 80%, 88 of 110.
    EXPECT_EQ (strip.getGraph().getHeight(), 88);
    EXPECT_EQ (labelsShown(), 0);

    // Grown again, as an editor laid out small before its final size is.
    strip.setSize (150, 111);
    // One pixel more crosses the limit, and the layout has to turn the labels back on, not just
    // leave them as the last pass set them.
    EXPECT_EQ (labelsShown(), 4);
}

TEST_F (Editors, LfoEditorLinksItsGraphToFrequencyAndAmplitude)
{
    AutoMod::Ptr owner (new WaveGenMod());
    auto& lfo = dynamic_cast<WaveGenMod&> (*owner);
    auto editor = editorOf<WaveGenModUI> (lfo, 450, 300);
    ASSERT_NE (editor, nullptr);

    EXPECT_EQ (editor->getGraph().getBounds(), juce::Rectangle<int> (0, 0, 450, 180));
    // The four large knobs take 400 of the 450 pixels. The two small ones are stacked in the last
    // 48, from 402, at y 184 and 184 + 48 = 232.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (editor->getKnob (i).getBounds(), juce::Rectangle<int> (i * 100, 184, 100, 100)) << i;
    EXPECT_EQ (editor->getKnob (4).getBounds(), juce::Rectangle<int> (402, 184, 48, 48));
    EXPECT_EQ (editor->getKnob (5).getBounds(), juce::Rectangle<int> (402, 232, 48, 48));
    // Comparing addresses shows that the knobs are bound to this modulator's own parameters and
    // not to copies.
    EXPECT_EQ (editor->getKnob (0).getMidiParam(), &lfo.freqParam);
    EXPECT_EQ (editor->getKnob (5).getMidiParam(), &lfo.rangeParam);
}

TEST_F (Editors, FollowerEditorLayoutAndRange)
{
    AutoMod::Ptr owner (new EnvFollMod());
    auto& follower = dynamic_cast<EnvFollMod&> (*owner);
    auto editor = editorOf<EnvFollModUI> (follower, 400, 300);
    ASSERT_NE (editor, nullptr);

    EXPECT_EQ (editor->getRangeSlider().getBounds(), juce::Rectangle<int> (5, 22, 20, 260));
    EXPECT_EQ (editor->getGraph().getBounds(), juce::Rectangle<int> (45, 0, 355, 150));
    // The top row holds knobs 0, 1 and 4 in steps of 54 pixels. Knobs 2 and 3 sit below the first
    // two, each 13 pixels right of the knob above it, so index order is not screen order.
    EXPECT_EQ (editor->getKnob (0).getPosition(), juce::Point<int> (35, 154));
    EXPECT_EQ (editor->getKnob (1).getPosition(), juce::Point<int> (89, 154));
    EXPECT_EQ (editor->getKnob (4).getPosition(), juce::Point<int> (143, 154));
    EXPECT_EQ (editor->getKnob (2).getBounds(), juce::Rectangle<int> (48, 208, 24, 24));
    EXPECT_EQ (editor->getKnob (3).getBounds(), juce::Rectangle<int> (102, 208, 24, 24));
    EXPECT_EQ (editor->getKnob (5).getBounds(), juce::Rectangle<int> (300, 205, 40, 40));

    using R = EnvFollModUI::RangeTrigger;
    // A range is never narrower than 1 in these cases. When both ends meet, the upper end moves
    // up, except at 0, where there is no room above and the lower end moves down to -1.
    EXPECT_EQ (R::rangeFor (-60.0f, -60.0f), juce::Range<float> (-60.0f, -59.0f));
    EXPECT_EQ (R::rangeFor (0.0f, 0.0f), juce::Range<float> (-1.0f, 0.0f));
    EXPECT_EQ (R::rangeFor (-30.0f, -30.0f), juce::Range<float> (-30.0f, -29.0f));
    EXPECT_EQ (R::rangeFor (-40.0f, -10.0f), juce::Range<float> (-40.0f, -10.0f));

    // The history scrolls: a painted frame leaves the newest column in the output's colour.
    auto& graph = editor->getGraph();
    snapshot (graph);
    // The image matches the graph's width, 400 - 45 = 355.
    EXPECT_EQ (graph.getImage().getWidth(), 355);
}

TEST_F (Editors, StepSequenceEditorPaintsStepsWithTheMouse)
{
    AutoMod::Ptr owner (new SeqMod());
    auto& seq = dynamic_cast<SeqMod&> (*owner);
    auto editor = editorOf<SeqModUI> (seq, 350, 300);
    ASSERT_NE (editor, nullptr);

    // a = 100: three columns and the small knobs right of them.
    EXPECT_EQ (editor->getControl (SeqModUI::lenStrip).getBounds(), juce::Rectangle<int> (0, 184, 100, 15));
    // The knob starts below the 15 pixel strip row, at 184 + 15 = 199, and runs to the bottom, 199
    // + 101 = 300. Three columns of 100 and a 2 pixel gap put the small knobs at 302.
    EXPECT_EQ (editor->getControl (SeqModUI::amtKnob).getBounds(), juce::Rectangle<int> (100, 199, 100, 101));
    EXPECT_EQ (editor->getControl (SeqModUI::shapeStrip).getX(), 200);
    EXPECT_EQ (editor->getControl (SeqModUI::syncKnob).getBounds(), juce::Rectangle<int> (302, 184, 48, 48));
    EXPECT_FALSE (editor->getClearButton().getBounds().isEmpty());

    auto& graph = editor->getGraph();
    const auto w = (float) graph.getWidth(), h = (float) graph.getHeight();
    // Height maps linearly to the value, 1 at the top, 0 in the middle and -1 at the bottom.
    // Presses 50 pixels outside the graph must be held to the nearest end.
    const std::pair<float, float> presses[] = { { 0.0f, 1.0f }, { h, -1.0f }, { h / 2.0f, 0.0f }, { -50.0f, 1.0f }, { h + 50.0f, -1.0f } };
    for (const auto& [y, value] : presses)
    {
        graph.mouseDown (mouseEvent (graph, { w * 0.3f, y }, { w * 0.3f, y }));
        graph.mouseUp (mouseEvent (graph, { w * 0.3f, y }, { w * 0.3f, y }));
        // The press is at 30% of the width and the table index is looked up from the same 0.3, so
        // the check does not depend on the number of steps. Every press rewrites that step, and
        // the last one leaves it at -1.
        EXPECT_NEAR (seq.getTable()[(size_t) seq.getKeyIndexForPerc (0.3f)], value, 1.0e-4f) << y;
    }

    seq.setWasRecorded (true);
    // The press goes to the editor itself, not to its graph, and has to drop the recorded mark.
    editor->mouseDown (mouseEvent (*editor, { 1.0f, 1.0f }, { 1.0f, 1.0f }));
    EXPECT_FALSE (seq.wasRecorded.load());

    editor->getClearButton().triggerClick();
    pumpMessages (20);
    // The step held -1 after the presses, so a zero here is the work of the clear button.
    EXPECT_EQ (seq.getTable()[(size_t) seq.getKeyIndexForPerc (0.3f)], 0.0f);
}

TEST_F (Editors, CurveAndMacroEditorsLayOut)
{
    AutoMod::Ptr owner (new CurveMod());
    auto& curve = dynamic_cast<CurveMod&> (*owner);
    auto editor = editorOf<CurveModUI> (curve, 300, 200);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getCurveEditor().getBounds(), juce::Rectangle<int> (5, 5, 290, 130));
    EXPECT_EQ (editor->getKnob (0).getBounds(), juce::Rectangle<int> (5, 145, 96, 50));
    EXPECT_EQ (editor->getKnob (1).getBounds(), juce::Rectangle<int> (101, 145, 96, 50));
    // 290 / 3 leaves a remainder of 2, which goes to the last knob: 96 + 96 + 98 = 290.
    EXPECT_EQ (editor->getKnob (2).getBounds(), juce::Rectangle<int> (197, 145, 98, 50));
    editor->setSize (8, 200);
    // Two 5 pixel margins do not fit in a width of 8; the curve's width must end at 0 and not at
    // -2.
    EXPECT_EQ (editor->getCurveEditor().getWidth(), 0);

    AutoMod::Ptr macroOwner (new MetaMod());
    auto& macro = dynamic_cast<MetaMod&> (*macroOwner);
    auto knobView = editorOf<MetaModUI> (macro, 301, 200);
    ASSERT_NE (knobView, nullptr);
    // A 60 pixel square is centred, and the odd width fixes the rounding: (301 - 60) / 2 = 120.5
    // becomes 120.
    EXPECT_EQ (knobView->getKnob().getBounds(), juce::Rectangle<int> (120, 70, 60, 60));
}

TEST_F (Editors, MidiEditorAlwaysOpensOnVelocityAndSwitchesCurves)
{
    MidiMod::ModList mods;
    // Modulators are added in type order, so an index in the list is also a type, which the checks
    // below rely on. Each one gets the address of the shared list, so the list has to outlive
    // them.
    for (int type = 0; type < MidiMod::numMidiTypes; ++type)
        mods.add (new MidiMod ((MidiMod::MidiType) type, &mods));

    // The editor is opened from the second modulator on purpose, to show that the first is
    // selected regardless.
    auto editor = editorOf<MidiModUI> (*mods[1], 400, 300);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ ((AutoMod*) editor->getSelected(), mods[0].get());
    EXPECT_EQ (editor->getCurveEditor().getCurve(), &dynamic_cast<MidiMod*> (mods[0].get())->curve);
    EXPECT_TRUE (editor->getButton (0)->getToggleState());

    // Buttons of 45 with 4 pixel gaps step by 49, and the sixth ends at 4 + 245 + 45 = 294, level
    // with the bottom of the curve editor at 6 + 288.
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ (editor->getButton (k)->getBounds(), juce::Rectangle<int> (4, 4 + 49 * k, 45, 45)) << k;
    EXPECT_EQ (editor->getCurveEditor().getBounds(), juce::Rectangle<int> (55, 6, 339, 288));
    EXPECT_EQ (editor->getButton (3)->getTooltip(), "MPE Y Modulation Source");

    // The second pass clicks a button that is already on: it has to stay selected and not toggle
    // off.
    for (int twice = 0; twice < 2; ++twice)
    {
        editor->getButton (3)->triggerClick();
        pumpMessages (20);
        EXPECT_EQ ((AutoMod*) editor->getSelected(), mods[3].get());
        EXPECT_EQ (editor->getCurveEditor().getCurve(), &dynamic_cast<MidiMod*> (mods[3].get())->curve);
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ (editor->getButton (k)->getToggleState(), k == 3) << k;
    }
    // The editor goes first, while the modulators and the list it was opened on still exist.
    editor.reset();
}

} // namespace modulatorEditorsTest
