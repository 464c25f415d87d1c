// The equalisers' editors and their parts, driven as the mouse and the host drive them:
// the parametric response graph, its editor with the band strip and picker, the limiter
// panel, the graphic and four-band editors.

#include "dsp/views/GraphicEQUI.h"
#include "dsp/views/LimiterControl.h"
#include "dsp/views/MultiBandEQ_UI.h"
#include "dsp/views/OmbrelEditor.h"
#include "framework/globals.h"

#include "FFTTestSupport.h"
#include "support/MessagePump.h"
#include "ui/style/WidgetTestSupport.h"

namespace equaliserEditorsTest
{
using namespace lumenara::test;

namespace
{
    // Gives the frequency's share of the graph's width, with 20 Hz at 0 and 20 kHz at 1. The tests
    // multiply it by 720, the graph's width here, to get an expected x without asking the graph
    // itself.
    float normalisedMel (float hz)
    {
        return SpectrumRange::convertSpectrumNormalized_Mel (20.0f, 20000.0f, hz);
    }

    // Gives each test a fresh equaliser with its response graph and no window, so mouse events are
    // handed straight to the graph's handlers.
    struct ResponseGraph : ::testing::Test
    {
        // At 360 pixels high the graph's 72 dB, from +36 at the top to -36 at the bottom, come to
        // 5 pixels per decibel. The expected heights in these tests rest on that size.
        ResponseGraph()
        {
            defaultStyle();
            graph.setSize (720, 360);
        }

        MidiParam& param (int index) { return *eq.getControlParameter (index); }

        // Takes a zero-based band index. The position follows the band's current parameters, so a
        // point kept from an earlier call is stale once the band has moved.
        juce::Point<float> handleOf (int band) { return graph.getFilterXY (band, false); }

        // The order of these members matters: the graph is given a pointer to the equaliser, so it
        // is declared after it and destroyed before it, and the transport outlives both.
        ffttest::SharedTransport transport;
        OmbrelEQAP eq;
        ParaFreqGraph graph { &eq };
    };
}

TEST_F (ResponseGraph, TheScalesPutFrequencyAndGainWhereTheHandlesAre)
{
    // The two ends of the range land on the graph's edges, and 800 Hz lands in the middle of the
    // width.
    struct Case { float hz, x; };
    for (const auto& c : { Case { 20.0f, 0.0f }, Case { 800.0f, 360.0f }, Case { 20000.0f, 720.0f } })
        EXPECT_NEAR (graph.getXforF (c.hz), c.x, 0.5f) << c.hz << " Hz";

    // With 5 pixels per decibel a gain g lies at (36 - g) * 5, so 0 dB gives 180. The last check
    // goes the other way: 90 pixels down is 18 dB below the top, which leaves 18 dB.
    EXPECT_FLOAT_EQ (graph.getYforGain (36.0f), 0.0f);
    EXPECT_FLOAT_EQ (graph.getYforGain (0.0f), 180.0f);
    EXPECT_FLOAT_EQ (graph.getYforGain (-36.0f), 360.0f);
    EXPECT_FLOAT_EQ (graph.getGainforY (90.0f), 18.0f);

    // Band 2 of a new equaliser: 429 Hz, 0 dB; its gain moves the handle, and so does Q once
    // the band has no gain.
    param (OmbrelEQAP::gainIndex (1)).setParamValue (12.0f);
    // Bands are counted from zero here, so index 1 is the second band. Its 12 dB puts the handle
    // at (36 - 12) * 5 = 120.
    EXPECT_NEAR (handleOf (1).x, normalisedMel (429.0f) * 720.0f, 1.0f);
    EXPECT_NEAR (handleOf (1).y, 120.0f, 0.5f);

    // A low-pass has no gain, so the handle's height now shows the normalised Q: 0.75 leaves a
    // quarter of the 360 pixels above it, which is 90.
    eq.getBand (1).filterType = FilterBand::lowPass;
    eq.moveFilter (1);
    param (OmbrelEQAP::qIndex (1)).updateValue (0.75f, false, 0.0);
    EXPECT_NEAR (handleOf (1).y, 90.0f, 0.5f);
}

// Compares the drawn picture with the response computed by the equaliser, so both the curve's data
// and its placing on the gain scale are covered.
TEST_F (ResponseGraph, TheTotalCurveRunsAtTheResponsesLevel)
{
    // Band 2 raised or cut: in a column away from every handle the picture's most opaque
    // pixel (the total curve's) lies where the total response puts it.
    eq.prepareToPlay (44100.0, 512);
    eq.bringIntoUse (1);
    // 600 Hz is near enough to the band at 429 Hz for its gain to bend the curve, yet clear of the
    // handle, whose pixels would disturb the search below.
    const auto x = (int) graph.getXforF (600.0f);
    for (const auto gain : { 12.0f, -18.0f, 24.0f, 0.0f })
    {
        SCOPED_TRACE (gain);
        param (OmbrelEQAP::gainIndex (1)).setParamValue (gain);
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        // Forty blocks of 512 samples are 20480 samples, a little under half a second at 44.1 kHz.
        for (int i = 0; i < 40; ++i)   // the band glides to its new gain as it plays
        {
            block.clear();
            eq.processBlock (block, midi);
        }
        // The picture is drawn from the response of the moment, so it is refreshed after the glide
        // has run and before anything is read from it.
        graph.refreshGraph();

        const auto& total = eq.getTotalResponse();
        ASSERT_GT (total.size(), 1);
        // Turns the pixel column into a fractional index, as the response need not have one point
        // per pixel. With 201 points, a column a quarter of the way across would read index 50.
        // The next line interpolates between the two neighbouring points; x lies inside the width,
        // so the upper one exists.
        const auto at = (double) x / (double) graph.getWidth() * (total.size() - 1);
        const auto magnitude = juce::jmap (at - std::floor (at), total[(int) at], total[(int) at + 1]);
        // The response holds linear magnitudes, while the graph's scale takes decibels.
        const auto expectedY = graph.getYforGain (juce::Decibels::gainToDecibels ((float) magnitude));

        const auto& picture = graph.getCurrentImage();
        auto mostOpaque = 0;
        // The strict comparison keeps the topmost row when several are equally opaque.
        for (int y = 1; y < picture.getHeight(); ++y)
            if (picture.getPixelAt (x, y).getAlpha() > picture.getPixelAt (x, mostOpaque).getAlpha())
                mostOpaque = y;
        // Half a pixel is added to compare the middle of the row with the exact height. The
        // tolerance of 1.5 pixels equals 0.3 dB.
        EXPECT_NEAR ((float) mostOpaque + 0.5f, expectedY, 1.5f);
    }
}

TEST_F (ResponseGraph, APressPicksTheLowestBandNearItAndEmptySpaceEditsNothing)
{
    // The two frequencies are close enough that one point lies within reach of both handles, which
    // makes the choice between them ambiguous.
    param (OmbrelEQAP::freqIndex (0)).setParamValue (1000.0f);
    param (OmbrelEQAP::freqIndex (1)).setParamValue (1060.0f);
    const auto between = (handleOf (0) + handleOf (1)) / 2.0f;
    // A precondition of the test: if the midpoint were out of reach, the press would count as one
    // on empty space.
    ASSERT_LE (handleOf (0).getDistanceFrom (between), ParaFreqGraph::handleReach);

    graph.mouseDown (mouseEvent (graph, between, between));
    EXPECT_EQ (graph.getFocusedFilter(), 0);
    EXPECT_EQ (eq.getFocusedBand(), 0);
    // The press opens a gesture on the parameter and the release closes it, so a host can treat
    // the whole drag as one edit.
    EXPECT_TRUE (param (OmbrelEQAP::freqIndex (0)).isGesturing());

    const juce::Point<float> to { graph.getXforF (3000.0f), graph.getYforGain (6.0f) };
    graph.mouseDrag (mouseEvent (graph, to, between, juce::ModifierKeys::leftButtonModifier, 1, true));
    graph.mouseUp (mouseEvent (graph, to, between));
    EXPECT_NEAR (param (OmbrelEQAP::freqIndex (0)).getParamValue(), 3000.0f, 40.0f);
    // The drag ends at the height of 6 dB on the graph's scale, 150 of 360 pixels down. That
    // leaves 0.583 of the height below it, and -30 + 0.583 * 60 = 5 dB.
    EXPECT_NEAR (param (OmbrelEQAP::gainIndex (0)).getParamValue(), 5.0f, 0.2f) << "the height spans the gain's own -30 .. +30 dB";
    EXPECT_FALSE (param (OmbrelEQAP::freqIndex (0)).isGesturing());

    // Far from every handle: nothing is edited, and a drag moves nothing.
    std::vector<float> before;
    // Keeps the normalised values of all parameters, so that a change to a band nobody looked at
    // would show as well.
    for (int i = 0; i < eq.getNumParams(); ++i)
        before.push_back (param (i).getValue());

    // The press decides what a drag edits. This one starts in the top left corner, away from the
    // handles, so the later positions must have no effect wherever they lie.
    const juce::Point<float> empty { 10.0f, 10.0f };
    graph.mouseDown (mouseEvent (graph, empty, empty));
    graph.mouseDrag (mouseEvent (graph, { 300.0f, 300.0f }, empty, juce::ModifierKeys::leftButtonModifier, 1, true));
    graph.mouseUp (mouseEvent (graph, { 300.0f, 300.0f }, empty));
    EXPECT_EQ (graph.getFocusedFilter(), -1);

    for (int i = 0; i < eq.getNumParams(); ++i)
        EXPECT_EQ (param (i).getValue(), before[(size_t) i]) << param (i).getName (20);
}

TEST_F (ResponseGraph, ADoubleClickOnEmptySpaceBringsInTheFirstFreeBandThere)
{
    // Here the height is read on the graph's own scale, so 12 dB comes back as 12, unlike in a
    // drag, where the height spans the gain's range.
    const juce::Point<float> at { graph.getXforF (2000.0f), graph.getYforGain (12.0f) };
    graph.mouseDoubleClick (mouseEvent (graph, at, at, juce::ModifierKeys::leftButtonModifier, 2));

    // A new equaliser has its first four bands in use, so the first free one is index 4.
    auto& band = eq.getBand (4);
    EXPECT_TRUE (band.set && band.enabled);
    EXPECT_NEAR (param (OmbrelEQAP::freqIndex (4)).getParamValue(), 2000.0f, 10.0f);
    EXPECT_NEAR (param (OmbrelEQAP::gainIndex (4)).getParamValue(), 12.0f, 0.1f);
    EXPECT_EQ (eq.getFocusedBand(), 4);

    // On an existing handle it only points the graph at that band.
    const auto onBand1 = handleOf (1);
    // The graph's focus and the equaliser's focus are separate: the first moves to the band under
    // the pointer, while the second stays on the band brought in before.
    graph.mouseDoubleClick (mouseEvent (graph, onBand1, onBand1, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_EQ (graph.getFocusedFilter(), 1);
    EXPECT_EQ (eq.getFocusedBand(), 4);

    // With all ten in use nothing comes in.
    for (int k = 0; k < OmbrelEQAP::numBands; ++k)
        eq.getBand (k).set = true;

    // The last band's gain is the witness: had the double-click taken that band over, its gain
    // would have gone to -20 dB.
    const auto gains = param (OmbrelEQAP::gainIndex (9)).getValue();
    const juce::Point<float> elsewhere { graph.getXforF (60.0f), graph.getYforGain (-20.0f) };
    graph.mouseDoubleClick (mouseEvent (graph, elsewhere, elsewhere, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_EQ (param (OmbrelEQAP::gainIndex (9)).getValue(), gains);
}

TEST_F (ResponseGraph, ABandWithoutGainIsDraggedInQ)
{
    eq.getBand (0).filterType = FilterBand::lowPass;
    // Rebuilding after the change of type is what disables the gain parameter, and the drag
    // depends on that state.
    eq.rebuildFilter (0);
    ASSERT_FALSE (param (OmbrelEQAP::gainIndex (0)).isEnabled());

    const auto from = handleOf (0);
    // The drag goes straight up, so the frequency is left alone and the end at y = 0 asks for the
    // top of the range.
    dragGesture (graph, from, { from.x, 0.0f });
    EXPECT_EQ (eq.getFocusedBand(), 0);
    EXPECT_FLOAT_EQ (param (OmbrelEQAP::qIndex (0)).getValue(), 1.0f) << "the top is the highest Q";
    EXPECT_FLOAT_EQ (param (OmbrelEQAP::gainIndex (0)).getParamValue(), 0.0f);
}

TEST_F (ResponseGraph, TheRightClickMenuActsOnTheParameterItWasChosenFor)
{
    // The menu is built for the focused band, so a band has to be picked first.
    click (graph, handleOf (2));
    ASSERT_EQ (eq.getFocusedBand(), 2);

    auto& freq = param (OmbrelEQAP::freqIndex (2));
    auto& gain = param (OmbrelEQAP::gainIndex (2));

    // Two submenus named after the parameters.
    juce::StringArray names;
    const auto menu = graph.buildBandMenu();
    // The iterator stays on the top level by default, so the entries inside the two submenus are
    // not collected.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        names.add (it.getItem().text);
    EXPECT_EQ (names, juce::StringArray (freq.getName (10), gain.getName (10)));

    // A result is the parameter's offset plus the id of the entry within its submenu. The offset
    // alone tells which of the two parameters is meant.
    graph.handleBandMenuResult (ParaFreqGraph::yMenuOffset + ParameterMenu::invertItemId);
    EXPECT_TRUE (gain.isInverted());
    EXPECT_FALSE (freq.isInverted());

    // Ids above 10000 (the quantisations) reach the parameter they were offered for.
    graph.handleBandMenuResult (ParaFreqGraph::xMenuOffset + QuantKeys::menuIdBase + 5);
    graph.handleBandMenuResult (ParaFreqGraph::xMenuOffset + ParameterMenu::invertItemId);
    EXPECT_TRUE (freq.isInverted());
    EXPECT_TRUE (gain.isInverted());
    // The gain keeps its quantisation of 0, which shows that the large id sent with the
    // frequency's offset did not spill over into the other parameter's range.
    EXPECT_EQ (gain.getParam()->getQKey(), 0);
}

TEST_F (ResponseGraph, TheSpectrumChoicesShowTheirViewsAndComeBackWithTheNextGraph)
{
    // A new equaliser shows input and output, highlighted, and takes 100 ms windows.
    EXPECT_TRUE (graph.getInputView().isVisible() && graph.getOutputView().isVisible());
    EXPECT_FALSE (graph.getDifferenceView().isVisible());
    EXPECT_TRUE (graph.isHighlighting());

    {
        // This graph lives only inside the inner scope. Whatever the next graph shows must
        // therefore have been kept by the equaliser, not by the view.
        ParaFreqGraph chosen (&eq);
        chosen.getOptions().getTypeButton (FFTGraphOptions::difference).triggerClick();
        chosen.getOptions().getColourButton (FFTGraphOptions::mono).triggerClick();
        chosen.getOptions().getLengthButton (2).triggerClick();
        // A triggered click is delivered as a message, so the loop has to run before its effects
        // can be checked.
        pumpMessages (20);

        EXPECT_TRUE (chosen.getDifferenceView().isVisible());
        EXPECT_FALSE (chosen.getInputView().isVisible() || chosen.getOutputView().isVisible());
        EXPECT_FALSE (chosen.isHighlighting());
        // 250 ms are 11025 samples at 44.1 kHz. 8192 is too short for that, so the next power of
        // two, 16384, is taken.
        EXPECT_EQ (eq.getOutputAnalyser().getFFTSize(), 16384) << "250 ms at 44.1 kHz";
    }

    ParaFreqGraph again (&eq);
    EXPECT_TRUE (again.getDifferenceView().isVisible());
    EXPECT_EQ (again.getOptions().lengthMode, 2);

    // Settings from a file may hold anything; what is out of range falls back.
    eq.settingsTree.setProperty ("fft_display", 7, nullptr);
    ParaFreqGraph third (&eq);
    EXPECT_EQ (third.getOptions().displayMode, FFTGraphOptions::inputAndOutput);
}

//==============================================================================
namespace
{
    // The same arrangement for the whole editor: the equaliser is declared before the editor that
    // points to it and so outlives it.
    struct ParametricEditor : ::testing::Test
    {
        ParametricEditor() { defaultStyle(); }

        MidiParam& param (int index) { return *eq.getControlParameter (index); }
        FilterBandControls& strip() { return editor.getBandControls(); }

        ffttest::SharedTransport transport;
        OmbrelEQAP eq;
        OmbrelEditor editor { &eq };
    };
}

TEST_F (ParametricEditor, BelowItsSizeOnlyTheGraphShows)
{
    // Both limits are inclusive and both must be met: 800 x 400 shows everything, and one pixel
    // less in either direction leaves the graph alone.
    struct Case { int w, h; bool full; };
    for (const auto& c : { Case { 800, 400, true }, Case { 799, 400, false }, Case { 800, 399, false }, Case { 1200, 600, true } })
    {
        editor.setSize (c.w, c.h);
        EXPECT_EQ (editor.getBandControls().isVisible(), c.full) << c.w << " x " << c.h;
        EXPECT_EQ (editor.getLimiterControl().isVisible(), c.full);
        // Without the other parts the graph takes the editor's entire area; with them it must be
        // smaller.
        EXPECT_EQ (editor.getGraph().getBounds() == editor.getLocalBounds(), ! c.full);
    }

    // Read after the last case, the full layout, so the property is there regardless of the size
    // in use.
    EXPECT_TRUE ((bool) editor.getProperties()["miniview"]);

    // The wide side column makes room for the limiter's knobs.
    editor.setSize (800, 400);
    // At the narrow width the panel is visible but its knobs have no room, which makes a width of
    // zero the starting point for the check after the click.
    EXPECT_EQ (editor.getLimiterControl().getAttackSlider().getWidth(), 0);
    editor.getSidePanelButton().triggerClick();
    pumpMessages (20);
    EXPECT_EQ (editor.getSidePanelButton().getButtonText(), ">>");
    EXPECT_GT (editor.getLimiterControl().getAttackSlider().getWidth(), 0);
    EXPECT_TRUE (editor.getGraph().getRight() < editor.getLimiterControl().getX());
}

TEST_F (ParametricEditor, PickingAFreeBandBringsItInAt800HzAndTheStripEditsIt)
{
    // Menu ids count from 1 and bands from 0, so id 7 means index 6.
    editor.getBandSelector().myMenuCallback (7);
    pumpMessages (20);

    EXPECT_EQ (eq.getFocusedBand(), 6);
    EXPECT_TRUE (eq.getBand (6).set && eq.getBand (6).enabled);
    EXPECT_NEAR (param (OmbrelEQAP::freqIndex (6)).getParamValue(), 800.0f, 1.0f);
    // The strip has one set of knobs for all bands and binds them to the parameters of the focused
    // one, so the addresses are compared, not the values.
    EXPECT_EQ (strip().getFreqSlider().getMidiParam(), &param (OmbrelEQAP::freqIndex (6)));
    EXPECT_EQ (strip().getQSlider().getMidiParam(), &param (OmbrelEQAP::qIndex (6)));
    EXPECT_TRUE (strip().getFreqSlider().isEnabled());

    // The band's own menu entry is ticked; band 7 in its colour.
    int ticked = 0;
    const auto menu = editor.getBandSelector().buildMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().isTicked)
            ticked = it.getItem().itemID;
    EXPECT_EQ (ticked, 7);
}

TEST_F (ParametricEditor, TheStripsSwitchesChangeTheEditedBand)
{
    eq.focusBand (1);
    // The strip follows the focus through the message loop; without this wait it would still be
    // showing the previous band.
    pumpMessages (20);
    // This is the width of the Q knob while the gain knob sits beside it, kept to show below that
    // Q grows.
    const auto gainWide = strip().getQSlider().getWidth();

    // Low-pass: no gain, so the gain knob goes and Q takes the room.
    strip().getShapeBox().menuItemChosen (1);
    pumpMessages (20);
    EXPECT_EQ (eq.getBand (1).filterType.load(), FilterBand::lowPass);
    EXPECT_FALSE (strip().getGainSlider().isVisible());
    EXPECT_GT (strip().getQSlider().getWidth(), gainWide);

    strip().getOrderBox().setSelectedId (8, juce::sendNotificationSync);
    EXPECT_EQ (eq.getBand (1).order.load(), 8);
    // The highest Q depends on the order: at order 8 the parameter's range ends at 1.5.
    EXPECT_FLOAT_EQ (param (OmbrelEQAP::qIndex (1)).getMaxRange().end, 1.5f);

    // "L" off: the band leaves the total, though its own curve stays (well above its corner).
    eq.refreshResponseCurves (200);
    const auto withBand = eq.getTotalResponse()[170];
    ASSERT_LT (withBand, 0.1);
    strip().getLeftButton().triggerClick();
    pumpMessages (20);
    EXPECT_FALSE (eq.getBand (1).use_L.load());
    eq.refreshResponseCurves (200);
    // With the band left out the total is a linear 1.0, or 0 dB, since no other band has been
    // raised or cut.
    EXPECT_NEAR (eq.getTotalResponse()[170], 1.0, 1.0e-6);
    EXPECT_LT (eq.getBand (1).response[170], 0.1);

    // "X" takes it out of use; it stays the edited band.
    strip().getRemoveButton().triggerClick();
    pumpMessages (20);
    EXPECT_FALSE (eq.getBand (1).set.load());
    EXPECT_EQ (eq.getFocusedBand(), 1);
}

TEST_F (ParametricEditor, WithNoBandEditedTheStripChangesNothing)
{
    // An index of -1 stands for no band being edited.
    eq.focusBand (-1);
    pumpMessages (20);

    // Both start as true, so the check can pass only if the call has written false to them.
    bool takesClicks = true, takesChildClicks = true;
    strip().getInterceptsMouseClicks (takesClicks, takesChildClicks);
    EXPECT_FALSE (takesClicks || takesChildClicks);
    for (juce::Component* c : { (juce::Component*) &strip().getRemoveButton(), (juce::Component*) &strip().getShapeBox(),
                                (juce::Component*) &strip().getOrderBox(), (juce::Component*) &strip().getLeftButton() })
        EXPECT_FALSE (c->isEnabled());

    // These calls do not come through the mouse, so blocking clicks on the strip is not enough to
    // stop them: the controls must also do nothing by themselves.
    strip().getRemoveButton().triggerClick();
    strip().getShapeBox().menuItemChosen (3);
    pumpMessages (20);

    // The four bands in use from the start must keep both their place and their type.
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_TRUE (eq.getBand (k).set.load());
        EXPECT_EQ (eq.getBand (k).filterType.load(), FilterBand::peakAlt);
    }
}

//==============================================================================
namespace
{
    /** A limiter after a second of a full-scale block, at a threshold of thresholdDb. */
    void driveLimiter (SimpleLimiter& limiter, float thresholdDb)
    {
        limiter.setThreshold (thresholdDb);
        limiter.setAttack (10.0f);
        juce::AudioBuffer<float> block (2, 4410);
        // Ten blocks of 4410 samples make one second at 44.1 kHz, long enough against an attack of
        // 10 samples for the reduction to settle.
        for (int i = 0; i < 10; ++i)
        {
            // The limiter works in place, so the block is filled again before each pass; otherwise
            // the next one would start from a signal already reduced.
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (block.getWritePointer (c), 1.0f, block.getNumSamples());
            limiter.process (block);
        }
    }
}

TEST (LimiterPanel, TheReductionBarGrowsToFullAt24Decibels)
{
    defaultStyle();
    // The input is at 0 dB, so the reduction equals the depth of the threshold, and the share is
    // that depth over 24: 6 dB give 0.25 and 12 dB give 0.5. Switched off, the limiter reduces
    // nothing.
    struct Case { float thresholdDb; bool on; float share; };

    for (const auto& c : { Case { 0.0f, true, 0.0f }, Case { -6.0f, true, 0.25f }, Case { -12.0f, true, 0.5f }, Case { -12.0f, false, 0.0f } })
    {
        // A new limiter for each case keeps the reduction of one from carrying over into the next.
        SimpleLimiter limiter;
        limiter.useLimiter = c.on;
        driveLimiter (limiter, c.thresholdDb);
        LimiterControl panel (&limiter);
        panel.setSize (80, 200);

        SCOPED_TRACE (juce::String (c.thresholdDb) + " dB, " + (c.on ? "on" : "off"));
        EXPECT_NEAR (panel.getReductionShare(), c.share, 0.01f);

        // The bar is painted down from the top of the threshold bar, that share of its height.
        const auto image = snapshot (panel);
        const auto bar = panel.getThresholdSlider().getBounds();
        int lit = 0;
        // Counts the rows in the bar's middle column that are both bright and strongly coloured.
        // The scan skips the top two rows, which the tolerance of 3 pixels allows for.
        for (int y = bar.getY() + 2; y < bar.getBottom(); ++y)
            lit += image.getPixelAt (bar.getCentreX(), y).getBrightness() > 0.25f && image.getPixelAt (bar.getCentreX(), y).getSaturation() > 0.5f ? 1 : 0;
        EXPECT_NEAR ((float) lit, c.share * (float) bar.getHeight(), 3.0f);
    }
}

TEST (LimiterPanel, KnobsWorkInMillisecondsAtTheDeviceRateAndShowingChangesNothing)
{
    defaultStyle();
    ffttest::SharedTransport transport;
    // The device rate differs from 44.1 kHz on purpose: a conversion with a fixed rate would give
    // other numbers below.
    transport.shared->setDeviceSetup (48000.0, 512);

    SimpleLimiter limiter;
    limiter.setThreshold (-20.0f);   // outside the bar's range, as a scene may hold it
    limiter.setHold (50.0f);
    limiter.setRelease (44100.0f);

    LimiterControl panel (&limiter);
    panel.setSize (80, 200);
    panel.refreshUI();
    pumpMessages (20);

    // The limiter keeps its times in samples and the knobs show milliseconds: 44100 samples at 48
    // per millisecond are 918.75 ms.
    EXPECT_NEAR (panel.getReleaseSlider().getValue(), 918.75, 0.01);
    // The slider cannot show -20 dB, but building and refreshing the panel must not write its own
    // clamped value back to the limiter.
    EXPECT_FLOAT_EQ (limiter.threshold.load(), -20.0f);
    EXPECT_EQ (limiter.holdLength.load(), 50);

    panel.getAttackSlider().setValue (10.0, juce::sendNotificationSync);
    // The same conversion the other way: 10 ms times 48 samples are 480.
    EXPECT_FLOAT_EQ (limiter.attack.load(), 480.0f);

    panel.getEnableButton().triggerClick();
    pumpMessages (20);
    EXPECT_FALSE (limiter.useLimiter.load());

    // A scene load reaches the panel through the limiter's change message.
    juce::ValueTree scene ("scene");
    scene.setProperty ("useLimiter", true, nullptr).setProperty ("limThreshold", -9.0f, nullptr);
    limiter.loadScene (scene);
    // The change message arrives asynchronously, so the panel still shows the old state until the
    // loop has run.
    pumpMessages (50);
    EXPECT_TRUE (panel.getEnableButton().getToggleState());
    EXPECT_DOUBLE_EQ (panel.getThresholdSlider().getValue(), -9.0);

    // 50 pixels or narrower: the knobs are never placed.
    LimiterControl narrow (&limiter);
    narrow.setSize (50, 200);
    EXPECT_TRUE (narrow.getAttackSlider().getBounds().isEmpty());
}

//==============================================================================
TEST (GraphicEditor, DrawingAcrossTheBarsSetsTheGainUnderThePointer)
{
    defaultStyle();
    ffttest::SharedTransport transport;
    GraphicEQProcessor eq;
    GraphicEQUI editor (&eq);
    ASSERT_EQ (editor.getWidth(), 450);
    ASSERT_EQ (editor.getNumBars(), 31);

    const auto gainOf = [&eq] (int band) { return eq.getControlParameter (GraphicEQProcessor::firstBandIndex + band)->getParamValue(); };
    // The x of a bar's middle: a margin of 4 pixels, 14 pixels per bar and half a bar more. Band 3
    // gives 4 + 42 + 7 = 53.
    const auto column = [] (int band) { return 4.0f + 14.0f * (float) band + 7.0f; };

    struct Case { int band; float y; float dB; };
    // The scale is not linear across the whole height: 0 dB sits halfway at y = 75, with 20 dB in
    // the half above and 100 dB in the half below.
    for (const auto& c : { Case { 3, 0.0f, 20.0f }, Case { 10, 75.0f, 0.0f }, Case { 20, 150.0f, -100.0f } })
    {
        editor.mouseDown (mouseEvent (editor, { column (c.band), c.y }, { column (c.band), c.y }));
        EXPECT_NEAR (gainOf (c.band), c.dB, 0.01f) << "band " << c.band;
    }

    // A drag that leaves the row keeps setting its end bands; events from a bar count too.
    editor.mouseDrag (mouseEvent (editor, { -40.0f, 0.0f }, { 10.0f, 0.0f }, juce::ModifierKeys::leftButtonModifier, 1, true));
    editor.mouseDrag (mouseEvent (editor, { 600.0f, 150.0f }, { 10.0f, 0.0f }, juce::ModifierKeys::leftButtonModifier, 1, true));
    EXPECT_FLOAT_EQ (gainOf (0), 20.0f);
    EXPECT_FLOAT_EQ (gainOf (30), -100.0f);

    auto& bar = editor.getBar (15);
    // The event is built by hand so that it names the bar as its component. Its position is
    // relative to the bar and 4 pixels above the bar's top, so it has to be converted to the
    // editor's coordinates, where it means the full +20 dB.
    const auto onBar = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, -4.0f }, juce::ModifierKeys::leftButtonModifier,
                                         1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &bar, &bar, juce::Time::getCurrentTime(), { 5.0f, -4.0f },
                                         juce::Time::getCurrentTime(), 1, false);
    editor.mouseDown (onBar);
    EXPECT_FLOAT_EQ (gainOf (15), 20.0f);
}

TEST (GraphicEditor, ABarIsAsTallAsItsGain)
{
    defaultStyle();
    GraphicEQProcessor eq;
    GraphicEQUI editor (&eq);
    auto& bar = editor.getBar (5);
    auto& gain = *eq.getControlParameter (GraphicEQProcessor::firstBandIndex + 5);

    // The expected rows follow the same two-part scale over the bar's 142 rows: the top for +20
    // dB, half of 142, or 71, for 0 dB, and almost the bottom for -100 dB.
    struct Case { float dB; int firstLitRow; };
    for (const auto& c : { Case { 20.0f, 0 }, Case { -100.0f, 140 }, Case { 0.0f, 71 } })
    {
        gain.setParamValue (c.dB);
        const auto image = snapshot (bar);   // 14 x 142
        int first = -1;
        // Stops at the first row from the top that is not transparent, which is the upper edge of
        // the bar.
        for (int y = 0; y < image.getHeight() && first < 0; ++y)
            if (image.getPixelAt (image.getWidth() / 2, y).getAlpha() > 0)
                first = y;
        EXPECT_NEAR (first, c.firstLitRow, 1) << c.dB << " dB";
    }

    // Narrower than 10 pixels: nothing.
    bar.setSize (9, 142);
    EXPECT_EQ (paintedPixels (snapshot (bar)), 0);
}

TEST (FourBandEditor, TheSpectrumSitsOverAKnobPerBand)
{
    defaultStyle();
    MultiBandEQProcessor eq;
    MultiBandEQ_UI editor (&eq);

    // The spectrum ends at 145, which leaves a gap of 5 pixels above the knobs that start at 150.
    EXPECT_EQ (editor.getSpectrumView().getBounds(), juce::Rectangle<int> (0, 0, 450, 145));

    const char* names[] { "Low", "Mid", "Mid Hi", "Hi" };
    for (int band = 0; band < 4; ++band)
    {
        auto& knob = editor.getBandKnob (band);
        EXPECT_EQ (knob.getMidiParam()->getName (20), names[band]);
        // Four knobs share 450 pixels, 112.5 each, so band 2 starts at 225. The tolerance of one
        // pixel covers the rounding to whole pixels for the others.
        EXPECT_NEAR ((float) knob.getX(), 112.5f * (float) band, 1.0f);
        EXPECT_NEAR ((float) knob.getWidth(), 112.5f, 1.0f);
        EXPECT_EQ (knob.getY(), 150);
        EXPECT_EQ (knob.getHeight(), 100);
    }
}

} // namespace equaliserEditorsTest
