// The equalisers' editors in their real windows (the program runs under Xvfb): the mouse
// reaches them through the window's peer, as a user's would, and what they show is read back
// by pixels. The other way round, a host's or a preset's change shows in them.

#include "dsp/views/GraphicEQUI.h"
#include "dsp/views/MultiBandEQ_UI.h"
#include "dsp/views/OmbrelEditor.h"
#include "ui/editor/AP_Editor.h"

#include "FFTTestSupport.h"
#include "support/PeerInput.h"
#include "ui/style/WidgetTestSupport.h"

namespace equaliserEditorsWindowTest
{
using namespace lumenara::test;

namespace
{
    /** A processor's editor window on the screen, at its default size, for the test. */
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
            juce::PopupMenu::dismissAllActiveMenus();
            PeerInput (*editor).leave();
            editor->removeFromDesktop();
        }

        View& view() { return *dynamic_cast<View*> (editor->getNativeUI()); }

        std::unique_ptr<AP_Editor> editor;
    };

    /** Paints pending repaints, then reads the component's picture. */
    juce::Image shown (juce::Component& c)
    {
        pumpMessages (80);
        return snapshot (c);
    }

    bool hueNear (juce::Colour actual, juce::Colour expected)
    {
        const auto d = std::abs (actual.getHue() - expected.getHue());
        return juce::jmin (d, 1.0f - d) < 0.06f && actual.getSaturation() > 0.25f;
    }

    MidiParam& param (InternalPlugin& p, int index) { return *p.getControlParameter (index); }

    /** A processor (eq) with its editor's window on the screen, in the default style and the
        shared test transport; prepared to play at 44.1 kHz first when preparedFirst. */
    template <typename Processor, typename View, bool preparedFirst>
    struct EditorOnScreen : ::testing::Test
    {
        const bool styled = [] { defaultStyle(); return true; }();
        ffttest::SharedTransport transport;
        Processor eq;
        const bool prepared = [this] { if (preparedFirst) eq.prepareToPlay (44100.0, 512); return preparedFirst; }();
        EditorWindow<View> window { eq };
    };

    struct ParametricEditorOnScreen : EditorOnScreen<OmbrelEQAP, OmbrelEditor, true> {};
    struct GraphicEditorOnScreen : EditorOnScreen<GraphicEQProcessor, GraphicEQUI, false> {};
    struct FourBandEditorOnScreen : EditorOnScreen<MultiBandEQProcessor, MultiBandEQ_UI, false> {};
}

TEST_F (ParametricEditorOnScreen, TheMouseDrivesBandsAndTheHostMovesTheHandles)
{
    auto& editor = window.view();
    auto& graph = editor.getGraph();
    PeerInput mouse (graph);

    // Band 3's handle dragged to 3 kHz: the band follows, and the graph draws it there.
    const auto from = graph.getFilterXY (2, false);
    const juce::Point<float> to { graph.getXforF (3000.0f), from.y - 0.25f * (float) graph.getHeight() };
    mouse.drag (from, to);
    EXPECT_EQ (eq.getFocusedBand(), 2);
    EXPECT_NEAR (param (eq, OmbrelEQAP::freqIndex (2)).getParamValue(), 3000.0f, 20.0f);
    EXPECT_NEAR (param (eq, OmbrelEQAP::gainIndex (2)).getParamValue(), 15.0f, 0.5f);
    EXPECT_EQ (editor.getBandControls().getFreqSlider().getMidiParam(), &param (eq, OmbrelEQAP::freqIndex (2)));

    const auto handle = graph.getFilterXY (2, false);
    EXPECT_TRUE (hueNear (shown (graph).getPixelAt ((int) handle.x, (int) handle.y), eq.getBand (2).colour));

    // A double-click on empty space brings band 5 in there.
    const juce::Point<float> empty { graph.getXforF (6000.0f), graph.getYforGain (-12.0f) };
    mouse.doubleClick (empty);
    EXPECT_TRUE (eq.getBand (4).set.load());
    EXPECT_NEAR (param (eq, OmbrelEQAP::freqIndex (4)).getParamValue(), 6000.0f, 40.0f);
    EXPECT_NEAR (param (eq, OmbrelEQAP::gainIndex (4)).getParamValue(), -12.0f, 0.5f);
    EXPECT_EQ (eq.getFocusedBand(), 4);

    // A right-click on a handle opens that band's menu.
    mouse.click (graph.getFilterXY (0, false), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (eq.getFocusedBand(), 0);
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    pumpMessages (50);

    // The wheel turns the mix knob.
    auto& mix = editor.getMixSlider();
    PeerInput (mix).wheel (mix.getLocalBounds().getCentre().toFloat(), -0.2f);
    EXPECT_LT (param (eq, OmbrelEQAP::mixIndex).getValue(), 1.0f);

    // The host sets the edited band to -18 dB: its handle goes there.
    eq.focusBand (2);
    pumpMessages (50);
    param (eq, OmbrelEQAP::gainIndex (2)).setParamValue (-18.0f);
    const auto moved = graph.getFilterXY (2, false);
    EXPECT_NEAR (moved.y, graph.getYforGain (-18.0f), 0.5f);
    EXPECT_TRUE (hueNear (shown (graph).getPixelAt ((int) moved.x, (int) moved.y), eq.getBand (2).colour));

    // A preset that takes band 1 out of use takes its handle away; the picker follows a band
    // the host focuses.
    juce::ValueTree scene ("scene");
    for (int k = 1; k < 4; ++k)
        scene.setProperty ("set" + juce::String (k), true, nullptr).setProperty ("enabled" + juce::String (k), true, nullptr);
    const auto band1 = graph.getFilterXY (0, false);
    eq.loadScene (scene);
    EXPECT_FALSE (hueNear (shown (graph).getPixelAt ((int) band1.x, (int) band1.y), eq.getBand (0).colour));

    eq.focusBand (3);
    ASSERT_TRUE (pumpUntil ([&] { return editor.getBandControls().getFreqSlider().getMidiParam() == &param (eq, OmbrelEQAP::freqIndex (3)); }));
    EXPECT_EQ (graph.getFocusedFilter(), 3);
}

TEST_F (ParametricEditorOnScreen, TheKeptFrameWithItsGridIsDrawnAnewWhenTheWindowResizesAndOnlyThen)
{
    auto& graph = window.view().getGraph();

    // The 1 kHz grid line stands out from the ground beside it, low in the graph where
    // neither the flat response nor a level line runs.
    const auto gridContrast = [&graph] (const juce::Image& image)
    {
        const auto x = (int) graph.getXforF (1000.0f), y = (int) (0.8f * (float) image.getHeight());
        return image.getPixelAt (x, y).getBrightness() - image.getPixelAt (x + 4, y).getBrightness();
    };

    auto image = shown (graph);
    EXPECT_GT (gridContrast (image), 0.02f);

    // Frames with nothing new copy the kept frame.
    const auto drawings = graph.getKeptFrameDrawings();
    for (int i = 0; i < 3; ++i)
        snapshot (graph);
    EXPECT_EQ (graph.getKeptFrameDrawings(), drawings);

    const auto oldSize = graph.getLocalBounds();
    window.editor->setSize (window.editor->getWidth() * 5 / 4, window.editor->getHeight() * 5 / 4);
    image = shown (graph);
    ASSERT_NE (graph.getLocalBounds(), oldSize);
    EXPECT_GT (graph.getKeptFrameDrawings(), drawings);
    EXPECT_EQ (image.getWidth(), graph.getWidth());
    EXPECT_GT (gridContrast (image), 0.02f);
}

TEST_F (ParametricEditorOnScreen, TheSpectraAreLaidIntoTheGraphsPicture)
{
    eq.enabledParam.setParamValue (1.0f);
    auto& graph = window.view().getGraph();

    // The columns around 1 kHz, compared with the silent graph's.
    const auto x = (int) graph.getXforF (1000.0f);
    const auto silent = shown (graph);
    const auto changeInColumn = [&]
    {
        const auto image = shown (graph);
        auto most = 0;
        for (int column = x - 4; column <= x + 4; ++column)
            for (int y = 0; y < image.getHeight(); ++y)
            {
                const auto a = image.getPixelAt (column, y), b = silent.getPixelAt (column, y);
                most = juce::jmax (most, std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()));
            }
        return most;
    };

    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    auto phase = 0.0;
    const auto feed = [&]
    {
        for (int i = 0; i < 512; ++i, phase += juce::MathConstants<double>::twoPi * 1000.0 / 44100.0)
            for (int c = 0; c < 2; ++c)
                block.setSample (c, i, 0.5f * (float) std::sin (phase));
        eq.processBlock (block, midi);
    };

    // A tone's spectrum rises over the graph: its line and trail come with the graph's own
    // picture, and the views paint nothing themselves.
    EXPECT_TRUE (pumpUntil ([&] { feed(); return changeInColumn() > 30; }, 5000));
    EXPECT_TRUE (graph.getInputView().laidByOwner);
    EXPECT_TRUE (graph.getOutputView().laidByOwner);
    EXPECT_FALSE (graph.getDifferenceView().isVisible());

    juce::Image alone (juce::Image::ARGB, graph.getWidth(), graph.getHeight(), true);
    {
        juce::Graphics g (alone);
        graph.getOutputView().paintEntireComponent (g, false);
    }
    for (int column = x - 4; column <= x + 4; ++column)
        for (int y = 0; y < alone.getHeight(); ++y)
            ASSERT_EQ (alone.getPixelAt (column, y).getAlpha(), 0) << column << "," << y;
}

TEST_F (GraphicEditorOnScreen, DrawingAcrossTheBarsSetsTheirGainsAndTheBarsFollowTheHost)
{
    auto& editor = window.view();
    PeerInput mouse (editor);

    // A stroke from the top left down to the bottom right, over the bars.
    const auto w = (float) editor.getWidth(), h = (float) editor.getHeight();
    mouse.drag ({ 10.0f, 1.0f }, { w - 10.0f, h - 1.0f }, 31);
    const auto gainOf = [this] (int band) { return param (eq, GraphicEQProcessor::firstBandIndex + band).getValue(); };
    EXPECT_GT (gainOf (0), 0.95f);
    EXPECT_LT (gainOf (30), 0.05f);
    EXPECT_GT (gainOf (5), gainOf (25));

    // The host sets band 10 to its top: its bar's outline reaches the top of the bar.
    param (eq, GraphicEQProcessor::firstBandIndex + 10).setParamValue (20.0f);
    auto& bar = editor.getBar (10);
    const auto image = shown (editor);
    const auto column = bar.getBounds().getCentreX();
    EXPECT_GT (image.getPixelAt (column, bar.getY()).getBrightness(), image.getPixelAt (column, bar.getY() - 2).getBrightness());
}

TEST_F (FourBandEditorOnScreen, KnobsTakeTheWheelDragsAndDoubleClicksAndFollowTheHost)
{
    auto& editor = window.view();

    auto& low = editor.getBandKnob (0);
    auto& hi = editor.getBandKnob (3);
    const auto before = param (eq, MultiBandEQProcessor::lowIndex).getValue();
    const auto knobAt = [] (VQ_Slider& knob) { return knob.getLocalBounds().getCentre().toFloat(); };

    PeerInput (low).wheel (knobAt (low), -0.1f);
    EXPECT_LT (param (eq, MultiBandEQProcessor::lowIndex).getValue(), before);

    PeerInput (hi).drag (knobAt (hi), knobAt (hi).translated (0.0f, 60.0f));
    EXPECT_NEAR (param (eq, MultiBandEQProcessor::hiIndex).getValue(), param (eq, MultiBandEQProcessor::hiIndex).getDefaultValue() - 0.2f, 0.01f);
    PeerInput (hi).doubleClick (knobAt (hi));
    EXPECT_NEAR (param (eq, MultiBandEQProcessor::hiIndex).getParamValue(), 0.0f, 0.01f);

    // The host moves "Mid": its knob's picture changes.
    auto& mid = editor.getBandKnob (1);
    const auto was = shown (mid);
    param (eq, MultiBandEQProcessor::midIndex).setParamValue (-40.0f);
    const auto now = shown (mid);
    int differing = 0;
    for (int y = 0; y < now.getHeight(); ++y)
        for (int x = 0; x < now.getWidth(); ++x)
            differing += now.getPixelAt (x, y) != was.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 50);
}

} // namespace equaliserEditorsWindowTest
