// The editors of the glitch machine, the stutter and the grain effect on a real screen (the
// program runs under Xvfb): mouse gestures go through the window's peer, and what the editors
// show is read back from the window's pixels.

#include "effects/EffectEditorTestSupport.h"

#include "effects/rhythm/views/GlitchMachineUI.h"
#include "effects/rhythm/GlitchProcessor.h"
#include "effects/rhythm/GrainProcessor.h"
#include "effects/rhythm/views/GrainUI.h"
#include "effects/rhythm/StutterProcessor.h"
#include "effects/rhythm/views/StutterUI.h"
#include "framework/InternalPluginType.h"

namespace rhythmEditorsWindowTest
{
using namespace editortest;

namespace
{
    /** The factory builds no grain effect: it is made directly. */
    std::unique_ptr<InternalPlugin> build (int type)
    {
        if (type == GRAIN_TYPE)
            return std::make_unique<GrainProcessor>();
        return InternalPlugin::CreatePluginInstance (type);
    }
}

TEST (RhythmEditorsOnScreen, EverySliderDrivesItsParameterAndFollowsIt)
{
    struct Case { int type; int sliders; };
    // Glitch machine: 8 knobs, the LFO's 3 and the filter's 2 sliders, 2 faders, 4 envelope
    // knobs. Stutter: 6 knobs and 2 faders. Grain: 6 knobs.
    const Case cases[] { { GLITCH_MACHINE_TYPE, 19 }, { STUTTER_TYPE, 8 }, { GRAIN_TYPE, 6 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        EditorOnScreen screen (build (c.type));
        checkEverySliderDrivesAndFollowsItsParameter (screen, c.sliders);
    }
}

TEST (RhythmEditorsOnScreen, DrawingAcrossTheStepsSetsTheGlitchChances)
{
    EditorOnScreen screen (GLITCH_MACHINE_TYPE);
    auto& glitch = dynamic_cast<GlitchProcessor&> (*screen.processor);
    auto& steps = screen.view<GlitchMachineUI>().getSequenceView();
    const auto before = screen.pictureOf (steps);

    // From step 2 at three quarters height to step 12 at a quarter.
    dragThroughPeer (steps, at (steps, 2.5f / 16.0f, 0.25f), at (steps, 12.5f / 16.0f, 0.75f));
    EXPECT_NEAR (glitch.getSequencer().getProbability (2), 0.75f, 0.02f);
    EXPECT_NEAR (glitch.getSequencer().getProbability (12), 0.25f, 0.02f);
    EXPECT_EQ (glitch.getSequencer().getProbability (14), 0.0f);
    EXPECT_GT (differingPixels (before, screen.pictureOf (steps)), 100);

    // Dragging the LFO's graph sets its rate and amount.
    auto& lfo = screen.view<GlitchMachineUI>().getLfoGraph();
    dragThroughPeer (lfo, at (lfo, 0.2f, 0.8f), at (lfo, 0.5f, 0.3f));
    EXPECT_NEAR (screen.param (GlitchProcessor::lfoFreqIndex).getValue(), 0.5f, 0.05f);
    EXPECT_NEAR (screen.param (GlitchProcessor::lfoAmpIndex).getValue(), 0.7f, 0.05f);
}

TEST (RhythmEditorsOnScreen, APressInTheMeasureViewTriggersAndPicksTheGrain)
{
    struct Case { int type; bool live; bool stillOnAfterRelease; };
    // The stutter's press latches unless "Live" is on; the grain effect's is always momentary.
    const Case cases[] { { STUTTER_TYPE, false, true }, { STUTTER_TYPE, true, false }, { GRAIN_TYPE, false, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + (c.live ? " live" : ""));
        EditorOnScreen screen (build (c.type));
        auto& view = c.type == STUTTER_TYPE ? screen.view<StutterUI>().getMeasureView() : screen.view<GrainUI>().getMeasureView();
        auto& trigger = screen.param (0);
        trigger.setParamValue (0.0f);
        screen.processor->liveParam.setParamValue (c.live ? 1.0f : 0.0f);

        // A press at three quarters across, a quarter down: position 0.75, length 0.75 (on its
        // beat grid).
        const auto spot = at (view, 0.75f, 0.25f);
        sendMouse (view, spot, {});
        sendMouse (view, spot, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
        EXPECT_EQ (trigger.getParamValue(), 1.0f);
        EXPECT_NEAR (screen.param (6).getValue(), 0.75f, 0.01f);
        EXPECT_NEAR (screen.param (2).getValue(), 0.75f, 0.06f);

        sendMouse (view, spot, {});
        pumpMessages (20);
        EXPECT_EQ (trigger.getParamValue(), c.stillOnAfterRelease ? 1.0f : 0.0f);
        EXPECT_FALSE (screen.param (6).isGesturing());
    }
}

TEST (RhythmEditorsOnScreen, TheGateAndDynamicsSwitchesSetTheOptions)
{
    for (auto type : { STUTTER_TYPE, GRAIN_TYPE })
    {
        SCOPED_TRACE (type);
        EditorOnScreen screen (build (type));
        juce::TextButton* gate;
        juce::TextButton* dynamics;
        if (type == STUTTER_TYPE)
            gate = &screen.view<StutterUI>().getGateButton(), dynamics = &screen.view<StutterUI>().getDynamicsButton();
        else
            gate = &screen.view<GrainUI>().getGateButton(), dynamics = &screen.view<GrainUI>().getDynamicsButton();

        const auto gateOn = [&screen, type]
        {
            return type == STUTTER_TYPE ? dynamic_cast<StutterProcessor&> (*screen.processor).getGateOption()
                                        : dynamic_cast<GrainProcessor&> (*screen.processor).getGateOption();
        };
        const auto dynamicsOn = [&screen, type]
        {
            return type == STUTTER_TYPE ? dynamic_cast<StutterProcessor&> (*screen.processor).getDynamicsOption()
                                        : dynamic_cast<GrainProcessor&> (*screen.processor).getDynamicsOption();
        };

        clickThroughPeer (*gate);
        EXPECT_TRUE (gateOn());
        EXPECT_FALSE (dynamicsOn());
        clickThroughPeer (*dynamics);
        EXPECT_TRUE (dynamicsOn());
        clickThroughPeer (*gate);
        EXPECT_FALSE (gateOn());
    }
}

} // namespace rhythmEditorsWindowTest
