// The synthesizer's oscilloscope background and its two library views (the audio viewer and
// the voices' envelope graph), painted into images.

#include "SynthEditorTestSupport.h"

#include "ui/editor/FMOscScope.h"
#include "ui/editor/FM_CurrentAudioViewer.h"
#include "ui/editor/Lmr_Synth_ADSR_UI.h"

namespace synthBackgroundViewsTest
{
using namespace lumenara::test;

using SynthBackgroundViews = SynthEditorTest;

namespace
{
    /** The row of the image where most of the middle columns are painted most opaquely. */
    int brightestRow (const juce::Image& image)
    {
        int bestRow = -1, bestCount = 0;
        for (int y = 0; y < image.getHeight(); ++y)
        {
            int count = 0;
            for (int x = image.getWidth() * 3 / 10; x < image.getWidth() * 7 / 10; ++x)
                count += image.getPixelAt (x, y).getAlpha() > 96 ? 1 : 0;
            if (count > bestCount)
                bestCount = count, bestRow = y;
        }
        return bestRow;
    }
}

TEST_F (SynthBackgroundViews, TheScopeDrawsTheOutputWhereItsValuesLie)
{
    // Constant signals: -1 a quarter down, +1 three quarters, 0 across the middle. Silence
    // draws no trace at all, so no line crosses the browser and the effects over the scope:
    // only the frame's sparkles are painted there.
    for (const auto [value, row] : { std::pair (0.0f, 100), std::pair (-0.5f, 75), std::pair (0.8f, 140) })
    {
        FMOscScope scope (synth.get());
        scope.setSize (400, 200);
        EXPECT_EQ (scope.getRingSize(), 200);

        auto* queue = synth->getScopeFeed().get();
        ASSERT_NE (queue, nullptr);

        std::vector<float> samples (300, value);
        queue->writeTo (samples.data(), (int) samples.size());
        const auto image = snapshot (scope);

        if (value == 0.0f)
            EXPECT_LT (paintedPixels (image.getClippedImage ({ 0, row - 10, 400, 20 })), 20);
        else
            EXPECT_NEAR (brightestRow (image), row, 2) << value;
        EXPECT_FLOAT_EQ (scope.getPeak(), value);
        EXPECT_EQ (queue->getNumReady(), 0);
        // Away from the trace only the sparkles of the frame are painted.
        EXPECT_LT (paintedPixels (image.getClippedImage ({ 0, 0, 400, 30 })), 40) << value;
    }

    // A negative peak darkens the trace.
    FMOscScope scope (synth.get());
    EXPECT_LT (scope.traceColourFor (-0.5f, 0.0f).getBrightness(), scope.traceColourFor (0.5f, 0.0f).getBrightness());
}

TEST_F (SynthBackgroundViews, TheScopeRingFollowsTheWidthAndStaysInsideIt)
{
    FMOscScope scope (synth.get());
    auto* queue = synth->getScopeFeed().get();
    scope.setSize (950, 650);
    EXPECT_EQ (scope.getRingSize(), 475);

    std::vector<float> samples (400, 0.25f);
    queue->writeTo (samples.data(), (int) samples.size());
    scope.frameDue = true;   // a new frame, as the display's refresh asks for
    snapshot (scope);
    EXPECT_EQ (scope.getWritePosition(), 400);

    // Shrunk below the write position, the next frame still writes inside the ring.
    scope.setSize (300, 200);
    EXPECT_EQ (scope.getRingSize(), 150);
    EXPECT_LT (scope.getWritePosition(), 150);
    queue->writeTo (samples.data(), 100);
    scope.frameDue = true;
    snapshot (scope);
    EXPECT_LT (scope.getWritePosition(), 150);

    // Too small a view keeps its ring.
    scope.setSize (50, 10);
    EXPECT_EQ (scope.getRingSize(), 150);

    // Too few new values leave the last trace and read nothing.
    scope.setSize (300, 200);
    queue->writeTo (samples.data(), 10);
    scope.frameDue = true;
    snapshot (scope);
    EXPECT_EQ (queue->getNumReady(), 10);
    EXPECT_FLOAT_EQ (scope.getPeak(), 0.0f);
}

TEST_F (SynthBackgroundViews, TheScopeMovesOnlyOnNewFramesAndRestsOnSilence)
{
    FMOscScope scope (synth.get());
    scope.setSize (300, 200);

    const auto differ = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return true;
        return false;
    };

    // A paint between frames (a control over the scope repainting) shows the same frame.
    scope.frameDue = true;
    const auto first = snapshot (scope);
    EXPECT_FALSE (differ (first, snapshot (scope)));
    scope.frameDue = true;
    EXPECT_TRUE (differ (first, snapshot (scope))) << "a new frame sparkles anew";

    // The display's refresh asks for frames while sound comes, not for silence or nothing.
    auto* queue = synth->getScopeFeed().get();
    // The ring holds half the width (150 values): silence rests once it has filled the ring.
    struct Case { float value; int count; bool wantsFrame; };
    for (const auto& c : { Case { 0.0f, 50, false }, Case { 0.5f, 50, true }, Case { 0.0f, 50, true },
                           Case { 0.0f, 150, true }, Case { 0.0f, 50, false } })
    {
        std::vector<float> samples ((size_t) c.count, c.value);
        queue->writeTo (samples.data(), (int) samples.size());
        EXPECT_EQ (scope.hasNewFrame(), c.wantsFrame) << c.value << " x " << c.count;
    }
    EXPECT_FALSE (scope.hasNewFrame()) << "nothing queued";
}

TEST_F (SynthBackgroundViews, TheAudioViewerFramesItselfOnlyWhenLargeEnough)
{
    juce::Component parent;
    FM_CurrentAudioViewer viewer (synth.get());
    parent.addAndMakeVisible (viewer);
    EXPECT_TRUE (viewer.isOpaque());
    EXPECT_EQ (viewer.getThumbnail().getTotalLength(), 0.0);

    for (const auto [size, framed] : { std::pair (6, false), std::pair (40, true) })
    {
        viewer.setSize (size, size);
        const auto image = snapshot (viewer);
        const auto background = viewer.findColour (StyleSheet::backgroundColourId);
        EXPECT_FLOAT_EQ (shareOfColour (image, { 2, 2, size - 4, size - 4 }, background, 2), 1.0f) << size;
        EXPECT_EQ (coloursClose (image.getPixelAt (0, size / 2), background, 2), ! framed) << size;
    }
}

TEST_F (SynthBackgroundViews, TheEnvelopeGraphShowsAndBendsTheVoicesEnvelopes)
{
    for (const auto [filter, slopeIndex] : { std::pair (false, (int) LumenaraSynthAP::attackSlopeIndex),
                                             std::pair (true, (int) LumenaraSynthAP::filterAttackSlopeIndex) })
    {
        auto fresh = std::make_unique<LumenaraSynthAP>();
        ASSERT_TRUE (waitUntilLoaded (*fresh));
        // A long attack, so the attack segment takes a good share of the graph.
        for (int attack : { (int) LumenaraSynthAP::attackIndex, (int) LumenaraSynthAP::filterEnvAttackIndex })
            fresh->getControlParameter (attack)->setParamValue (400.0f);
        Lmr_Synth_ADSR_UI graph (fresh.get(), filter);
        graph.setSize (200, 100);
        const auto background = graph.findColour (StyleSheet::backgroundColourId);

        // The synthesizer builds its voices as soon as a rate is known (the shared setup's at first).
        ASSERT_GT (fresh->getSynthesiser().getNumVoices(), 0);
        EXPECT_EQ (graph.getShownEnvelope(), filter ? fresh->getFilterEnvelope() : fresh->getGainEnvelope());
        EXPECT_LT (shareOfColour (snapshot (graph), graph.getLocalBounds(), background, 2), 0.9f);

        // A drag over the attack segment bends its slope in the synthesizer's own parameter.
        auto& slope = *fresh->getControlParameter (slopeIndex);
        const auto before = slope.getValue();
        graph.mouseMove (mouseEvent (graph, { 10.0f, 50.0f }, { 10.0f, 50.0f }, {}));
        ASSERT_EQ (graph.getSegmentUnderPointer(), ADSR_GenGraph::attackSegment);
        dragGesture (graph, { 10.0f, 50.0f }, { 10.0f, 80.0f });
        EXPECT_NEAR (slope.getValue(), juce::jlimit (0.0f, 1.0f, before + 0.3f), 1.0e-3f) << filter;
    }
}

} // namespace synthBackgroundViewsTest
