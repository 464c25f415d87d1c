// The editors of the tremolo, vibrato, stereoizer, ring modulator, reverb and pitch shifter as
// their effects open them: where each control lies at the editor's own size, which
// parameter it drives, and what the editors leave out.

#include "effects/modulation/views/Reverb_Editor.h"
#include "effects/modulation/ReverbProcessor.h"
#include "effects/modulation/RingModProcessor.h"
#include "effects/modulation/views/RingModUI.h"
#include "effects/modulation/StereoizerProcessor.h"
#include "effects/modulation/views/StereoizerUI.h"
#include "effects/modulation/TremoloProcessor.h"
#include "effects/modulation/views/TremoloUI.h"
#include "effects/modulation/VibratoProcessor.h"
#include "effects/modulation/views/VibratoUI.h"
#include "effects/modulation/Vocoder.h"
#include "effects/modulation/views/VocoderUI.h"
#include "framework/InternalPluginType.h"
#include "ui/style/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace modulationEditorsTest
{
namespace
{
    using Rect = juce::Rectangle<int>;

    // Opens one effect's editor without putting it in a window. The member order matters, because
    // members are destroyed in reverse: the view goes first, while the processor it was made from
    // still exists, and the JUCE initialiser goes last, after the components and processors that
    // depend on it.
    struct Editor
    {
        explicit Editor (int type) : processor (InternalPlugin::CreatePluginInstance (type))
        {
            // The style is set before the editor is built, so whatever the editor's constructor
            // takes from the style comes from the default one and the sizes below stay repeatable.
            lumenara::test::defaultStyle();
            view.reset (processor->createNativeUI());
        }

        // Casting to a reference makes a wrong editor type throw std::bad_cast at this point, so a
        // test stops there instead of going on with a null pointer.
        template <typename View>
        View& as() { return dynamic_cast<View&> (*view); }

        juce::ScopedJuceInitialiser_GUI gui;
        std::unique_ptr<InternalPlugin> processor;
        std::unique_ptr<juce::Component> view;
    };

    /** Each slider at its place, bound to the parameter of its index. */
    template <typename View>
    void expectSliders (View& view, InternalPlugin& processor, std::initializer_list<std::pair<int, Rect>> places)
    {
        // The index goes into the trace because the same checks run for each place; without it a
        // failure would not tell which control is misplaced.
        for (const auto& [index, bounds] : places)
        {
            SCOPED_TRACE (index);
            auto* slider = view.getSlider (index);
            // An ASSERT in a helper leaves the helper, not the test that called it. A missing
            // slider therefore ends the checks of the remaining places, while the calling test
            // goes on with its next line.
            ASSERT_NE (slider, nullptr);
            EXPECT_EQ (slider->getBounds(), bounds);
            // Compares pointers, not values: the slider must hold the very parameter object the
            // processor gives for this index, so two parameters that happen to have equal values
            // cannot pass for each other.
            EXPECT_EQ (slider->getMidiParam(), processor.getControlParameter (index));
        }
    }
}

TEST (ModulationEditors, EachEffectOpensItsOwnEditorAtItsOwnSize)
{
    // The editor types differ from row to row, so each row carries its own dynamic_cast wrapped in
    // a function. The cast gives null for another type, which turns into false.
    struct Case { int type; juce::Point<int> size; std::function<bool (juce::Component*)> isRightKind; };
    const Case cases[] {
        { TREMOLO_TYPE, { 450, 200 }, [] (juce::Component* c) { return dynamic_cast<TremoloUI*> (c) != nullptr; } },
        { VIBRATO_TYPE, { 450, 200 }, [] (juce::Component* c) { return dynamic_cast<VibratoUI*> (c) != nullptr; } },
        { STEREOIZER_TYPE, { 400, 300 }, [] (juce::Component* c) { return dynamic_cast<StereoizerUI*> (c) != nullptr; } },
        { RING_MOD_TYPE, { 620, 400 }, [] (juce::Component* c) { return dynamic_cast<RingModUI*> (c) != nullptr; } },
        { REVERB_TYPE, { 400, 200 }, [] (juce::Component* c) { return dynamic_cast<Reverb_Editor*> (c) != nullptr; } },
        { VOCODER_TYPE, { 600, 250 }, [] (juce::Component* c) { return dynamic_cast<VocoderUI*> (c) != nullptr; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        Editor editor (c.type);
        EXPECT_TRUE (c.isRightKind (editor.view.get()));
        EXPECT_EQ (editor.view->getWidth(), c.size.x);
        EXPECT_EQ (editor.view->getHeight(), c.size.y);
    }
}

TEST (ModulationEditors, TheLfoEditorsSurroundTheirGraphWithASliderPerParameter)
{
    {
        Editor editor (TREMOLO_TYPE);
        auto& ui = editor.as<TremoloUI>();
        using T = TremoloProcessor;
        // The controls frame the graph edge to edge. The depth slider shares the graph's top of 25
        // and its height of 155, and both end at 25 + 155 = 180, where the frequency slider starts
        // with the graph's left edge and width.
        expectSliders (ui, *editor.processor, { { T::skewIndex, { 20, 0, 200, 20 } }, { T::mixIndex, { 250, 0, 200, 20 } },
                                                { T::depthIndex, { 0, 25, 20, 155 } }, { T::freqIndex, { 20, 180, 425, 20 } } });
        EXPECT_EQ (ui.getGraph().getBounds(), Rect (20, 25, 425, 155));
        EXPECT_TRUE (ui.getTooltip().startsWith ("Tremolo\n"));
    }
    {
        Editor editor (VIBRATO_TYPE);
        auto& ui = editor.as<VibratoUI>();
        using V = VibratoProcessor;
        // Five knobs of 90 pixels fill the width of 450 exactly. They start at 104, 4 pixels below
        // the graph, and end at 104 + 92 = 196, 4 pixels above the bottom edge.
        expectSliders (ui, *editor.processor, { { V::mixIndex, { 0, 104, 90, 92 } }, { V::freqIndex, { 90, 104, 90, 92 } },
                                                { V::delayIndex, { 180, 104, 90, 92 } }, { V::depthIndex, { 270, 104, 90, 92 } },
                                                { V::skewIndex, { 360, 104, 90, 92 } } });
        EXPECT_EQ (ui.getGraph().getBounds(), Rect (0, 0, 450, 100));
    }
    {
        Editor editor (STEREOIZER_TYPE);
        auto& ui = editor.as<StereoizerUI>();
        // The knobs are 95 pixels apart: 87 of width and a gap of 8. The last one ends at 299 + 87
        // = 386, which leaves the same 14 pixels on the right as on the left, and 164 + 122 = 286
        // leaves 14 below.
        expectSliders (ui, *editor.processor, { { 0, { 14, 164, 87, 122 } }, { 1, { 109, 164, 87, 122 } },
                                                { 2, { 204, 164, 87, 122 } }, { 3, { 299, 164, 87, 122 } } });
        // The goniometer fills the view behind the knobs.
        EXPECT_EQ (ui.getGoniometer().getBounds(), Rect (4, 4, 392, 292));
        // Child 0 is the rearmost in JUCE's drawing order. The goniometer overlaps the knobs, so
        // at a higher index it would paint over some of them and take their mouse events.
        EXPECT_EQ (ui.getIndexOfChildComponent (&ui.getGoniometer()), 0);
    }
    {
        Editor editor (VOCODER_TYPE);
        // The gaps between these knobs are not equal: 30 pixels from 90 to 120, then 40 from 200
        // to 240. The positions are checked as they stand, not derived from a grid.
        expectSliders (editor.as<VocoderUI>(), *editor.processor,
                       { { 0, { 10, 10, 80, 80 } }, { 1, { 120, 10, 80, 80 } }, { 2, { 240, 10, 80, 80 } } });
    }
}

TEST (ModulationEditors, TheRingModulatorsEditorLaysOutScopeCarrierAndStages)
{
    Editor editor (RING_MOD_TYPE);
    auto& ui = editor.as<RingModUI>();
    using R = RingModProcessor;

    // The three stage columns start at 430, 493 and 556, each 63 wide, which is a third of the 190
    // pixels right of 430, rounded down. Knob rows are 76 high, from 170, 246 and 322; the stereo
    // width knob takes two rows, 2 * 76 = 152. The mix and frequency sliders run along the scope's
    // left and bottom edges.
    expectSliders (ui, *editor.processor, {
        { R::mixIndex, { 0, 0, 13, 387 } }, { R::freqIndex, { 13, 387, 413, 13 } },
        { R::warpIndex, { 430, 100, 93, 20 } }, { R::phaseIndex, { 523, 100, 93, 20 } },
        { R::toneIndex, { 430, 122, 93, 20 } }, { R::toneDepthIndex, { 523, 122, 93, 20 } },
        { R::flangerMixIndex, { 430, 170, 63, 76 } }, { R::flangerFreqIndex, { 430, 246, 63, 76 } },
        { R::flangerFeedbackIndex, { 430, 322, 63, 76 } }, { R::chorusMixIndex, { 493, 170, 63, 76 } },
        { R::chorusFreqIndex, { 493, 246, 63, 76 } }, { R::chorusDepthIndex, { 493, 322, 63, 76 } },
        { R::stereoMixIndex, { 556, 170, 63, 76 } }, { R::stereoWidthIndex, { 556, 246, 63, 152 } } });
    EXPECT_EQ (ui.getScope().getBounds(), Rect (13, 0, 413, 387));
    EXPECT_EQ (ui.getWaveform().getBounds(), Rect (430, 0, 190, 100));
    EXPECT_EQ (ui.getFlangerButton().getBounds(), Rect (430, 150, 63, 20));
    EXPECT_EQ (ui.getChorusButton().getBounds(), Rect (493, 150, 63, 20));
    EXPECT_EQ (ui.getStereoButton().getBounds(), Rect (556, 150, 63, 20));

    // Inside a stage's column the knobs carry short names; the stereo bounds are not shown.
    EXPECT_EQ (ui.getSlider (R::flangerFreqIndex)->getName(), "Freq");
    EXPECT_EQ (ui.getSlider (R::stereoWidthIndex)->getName(), "Width");
    EXPECT_FALSE (ui.getSlider (R::stereoMinIndex)->isVisible());
    EXPECT_FALSE (ui.getSlider (R::stereoMaxIndex)->isVisible());
    // A property that was never set reads as a void var, which converts to false, so this fails
    // when the editor does not declare its small view.
    EXPECT_TRUE ((bool) ui.getProperties()["miniview"]);

    // Smaller than its own size (the window's compact mode), only the scope shows.
    ui.setSize (400, 300);
    EXPECT_EQ (ui.getScope().getBounds(), Rect (0, 0, 400, 300));
    // The last child is the frontmost one, so nothing that might stay visible can cover the scope
    // in the compact view.
    EXPECT_EQ (ui.getIndexOfChildComponent (&ui.getScope()), ui.getNumChildComponents() - 1);
    EXPECT_FALSE (ui.getSlider (R::mixIndex)->isVisible());
    EXPECT_FALSE (ui.getFlangerButton().isVisible());

    // Back at its size, its controls return; the stereo bounds stay hidden.
    ui.setSize (620, 400);
    EXPECT_TRUE (ui.getSlider (R::mixIndex)->isVisible());
    EXPECT_TRUE (ui.getFlangerButton().isVisible());
    // Guards the way back: a layout that simply made every child visible again would bring up the
    // two stereo bounds here.
    EXPECT_FALSE (ui.getSlider (R::stereoMinIndex)->isVisible());
}

TEST (ModulationEditors, TheRingModulatorsEditorFollowsALoadedScene)
{
    Editor editor (RING_MOD_TYPE);
    auto& ui = editor.as<RingModUI>();
    auto& ring = dynamic_cast<RingModProcessor&> (*editor.processor);

    // A scene that switches the chorus on and the carrier to a square: the processor's change
    // message brings the switch, the knobs and the waveform's picker along.
    ring.getControlParameter (RingModProcessor::chorusEnableIndex)->getParam()->setValue (1.0f, false);
    ring.getCarrier().getGenerator().waveType = WaveGenerator::square;
    // The synchronous form calls the listeners before it returns, so the checks below can read the
    // editor without running the message loop.
    ring.sendSynchronousChangeMessage();

    EXPECT_TRUE (ui.getChorusButton().getToggleState());
    EXPECT_TRUE (ui.getSlider (RingModProcessor::chorusDepthIndex)->isEnabled());
    // The flanger was not touched. Its switch must stay off, which shows that each switch takes
    // its own parameter's state.
    EXPECT_FALSE (ui.getFlangerButton().getToggleState());
    EXPECT_EQ (ui.getWaveform().getWaveCombo().getWaveType(), (int) WaveGenerator::square);
}

TEST (ModulationEditors, TheReverbEditorShowsOnlyItsControlsAroundTheFilterGraphs)
{
    Editor editor (REVERB_TYPE);
    auto& ui = editor.as<Reverb_Editor>();
    using R = ReverbProcessor;

    // The two upper knobs stand half a knob in, at 33 and 99, centred over the three below, which
    // end at 198, 4 pixels before the graphs. The lower row is four knobs of 50, 200 in all, and
    // the filter switch ends at 135 + 15 = 150, right above the first of them.
    expectSliders (ui, *editor.processor, {
        { R::mixIndex, { 33, 0, 66, 66 } }, { R::sizeIndex, { 99, 0, 66, 66 } },
        { R::widthIndex, { 0, 66, 66, 66 } }, { R::dampingIndex, { 66, 66, 66, 66 } }, { R::preDelayIndex, { 132, 66, 66, 66 } },
        { R::filterFreqIndex, { 0, 150, 50, 50 } }, { R::filterResIndex, { 50, 150, 50, 50 } },
        { R::lfoFreqIndex, { 100, 150, 50, 50 } }, { R::lfoAmpIndex, { 150, 150, 50, 50 } } });
    EXPECT_EQ (ui.getFilterButton().getBounds(), Rect (0, 135, 15, 15));
    EXPECT_EQ (ui.getFilterGraph().getBounds(), Rect (202, 0, 198, 150));
    EXPECT_EQ (ui.getWaveGraph().getBounds(), Rect (202, 150, 198, 50));

    // A null slider means the editor offers no slider for that parameter. These six and the nine
    // placed above make up the reverb's fifteen.
    for (auto index : { R::freezeIndex, R::filterEnabledIndex, R::filterMixIndex, R::filterGainIndex, R::lfoSkewIndex, R::lfoPhaseIndex })
        EXPECT_EQ (ui.getSlider (index), nullptr) << index;

    // Its knobs read "Freq", "Q", "LFO F" and "LFO %"; the switch is the filter's own.
    EXPECT_EQ (ui.getSlider (R::lfoAmpIndex)->getName(), "LFO %");
    // Both sides go through getParam(), so what must match is the underlying parameter and not the
    // object that wraps it.
    EXPECT_EQ (ui.getFilterButton().getMidiParam()->getParam(), editor.processor->getControlParameter (R::filterEnabledIndex)->getParam());

    // The graph shows the filter's spectrum only while an editor is open.
    auto& reverb = dynamic_cast<ReverbProcessor&> (*editor.processor);
    EXPECT_TRUE (reverb.getFilter().isAnalysing());
    // Only the view is destroyed; the processor lives on in the Editor, so its filter can still be
    // asked. The reference ui dangles from here on and must not be used again.
    editor.view.reset();
    EXPECT_FALSE (reverb.getFilter().isAnalysing());
}

} // namespace modulationEditorsTest
