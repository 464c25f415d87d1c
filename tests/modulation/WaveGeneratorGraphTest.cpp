#include "ModTestSupport.h"

#include "support/MessagePump.h"
#include "ui/modulation/WaveGeneratorGraph.h"

namespace waveGeneratorGraphTest
{
using namespace lumenara::test;

namespace
{
    bool differs (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
             + std::abs (a.getBlue() - b.getBlue()) > 12;
    }

    /** A sine graph 200 by 100 whose window spans exactly one cycle centred on phase 0: the
        wave's top is then drawn near row 15 at column 150 and its bottom near row 85 at 50. */
    class WaveGeneratorGraphTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            generator->waveType = WaveGenerator::sine;
            generator->bandLimited = false;
            generator->triggerRefresh();
            ASSERT_TRUE (waitUntilRendered (*generator));

            graph.setSize (200, 100);
            generator->setCurrentFreq (juce::MathConstants<float>::twoPi / (100.0f * 200.0f));
            generator->currentAngle = 0.0f;
            graph.refreshUI();
        }

        juce::Image render()
        {
            graph.refreshGraph();
            return graph.getCurrentImage().createCopy();
        }

        juce::SharedResourcePointer<MySharedData> shared;  // installs the style sheet
        WaveGenerator::Ptr generator { new WaveGenerator() };
        WaveGeneratorGraph graph { generator };
    };
}

TEST_F (WaveGeneratorGraphTest, DrawsTheWaveCentredOnTheRunningPhase)
{
    const auto image = render();
    ASSERT_EQ (image.getWidth(), 200);
    const auto background = image.getPixelAt (1, 1);

    // Rising to the right of the middle: filled from the zero line up to the top of the wave.
    EXPECT_TRUE (differs (image.getPixelAt (150, 25), background));
    EXPECT_FALSE (differs (image.getPixelAt (150, 9), background));
    EXPECT_FALSE (differs (image.getPixelAt (150, 70), background));

    // Falling below the zero line to the left of it.
    EXPECT_TRUE (differs (image.getPixelAt (50, 75), background));
    EXPECT_FALSE (differs (image.getPixelAt (50, 91), background));
    EXPECT_FALSE (differs (image.getPixelAt (50, 30), background));
}

TEST_F (WaveGeneratorGraphTest, AVerticalParameterScalesTheWave)
{
    MidiParam freq ("Freq", { 0.0f, 1.0f });
    MidiParam amp ("Amp", { 0.0f, 1.0f });
    amp.setRange (0.0f, 100.0f);
    amp.setParamValue (50.0f);
    graph.linkXY (&freq, &amp);

    const auto image = render();
    const auto background = image.getPixelAt (1, 1);
    EXPECT_FALSE (differs (image.getPixelAt (150, 25), background));  // half the height: top near row 32
    EXPECT_TRUE (differs (image.getPixelAt (150, 38), background));
}

TEST_F (WaveGeneratorGraphTest, TheComboAndTheGeneratorFollowEachOther)
{
    EXPECT_EQ (graph.getWaveCombo().getWaveType(), (int) WaveGenerator::sine);
    const auto sine = render();

    // The user picks the triangle from the combo's pop-up (result ids count from 1).
    graph.getWaveCombo().menuItemChosen (WaveGenerator::triangle + 1);
    ASSERT_TRUE (pumpUntil ([this] { return generator->waveType.load() == WaveGenerator::triangle; }));
    ASSERT_TRUE (waitUntilRendered (*generator));

    const auto triangle = render();
    int changed = 0;
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 100; ++y)
            changed += differs (sine.getPixelAt (x, y), triangle.getPixelAt (x, y)) ? 1 : 0;
    EXPECT_GT (changed, 50);

    generator->waveType = WaveGenerator::square;
    graph.refreshUI();
    EXPECT_EQ (graph.getWaveCombo().getWaveType(), (int) WaveGenerator::square);
}

TEST_F (WaveGeneratorGraphTest, SmallSizes)
{
    graph.setSize (10, 100);
    EXPECT_EQ (graph.getNumPoints(), 200);  // too small to take: the point count stays

    WaveGeneratorGraph narrow (generator);
    narrow.setSize (19, 100);
    narrow.refreshGraph();
    EXPECT_EQ (narrow.getCurrentImage().getPixelAt (10, 50).getAlpha(), 0);  // nothing drawn

    // Off screen the base paints its background only.
    const auto snapshot = graph.createComponentSnapshot ({ 0, 0, 10, 100 });
    EXPECT_EQ (snapshot.getPixelAt (5, 50), snapshot.getPixelAt (5, 5));
}

} // namespace waveGeneratorGraphTest
