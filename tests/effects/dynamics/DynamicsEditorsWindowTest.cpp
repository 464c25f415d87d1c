// The dynamics effects' editors in their real windows (the program runs under Xvfb): the
// mouse reaches them through the window's peer, as a user's would, and what they show is
// read back by pixels. The other way round, a host's or a preset's change shows in them.

#include "effects/dynamics/BitCrusherUI.h"
#include "effects/dynamics/CompressorUI.h"
#include "effects/dynamics/EnvFollowerUI.h"
#include "ui/editor/AP_Editor.h"

#include "dsp/FFTTestSupport.h"
#include "support/PeerInput.h"
#include "ui/style/WidgetTestSupport.h"

namespace dynamicsEditorsWindowTest
{
using namespace lumenara::test;

namespace
{
    template <typename View>
    struct EditorWindow
    {
        explicit EditorWindow (InternalPlugin& p)
        {
            juce::SharedResourcePointer<MySharedData> shared;
            shared->getSettingsFor (p.getName()).removeAllProperties (nullptr);
            p.settingsTree.removeAllProperties (nullptr);

            editor.reset (dynamic_cast<AP_Editor*> (p.createEditor()));
            editor->setTopLeftPosition (60, 60);
            editor->addToDesktop (0);
            editor->setVisible (true);
            pumpUntil ([this] { return editor->isShowing(); }, 10000);
            pumpMessages (100);
        }

        ~EditorWindow()
        {
            PeerInput (*editor).leave();
            editor->removeFromDesktop();
        }

        View& view() { return *dynamic_cast<View*> (editor->getNativeUI()); }

        std::unique_ptr<AP_Editor> editor;
    };

    juce::Image shown (juce::Component& c)
    {
        pumpMessages (80);
        return snapshot (c);
    }

    MidiParam& param (InternalPlugin& p, int index) { return *p.getControlParameter (index); }

    juce::Point<float> centreOf (juce::Component& c) { return c.getLocalBounds().getCentre().toFloat(); }

    /** The default style and the shared test transport, set before a fixture's processor
        and editor window are built. */
    struct StyledScreen : ::testing::Test
    {
        const bool styled = [] { defaultStyle(); return true; }();
        ffttest::SharedTransport transport;
    };

    struct CompressorEditorOnScreen : StyledScreen
    {
        CompressorProcessor comp;
        const bool prepared = [this] { comp.prepareToPlay (44100.0, 512); return true; }();
        EditorWindow<CompressorUI> window { comp };
    };

    struct EnvelopeFollowerEditorOnScreen : StyledScreen
    {
        EnvFollowerProcessor follower;
        EditorWindow<EnvFollowerUI> window { follower };
    };

    struct BitCrusherEditorOnScreen : StyledScreen
    {
        BitCrusherProcessor crusher;
        const bool prepared = [this] { crusher.prepareToPlay (44100.0, 512); return true; }();
        EditorWindow<BitCrusherUI> window { crusher };
    };

    /** The row, within a column, whose brightness is the highest: where a line is drawn. */
    int brightestRow (const juce::Image& image, int x, int fromY, int toY)
    {
        auto best = fromY;
        for (int y = fromY; y < toY; ++y)
            if (image.getPixelAt (x, y).getBrightness() > image.getPixelAt (x, best).getBrightness())
                best = y;
        return best;
    }
}

TEST_F (CompressorEditorOnScreen, TheMouseSetsThresholdRatioAndModeAndTheHostMovesTheLine)
{
    auto& editor = window.view();
    auto& history = editor.getHistoryGraph();
    auto& threshold = param (comp, CompressorProcessor::thresholdIndex);

    // The threshold line of the history, dragged to -30 dB.
    PeerInput (history).drag ({ 300.0f, history.getThresholdY() }, { 300.0f, history.get_Y_for_dB (-30.0f) });
    EXPECT_NEAR (threshold.getParamValue(), -30.0f, 0.6f);

    // The wheel on the "Ratio" knob.
    auto& ratioKnob = *editor.getKnob (CompressorProcessor::ratioIndex);
    const auto ratioBefore = param (comp, CompressorProcessor::ratioIndex).getValue();
    PeerInput (ratioKnob).wheel (centreOf (ratioKnob), 0.1f);
    EXPECT_GT (param (comp, CompressorProcessor::ratioIndex).getValue(), ratioBefore);

    // The response view: its curve takes a press, its mode buttons a click.
    PeerInput (editor.getResponseButton()).click (centreOf (editor.getResponseButton()));
    ASSERT_TRUE (editor.getResponseGraph().isVisible());
    auto& curve = editor.getResponseGraph();
    PeerInput (curve).click ({ (float) curve.getWidth() - 1.0f, curve.get_Y_for_db (-12.0f) });
    EXPECT_NEAR (threshold.getParamValue(), -12.0f, 0.6f);
    EXPECT_NEAR (param (comp, CompressorProcessor::ratioIndex).getValue(), 1.0f, 0.01f);

    PeerInput (editor.getExpandButton()).click (centreOf (editor.getExpandButton()));
    EXPECT_EQ (comp.getMode(), 2);
    PeerInput (editor.getUpButton()).click (centreOf (editor.getUpButton()));
    EXPECT_EQ (comp.getMode(), 3);

    // The host sets the threshold: the history's line moves there, the brightest row around.
    threshold.setParamValue (-40.0f);
    const auto image = shown (history);
    const auto line = (int) history.get_Y_for_dB (-40.0f);
    EXPECT_NEAR (brightestRow (image, 300, line - 8, line + 8), line, 1);
}

TEST_F (CompressorEditorOnScreen, TheViewsTitleAndTheLowestScaleLabelShowWhole)
{
    auto& editor = window.view();
    auto& history = editor.getHistoryGraph();
    const auto picture = shown (*window.editor);
    const auto origin = window.editor->getLocalPoint (&editor, juce::Point<int>());

    // The columns and rows of an area that hold light text on the dark panels.
    const auto inkIn = [&picture] (juce::Rectangle<int> area)
    {
        juce::Rectangle<int> found;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (picture.getPixelAt (x, y).getBrightness() > 0.5f)
                    found = found.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : found.getUnion ({ x, y, 1, 1 });
        return found;
    };

    // "VIEWS", over the view buttons: all of it left of the history graph, which covers
    // whatever of the panel lies under it.
    const auto buttons = editor.getResponseButton().getBounds() + origin;
    const auto graphLeft = history.getX() + origin.x;
    const auto title = inkIn ({ origin.x, buttons.getY() - 20, graphLeft - origin.x, 12 });
    ASSERT_FALSE (title.isEmpty());
    EXPECT_LE (title.getRight(), graphLeft - 2) << title.toString();
    EXPECT_GT (title.getWidth(), 20);

    // "60", the lowest level's label at the graph's bottom left: whole above the graph's edge.
    const auto graph = history.getBounds() + origin;
    const auto sixty = inkIn ({ graph.getX(), graph.getBottom() - 22, 20, 22 });
    ASSERT_FALSE (sixty.isEmpty());
    EXPECT_LE (sixty.getBottom(), graph.getBottom() - 2) << sixty.toString();
    EXPECT_GE (sixty.getHeight(), 4) << sixty.toString();
}

TEST_F (EnvelopeFollowerEditorOnScreen, ItsKnobsTakeTheMouseAndFollowTheHost)
{
    auto& editor = window.view();

    auto& thresholdKnob = editor.getKnob (EnvFollowerProcessor::thresholdIndex);
    PeerInput (thresholdKnob).wheel (centreOf (thresholdKnob), 0.1f);
    EXPECT_GT (param (follower, EnvFollowerProcessor::thresholdIndex).getParamValue(), -40.0f);

    // A knob's travel is 300 pixels: 30 up is a tenth of it.
    auto& release = editor.getKnob (EnvFollowerProcessor::releaseIndex);
    auto& releaseParam = param (follower, EnvFollowerProcessor::releaseIndex);
    const auto releaseBefore = releaseParam.getValue();
    PeerInput (release).drag (centreOf (release), centreOf (release).translated (0.0f, -30.0f));
    EXPECT_NEAR (releaseParam.getValue(), releaseBefore + 0.1f, 0.01f);

    auto& sustain = editor.getKnob (EnvFollowerProcessor::sustainIndex);
    const auto was = shown (sustain);
    param (follower, EnvFollowerProcessor::sustainIndex).setParamValue (100.0f);
    const auto now = shown (sustain);
    int differing = 0;
    for (int y = 0; y < now.getHeight(); ++y)
        for (int x = 0; x < now.getWidth(); ++x)
            differing += now.getPixelAt (x, y) != was.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 50);
}

TEST_F (BitCrusherEditorOnScreen, ThePadTheSwitchAndTheKnobsDriveItsParameters)
{
    auto& editor = window.view();
    using Index = BitCrusherProcessor::ParameterIndex;

    // The goniometer is the pad of "Bits" (across) and "Rate Redux" (up).
    // (Both take whole numbers: the middle of the pad is 16 bits and a hold of 10 samples.)
    auto& pad = editor.getGoniometer();
    PeerInput (pad).drag ({ 10.0f, 270.0f }, { 0.5f * (float) pad.getWidth(), 0.5f * (float) pad.getHeight() });
    EXPECT_NEAR (param (crusher, Index::bitsIndex).getParamValue(), 16.0f, 1.0f);
    EXPECT_NEAR (param (crusher, Index::rateReductionIndex).getParamValue(), 10.0f, 1.0f);

    auto& noise = editor.getNoiseButton();
    PeerInput (noise).click (centreOf (noise));
    EXPECT_EQ (param (crusher, Index::noiseModeIndex).getParamValue(), 0.0f);

    auto& spread = editor.getKnob (Index::spreadIndex);
    PeerInput (spread).doubleClick (centreOf (spread));
    EXPECT_NEAR (param (crusher, Index::spreadIndex).getParamValue(), 100.0f, 0.5f);

    // The host sets "Noise Mode" back: the switch lights again.
    const auto off = shown (noise);
    param (crusher, Index::noiseModeIndex).setParamValue (1.0f);
    ASSERT_TRUE (pumpUntil ([&noise] { return noise.getToggleState(); }));
    const auto on = shown (noise);
    int differing = 0;
    for (int y = 0; y < on.getHeight(); ++y)
        for (int x = 0; x < on.getWidth(); ++x)
            differing += on.getPixelAt (x, y) != off.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 20);
}

TEST_F (CompressorEditorOnScreen, TheKeptBackdropOverlayAndCurveAreDrawnAnewOnResizeAndWhenTheCurveMoves)
{
    auto& editor = window.view();
    editor.getResponseButton().setToggleState (true, juce::sendNotificationSync);
    auto& history = editor.getHistoryGraph();
    auto& curve = editor.getResponseGraph();

    shown (editor);
    const auto drawings = history.getBackdropDrawings(), overlayDrawings = history.getOverlayDrawings();
    for (int i = 0; i < 3; ++i)
        snapshot (editor);
    EXPECT_EQ (history.getBackdropDrawings(), drawings);
    EXPECT_EQ (history.getOverlayDrawings(), overlayDrawings);

    window.editor->setSize (window.editor->getWidth() * 5 / 4, window.editor->getHeight() * 5 / 4);
    shown (editor);
    EXPECT_GT (history.getBackdropDrawings(), drawings);
    EXPECT_GT (history.getOverlayDrawings(), overlayDrawings);
    EXPECT_EQ (history.getBackdrop().getBounds(), history.getLocalBounds());
    EXPECT_EQ (history.getOverlay().getBounds(), history.getLocalBounds());
    ASSERT_TRUE (curve.isShowing());
    EXPECT_EQ (curve.getGroundPicture().getBounds(), curve.getLocalBounds());

    // The curve lies in the kept ground: a new threshold draws it anew, where the curve bends.
    const auto curveRow = [&curve] (float dB)
    {
        const auto x = (int) curve.get_X_for_db (dB);
        return brightestRow (curve.getGroundPicture(), x, 0, curve.getHeight());
    };
    auto& threshold = param (comp, CompressorProcessor::thresholdIndex);
    threshold.updateValue (threshold.to0to1 (-40.0f), true, 0.0);
    shown (editor);
    const auto bentAt40 = curveRow (-10.0f);
    threshold.updateValue (threshold.to0to1 (-6.0f), true, 0.0);
    shown (editor);
    EXPECT_LT (curveRow (-10.0f), bentAt40 - 5);   // above -6 dB nothing is reduced at -10 dB
    EXPECT_NEAR ((float) curveRow (-10.0f), curve.get_Y_for_db (-10.0f), 5.0f);
}

} // namespace dynamicsEditorsWindowTest
