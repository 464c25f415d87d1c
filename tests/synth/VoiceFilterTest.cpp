// A voice's light filter: it sounds as the auto filter effect does at the same settings, and a
// voice scene's filter part changes nothing but the shape and the slope.

#include "SynthTestSupport.h"

#include "dsp/AutoFilterProcessor.h"
#include "framework/ChainTestSupport.h"

namespace voiceFilterTest
{
using namespace synthtest;

namespace
{
    struct Setting
    {
        int shape, order;
        float hz, q, gainDb;
    };

    void setUp (SweptFilter& filter, const Setting& s)
    {
        filter.getFrequencyParam()->setParamValue (s.hz);
        filter.getResonanceParam()->setParamValue (s.q);
        filter.getGainParam()->setParamValue (s.gainDb);
        filter.setFilterType (s.shape);
        filter.setFilterOrder (s.order);
    }

    juce::AudioBuffer<float> noise (int frames)
    {
        juce::AudioBuffer<float> b (2, frames);
        juce::Random random (7);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frames; ++i)
                b.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
        return b;
    }

    class VoiceFilterTest : public SynthTest
    {
    protected:
        void SetUp() override { prepare (48000.0, 512); }
    };
}

TEST_F (VoiceFilterTest, FiltersAsTheAutoFilterEffectDoesAtTheSameSettings)
{
    const Setting settings[] {
        { FilterBand::lowPass,   1,   800.0f, 1.0f,   0.0f },
        { FilterBand::highPass,  4,  2500.0f, 2.5f,   0.0f },
        { FilterBand::bandPass,  2,  1200.0f, 6.0f,   0.0f },
        { FilterBand::lowShelf,  2,   300.0f, 0.7f,   9.0f },
        { FilterBand::peak,      8,  5000.0f, 3.0f, -12.0f },
    };

    for (const auto& s : settings)
    {
        VoiceFilter voiceFilter (&synth->getVoiceFilterAnalyserFeed());
        AutoFilterProcessor effect;
        effect.setAnalysing (false);

        setUp (voiceFilter, s);
        setUp (effect, s);
        voiceFilter.prepare (48000.0, 512);
        effect.prepareToPlay (48000.0, 512);

        // Blocks that also move the cut-off, so the two glide alike between designs.
        auto heard = noise (512), expected = noise (512);
        juce::MidiBuffer midi;
        float worst = 0.0f;

        for (int block = 0; block < 8; ++block)
        {
            if (block == 4)
                for (SweptFilter* f : { static_cast<SweptFilter*> (&voiceFilter), static_cast<SweptFilter*> (&effect) })
                    f->getFrequencyParam()->setParamValue (s.hz * 1.5f);

            // Each steered once, at the start of the block, as at a control block's start.
            auto a = heard, b = expected;
            voiceFilter.steer (ControlGrid::frames);
            voiceFilter.processPiece (a, midi);
            effect.processBlock_internal (b, midi);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    worst = juce::jmax (worst, std::abs (a.getSample (c, i) - b.getSample (c, i)));

            // The filter did something: the output is not the input.
            EXPECT_GT (std::abs (a.getSample (0, 100) - heard.getSample (0, 100)) + std::abs (a.getSample (1, 300) - heard.getSample (1, 300)), 0.0f)
                << "shape " << s.shape;
        }

        EXPECT_EQ (worst, 0.0f) << "shape " << s.shape << " order " << s.order;
    }
}

TEST_F (VoiceFilterTest, AnOlderVoiceScenesLfoLeavesTheFilterLfoAmountAsTheSceneSetIt)
{
    // A scene of an older version: the voice scene carries the filter LFO's wave.
    const auto state = lumenara::test::stateOf (*synth);
    auto tree = juce::ValueTree::readFromData (state.getData(), state.getSize());
    auto voiceScene = tree.getOrCreateChildWithName ("voiceTree", nullptr);
    voiceScene.getOrCreateChildWithName ("volEnv", nullptr);
    voiceScene.getOrCreateChildWithName ("LFO", nullptr).appendChild (juce::ValueTree ("WaveGenProcessor"), nullptr);

    juce::MemoryOutputStream out;
    tree.writeToStream (out);

    auto other = std::make_unique<LumenaraSynthAP>();
    lumenara::test::waitUntilLoaded (*other);
    lumenara::test::restoreState (*other, out.getMemoryBlock());

    auto& frequency = *other->getControlParameter (LumenaraSynthAP::filterFreqIndex)->getParam();
    ASSERT_FLOAT_EQ (frequency.getModScalar (LumenaraSynthAP::filterLfoSlot), 0.5f);

    // Playing mono and poly again rebuilds the voices from that voice scene.
    other->setPolyNote (false);
    other->setPolyNote (true);
    EXPECT_FLOAT_EQ (frequency.getModScalar (LumenaraSynthAP::filterLfoSlot), 0.5f);
}

TEST_F (VoiceFilterTest, AVoiceSceneGivesEveryVoiceItsShapeAndSlope)
{
    juce::ValueTree scene ("voiceTree");
    scene.setProperty ("filterType", (int) FilterBand::highShelf, nullptr);
    scene.setProperty ("order", 4, nullptr);
    voice (0).loadScene (scene);

    EXPECT_EQ (voice (0).getFilter().getFilterBand().filterType.load(), (int) FilterBand::highShelf);
    EXPECT_EQ (voice (0).getFilter().getFilterBand().order.load(), 4);

    juce::ValueTree saved ("voiceTree");
    voice (0).saveScene (saved);
    EXPECT_EQ ((int) saved["filterType"], (int) FilterBand::highShelf);
    EXPECT_EQ ((int) saved["order"], 4);

    // A stray shape or slope falls back to one low-pass stage rather than reaching the band.
    scene.setProperty ("filterType", 42, nullptr);
    scene.setProperty ("order", 3, nullptr);
    voice (0).loadScene (scene);
    EXPECT_EQ (voice (0).getFilter().getFilterBand().filterType.load(), (int) FilterBand::lowPass);
    EXPECT_EQ (voice (0).getFilter().getFilterBand().order.load(), 1);
}
} // namespace voiceFilterTest
