// The step chances, their test, their scene keys and the editor that draws them.

#include "effects/rhythm/views/ChanceSequenceUI.h"
#include "effects/rhythm/ProbabilitySequencer.h"
#include "ui/style/StyleSheet.h"
#include "ui/style/WidgetTestSupport.h"

#include "RhythmTestSupport.h"

#include <gtest/gtest.h>

namespace probabilitySequencerTest
{
using namespace lumenara::test;

TEST (ProbabilitySequencer, AStepFiresExactlyWhenTheRandomValueLiesBelowItsChance)
{
    ProbabilitySequencer sequencer;
    // -1 stands for no step fired yet. A step that misses leaves the value as it is, which the
    // second check after the loop confirms.
    EXPECT_EQ (sequencer.lastStep.load(), -1);

    for (int i = 0; i < 200; ++i)
        EXPECT_FALSE (sequencer.stepFires (i % 16)) << "a new sequencer never fires";
    EXPECT_EQ (sequencer.lastStep.load(), -1);

    sequencer.setProbability (3, 1.0f);
    sequencer.setProbability (4, 0.3f);
    // The steps asked for are 3, 19 and 35 in turn, all of them step 3. A chance of 1 is certain
    // because nextFloat() stays below 1.
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE (sequencer.stepFires (3 + 16 * (i % 3))) << "steps count modulo 16";
    EXPECT_EQ (sequencer.lastStep.load(), 3);

    // The same seed, the same draws: the outcomes are exactly those of the rule.
    sequencer.random.setSeed (1234);
    // Both generators stay together only if stepFires() takes exactly one draw per call; a second
    // draw would shift the sequence and break the comparison.
    juce::Random reference (1234);
    int fired = 0;
    for (int i = 0; i < 1000; ++i)
    {
        const auto expected = reference.nextFloat() < 0.3f;
        ASSERT_EQ (sequencer.stepFires (4), expected) << "draw " << i;
        fired += expected ? 1 : 0;
    }
    EXPECT_NEAR (fired, 300, 60);
    // In C++ -5 % 16 is -5, so the modulo alone would give an index outside the steps.
    EXPECT_FALSE (sequencer.stepFires (-5)) << "a negative step has no chance";
}

TEST (ProbabilitySequencer, ChancesSurviveTheSceneExactlyAndAMissingKeyReadsAsZero)
{
    ProbabilitySequencer original;
    // Fractions of 15 scaled by this factor are mostly not short decimals, and the chances are
    // compared exactly, so a scene that rounded them would fail.
    for (int i = 0; i < 16; ++i)
        original.setProbability (i, (float) i / 15.0f * 0.987654321f);

    juce::ValueTree scene ("scene");
    original.saveScene (scene);
    EXPECT_TRUE (scene.hasProperty ("prob0"));
    EXPECT_TRUE (scene.hasProperty ("prob15"));

    ProbabilitySequencer restored;
    // Set before loading, so that the removed key has to write a zero rather than leave the old
    // 0.75 standing.
    restored.setProbability (3, 0.75f);
    scene.removeProperty ("prob3", nullptr);
    restored.loadScene (scene);

    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (restored.getProbability (i), i == 3 ? 0.0f : original.getProbability (i)) << "step " << i;
}

//==============================================================================
class ChanceSequenceView : public ::testing::Test
{
protected:
    ChanceSequenceView() { defaultStyle(); view.setSize (400, 100); }

    juce::Colour pixel (const juce::Image& image, int x, int y) const { return image.getPixelAt (x, y); }

    /** The middle of bar i, at a height y. */
    int barX (int i) const { return (int) ((float) i * (400.0f - 8.0f) / 16.0f + 5.0f + 10.0f); }

    // The members are built in this order and destroyed in reverse: JUCE outlives the view, and so
    // does the sequencer the view points to.
    juce::ScopedJuceInitialiser_GUI gui;
    ProbabilitySequencer sequencer;
    ChanceSequenceUI view { &sequencer };
};

TEST_F (ChanceSequenceView, ClicksAndDragsSetTheChanceOfTheStepUnderTheMouse)
{
    // The view is 100 high and the chance is 1 - y / 100, so y = 25 sets 0.75.
    click (view, { 400.0f, 25.0f });
    EXPECT_FLOAT_EQ (sequencer.getProbability (15), 0.75f) << "the right edge belongs to the last step";

    click (view, { 30.0f, 50.0f });
    EXPECT_FLOAT_EQ (sequencer.getProbability (1), 0.5f);

    // The drags end outside the view, where the same formula gives 1.3 and -0.8; the chance is
    // limited to 0 .. 1.
    dragGesture (view, { 60.0f, 50.0f }, { 60.0f, -30.0f });
    EXPECT_FLOAT_EQ (sequencer.getProbability (2), 1.0f) << "above the view is certain";
    dragGesture (view, { 60.0f, 50.0f }, { 60.0f, 180.0f });
    EXPECT_FLOAT_EQ (sequencer.getProbability (2), 0.0f) << "below it is never";

    for (auto x : { -1.0f, 401.0f })
    {
        click (view, { x, 10.0f });
        EXPECT_FLOAT_EQ (sequencer.getProbability (0), 0.0f);
        EXPECT_FLOAT_EQ (sequencer.getProbability (15), 0.75f);
    }
}

TEST_F (ChanceSequenceView, BarsShowTheChancesAndTheStepThatFiredLast)
{
    // 0.3 of 4 quarter notes puts the line near x = 30, while the first bar checked, step 2, is
    // read at x = 64.
    rhythmtest::Transport transport (44100.0, 120.0, 0.3);   // the position line stays clear of the bars checked
    const auto empty = snapshot (view);

    sequencer.setProbability (2, 1.0f);
    sequencer.setProbability (6, 1.0f);
    sequencer.setProbability (9, 0.5f);
    ASSERT_TRUE (sequencer.stepFires (6));
    const auto image = snapshot (view);

    const auto changed = [&] (int step, int y) { return pixel (image, barX (step), y) != pixel (empty, barX (step), y); };

    EXPECT_TRUE (changed (2, 20)) << "a certain step fills from the top";
    EXPECT_FALSE (changed (9, 30)) << "half a chance leaves the top half empty";
    EXPECT_TRUE (changed (9, 70));
    EXPECT_FALSE (changed (4, 50)) << "no chance, no bar";

    // The fired bar takes the accent's hue, the others a grey.
    const auto accent = view.findColour (StyleSheet::accentColourId);
    EXPECT_NEAR (pixel (image, barX (6), 50).getHue(), accent.getHue(), 0.03f);
    EXPECT_LT (pixel (image, barX (2), 50).getSaturation(), accent.getSaturation());
}

TEST_F (ChanceSequenceView, ThePositionLineCrossesTheViewOncePerMeasure)
{
    // Row 3 is scanned for the accent colour; with no chances set there are no bars to mistake for
    // the line. -1 means that no line was found.
    const auto lineAt = [this]
    {
        const auto image = snapshot (view);
        const auto accent = view.findColour (StyleSheet::accentColourId);
        for (int x = 0; x < image.getWidth(); ++x)
            if (coloursClose (image.getPixelAt (x, 3), accent, 40))
                return x;
        return -1;
    };

    {
        rhythmtest::Transport fourFour (44100.0, 120.0, 2.0);
        EXPECT_NEAR (lineAt(), 200, 1);
    }
    {
        rhythmtest::Transport threeFour (44100.0, 120.0, 1.5, 3);
        EXPECT_NEAR (lineAt(), 200, 1) << "a 3/4 measure spans the width in three quarter notes";
        // 3.75 quarter notes are 0.75 into the second 3/4 measure, a quarter of it, so the line
        // stands at x = 100.
        threeFour.moveTo (3.75);
        EXPECT_NEAR (lineAt(), 100, 1);
    }
}

TEST_F (ChanceSequenceView, NarrowViewsDrawNothing)
{
    const auto blackPixels = [this]
    {
        const auto image = snapshot (view);   // an opaque view's snapshot starts black
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += image.getPixelAt (x, y).getBrightness() == 0.0f ? 1 : 0;
        return n;
    };

    // One pixel too narrow, not even the background is painted, so all pixels stay black; at the
    // minimum width the whole view is covered.
    view.setSize (ChanceSequenceUI::minimumWidth - 1, 100);
    EXPECT_EQ (blackPixels(), (ChanceSequenceUI::minimumWidth - 1) * 100);

    view.setSize (ChanceSequenceUI::minimumWidth, 100);
    EXPECT_EQ (blackPixels(), 0);
}

} // namespace probabilitySequencerTest
