// The filter's graph and the spectrum view on a real screen (the program runs under Xvfb):
// both paint only while they are showing. Pictures are read back by pixels.

#include "dsp/views/AutoFilterUI.h"
#include "dsp/views/FFTGraphView.h"
#include "dsp/views/FilterGraph.h"
#include "framework/globals.h"

#include "FFTTestSupport.h"
#include "support/MessagePump.h"
#include "ui/style/WidgetTestSupport.h"

namespace filterViewsWindowTest
{
using namespace lumenara::test;

namespace
{
    constexpr double rate = 44100.0;

    float melX (float hz, int width)
    {
        return SpectrumRange::convertSpectrumNormalized_Mel (20.0f, 20000.0f, hz) * (float) width;
    }

    /** Puts a component on the screen and waits until it shows. */
    void showOnScreen (juce::Component& c, juce::Rectangle<int> bounds)
    {
        c.setBounds (bounds);
        c.addToDesktop (0);
        c.setVisible (true);
        ASSERT_TRUE (pumpUntil ([&c] { return c.isShowing(); }, 10000));
    }

    /** The top-most (or bottom-most) pixel that differs from the background; {-1, -1} when
        every pixel matches it. */
    juce::Point<int> extremePixel (const juce::Image& image, juce::Colour background, bool fromTop, int tolerance = 40)
    {
        const auto h = image.getHeight();
        for (int i = 0; i < h; ++i)
        {
            const auto y = fromTop ? i : h - 1 - i;
            for (int x = 0; x < image.getWidth(); ++x)
                if (! coloursClose (image.getPixelAt (x, y), background, tolerance))
                    return { x, y };
        }
        return { -1, -1 };
    }

    struct FilterOnScreen : ::testing::Test
    {
        FilterOnScreen()
        {
            defaultStyle();
            showOnScreen (graph, { 100, 100, 400, 200 });
            graph.showIndicators = false;
        }

        ~FilterOnScreen() override { graph.removeFromDesktop(); }

        MidiParam& param (int index) { return *filter.getControlParameter (index); }

        /** The filter as the audio thread leaves it after its parameters settled. */
        void settle()
        {
            filter.prepareToPlay (rate, 512);
            juce::AudioBuffer<float> block (2, 512);
            juce::MidiBuffer midi;
            for (int i = 0; i < 20; ++i)
            {
                block.clear();
                filter.processBlock (block, midi);
            }
        }

        /** The graph's picture once it has taken up the filter's latest response, which
            reaches its path one message after the paint that computes it. */
        juce::Image paint()
        {
            snapshot (graph);
            pumpMessages();
            return snapshot (graph);
        }

        juce::Colour background() { return graph.findColour (StyleSheet::deepBackgroundColourId); }

        ffttest::SharedTransport transport;
        AutoFilterProcessor filter;
        FilterGraph graph { &filter };
    };
}

TEST_F (FilterOnScreen, TheResponseCurveLandsWhereTheFilterSetsIt)
{
    struct Case { int shape; float hz; float gainDb; };
    const Case cases[] { { 7, 300.0f, 12.0f }, { 7, 4000.0f, 12.0f }, { 7, 1000.0f, -12.0f }, { 6, 2000.0f, 0.0f } };
    filter.setAnalysing (false);   // no spectrum under the curve: only the curve differs from the background

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.shape) + " at " + juce::String (c.hz) + " Hz, " + juce::String (c.gainDb) + " dB");
        filter.setFilterType (c.shape);
        param (AutoFilterProcessor::freqIndex).setParamValue (c.hz);
        param (AutoFilterProcessor::resIndex).setParamValue (4.0f);
        param (AutoFilterProcessor::gainIndex).setParamValue (c.gainDb);
        settle();

        const auto image = paint();
        const auto w = image.getWidth(), h = image.getHeight();

        if (c.gainDb == 0.0f)
        {
            // A flat band: the 0 dB line sits in the middle of a window from -6 to +6 dB.
            const auto top = extremePixel (image.getClippedImage ({ 20, 0, w - 40, h }), background(), true);
            EXPECT_NEAR (top.y, h / 2, 3);
            continue;
        }

        // A boost rises to the top of the window, a cut falls to its bottom, at the frequency.
        const auto boost = c.gainDb > 0.0f;
        const auto tip = extremePixel (image, background(), boost);
        EXPECT_NEAR ((float) tip.x, melX (c.hz, w), 5.0f);
        EXPECT_NEAR (tip.y, boost ? 3 : h - 4, 3);
    }
}

TEST_F (FilterOnScreen, DraggingThePointMovesFrequencyAndResonanceAndTheCurveFollows)
{
    filter.setFilterType (7);
    param (AutoFilterProcessor::gainIndex).setParamValue (12.0f);

    const juce::Point<float> from { 50.0f, 150.0f }, to { 300.0f, 50.0f };
    dragGesture (graph, from, to);

    EXPECT_NEAR (param (AutoFilterProcessor::freqIndex).getValue(), 300.0f / 400.0f, 1.0e-4f);
    EXPECT_NEAR (param (AutoFilterProcessor::resIndex).getValue(), 1.0f - 50.0f / 200.0f, 1.0e-4f);
    EXPECT_FALSE (param (AutoFilterProcessor::freqIndex).isGesturing());

    settle();
    const auto image = paint();
    const auto hz = SpectrumRange::convertSpectrumFullRange_Mel (20.0f, 20000.0f, 0.75f);
    EXPECT_NEAR ((float) extremePixel (image, background(), true).x, melX (hz, image.getWidth()), 5.0f);
}

TEST_F (FilterOnScreen, TheSelectorsSetShapeAndSlopeAndFollowTheFilter)
{
    // "48": four stages, and a low-pass's resonance limited to 0.1 .. 3.
    param (AutoFilterProcessor::resIndex).setParamValue (8.0f);
    graph.getOrderBox().setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (filter.getFilterBand().order.load(), 4);
    EXPECT_FLOAT_EQ (param (AutoFilterProcessor::resIndex).getMaxRange().end, 3.0f);
    EXPECT_FLOAT_EQ (param (AutoFilterProcessor::resIndex).getParamValue(), 3.0f);

    graph.getShapeBox().menuItemChosen (2);
    EXPECT_EQ (filter.getFilterBand().filterType.load(), 2);

    // A loaded scene reaches the boxes. Shape 8 (a second peak) has no item: the box shows
    // none, and showing it leaves the filter as it was loaded.
    juce::ValueTree scene ("scene");
    scene.setProperty ("filterType", 8, nullptr).setProperty ("order", 2, nullptr);
    filter.loadScene (scene);
    ASSERT_TRUE (pumpUntil ([this] { return graph.getOrderBox().getSelectedId() == 2; }));
    paint();
    pumpMessages();
    EXPECT_EQ (graph.getShapeBox().getSelectedIndex(), -1);
    EXPECT_EQ (filter.getFilterBand().filterType.load(), 8);

    scene.setProperty ("filterType", 5, nullptr);
    filter.loadScene (scene);
    ASSERT_TRUE (pumpUntil ([this] { return graph.getShapeBox().getSelectedId() == 5; }));
}

TEST_F (FilterOnScreen, ASwitchedGraphFollowsAndDrivesOnlyItsNewFilter)
{
    AutoFilterProcessor other;
    other.setFilterOrder (8);
    const auto before = param (AutoFilterProcessor::freqIndex).getValue();

    graph.setFilter (&other);
    EXPECT_EQ (graph.getOrderBox().getSelectedId(), 8);

    dragGesture (graph, { 100.0f, 100.0f }, { 100.0f, 100.0f });
    EXPECT_FLOAT_EQ (other.getControlParameter (AutoFilterProcessor::freqIndex)->getValue(), 0.25f);
    EXPECT_FLOAT_EQ (param (AutoFilterProcessor::freqIndex).getValue(), before);

    // The first filter's scene loads no longer reach the boxes.
    juce::ValueTree scene ("scene");
    scene.setProperty ("filterType", 1, nullptr).setProperty ("order", 2, nullptr);
    filter.loadScene (scene);
    pumpMessages();
    EXPECT_EQ (graph.getOrderBox().getSelectedId(), 8);

    graph.setFilter (&filter);
    EXPECT_EQ (graph.getOrderBox().getSelectedId(), 2);
}

TEST_F (FilterOnScreen, TheSelectorsFadeInWhileTheMouseIsOver)
{
    EXPECT_FALSE (graph.getShapeBox().isVisible() || graph.getOrderBox().isVisible());

    graph.mouseEnter (mouseEvent (graph, { 10.0f, 10.0f }, { 10.0f, 10.0f }));
    EXPECT_TRUE (pumpUntil ([this] { return graph.getShapeBox().isVisible() && graph.getOrderBox().isVisible(); }));

    graph.mouseExit (mouseEvent (graph, { -10.0f, -10.0f }, { -10.0f, -10.0f }));
    EXPECT_TRUE (pumpUntil ([this] { return ! graph.getShapeBox().isVisible() && ! graph.getOrderBox().isVisible(); }, 10000));
}

//==============================================================================
TEST_F (FilterOnScreen, TheEditorLaysOutTheGraphAndFollowsTheGainSwitch)
{
    graph.removeFromDesktop();
    AutoFilterUI editor (&filter);
    EXPECT_EQ (editor.getName(), "filter control");
    EXPECT_TRUE ((bool) editor.getProperties()["miniview"]);
    EXPECT_EQ (editor.getBounds().getWidth(), 550);

    auto& editorGraph = editor.getGraph();
    EXPECT_EQ (editorGraph.getBounds(), juce::Rectangle<int> (0, 0, 520, 189));
    EXPECT_EQ (editor.getSlider (AutoFilterProcessor::freqIndex)->getBounds(), juce::Rectangle<int> (0, 189, 260, 17));
    EXPECT_FALSE (editor.getSlider (AutoFilterProcessor::gainIndex)->isVisible());
    EXPECT_EQ (editor.getModPanel().getY(), 210);
    EXPECT_TRUE (editorGraph.getShapeBox().isVisible());

    // A peak: the point moves frequency and gain, and "Gain" joins the row of three.
    showOnScreen (editor, { 100, 100, 550, 420 });
    editorGraph.getShapeBox().menuItemChosen (7);
    editorGraph.repaint();
    snapshot (editorGraph);
    ASSERT_TRUE (pumpUntil ([&editor] { return editor.getSlider (AutoFilterProcessor::gainIndex)->isVisible(); }));
    EXPECT_EQ (editor.getSlider (AutoFilterProcessor::resIndex)->getBounds(), juce::Rectangle<int> (173, 189, 173, 17));

    dragGesture (editorGraph, { 260.0f, 100.0f }, { 260.0f, 0.0f });
    EXPECT_FLOAT_EQ (param (AutoFilterProcessor::gainIndex).getValue(), 1.0f);

    // Below its full size the graph alone fills the editor.
    editor.setSize (275, 210);
    EXPECT_EQ (editorGraph.getBounds(), editor.getLocalBounds());
    editor.removeFromDesktop();
}

//==============================================================================
namespace
{
    struct SpectrumOnScreen : ::testing::Test
    {
        SpectrumOnScreen()
        {
            defaultStyle();
            analyser.prepareToPlay (rate, 512);
            view.reset (dynamic_cast<FFTGraphView*> (analyser.createNativeUI()));
        }

        ~SpectrumOnScreen() override
        {
            if (view != nullptr)
                view->removeFromDesktop();
        }

        void feedSine (double hz, int samples)
        {
            juce::AudioBuffer<float> block (2, 512);
            juce::MidiBuffer midi;
            for (int start = 0; start < samples; start += 512)
            {
                for (int i = 0; i < 512; ++i)
                    for (int c = 0; c < 2; ++c)
                        block.setSample (c, i, (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * hz * (start + i) / rate)));
                analyser.processBlock (block, midi);
            }
        }

        juce::Image paint()
        {
            view->frameDue = true;
            return snapshot (*view);
        }

        ffttest::SharedTransport transport;
        FFTProcessor analyser;
        std::unique_ptr<FFTGraphView> view;
    };
}

TEST_F (SpectrumOnScreen, AFedSinePeaksAtItsFrequency)
{
    ASSERT_NE (view, nullptr);
    showOnScreen (*view, { 100, 100, 600, 300 });
    EXPECT_EQ (view->getNumBands(), 512);

    for (const auto hz : { 300.0, 1000.0, 5000.0 })
    {
        SCOPED_TRACE (hz);
        feedSine (hz, 4096);
        const auto image = paint();
        ASSERT_TRUE (view->hasPathYet());
        EXPECT_TRUE (view->isActive());

        const auto peak = extremePixel (image, juce::Colours::transparentBlack, true, 60);
        EXPECT_NEAR ((float) peak.x, melX ((float) hz, image.getWidth()), 6.0f);
        EXPECT_LT (peak.y, image.getHeight() / 2);
    }

    // Without new audio the spectrum stays, and the trail stops being fed once the analyser
    // has been silent for 100 ms.
    const auto before = view->getPath().getBounds();
    juce::Thread::sleep (150);
    paint();
    EXPECT_EQ (view->getPath().getBounds(), before);
    EXPECT_FALSE (view->isActive());
}

TEST_F (SpectrumOnScreen, TheDifferenceViewCentresNoChangeAndRaisesAGain)
{
    ASSERT_NE (view, nullptr);
    view->showDifference = true;
    showOnScreen (*view, { 100, 100, 600, 300 });

    const auto feedDifference = [this] (float outputGain)
    {
        juce::AudioBuffer<float> in (1, 512), out (1, 512);
        for (int start = 0; start < 4096; start += 512)
        {
            for (int i = 0; i < 512; ++i)
                in.setSample (0, i, (float) (0.25 * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (start + i) / rate)));
            out.copyFrom (0, 0, in, 0, 0, 512);
            out.applyGain (outputGain);
            analyser.process_difference (in, out);
        }
    };

    // Output equal to input: a flat line through the middle.
    feedDifference (1.0f);
    auto image = paint();
    const auto h = image.getHeight();
    EXPECT_NEAR (extremePixel (image.getClippedImage ({ 150, 0, 300, h }), juce::Colours::transparentBlack, true, 60).y, h / 2, 3);

    // Output louder than input: the line rises at the tone's frequency, and only there.
    feedDifference (4.0f);
    image = paint();
    const auto peak = extremePixel (image, juce::Colours::transparentBlack, true, 60);
    EXPECT_NEAR ((float) peak.x, melX (1000.0f, image.getWidth()), 6.0f);
    EXPECT_LT (peak.y, h / 2 - 10);
    EXPECT_NEAR (extremePixel (image.getClippedImage ({ 450, 0, 100, h }), juce::Colours::transparentBlack, true, 60).y, h / 2, 3);
}

TEST_F (SpectrumOnScreen, TheTrailIsFadedAndDrawnWhereverItHoldsAnything)
{
    ASSERT_NE (view, nullptr);
    showOnScreen (*view, { 100, 100, 600, 300 });

    const auto trailOutsideItsArea = [this]
    {
        const juce::Image::BitmapData pixels (view->getTrailImage(), juce::Image::BitmapData::readOnly);
        auto count = 0;
        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x)
                if (pixels.getPixelColour (x, y).getAlpha() > 0 && ! view->getTrailArea().containsPoint ({ x, y }))
                    ++count;
        return count;
    };

    // The filled trail and the stroked one, each under a loud high tone that then gives way to
    // a low one: the high peak's trail fades out over many frames and must stay in the area.
    for (const auto [difference, fade] : { std::pair { false, 0.9f }, { true, 0.85f }, { false, 0.5f } })
    {
        SCOPED_TRACE (difference);
        view->showDifference = difference;
        view->setFadeMultiple (fade);
        EXPECT_EQ (view->getTrailArea().getBounds(), view->getLocalBounds());

        for (int frame = 0; frame < 70; ++frame)
        {
            feedSine (frame < 8 ? 6000.0 : 150.0, 2048);
            paint();
            ASSERT_EQ (trailOutsideItsArea(), 0) << frame;
        }

        // Once the high peak has faded, its strips hold only the low floor.
        const auto peakX = (int) melX (6000.0f, view->getWidth());
        EXPECT_FALSE (view->getTrailArea().containsPoint ({ peakX, 5 }));
    }

    // A new size keeps the old picture, stretched: all of it is in use again.
    view->setSize (500, 300);
    EXPECT_EQ (view->getTrailArea().getBounds(), view->getLocalBounds());
}

TEST_F (SpectrumOnScreen, AnOwnerLaysTheLineAndTrailAsTheViewPaintsThem)
{
    ASSERT_NE (view, nullptr);
    showOnScreen (*view, { 100, 100, 600, 300 });
    const auto ground = juce::Colour (0xff202830);

    const auto overGround = [&] (const juce::Image& layer)
    {
        juce::Image image (juce::Image::ARGB, view->getWidth(), view->getHeight(), false);
        juce::Graphics g (image);
        g.fillAll (ground);
        g.drawImageAt (layer, 0, 0);
        return image;
    };

    const auto paintedOverGround = [&]
    {
        juce::Image image (juce::Image::ARGB, view->getWidth(), view->getHeight(), false);
        juce::Graphics g (image);
        g.fillAll (ground);
        view->paintEntireComponent (g, false);
        return image;
    };

    for (const auto difference : { false, true })
    {
        SCOPED_TRACE (difference);
        view->showDifference = difference;
        view->setFadeMultiple (0.9f);
        for (int frame = 0; frame < 12; ++frame)
        {
            feedSine (frame < 6 ? 3000.0 : 400.0, 2048);
            paint();
        }

        // The same frame painted by the view and laid by an owner: the same pixels, but for
        // rounding.
        view->frameDue = false;
        const auto painted = paintedOverGround();

        juce::Image layer (juce::Image::ARGB, view->getWidth(), view->getHeight(), true);
        ASSERT_TRUE (view->canBeLaidOnto (layer));
        view->advanceFrame();
        EXPECT_FALSE (view->getLaidRows().isEmpty());
        view->layOnto (layer);
        const auto laid = overGround (layer);

        auto drawn = 0, worst = 0;
        for (int y = 0; y < painted.getHeight(); ++y)
            for (int x = 0; x < painted.getWidth(); ++x)
            {
                const auto a = painted.getPixelAt (x, y), b = laid.getPixelAt (x, y);
                worst = juce::jmax (worst, std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                    std::abs (a.getBlue() - b.getBlue()));
                drawn += a != ground ? 1 : 0;
                if (a != ground && ! view->getLaidRows().contains (y))
                    ADD_FAILURE() << "drawn outside the laid rows at " << x << "," << y;
            }
        EXPECT_GT (drawn, 1000);
        EXPECT_LE (worst, 3);

        // While laid by an owner the view paints nothing itself.
        view->laidByOwner = true;
        EXPECT_EQ (paintedOverGround().getPixelAt (300, 299), ground);
        EXPECT_EQ (extremePixel (paintedOverGround(), ground, true, 0), juce::Point<int> (-1, -1));
        view->laidByOwner = false;
    }
}

TEST_F (SpectrumOnScreen, SizeSetsTheBandCountAndSmallViewsPaintNothing)
{
    ASSERT_NE (view, nullptr);
    for (const auto& [width, bands] : { std::pair { 300, 256 }, { 1000, 512 }, { 1200, 1024 } })
    {
        view->setSize (width, 100);
        EXPECT_EQ (view->getNumBands(), bands) << width;
    }

    showOnScreen (*view, { 100, 100, 49, 300 });
    feedSine (1000.0, 4096);
    const auto image = paint();
    EXPECT_FALSE (view->hasPathYet());
    EXPECT_EQ (paintedPixels (image), 0);
}

} // namespace filterViewsWindowTest
