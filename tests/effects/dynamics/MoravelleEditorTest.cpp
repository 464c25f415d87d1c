// Moravelle's editor painted into pictures: the level history's ring of columns, the curve
// editor laid over the history's picture, and the spectrum strip's kept layer following the
// crossovers.

#include "effects/dynamics/CurveGraph.h"
#include "effects/dynamics/MoravelleAP.h"
#include "effects/dynamics/ShaperUI.h"

#include "dsp/FFTTestSupport.h"
#include "ui/style/WidgetTestSupport.h"

namespace moravelleEditorTest
{
using namespace lumenara::test;

namespace
{
    juce::Image paintedEditor (juce::Component& editor)
    {
        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        juce::Graphics g (image);
        editor.paintEntireComponent (g, false);
        return image;
    }

    /** Pixels of area whose channels differ by more than tolerance. */
    int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area, int tolerance = 0)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += coloursClose (a.getPixelAt (x, y), b.getPixelAt (x, y), tolerance) ? 0 : 1;
        return n;
    }
}

TEST (MoravelleEditor, AGraphOfItsOwnEditsTheProcessorsCurve)
{
    defaultStyle();
    MoravelleAP moravelle;
    std::unique_ptr<CurveGraph> graph (moravelle.createGraph());
    ASSERT_NE (graph, nullptr);
    graph->setSize (300, 300);

    auto& node = *moravelle.getBank (MoravelleAP::bankA)[0];
    node.in_dB.setParamValue (-30.0f);
    node.out_dB.setParamValue (-12.0f);
    EXPECT_FLOAT_EQ (graph->get_control_x (0), graph->toView (-30.0f, -12.0f).x);
    EXPECT_FLOAT_EQ (graph->get_control_y (0), graph->toView (-30.0f, -12.0f).y);
}

TEST (MoravelleEditor, TheHistoryDrawnABatchAtATimeRoundItsRingMatchesItDrawnWhole)
{
    defaultStyle();
    ffttest::SharedTransport transport;   // the history moves only while the transport plays
    MoravelleAP moravelle;
    HistoryGraph history (&moravelle);
    history.setSize (636, 416);
    juce::Image image (juce::Image::ARGB, history.getWidth(), history.getHeight(), true);
    const auto paint = [&]
    {
        juce::Graphics g (image);
        history.paintEntireComponent (g, false);
    };

    // Batches of 10 to 37 values, more than twice round the ring, so that batches start and
    // end all over it and some run over its end; the levels and the gain keep moving.
    paint();
    for (int v = 0; v < 1500;)
    {
        const auto batch = 10 + (v / 10) % 28;
        for (int i = 0; i < batch; ++i, ++v)
        {
            const auto level = -30.0f + 25.0f * std::sin ((float) v * 0.05f);
            moravelle.inputLevelQueue->push (level);
            moravelle.outputLevelQueue->push (level - 6.0f);
            moravelle.gainQueue->push (-6.0f + 5.0f * std::sin ((float) v * 0.11f));
        }
        paint();
    }
    const auto stepwise = history.getShownPicture().createCopy();

    // A change of look draws the whole history anew from the values kept.
    history.lookAndFeelChanged();
    paint();
    const auto& whole = history.getShownPicture();
    ASSERT_EQ (whole.getBounds(), stepwise.getBounds());

    // Where batches join, the curves' edges may be smoothed a little differently; a column
    // drawn in the wrong place or not at all differs down much of its height. (The whole
    // redraw joins its first column to the last place drawn, so that one is left out.)
    auto worstColumn = 0;
    for (int x = 1; x < whole.getWidth(); ++x)
    {
        int differing = 0;
        for (int y = 0; y < whole.getHeight(); ++y)
            differing += coloursClose (stepwise.getPixelAt (x, y), whole.getPixelAt (x, y), 8) ? 0 : 1;
        worstColumn = juce::jmax (worstColumn, differing);
    }
    EXPECT_LT (worstColumn, whole.getHeight() / 20);
}

TEST (MoravelleEditor, TheCurveLaidOverTheHistorysPictureShowsWhatBlendingItOverTheHistoryShows)
{
    defaultStyle();

    // The full layout, and the small one in which the history starts left of the editor.
    for (const auto size : { juce::Point<int> (700, 450), juce::Point<int> (400, 300) })
    {
        SCOPED_TRACE (size.toString());
        MoravelleAP moravelle;
        moravelle.setMorphEnabled (true);   // the other bank's curve and the blended one show too
        moravelle.getControlParameter (MoravelleAP::morphIndex)->updateValue (0.3f, true, 0.0);
        MoravelleUI editor (&moravelle);
        editor.setSize (size.x, size.y);

        auto& curve = editor.getCurveGraph();
        const auto area = curve.getBoundsInParent().getIntersection (editor.getLocalBounds());
        ASSERT_TRUE (curve.isOpaque());
        ASSERT_GT (area.getWidth() * area.getHeight(), 10000);

        const auto laid = paintedEditor (editor);

        // The curve editor shows itself, not only the history.
        curve.setVisible (false);
        const auto historyAlone = paintedEditor (editor);
        curve.setVisible (true);
        EXPECT_GT (differingPixels (laid, historyAlone, area), area.getWidth() * area.getHeight() / 2);

        // Without the history's picture the curve editor is blended over the painted history:
        // the same pixels, but for rounding (the layers are laid over the history one by one
        // rather than together first: a level for each layer at most).
        curve.setBackdrop (nullptr);
        EXPECT_FALSE (curve.isOpaque());
        const auto blended = paintedEditor (editor);
        EXPECT_EQ (differingPixels (laid, blended, area, 2), 0);
    }
}

TEST (MoravelleEditor, TheTrailLaidOverTheHistorysPictureShowsWhatBlendingItOverTheHistoryShows)
{
    // Two editors of one processor see the same levels and operating points, frame by frame:
    // one lays the history's rows under itself (reading the trail and the curves only where
    // they hold anything, while the history leaves that part out), the other is blended over
    // the painted history. The history's ring turns, so its seam crosses the curve editor.
    defaultStyle();
    ffttest::SharedTransport transport;
    MoravelleAP moravelle;
    MoravelleUI laidEditor (&moravelle), blendedEditor (&moravelle);
    for (auto* editor : { &laidEditor, &blendedEditor })
        editor->setSize (700, 450);
    blendedEditor.getCurveGraph().setBackdrop (nullptr);

    const auto area = laidEditor.getCurveGraph().getBoundsInParent();
    const auto push = [&moravelle] (int frame)
    {
        // A point that wanders along and off the curve, and one at the loud end.
        for (int i = 0; i < 30; ++i)
        {
            const auto t = 0.02f * (float) (30 * frame + i);
            const auto in = 0.5f + 0.45f * std::sin (t);
            moravelle.envelopeQueue->push (i % 10 == 0 ? 0.99f : in);
            moravelle.envelopeAfterGainQueue->push (i % 10 == 0 ? 0.5f : in * (0.5f + 0.3f * std::cos (3.0f * t)));
            moravelle.inputLevelQueue->push (-30.0f + 25.0f * std::sin (t));
            moravelle.outputLevelQueue->push (-36.0f + 25.0f * std::sin (t));
            moravelle.gainQueue->push (-6.0f + 5.0f * std::sin (2.0f * t));
        }
    };

    const auto bare = paintedEditor (laidEditor);
    paintedEditor (blendedEditor);
    juce::Image laid;

    for (int frame = 0; frame < 30; ++frame)
    {
        SCOPED_TRACE (frame);
        push (frame);
        laid = paintedEditor (laidEditor);
        push (frame);
        EXPECT_EQ (differingPixels (laid, paintedEditor (blendedEditor), area, 2), 0);
    }

    // The trail and the strips were there to be compared.
    EXPECT_GT (differingPixels (laid, bare, area, 8), 300);
}

TEST (MoravelleEditor, TheSpectrumStripShadesOutsideTheBandWhereverTheCrossoversAre)
{
    defaultStyle();
    MoravelleAP moravelle;
    MoravelleUI editor (&moravelle);
    auto& strip = editor.getSpectrumStrip();
    auto& lo = *moravelle.getControlParameter (MoravelleAP::loCrossoverIndex);
    auto& hi = *moravelle.getControlParameter (MoravelleAP::hiCrossoverIndex);
    const auto y = strip.getHeight() / 2;
    // How much a place on the strip covers what lies behind (the shade outside the band does).
    const auto cover = [&strip, y] (const juce::Image& image, float proportion) { return (int) image.getPixelAt ((int) (proportion * (float) strip.getWidth()), y).getAlpha(); };

    hi.updateValue (0.7f, true, 0.0);
    lo.updateValue (0.3f, true, 0.0);
    const auto narrow = paintedEditor (strip);
    EXPECT_GT (cover (narrow, 0.2f), cover (narrow, 0.4f) + 40);
    EXPECT_GT (cover (narrow, 0.8f), cover (narrow, 0.4f) + 40);

    // The next paint follows the lower crossover down: the same place now lies in the band.
    lo.updateValue (0.1f, true, 0.0);
    const auto wide = paintedEditor (strip);
    EXPECT_NEAR (cover (wide, 0.2f), cover (wide, 0.4f), 8);
    EXPECT_GT (cover (wide, 0.8f), cover (wide, 0.4f) + 40);
}

} // namespace moravelleEditorTest
