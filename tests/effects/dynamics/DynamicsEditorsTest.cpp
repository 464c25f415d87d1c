// The dynamics effects' editors and graphs, driven as the mouse and the host drive them: the
// compressor's transfer curve, level history and editor, the envelope follower's and the bit
// crusher's editors.

#include "effects/dynamics/views/BitCrusherUI.h"
#include "effects/dynamics/views/CompressorUI.h"
#include "effects/dynamics/views/EnvFollowerUI.h"

#include "dsp/FFTTestSupport.h"
#include "support/MessagePump.h"
#include "ui/style/WidgetTestSupport.h"

namespace dynamicsEditorsTest
{
using namespace lumenara::test;

namespace
{
    // At 44100 Hz a block of 441 samples lasts exactly 10 ms, so times in these tests convert to
    // whole blocks: one second is 100 blocks.
    constexpr double rate = 44100.0;
    constexpr int blockSize = 441;

    // The pointer is dereferenced without a check, so the index must be one the processor has a
    // control parameter for.
    MidiParam& param (InternalPlugin& p, int index) { return *p.getControlParameter (index); }

    /** Runs a steady sine at a level through a processor for some seconds. */
    void playSine (InternalPlugin& p, float dBFS, double seconds)
    {
        // One buffer serves the whole run. Both channels are rewritten in full before each
        // processBlock call, so what the processor left in them does not feed back into the next
        // block.
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        // Peak amplitude, not RMS: -20 dBFS gives 0.1, and the sine's RMS level is then about -23
        // dB.
        const auto amplitude = std::pow (10.0f, dBFS / 20.0f);
        // The phase carries on from block to block, so there is no jump at a block boundary. At
        // 1000 Hz a block holds ten whole cycles, which gives each block the same level.
        auto phase = 0.0;

        // The cast drops a partial block: 0.5 s runs 50 blocks, while 0.025 s is 2.5 blocks and
        // runs 2.
        for (int b = 0; b < (int) (seconds * rate / blockSize); ++b)
        {
            for (int i = 0; i < blockSize; ++i, phase += 2.0 * juce::MathConstants<double>::pi * 1000.0 / rate)
                for (int c = 0; c < 2; ++c)
                    block.setSample (c, i, amplitude * (float) std::sin (phase));
            p.processBlock (block, midi);
        }
    }

    /** The height at which a path crosses a column, from its line segments. */
    std::optional<float> pathYAt (const juce::Path& path, float x)
    {
        // Nothing is interpolated. The first line segment that ends within half a pixel of x
        // supplies the height, so callers round x to a whole pixel first. The path's starting
        // point is a moveTo and is not considered.
        for (juce::Path::Iterator it (path); it.next();)
            if (it.elementType == juce::Path::Iterator::lineTo && std::abs (it.x1 - x) < 0.5f)
                return it.y1;
        return std::nullopt;
    }

    // The fixture for the curve, history and editor tests: a compressor with known settings,
    // prepared but with no audio played. The aliases further down give the same fixture a second
    // and third test suite name.
    struct Compressor : ::testing::Test
    {
        Compressor()
        {
            defaultStyle();
            // The views read stored settings from this tree, such as the position of the history's
            // boundary, so it is emptied before a test builds one.
            comp.settingsTree.removeAllProperties (nullptr);
            // With no knee the curve has a sharp corner at the threshold, which lets the tests
            // work out expected levels from two straight lines.
            param (comp, CompressorProcessor::kneeIndex).setParamValue (0.0f);
            param (comp, CompressorProcessor::thresholdIndex).setParamValue (-20.0f);
            // The parameter holds the share of the overshoot that is taken away, 1 - 1/ratio: 0.5
            // is 2:1 and 0.75 is 4:1.
            param (comp, CompressorProcessor::ratioIndex).setParamValue (0.5f);
            comp.prepareToPlay (rate, blockSize);
        }

        MidiParam& threshold() { return param (comp, CompressorProcessor::thresholdIndex); }
        MidiParam& ratio()     { return param (comp, CompressorProcessor::ratioIndex); }

        // Members are built in this order and destroyed in reverse, so the transport is there for
        // the compressor's whole life.
        ffttest::SharedTransport transport;
        CompressorProcessor comp;
    };
}

using CurveGraph = Compressor;

// Checks the scale first, then uses the graph's own conversions to compare the drawn path with the
// arithmetic of a 2:1 curve.
TEST_F (CurveGraph, TheScaleSpreadsTheLoudEndAndTheCurveFollowsThresholdAndRatio)
{
    std::unique_ptr<DynamicsCurveGraph> graph (comp.createGraph());
    graph->setSize (300, 300);

    // The scale is not linear in dB. Over a 60 dB range, -20 dB would lie at 0.33 of the height
    // and -6 dB at 0.1; here they lie at 0.48 and 0.22, which leaves more room for the loud
    // levels.
    EXPECT_NEAR (graph->get_Y_for_db (-20.0f) / 300.0f, 0.48f, 0.005f);
    EXPECT_NEAR (graph->get_Y_for_db (-6.0f) / 300.0f, 0.22f, 0.005f);
    // The ends of both axes: the bottom edge is -60 dB out and the right edge is 0 dB in.
    EXPECT_FLOAT_EQ (graph->get_dB_for_Y (300.0f), -60.0f);
    EXPECT_FLOAT_EQ (graph->get_dB_for_X (300.0f), 0.0f);

    // Below the threshold the curve is the 1:1 line; above it 2:1 takes half the overshoot.
    const auto expectedOut = [] (float in, float thresholdDb) { return in > thresholdDb ? in - 0.5f * (in - thresholdDb) : in; };
    graph->refreshCurve();
    // One input below the threshold, one on it and one above it. At -8 dB the overshoot is 12 dB,
    // half of it goes, and the output is about -14 dB.
    for (auto inDb : { -40.0f, -20.0f, -8.0f })
    {
        // Rounding shifts the column slightly away from the nominal level, so the expected output
        // below is worked out from the level read back at x, not from inDb.
        const auto x = std::round (graph->get_X_for_db (inDb));
        const auto y = pathYAt (graph->getCurve(), x);
        ASSERT_TRUE (y.has_value());
        EXPECT_NEAR (*y, graph->get_Y_for_db (expectedOut (graph->get_dB_for_X (x), -20.0f)), 0.5f) << inDb << " dB in";
    }

    // It follows the parameters as they move.
    threshold().setParamValue (-40.0f);
    // The path is rebuilt from the parameters' present values. With the threshold at -40 dB, an
    // input of -30 dB is 10 dB over and comes out near -35 dB.
    graph->refreshCurve();
    const auto x = std::round (graph->get_X_for_db (-30.0f));
    EXPECT_NEAR (*pathYAt (graph->getCurve(), x), graph->get_Y_for_db (expectedOut (graph->get_dB_for_X (x), -40.0f)), 0.5f);
}

// Height sets the threshold and width the ratio. Each case presses and releases at one point, so
// the values checked come from the press alone, with no drag involved.
TEST_F (CurveGraph, APressSetsThresholdUpAndRatioAcrossAndTheDragFollowsTheLine)
{
    std::unique_ptr<DynamicsCurveGraph> graph (comp.createGraph());
    graph->setSize (300, 300);

    struct Case { juce::Point<float> at; float thresholdDb, ratioValue; };
    // Two opposite corners and a point halfway across. The ratio value runs evenly from 0.1 at the
    // left edge to 1.0 at the right, so the middle gives 0.1 + 0.5 * 0.9 = 0.55.
    for (const auto& c : { Case { { 0.0f, 0.0f }, 0.0f, 0.1f }, Case { { 300.0f, 300.0f }, -60.0f, 1.0f },
                           Case { { 150.0f, graph->get_Y_for_db (-24.0f) }, -24.0f, 0.55f } })
    {
        graph->mouseDown (mouseEvent (*graph, c.at, c.at));
        // Both parameters must be inside a gesture while the button is down, since one press
        // changes both and the host has to see the two edits begin.
        EXPECT_TRUE (threshold().isGesturing() && ratio().isGesturing());
        graph->mouseUp (mouseEvent (*graph, c.at, c.at));
        EXPECT_NEAR (threshold().getParamValue(), c.thresholdDb, 0.05f);
        EXPECT_NEAR (ratio().getParamValue(), c.ratioValue, 0.001f);
    }

    // A drag keeps the threshold line under the pointer.
    const juce::Point<float> from { 100.0f, 50.0f }, to { 100.0f, 200.0f };
    // The line ends at the pointer's own height of 200, whatever height the threshold had before
    // the press.
    dragGesture (*graph, from, to);
    EXPECT_NEAR (graph->get_Y_for_db (threshold().getParamValue()), 200.0f, 0.5f);
    // The release has to close the gesture, or the host would go on treating the parameter as
    // held.
    EXPECT_FALSE (threshold().isGesturing());
}

TEST_F (CurveGraph, TheNewestLevelsSitOnTheCurve)
{
    std::unique_ptr<DynamicsCurveGraph> graph (comp.createGraph());
    graph->setSize (300, 300);

    // Under the threshold the newest marker is on the 1:1 line; over it, under the line by
    // the gain reduction.
    for (auto dBFS : { -40.0f, -3.0f })
    {
        // The two levels are played one after the other through the same compressor, so a full
        // second gives its detector time to settle at the new one.
        playSine (comp, dBFS, 1.0);
        snapshot (*graph);
        const auto newest = graph->getNewestPoint();
        ASSERT_TRUE (newest.has_value());

        // The expected height is derived from the marker's own x. This ties the two coordinates
        // together without assuming how the detector measures the sine.
        const auto inDb = graph->get_dB_for_X (newest->x);
        // getGainTargetFor takes a linear level and returns the reduction as a positive number of
        // dB, hence the conversion going in and the subtraction after it.
        const auto reduction = comp.getGainTargetFor (std::pow (10.0f, inDb / 20.0f));
        EXPECT_NEAR (graph->get_dB_for_Y (newest->y), inDb - reduction, 1.0f) << dBFS << " dBFS";
        // Guards against a pass without any compression. The -3 dBFS sine has an RMS of about -6
        // dB, 14 dB over the threshold, and 2:1 takes some 7 dB of that; the -40 dBFS sine is
        // reduced by nothing.
        EXPECT_EQ (reduction > 3.0f, dBFS > -20.0f);
    }
}

TEST_F (CurveGraph, ItsTrailKeepsNothingOutsideTheRowsItTracks)
{
    // Only the rows of the trail that can hold anything are faded and drifted: what loud
    // levels left at the top fades out there, and nothing is ever found outside those rows.
    std::unique_ptr<DynamicsCurveGraph> graph (comp.createGraph());
    graph->setSize (300, 200);

    // Counts the pixels that are not fully clear in rows outside the range the graph reports. The
    // range is fetched anew at each call because it moves with the trail's contents.
    const auto strayPixels = [&graph]
    {
        const auto& trail = graph->getTrailPicture();
        const auto rows = graph->getTrailRows();
        int stray = 0;
        for (int y = 0; y < trail.getHeight(); ++y)
            for (int x = 0; x < trail.getWidth(); ++x)
                stray += ! rows.contains (y) && trail.getPixelAt (x, y).getARGB() != 0 ? 1 : 0;
        return stray;
    };
    // Returns the topmost row with anything in it, or the picture's height if the trail is empty,
    // so an empty trail also counts as low.
    const auto highestDrawn = [&graph]
    {
        const auto& trail = graph->getTrailPicture();
        for (int y = 0; y < trail.getHeight(); ++y)
            for (int x = 0; x < trail.getWidth(); ++x)
                if (trail.getPixelAt (x, y).getAlpha() != 0)
                    return y;
        return trail.getHeight();
    };

    struct Case { float dBFS; int frames; };
    // Thirty loud frames fill the top of the trail, then eighty frames far below the -60 dB floor
    // let it fade. The second case relies on what the first one left behind.
    for (const auto& c : { Case { -3.0f, 30 }, Case { -100.0f, 80 } })
    {
        for (int frame = 0; frame < c.frames; ++frame)
        {
            // Each frame gets two blocks, 20 ms of audio, and is then painted. The check runs
            // after each paint because the tracked rows may shrink or grow with any frame.
            playSine (comp, c.dBFS, 0.025);
            snapshot (*graph);
            ASSERT_EQ (strayPixels(), 0) << c.dBFS << " dBFS, frame " << frame;
        }
    }

    // Silence leaves dots in the bottom left corner and the strips' lowest cells only.
    EXPECT_GT (highestDrawn(), 150);
}

//==============================================================================
using HistoryGraph = Compressor;

// The separator splits the view: gain reduction is drawn above it and levels below it. The first
// half checks both scales at their ends, the second plays audio into the history.
TEST_F (HistoryGraph, ItsScalesAndARunOfTheHistory)
{
    CompHistGraph graph (&comp);
    graph.setSize (600, 400);
    const auto s = graph.getSeparatorY();

    // The level scale starts 10 pixels below the separator and ends 4 pixels above the bottom
    // edge, at 396 of 400.
    EXPECT_FLOAT_EQ (graph.get_Y_for_dB (0.0f), s + 10.0f);
    EXPECT_FLOAT_EQ (graph.get_Y_for_dB (-60.0f), 396.0f);
    EXPECT_FLOAT_EQ (graph.get_dB_for_Y ((int) s), 0.0f) << "the gap under the boundary reads 0 dB";
    EXPECT_FLOAT_EQ (graph.get_Y_for_GR (0.0f), 4.0f);

    threshold().setParamValue (-1.0f);
    EXPECT_FLOAT_EQ (graph.get_Y_for_GR (-3.0f), s - 16.0f) << "the floor is -3 dB, not -1.5 dB";
    // A reduction past the end of the scale is held at the same row, 16 pixels above the
    // separator, so the gain curve cannot run into the level area.
    EXPECT_FLOAT_EQ (graph.get_Y_for_GR (-40.0f), s - 16.0f);

    // A step every 1/100 s: 600 px span 6 s. A second of audio brings 100 points.
    EXPECT_EQ (graph.getHistoryLength(), 600);
    playSine (comp, -12.0f, 1.0);
    // Counted before the snapshot, because painting the graph is what takes the waiting points
    // into its history.
    EXPECT_NEAR (comp.getLevelHistory().inputLevelQueue->getNumReady(), 100, 1);

    // They land at the right edge, at the input's level (a sine's RMS, 3 dB under its peak).
    snapshot (graph);
    // The write index names the next slot to fill, so the newest entry is the one before it.
    // Adding the length first keeps the sum from going negative: index 0 gives (0 + 600 - 1) % 600
    // = 599.
    const auto newest = graph.getHistoryAt ((graph.getWriteIndex() + graph.getHistoryLength() - 1) % graph.getHistoryLength());
    EXPECT_NEAR (newest[0], -15.0f, 0.5f);
    // Column 598 is just inside the right edge of the 600 pixel image, where the newest points are
    // drawn.
    EXPECT_GT (graph.getHistoryImage().getPixelAt (598, (int) graph.get_Y_for_dB (newest[0])).getAlpha(), 0);
}

TEST_F (HistoryGraph, TheZoomStaysWithinItsBounds)
{
    CompHistGraph graph (&comp);
    graph.setSize (600, 400);
    auto& zoom = graph.getZoomButton();

    struct Case { float dx, dy, rate; };
    // Right and up both raise the rate, by 200 per pixel: 100 + 2 * 200 = 500, and three pixels up
    // give 700. The two long drags run into the limits of 20 and 2000.
    for (const auto& c : { Case { 2.0f, 0.0f, 500.0f }, Case { 0.0f, -3.0f, 700.0f }, Case { -100.0f, 0.0f, 20.0f }, Case { 100.0f, 0.0f, 2000.0f } })
    {
        // Each drag works from the current rate, so it is put back to 100 for the results not to
        // add up from case to case.
        comp.historyRate = 100.0f;
        dragGesture (zoom, { 10.0f, 10.0f }, { 10.0f + c.dx, 10.0f + c.dy });
        EXPECT_FLOAT_EQ (comp.historyRate.load(), c.rate) << c.dx << ", " << c.dy;
    }
}

TEST_F (HistoryGraph, TheReadoutStaysInTheViewAndClearOfItsButtons)
{
    CompHistGraph graph (&comp);
    graph.setSize (600, 400);
    // The union also covers any gap between the two buttons, so the readout may not squeeze in
    // there either.
    const auto buttons = graph.getInfoButton().getBounds().getUnion (graph.getZoomButton().getBounds());

    // The gain row's readout sits at the top, where the buttons are; the others lower down.
    struct Case { int pointerX; float y; };
    // The pointers are chosen near the edges, including the last column and a height above the
    // view, where a box placed simply beside the pointer would stick out or cover the buttons.
    for (const auto& c : { Case { 560, graph.get_Y_for_GR (0.0f) }, Case { 500, 4.0f }, Case { 590, 200.0f },
                           Case { 20, 390.0f }, Case { 300, -5.0f }, Case { 599, 0.0f } })
    {
        const auto box = graph.readoutBox (c.pointerX, c.y);
        EXPECT_TRUE (graph.getLocalBounds().contains (box)) << c.pointerX << ", " << c.y << ": " << box.toString();
        EXPECT_FALSE (box.intersects (buttons)) << c.pointerX << ", " << c.y << ": " << box.toString();
        EXPECT_FALSE (box.contains (c.pointerX, (int) c.y)) << "it stands beside the pointer";
    }
}

TEST_F (HistoryGraph, TheThresholdLineAndTheBoundaryAreDraggedFromWhereTheyAre)
{
    CompHistGraph graph (&comp);
    graph.setSize (600, 400);

    // The target lies above the level scale altogether, so the threshold has to stop at 0 dB. The
    // next drag asks for the line's position again, as it has moved.
    dragGesture (graph, { 300.0f, graph.getThresholdY() }, { 300.0f, 0.0f });
    EXPECT_NEAR (threshold().getParamValue(), 0.0f, 0.01f);
    dragGesture (graph, { 300.0f, graph.getThresholdY() }, { 300.0f, 396.0f });
    EXPECT_NEAR (threshold().getParamValue(), -60.0f, 0.01f);

    // The boundary moves only from its grip, only with the overlay on, within 10 % to 70 %.
    const auto grip = graph.getSeparatorY();
    // At x = 100 the press is on the boundary but beside its grip, which the following drags take
    // at x = 10. The proportion keeps its starting value of 0.33.
    dragGesture (graph, { 100.0f, grip }, { 100.0f, 200.0f });
    EXPECT_FLOAT_EQ (graph.getSeparatorProportion(), 0.33f);

    // 390 of 400 pixels would be 0.975 and is held at 0.7; the drag back up to 0 is held at 0.1.
    dragGesture (graph, { 10.0f, grip }, { 10.0f, 390.0f });
    EXPECT_FLOAT_EQ (graph.getSeparatorProportion(), 0.7f);
    dragGesture (graph, { 10.0f, graph.getSeparatorY() }, { 10.0f, 0.0f });
    EXPECT_FLOAT_EQ (graph.getSeparatorProportion(), 0.1f);

    // No notification is sent, so the graph has to look at the button's own state when the grip is
    // pressed.
    graph.getInfoButton().setToggleState (false, juce::dontSendNotification);
    dragGesture (graph, { 10.0f, graph.getSeparatorY() }, { 10.0f, 200.0f });
    EXPECT_FLOAT_EQ (graph.getSeparatorProportion(), 0.1f);
}

TEST_F (HistoryGraph, ItsOverlayAndBoundaryComeBackWithTheNextEditor)
{
    {
        // The scope ends this graph's life before the next one is built, so the new one can get
        // the values from the compressor's settings alone. The drag to 200 of 400 pixels stores a
        // proportion of 0.5.
        CompHistGraph graph (&comp);
        graph.setSize (600, 400);
        graph.getInfoButton().setToggleState (true, juce::dontSendNotification);
        dragGesture (graph, { 10.0f, graph.getSeparatorY() }, { 10.0f, 200.0f });
        graph.getInfoButton().setToggleState (false, juce::dontSendNotification);
    }

    CompHistGraph again (&comp);
    EXPECT_FLOAT_EQ (again.getSeparatorProportion(), 0.5f);
    EXPECT_FALSE (again.getInfoButton().getToggleState());

    // A stored boundary out of range is taken back into it.
    comp.settingsTree.setProperty ("graph_separator_prop", 5.0f, nullptr);
    // The stored value is limited when it is read in the constructor; this temporary graph is
    // given no size and sees no mouse.
    EXPECT_FLOAT_EQ (CompHistGraph (&comp).getSeparatorProportion(), 0.7f);
}

//==============================================================================
namespace
{
    // Adds a full editor to the compressor fixture. The base is constructed first, so the editor
    // opens on parameters that are already set, and it is destroyed before the compressor it
    // refers to.
    struct CompressorEditor : Compressor
    {
        CompressorEditor()
        {
            for (auto key : { "viewRespOpts", "viewInOpts", "viewHistFull" })
                comp.settingsTree.removeProperty (key, nullptr);
            editor = std::make_unique<CompressorUI> (&comp);
        }

        // triggerClick only posts the click as a message. Without running the message loop for a
        // moment, the button's effect would not have happened yet when a test looks.
        void refreshed() { pumpMessages (20); }

        // Held by pointer so that a test can close the editor and open another on the same
        // compressor.
        std::unique_ptr<CompressorUI> editor;
    };
}

TEST_F (CompressorEditor, BelowItsSizeOnlyTheHistoryAndTheCurveShow)
{
    // The full layout needs both 715 and 520 pixels: being one pixel short in either direction is
    // enough to switch to the small one.
    struct Case { int w, h; bool mini; };
    for (const auto& c : { Case { 715, 520, false }, Case { 714, 520, true }, Case { 715, 519, true } })
    {
        editor->setSize (c.w, c.h);
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));

        int shown = 0;
        for (auto* child : editor->getChildren())
            shown += child->isVisible() ? 1 : 0;

        EXPECT_EQ (editor->isMini(), c.mini);
        // Checks both directions: exactly two children show in the small layout, and some other
        // number in the full one.
        EXPECT_EQ (shown == 2, c.mini);
        EXPECT_EQ (editor->getResponseGraph().isVisible(), c.mini);
        if (c.mini)
        {
            // The history begins 17 pixels beyond the editor's left edge and is that much wider,
            // so its right edge still meets the editor's. The curve's top lines up with the 0 dB
            // row of the history's level scale.
            EXPECT_EQ (editor->getHistoryGraph().getBounds(), juce::Rectangle<int> (-17, 0, c.w + 17, c.h));
            EXPECT_EQ (editor->getResponseGraph().getY(), (int) editor->getHistoryGraph().get_Y_for_dB (0.0f));
        }
    }
}

TEST_F (CompressorEditor, TheHistoryShowsTheCurveAndItsLinesWhereTheThresholdPutsThemInTheNextFrame)
{
    // The history keeps its overlay and lays the transfer curve's ground and trail into its
    // own picture: none of them may show a threshold that has moved on.
    editor->getResponseButton().triggerClick();
    refreshed();
    auto& curve = editor->getResponseGraph();
    auto& history = editor->getHistoryGraph();
    playSine (comp, -10.0f, 0.5);

    // Where the curve passes at -10 dB in, in the editor's pixels.
    const auto curvePoint = [this, &curve]
    {
        const auto x = std::round (curve.get_X_for_db (-10.0f));
        const auto in = curve.get_dB_for_X (x);
        const auto out = in - comp.getGainTargetFor (std::pow (10.0f, in / 20.0f));
        return curve.getPosition() + juce::Point<int> ((int) x, juce::roundToInt (curve.get_Y_for_db (out)));
    };
    const auto brightness = [] (const juce::Image& image, juce::Point<int> p) { return image.getPixelAt (p.x, p.y).getBrightness(); };
    // Searches 15 pixels either way for the brightest row, which is taken as the drawn line. On a
    // tie the upper row is kept.
    const auto brightestNear = [&brightness] (const juce::Image& image, juce::Point<int> p)
    {
        auto best = p.y - 15;
        for (auto y = best; y <= p.y + 15; ++y)
            if (brightness (image, { p.x, y }) > brightness (image, { p.x, best }))
                best = y;
        return best;
    };

    // No messages are pumped between setting a threshold and taking the snapshot, so the painting
    // itself has to notice the change.
    threshold().setParamValue (-6.0f);
    const auto before = snapshot (*editor);
    const auto unbent = curvePoint();
    threshold().setParamValue (-40.0f);
    const auto after = snapshot (*editor);
    const auto bent = curvePoint();

    // At -10 dB in, a threshold of -6 dB leaves the level alone and one of -40 dB brings it to
    // about -25 dB. Points more than 30 pixels apart also keep the two search ranges of 15 pixels
    // each way from overlapping.
    ASSERT_GT (bent.y - unbent.y, 30);
    EXPECT_NEAR (brightestNear (before, unbent), unbent.y, 2);
    EXPECT_NEAR (brightestNear (after, bent), bent.y, 2);

    // The history's threshold line, right of the curve.
    const juce::Point<int> onLine { history.getRight() - 60, history.getY() + (int) history.get_Y_for_dB (-40.0f) };
    ASSERT_GT (onLine.x, curve.getRight());
    // The same pixel is compared in both pictures, as the ground behind the line need not be
    // black.
    EXPECT_GT (brightness (after, onLine), brightness (before, onLine) + 0.15f);

    // New levels scroll in at the right edge in the next frame as well, with the curve
    // shown or not.
    editor->getResponseButton().triggerClick();
    refreshed();
    const auto still = snapshot (*editor);
    // 0.2 s is 20 blocks, so at 100 points per second about 20 columns scroll in. The 16 columns
    // compared below lie within them.
    playSine (comp, -40.0f, 0.2);
    const auto scrolled = snapshot (*editor);
    int differing = 0;
    for (auto x = history.getRight() - 20; x < history.getRight() - 4; ++x)
        for (auto y = history.getY() + (int) history.get_Y_for_dB (0.0f); y < history.getBottom() - 4; ++y)
            differing += scrolled.getPixelAt (x, y) != still.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 100);
}

TEST_F (CompressorEditor, TheViewButtonsExcludeEachOtherAndTheChosenViewComesBack)
{
    editor->getInputButton().triggerClick();
    refreshed();
    EXPECT_TRUE (editor->getEQGraph().isVisible());
    EXPECT_FALSE (editor->getResponseGraph().isVisible());

    editor->getResponseButton().triggerClick();
    refreshed();
    EXPECT_FALSE (editor->getInputButton().getToggleState());
    EXPECT_TRUE (editor->getResponseGraph().isVisible() && editor->getCompressButton().isVisible());
    EXPECT_FALSE (editor->getEQGraph().isVisible());

    editor->getResponseButton().triggerClick();   // off again: the history view
    refreshed();
    EXPECT_FALSE (editor->getResponseGraph().isVisible() || editor->getEQGraph().isVisible());
    // The knobs belong to the history view, so switching the last view button off has to bring
    // them back.
    EXPECT_TRUE (editor->getKnob (CompressorProcessor::thresholdIndex)->isVisible());

    editor->getInputButton().triggerClick();
    refreshed();
    // The first editor is gone before the second opens, so the chosen view can reach it only
    // through what the compressor keeps.
    editor.reset();
    CompressorUI reopened (&comp);
    EXPECT_TRUE (reopened.getInputButton().getToggleState());
    EXPECT_TRUE (reopened.getEQGraph().isVisible());
}

TEST_F (CompressorEditor, TheModeButtonsChooseTheModeAndShowIt)
{
    // The two button pairs make up one number: expand counts 2 and up counts 1. Mode 3 is
    // therefore expand and up, and 0 is compress and down.
    comp.setMode (3);
    editor->refreshUI();
    EXPECT_TRUE (editor->getExpandButton().getToggleState() && editor->getUpButton().getToggleState());
    EXPECT_FALSE (editor->getCompressButton().getToggleState() || editor->getDownButton().getToggleState());

    // Each click changes its own half of the mode and leaves the other: down turns 3 into 2, then
    // compress turns 2 into 0.
    editor->getDownButton().triggerClick();
    refreshed();
    EXPECT_EQ (comp.getMode(), 2);
    editor->getCompressButton().triggerClick();
    refreshed();
    EXPECT_EQ (comp.getMode(), 0);
    EXPECT_TRUE (editor->getCompressButton().getToggleState() && editor->getDownButton().getToggleState());

    editor->getPeakButton().triggerClick();
    refreshed();
    EXPECT_EQ (param (comp, CompressorProcessor::usePeakIndex).getValue(), 1.0f);
    EXPECT_TRUE (editor->getPeakButton().getToggleState());
    EXPECT_FALSE (editor->getRmsButton().getToggleState());

    // A scene's mode reaches the buttons through the compressor's change message.
    juce::ValueTree scene ("scene");
    scene.setProperty ("compressorMode", 1, nullptr);
    comp.loadScene (scene);
    param (comp, CompressorProcessor::kneeIndex).setParamValue (0.3f);   // any change tells the editor
    // The change message arrives asynchronously, so the test pumps until the button follows. Mode
    // 1 is compress and up, and only the up half differs from the mode before.
    ASSERT_TRUE (pumpUntil ([this] { return editor->getUpButton().getToggleState(); }));
    EXPECT_TRUE (editor->getCompressButton().getToggleState());
}

TEST_F (CompressorEditor, AutomaticModesDisableTheirManualKnobs)
{
    auto& release = *editor->getKnob (CompressorProcessor::releaseIndex);
    auto& makeup = *editor->getOutputMeter().getGainSlider();
    EXPECT_TRUE (release.isEnabled() && makeup.isEnabled());

    param (comp, CompressorProcessor::autoReleaseIndex).setParamValue (1.0f);
    param (comp, CompressorProcessor::autoMakeupIndex).setParamValue (1.0f);
    // Both knobs have to be disabled by the editor's own asynchronous refresh before the knobs are
    // refreshed directly, or the checks after that would prove nothing.
    ASSERT_TRUE (pumpUntil ([&] { return ! release.isEnabled() && ! makeup.isEnabled(); }));

    // The knobs' own refreshes (their parameters moved, or a tick of the refresh driver came
    // after the editor's) keep what the modes say.
    release.refreshUI();
    makeup.refreshUI();
    EXPECT_FALSE (release.isEnabled());
    EXPECT_FALSE (makeup.isEnabled());
}

TEST_F (CompressorEditor, TheInputViewSetsTriggerAndStereoRouting)
{
    editor->getInputButton().triggerClick();
    refreshed();

    // Box ids start at 1 because 0 means no selection in a JUCE combo box, so id 2 sets the
    // parameter to 1. The synchronous notification makes pumping unnecessary here.
    editor->getTriggerBox().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (param (comp, CompressorProcessor::sidechainIndex).getValue(), 1.0f);
    {
        CompressorUI reopened (&comp);
        EXPECT_EQ (reopened.getTriggerBox().getSelectedId(), 2);
    }

    const auto stereoLink = editor->getKnob (CompressorProcessor::stereoLinkIndex);
    EXPECT_TRUE (stereoLink->isVisible());
    EXPECT_EQ (editor->getStereoButton().getButtonText(), "Left " + juce::String::charToString (0x2022) + " Right");

    // Switching to mid/side replaces the stereo link knob with the routing buttons, as the two
    // channels are then routed to detectors one by one.
    editor->getStereoButton().triggerClick();
    refreshed();
    EXPECT_TRUE (comp.useMidSideMode.load());
    EXPECT_FALSE (stereoLink->isVisible());
    EXPECT_TRUE (editor->getMidToMidButton().isVisible() && editor->getSideToSideButton().isVisible());
    EXPECT_TRUE (editor->getMidToMidButton().getToggleState()) << "a new compressor compresses the mid by the mid";
    EXPECT_FALSE (editor->getSideToMidButton().getToggleState() || editor->getSideToSideButton().getToggleState());

    // Turning a row's lit button off routes nothing to that channel.
    editor->getMidToMidButton().triggerClick();
    refreshed();
    EXPECT_EQ (comp.midCompBy.load(), (int) CompressorProcessor::noDetector);
    EXPECT_FALSE (editor->getMidToMidButton().getToggleState() || editor->getMidToSideButton().getToggleState());

    editor->getSideToSideButton().triggerClick();
    refreshed();
    EXPECT_EQ (comp.sideCompBy.load(), (int) CompressorProcessor::secondDetector);

    editor->getAuditionButton().triggerClick();
    refreshed();
    EXPECT_TRUE (comp.auditionDetector.load());
}

TEST_F (CompressorEditor, ARatioIsTypedAsOneNumber)
{
    // The ratio knob is brought up in the response view first, so that the click lands on a knob
    // that is showing.
    editor->getResponseButton().triggerClick();
    refreshed();

    auto& knob = *editor->getKnob (CompressorProcessor::ratioIndex);
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    // A command-click opens the knob's text field instead of starting a drag.
    click (knob, centre, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::commandModifier));
    auto* typing = knob.getLabel().getCurrentTextEditor();
    ASSERT_NE (typing, nullptr);
    // With everything selected, the typed digit replaces the old text and is not added to it.
    typing->selectAll();
    typing->keyPressed (juce::KeyPress ('4', {}, '4'));
    typing->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // The field closes through the message loop, and the pointer to it must not be used after
    // that.
    ASSERT_TRUE (pumpUntil ([&knob] { return knob.getLabel().getCurrentTextEditor() == nullptr; }));
    // Typing 4 means 4:1, stored as 1 - 1/4 = 0.75.
    EXPECT_NEAR (ratio().getParamValue(), 0.75f, 1.0e-5f);
}

//==============================================================================
TEST (EnvelopeFollowerEditor, TheGraphShowsEachBlocksLevelAndEnvelope)
{
    defaultStyle();
    ffttest::SharedTransport transport;
    EnvFollowerProcessor follower;
    follower.enabledParam.setParamValue (1.0f);
    follower.prepareToPlay (rate, blockSize);

    EnvFollowerUI editor (&follower);
    EXPECT_EQ (editor.getNumKnobs(), 8);
    // Eight knobs of 65 pixels stand side by side without gaps, 520 pixels in all, below the
    // graph's 110 pixel strip.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (editor.getKnob (i).getBounds(), juce::Rectangle<int> (i * 65, 110, 65, 110));

    // A sine at -20 dBFS peak: its RMS, -23 dB, is above the -40 dB threshold and starts the
    // envelope.
    playSine (follower, -20.0f, 0.5);
    auto& graph = editor.getGraph();
    EXPECT_FLOAT_EQ (graph.getFloor(), -100.0f);
    snapshot (graph);

    // As in the compressor's history, the write index is one past the newest entry, and adding the
    // length keeps the remainder positive.
    const auto newest = (graph.getLevelWriteIndex() + EnvGraph::historyLength - 1) % EnvGraph::historyLength;
    EXPECT_NEAR (graph.getLevelAt (newest), -23.0f, 0.1f);
    EXPECT_GT (graph.getEnvelopeAt (newest), 0.4f);
    // Half a second writes 50 entries, too few to come round the ring, so the slot after the
    // newest still holds its initial zero exactly.
    EXPECT_EQ (graph.getEnvelopeAt ((newest + 1) % EnvGraph::historyLength), 0.0f) << "the oldest slot, never written";

    // Without a bound parameter the mouse does nothing.
    const auto before = param (follower, EnvFollowerProcessor::thresholdIndex).getValue();
    dragGesture (graph, { 10.0f, 10.0f }, { 10.0f, 90.0f });
    EXPECT_EQ (param (follower, EnvFollowerProcessor::thresholdIndex).getValue(), before);
}

//==============================================================================
namespace
{
    struct BitCrusherEditor : ::testing::Test
    {
        BitCrusherEditor() { defaultStyle(); }

        ffttest::SharedTransport transport;
        BitCrusherProcessor crusher;
        BitCrusherUI editor { &crusher };
    };
}

TEST_F (BitCrusherEditor, ItsPartsSitWhereTheyShouldAndShrinkToTheGoniometer)
{
    using Index = BitCrusherProcessor::ParameterIndex;
    // The test sets no size first, so these positions are the ones the editor takes when it is
    // constructed.
    EXPECT_EQ (editor.getGoniometer().getBounds(), juce::Rectangle<int> (15, 0, 285, 285));
    EXPECT_EQ (editor.getKnob (Index::noiseIndex).getBounds(), juce::Rectangle<int> (310, 25, 100, 100));
    EXPECT_EQ (editor.getKnob (Index::spreadIndex).getBounds(), juce::Rectangle<int> (310, 175, 100, 100));
    // The switch and the filter graph share a right edge: 556 + 40 and 435 + 161 are both 596.
    EXPECT_EQ (editor.getNoiseButton().getBounds(), juce::Rectangle<int> (556, 0, 40, 25));
    EXPECT_EQ (editor.getFilterGraph().getBounds(), juce::Rectangle<int> (435, 27, 161, 160));
    EXPECT_EQ (editor.getKnob (Index::mixIndex).getBounds(), juce::Rectangle<int> (600, 0, 20, 285));

    // One pixel short in width, then one in height: the full layout needs at least 620 by 300.
    for (auto [w, h] : { std::pair { 619, 300 }, std::pair { 620, 299 } })
    {
        editor.setSize (w, h);
        for (auto* child : editor.getChildren())
            EXPECT_EQ (child->isVisible(), child == &editor.getGoniometer()) << w << " x " << h;
        EXPECT_EQ (editor.getGoniometer().getBounds(), editor.getLocalBounds());
    }
}

TEST_F (BitCrusherEditor, ItFollowsTheFilterShapeAndTheNoiseSwitch)
{
    using Index = BitCrusherProcessor::ParameterIndex;
    auto& gainKnob = editor.getKnob (Index::filterGainIndex);
    EXPECT_FALSE (gainKnob.isVisible());

    // A shape with a gain: the "Gain" strip left of the graph and "Freq", "Res" under it. The
    // filter tells of its new response when its graph next paints.
    crusher.getNoiseFilter().setFilterType (FilterBand::peak);
    // Called directly in place of a paint of the filter's graph. Setting the type alone does not
    // yet announce the new response to the editor.
    crusher.getNoiseFilter().refreshResponseCurve (100);
    ASSERT_TRUE (pumpUntil ([&gainKnob] { return gainKnob.isVisible(); }));
    // The strip is 15 pixels wide and ends at 435, exactly where the graph begins, with the same
    // top and height.
    EXPECT_EQ (gainKnob.getBounds(), juce::Rectangle<int> (420, 27, 15, 160));
    // The two knobs under the graph share its 161 pixels, 80 each.
    EXPECT_EQ (editor.getKnob (Index::filterFreqIndex).getWidth(), 80);

    // The graph's vertical axis now drives "Filter Gain".
    dragGesture (editor.getFilterGraph(), { 80.0f, 0.0f }, { 80.0f, 0.0f });
    EXPECT_FLOAT_EQ (param (crusher, Index::filterGainIndex).getValue(), 1.0f);

    // The host sets "Noise Mode": the switch follows without a click.
    param (crusher, Index::noiseModeIndex).setParamValue (0.0f);
    ASSERT_TRUE (pumpUntil ([this] { return ! editor.getNoiseButton().getToggleState(); }));
    // Coming from 0, the click sets the mode to 1, which shows that the switch toggles from the
    // state the host gave it.
    editor.getNoiseButton().triggerClick();
    pumpMessages (20);
    EXPECT_EQ (param (crusher, Index::noiseModeIndex).getParamValue(), 1.0f);
}

} // namespace dynamicsEditorsTest
