// The AudioVisual analyser passes its audio unchanged and its oscilloscope draws the output.

#include "effects/rhythm/AudioVisualAP.h"
#include "effects/rhythm/views/AudioVisualUI.h"
#include "framework/InternalPluginType.h"
#include "support/AllocationCount.h"
#include "support/MessagePump.h"
#include "ui/style/WidgetTestSupport.h"

#include "RhythmTestSupport.h"

#include <gtest/gtest.h>

namespace audioVisualTest
{
using namespace rhythmtest;

namespace
{
    // Prepared at 44.1 kHz for blocks of 512; a test whose transport runs at another rate has to
    // prepare it again.
    std::unique_ptr<AudioVisualAP> makeAnalyser()
    {
        auto p = std::unique_ptr<AudioVisualAP> (dynamic_cast<AudioVisualAP*> (InternalPlugin::CreatePluginInstance (AUDIO_VISUAL_TYPE).release()));
        p->prepareToPlay (44100.0, 512);
        return p;
    }

    /** Rows of the image that hold any pixel brighter than the background. */
    juce::SparseSet<int> litRows (const juce::Image& image, juce::Colour background)
    {
        // Each row is added once, at its first lit pixel. The set's total range runs from the
        // topmost lit row to the lowest, with any dark rows between them included.
        juce::SparseSet<int> rows;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > background.getBrightness() + 0.05f)
                {
                    rows.addRange ({ y, y + 1 });
                    break;
                }
        return rows;
    }
}

TEST (AudioVisual, PassesAudioUnchangedAndHasNoParameters)
{
    Transport transport (44100.0, 120.0);
    auto analyser = makeAnalyser();
    EXPECT_EQ (analyser->getNumParams(), 0);
    EXPECT_EQ (analyser->getParameters().size(), 0);

    // The fixed seed gives the same noise on each run, so a failing sample index can be
    // reproduced.
    juce::Random random (5);
    juce::AudioBuffer<float> input (2, 44100);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);

    transport.render (*analyser, input, 512);   // the framework's fades settle
    // Only this second pass is compared, and for exact equality: even a tiny gain or a rounding
    // step in the path would fail here.
    const auto out = transport.render (*analyser, input, 512);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (c, i), input.getSample (c, i)) << c << " " << i;

    EXPECT_TRUE (lumenara::test::pumpUntil ([&] { return analyser->getHistory().isThreadRunning(); }, 5000));
}

TEST (AudioVisual, TheScopeDrawsTheOutputsLastThousandSamples)
{
    // Declared first so that it is destroyed last: the editor goes before the analyser it was made
    // from, and both go while JUCE's GUI is still up.
    juce::ScopedJuceInitialiser_GUI gui;
    lumenara::test::defaultStyle();
    Transport transport (44100.0, 120.0);
    auto analyser = makeAnalyser();
    std::unique_ptr<juce::Component> editor (analyser->createNativeUI());
    auto& ui = dynamic_cast<AudioVisualUI&> (*editor);
    EXPECT_TRUE (ui.getScope().isVisible());
    EXPECT_EQ (ui.getChooser().getText(), "Input");
    EXPECT_TRUE ((bool) ui.getProperties()["miniview"]);

    // The chooser shows one view at a time.
    ui.getChooser().setSelectedId (AudioVisualUI::spectrogramView, juce::sendNotificationSync);
    // The synchronous notification runs the chooser's callback before setSelectedId returns, so
    // the visibility can be read without pumping messages.
    EXPECT_TRUE (ui.getSpectrogram().isVisible() && ! ui.getSpectrum().isVisible() && ! ui.getScope().isVisible());
    ui.getChooser().setSelectedId (AudioVisualUI::inputView, juce::sendNotificationSync);

    auto& scope = ui.getScope();
    const auto background = scope.findColour (StyleSheet::deepBackgroundColourId);

    // Silence (long enough for the output stage's start-up ramp): one flat line across the middle.
    transport.render (*analyser, constant (8192, 0.0f), 512);
    // The snapshot is taken from the scope alone, so the rows counted here are the scope's own and
    // start at its top edge.
    const auto flat = litRows (lumenara::test::snapshot (scope), background);
    ASSERT_FALSE (flat.isEmpty());
    EXPECT_LE (flat.getTotalRange().getLength(), 6);
    EXPECT_NEAR (flat.getTotalRange().getStart(), 150, 4);

    // A full-scale sine reaches close to the scale's ends (±1 of ±1.1).
    juce::AudioBuffer<float> sine (2, 2048);
    // 441 Hz at 44.1 kHz is a period of exactly 100 samples, so the last thousand samples hold ten
    // whole periods and both peaks, whatever the phase at which the window begins.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 2048; ++i)
            sine.setSample (c, i, (float) std::sin (2.0 * M_PI * 441.0 * i / 44100.0));
    transport.render (*analyser, sine, 512);
    const auto swinging = litRows (lumenara::test::snapshot (scope), background).getTotalRange();
    // With the middle near row 150 and ±1.1 at the edges, a peak of 1 lies about 136 rows from the
    // middle, near rows 14 and 286. The limits of 40 and 260 leave some 26 rows for smoothing and
    // line width.
    EXPECT_LT (swinging.getStart(), 40);
    EXPECT_GT (swinging.getEnd(), 260);
}

TEST (AudioVisual, BlocksNeverAllocate)
{
    if (! lumenara::test::ScopedAllocationCount::isAvailable())
        GTEST_SKIP() << "the sanitizer's allocator is in place";

    Transport transport (48000.0, 120.0);
    auto analyser = makeAnalyser();
    // makeAnalyser() prepared for 44.1 kHz; this matches the analyser to the transport's 48 kHz.
    analyser->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> block (2, 512);
    int allocations = 0;
    for (int b = 0; b < 200; ++b)
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (block.getWritePointer (c), 0.1f, 512);
        // Created after the block is filled and read straight after processing, so that only the
        // effect's own work is counted.
        const lumenara::test::ScopedAllocationCount counter;
        transport.process (*analyser, block);
        // The first five blocks (b = 0 to 4) may still allocate; from the sixth on the sum must
        // stay at zero.
        allocations += b > 4 ? counter.get() : 0;
    }
    EXPECT_EQ (allocations, 0);
}

} // namespace audioVisualTest
