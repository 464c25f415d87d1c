// The editors of the tremolo, vibrato, stereoizer, ring modulator, reverb and pitch shifter on
// a real screen (the program runs under Xvfb): mouse gestures go through the window's peer,
// and what the editors show is read back from the window's pixels.

#include "effects/EffectEditorTestSupport.h"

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
#include "framework/InternalPluginType.h"

namespace modulationEditorsWindowTest
{
using namespace editortest;

TEST (ModulationEditorsOnScreen, EverySliderDrivesItsParameterAndFollowsIt)
{
    // The count is what the shared check is told to expect, so a slider added to or dropped from
    // an editor has to be changed here too. For the ring modulator's 20 parameters, "Enabled" has
    // no slider either: 20 - 1 - 3 - 2 = 14.
    struct Case { int type; int sliders; };
    // Tremolo 4, vibrato 5, stereoizer 4, ring modulator 14 (3 stages' switches and the two
    // stereo bounds have none), reverb 9, pitch shifter 3.
    const Case cases[] { { TREMOLO_TYPE, 4 }, { VIBRATO_TYPE, 5 }, { STEREOIZER_TYPE, 4 },
                         { RING_MOD_TYPE, 14 }, { REVERB_TYPE, 9 }, { VOCODER_TYPE, 3 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        // Each case gets a window of its own, so values moved by one editor's sliders cannot reach
        // the next case.
        EditorOnScreen screen (c.type);
        checkEverySliderDrivesAndFollowsItsParameter (screen, c.sliders);
    }
}

TEST (ModulationEditorsOnScreen, DraggingAGraphSetsBothOfItsParameters)
{
    // One row per graph, not per effect: the ring modulator and the reverb each have two. The
    // function picks the graph out of the opened editor, xIndex is the parameter the horizontal
    // position sets and yIndex the vertical one.
    struct Case
    {
        int type;
        std::function<juce::Component& (juce::Component&)> graph;
        int xIndex, yIndex;
    };

    // The lambdas spell out their return type because a deduced one would drop the reference and
    // try to copy a Component, which cannot be copied.
    const Case cases[] {
        { TREMOLO_TYPE, [] (juce::Component& e) -> juce::Component& { return dynamic_cast<TremoloUI&> (e).getGraph(); },
          TremoloProcessor::freqIndex, TremoloProcessor::depthIndex },
        { VIBRATO_TYPE, [] (juce::Component& e) -> juce::Component& { return dynamic_cast<VibratoUI&> (e).getGraph(); },
          VibratoProcessor::freqIndex, VibratoProcessor::depthIndex },
        { RING_MOD_TYPE, [] (juce::Component& e) -> juce::Component& { return dynamic_cast<RingModUI&> (e).getScope(); },
          RingModProcessor::freqIndex, RingModProcessor::mixIndex },
        { RING_MOD_TYPE, [] (juce::Component& e) -> juce::Component& { return dynamic_cast<RingModUI&> (e).getWaveform(); },
          RingModProcessor::freqIndex, RingModProcessor::mixIndex },
        { REVERB_TYPE, [] (juce::Component& e) -> juce::Component& { return dynamic_cast<Reverb_Editor&> (e).getWaveGraph(); },
          ReverbProcessor::lfoFreqIndex, ReverbProcessor::lfoAmpIndex },
        { REVERB_TYPE, [] (juce::Component& e) -> juce::Component& { return dynamic_cast<Reverb_Editor&> (e).getFilterGraph(); },
          ReverbProcessor::filterFreqIndex, ReverbProcessor::filterResIndex },
    };

    for (const auto& c : cases)
    {
        // The type alone would not tell the reverb's two graphs apart, so the trace names the
        // parameter indices as well.
        SCOPED_TRACE (juce::String (c.type) + ": " + juce::String (c.xIndex) + ", " + juce::String (c.yIndex));
        EditorOnScreen screen (c.type);
        auto& graph = c.graph (*screen.editor);

        // Away from the corner selectors, which a press would open instead. A rate on a beat
        // grid lands on the nearest grid value.
        dragThroughPeer (graph, at (graph, 0.2f, 0.8f), at (graph, 0.6f, 0.35f));
        // The drag ends at 0.6 of the width and 0.35 of the height. Pixels count downwards and
        // values upwards, so the vertical parameter is expected at 1 - 0.35 = 0.65. The horizontal
        // tolerance is twice as wide because a rate may snap to a neighbouring grid value.
        EXPECT_NEAR (screen.param (c.xIndex).getValue(), 0.6f, 0.1f);
        EXPECT_NEAR (screen.param (c.yIndex).getValue(), 0.65f, 0.05f);
        // After the release the gesture must be closed as well; one left open would tell the host
        // that the user still holds the control.
        EXPECT_FALSE (screen.param (c.xIndex).isGesturing());
    }
}

TEST (ModulationEditorsOnScreen, TheTremolosGraphDrawsTheWaveAtTheDepthItShows)
{
    EditorOnScreen screen (TREMOLO_TYPE);
    auto& graph = screen.view<TremoloUI>().getGraph();
    // The markers are drawn over the wave and move with the depth, so they would add rows of their
    // own to the count below.
    graph.showIndicators = false;
    const auto background = graph.findColour (StyleSheet::deepBackgroundColourId);

    // The drawn wave's height follows "Depth": a deeper tremolo paints a taller curve.
    const auto paintedRows = [&] (float depth)
    {
        // The depth is given in the parameter's own units, not as 0 to 1. Messages are pumped
        // before the picture is taken so that the graph has a chance to take up the new value and
        // repaint.
        screen.param (TremoloProcessor::depthIndex).setParamValue (depth);
        pumpMessages (120);
        const auto picture = screen.pictureOf (graph);
        int rows = 0;
        // Looks at the picture one row at a time and counts a row once, however many of its pixels
        // differ, so the sum measures the height of the curve and not the length of its line. 20
        // pixels are left out at either side: a picture 425 wide is searched from 20 up to 405.
        for (int y = 0; y < picture.getHeight(); ++y)
            rows += pixelsUnlike (picture, { 20, y, picture.getWidth() - 40, 1 }, background, 40) > 0 ? 1 : 0;
        return rows;
    };

    const auto shallow = paintedRows (10.0f);
    const auto deep = paintedRows (90.0f);
    // The margin of 40 rows keeps a small change, such as a slightly thicker line, from passing as
    // a deeper wave.
    EXPECT_GT (deep, shallow + 40);
}

TEST (ModulationEditorsOnScreen, TheRingModulatorsSwitchesDriveTheirStagesAndFollowThem)
{
    EditorOnScreen screen (RING_MOD_TYPE);
    auto& ui = screen.view<RingModUI>();
    using R = RingModProcessor;

    // Ties a stage's switch to its enable parameter and to one knob of that stage, which stands
    // for the stage's knobs in the checks.
    struct Case { juce::TextButton& button; int enable; int knob; };
    const Case cases[] { { ui.getFlangerButton(), R::flangerEnableIndex, R::flangerFeedbackIndex },
                         { ui.getChorusButton(), R::chorusEnableIndex, R::chorusDepthIndex },
                         { ui.getStereoButton(), R::stereoEnableIndex, R::stereoWidthIndex } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.button.getButtonText());
        auto* knob = ui.getSlider (c.knob);
        // The stage has to start switched off, or the click below would switch it off and the
        // expectations would be reversed.
        ASSERT_FALSE (c.button.getToggleState());

        // The knobs take up their stage's state on the views' next refresh.
        EXPECT_TRUE (pumpUntil ([knob] { return ! knob->isEnabled(); }));

        // Taken before the click, so that the later comparison shows that the switch looks
        // different on screen and not merely that its state changed.
        const auto off = screen.pictureOf (c.button);
        clickThroughPeer (c.button);
        // Read straight after the click without waiting: the switch has to set its parameter while
        // the click is handled. The knob, in contrast, is given time to follow.
        EXPECT_EQ (screen.param (c.enable).getParamValue(), 1.0f);
        EXPECT_TRUE (pumpUntil ([knob] { return knob->isEnabled(); }));
        EXPECT_GT (differingPixels (off, screen.pictureOf (c.button)), 20);

        // Switched off elsewhere (the host, a MIDI control): the switch and the knobs follow.
        screen.param (c.enable).setValueNotifyingHost (0.0f);
        EXPECT_TRUE (pumpUntil ([&] { return ! c.button.getToggleState() && ! knob->isEnabled(); }));
    }
}

TEST (ModulationEditorsOnScreen, TheCircleScopeWindsTheRingModulatorsSignalRoundItsCentre)
{
    EditorOnScreen screen (RING_MOD_TYPE);
    auto& scope = screen.view<RingModUI>().getScope();
    // The scope doubles as the pad for frequency and mix; its markers would otherwise count as
    // part of the trail.
    scope.showIndicators = false;
    const auto background = scope.findColour (StyleSheet::deepBackgroundColourId);

    // Silence feeds the queue with zeros only: the trail stays at the centre.
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    const auto run = [&] (float level)
    {
        // 20 blocks of 512 samples make 10240. The scope is repainted after every fourth one, at b
        // = 3, 7, 11, 15 and 19, so that it draws while the signal is still arriving.
        for (int b = 0; b < 20; ++b)
        {
            // The phase counts on across blocks through b * 512 + i, so the sine has no jump at a
            // block's edge. Both channels get the same signal, and a level of 0 turns it into
            // silence.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    block.setSample (c, i, level * std::sin ((float) (b * 512 + i) * 0.05f));
            screen.processor->processBlock (block, midi);
            if (b % 4 == 3)
            {
                scope.repaint();
                pumpMessages (30);
            }
        }
    };

    run (0.0f);
    const auto quiet = screen.pictureOf (scope);
    const auto centre = quiet.getBounds().getCentre();
    // Counts the differing pixels of the whole picture and takes off those in a square round the
    // centre. With a scope of 413 by 387, r is 387 / 8 = 48 and the square is 96 wide, so a trail
    // resting at the centre adds next to nothing.
    const auto ring = [&] (const juce::Image& picture)
    {
        // Pixels away from the centre: the trail's reach.
        const auto r = juce::jmin (picture.getWidth(), picture.getHeight()) / 8;
        return pixelsUnlike (picture, picture.getBounds(), background, 40)
               - pixelsUnlike (picture, juce::Rectangle<int> (2 * r, 2 * r).withCentre (centre), background, 40);
    };
    // Whatever the scope draws outside the square even in silence is in this count too, so
    // comparing against it leaves only what the signal adds.
    const auto quietReach = ring (quiet);

    run (1.0f);
    EXPECT_GT (ring (screen.pictureOf (scope)), quietReach + 200);
}

TEST (ModulationEditorsOnScreen, TheRingModulatorsPadShowsItsHandleWholeWhenPulledToItsEdge)
{
    EditorOnScreen screen (RING_MOD_TYPE);
    auto& pad = screen.view<RingModUI>().getScope();

    // The handle's pixels: the pad's picture with its markers against the same without.
    const auto handlePixels = [&]
    {
        // The markers cannot be asked for their size, so they are measured by taking them away:
        // one picture with them, one without, and the number of pixels that differ. The flag is
        // set back afterwards, because the drag and the next measurement need the pad with its
        // markers.
        const auto with = screen.pictureOf (pad);
        pad.showIndicators = false;
        pad.repaint();
        const auto without = screen.pictureOf (pad);
        pad.showIndicators = true;
        pad.repaint();
        return differingPixels (with, without);
    };

    // A drag that ends where it starts is a plain press. It puts the handle well inside the pad,
    // where no edge can cut it off, and so gives the size to compare with.
    dragThroughPeer (pad, at (pad, 0.3f, 0.5f), at (pad, 0.3f, 0.5f));
    const auto inTheMiddle = handlePixels();
    // Without this guard a handle that is not drawn at all would pass the last check, since 0 is
    // at least nine tenths of 0.
    ASSERT_GT (inTheMiddle, 40);

    // Pulled past the top edge: "Mix" at its full, the handle whole at the edge.
    passDoubleClickTime();
    // -0.3 lies above the pad, so the pointer leaves it during the drag and the value has to be
    // held at 1 instead of running past it.
    dragThroughPeer (pad, at (pad, 0.3f, 0.5f), at (pad, 0.3f, -0.3f));
    EXPECT_FLOAT_EQ (screen.param (RingModProcessor::mixIndex).getValue(), 1.0f);
    // A tenth may be lost to differences in how the edges are smoothed. A handle centred on the
    // edge and clipped there would lose about half its pixels and fail.
    EXPECT_GE (handlePixels(), inTheMiddle * 9 / 10);
}

TEST (ModulationEditorsOnScreen, SwitchingTheReverbsFilterOffDisablesBothGraphs)
{
    EditorOnScreen screen (REVERB_TYPE);
    auto& ui = screen.view<Reverb_Editor>();
    auto& enable = screen.param (ReverbProcessor::filterEnabledIndex);
    // The filter must be on at the start, as the click below is expected to switch it off.
    ASSERT_EQ (enable.getParamValue(), 1.0f);
    EXPECT_TRUE (ui.getFilterGraph().isEnabled());

    clickThroughPeer (ui.getFilterButton());
    EXPECT_EQ (enable.getParamValue(), 0.0f);
    EXPECT_FALSE (ui.getFilterGraph().isEnabled());
    EXPECT_FALSE (ui.getWaveGraph().isEnabled());

    // Switched on by the host: both graphs come back.
    enable.setValueNotifyingHost (1.0f);
    pumpMessages (40);
    EXPECT_TRUE (ui.getFilterGraph().isEnabled());
    EXPECT_TRUE (ui.getWaveGraph().isEnabled());
}

TEST (ModulationEditorsOnScreen, TheStereoizersGoniometerShowsItsOutput)
{
    EditorOnScreen screen (STEREOIZER_TYPE);
    auto& scope = screen.view<StereoizerUI>().getGoniometer();
    scope.showIndicators = false;
    const auto background = scope.findColour (StyleSheet::deepBackgroundColourId);
    // In the editor's own layout the knobs begin at 164 and the goniometer at 4, so they start at
    // 160 in the goniometer's coordinates. A strip of 140 stays 20 pixels clear of them.
    const auto top = juce::Rectangle<int> (0, 0, scope.getWidth(), 140);   // above the knobs
    const auto empty = pixelsUnlike (screen.pictureOf (scope), top, background, 40);

    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    // A fixed seed gives the same noise on each run, so the pixel count does not change by chance.
    juce::Random noise (7);
    for (int b = 0; b < 40; ++b)
    {
        // The two channels draw separate values between -0.5 and 0.5. Being unrelated, they spread
        // the points over an area; equal channels would fall on a single line.
        for (int i = 0; i < 512; ++i)
            block.setSample (0, i, noise.nextFloat() - 0.5f), block.setSample (1, i, noise.nextFloat() - 0.5f);
        screen.processor->processBlock (block, midi);
        // Repaints after every fifth block, eight times in the 40 blocks, so that the scope takes
        // up the output as it comes.
        if (b % 5 == 4)
        {
            scope.repaint();
            pumpMessages (30);
        }
    }

    EXPECT_GT (pixelsUnlike (screen.pictureOf (scope), top, background, 40), empty + 100);
}

} // namespace modulationEditorsWindowTest
