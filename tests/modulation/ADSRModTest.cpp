#include "ModTestSupport.h"
#include "support/VectorWidths.h"

#include "modulation/ADSRMod.h"

#include <cmath>

namespace aDSRModTest
{
using namespace lumenara::test;

namespace
{
    class ADSRModTest : public ModulatorTest
    {
    protected:
        void SetUp() override { setRate (48000.0); }

        /** Runs total samples in blocks of 480 with a constant input; returns every output. */
        std::vector<float> runFor (int total, float input)
        {
            std::vector<float> all;
            while ((int) all.size() < total)
            {
                const auto block = run (*adsr, *state, juce::jmin (480, total - (int) all.size()), input);
                all.insert (all.end(), block.begin(), block.end());
            }
            return all;
        }

        static int samplesOf (float ms, double rate = 48000.0) { return (int) std::lround (ms * rate / 1000.0); }

        juce::ReferenceCountedObjectPtr<ADSRMod> adsr { new ADSRMod() };
        AutoMod::ModState::Ptr state { new AutoMod::ModState() };
    };
}

TEST_F (ADSRModTest, StartsWithTheDefaultShape)
{
    EXPECT_NEAR (adsr->attackParam.getValue(), 0.3f, 1e-6);
    EXPECT_GT (adsr->attackMs.load(), 0.1f);
    EXPECT_LT (adsr->attackMs.load(), 6000.0f);
    EXPECT_NEAR (adsr->attackMs.load(), adsr->attackParam.getParamValue(), 1e-3);
    EXPECT_NEAR (adsr->decayMs.load(), adsr->decayParam.getParamValue(), 1e-3);
    EXPECT_EQ (adsr->sustainParam.getParamValue(), 50.0f);
    EXPECT_EQ (adsr->sustainLevel.load(), 0.5f);
    EXPECT_NEAR (adsr->releaseMs.load(), 500.0f, 1e-3);
    EXPECT_EQ (adsr->triggerLevel.load(), 0.5f);

    // Straight segments at first; resetting a slope to its default bends it by 40 %.
    EXPECT_NEAR (adsr->attackSlopeParam.getParamValue(), 0.0f, 1e-4);
    EXPECT_NEAR (adsr->attackSlopeParam.getDefaultProportion(), 0.3f, 1e-6);
    EXPECT_NEAR (adsr->releaseSlopeParam.getDefaultProportion(), 0.7f, 1e-6);
}

TEST_F (ADSRModTest, StepRisesDecaysHoldsAndReleases)
{
    const auto attackEnd = samplesOf (adsr->attackMs);
    const auto decayEnd = samplesOf (adsr->attackMs + adsr->decayMs);

    const auto held = runFor (decayEnd + 4800, 1.0f);
    for (int i = 1; i < attackEnd - 1; ++i)
        ASSERT_GT (held[(size_t) i], held[(size_t) i - 1]) << i;
    EXPECT_NEAR (held[(size_t) attackEnd - 2], 1.0f, 0.01f);
    EXPECT_LT (held[(size_t) (attackEnd + decayEnd) / 2], 1.0f);
    EXPECT_GT (held[(size_t) (attackEnd + decayEnd) / 2], 0.5f);
    for (size_t i = (size_t) decayEnd + 2; i < held.size(); ++i)
        ASSERT_FLOAT_EQ (held[i], 0.5f) << i;

    const auto released = runFor (samplesOf (500.0f) + 960, 0.0f);
    EXPECT_NEAR (released[(size_t) samplesOf (250.0f)], 0.25f, 1e-3);  // a straight fall from 0.5
    EXPECT_EQ (released.back(), 0.0f);
    EXPECT_EQ (state->phase, ADSRMod::idle);
    EXPECT_FALSE (state->playing);
}

TEST_F (ADSRModTest, AnOwnerOfTheLastOutputOnlyGetsTheSameLastValueAndPhase)
{
    // Bent segments, held then released, in control spans and odd lengths that end inside
    // every segment: the last value and the phase are those of the whole evaluation, bit for bit.
    adsr->setAttack (3.0f);
    adsr->setDecay (7.0f);
    adsr->attackSlopeParam.setParamValue (60.0f);
    adsr->releaseSlopeParam.setParamValue (-40.0f);
    adsr->setRelease (11.0f);

    AutoMod::ModState::Ptr whole (new AutoMod::ModState());
    state->lastOutputOnly = true;

    const std::pair<int, float> blocks[] = { { 1, 1.0f }, { 32, 1.0f }, { 77, 1.0f }, { 32, 1.0f }, { 333, 1.0f },
                                             { 32, 0.0f }, { 5, 0.0f }, { 200, 0.0f }, { 32, 0.0f }, { 512, 0.0f } };

    for (const auto& [n, input] : blocks)
    {
        const auto reference = run (*adsr, *whole, n, input);
        const auto last = run (*adsr, *state, n, input);

        ASSERT_EQ (last.size(), (size_t) n);
        ASSERT_EQ (last.back(), reference.back()) << n;
        ASSERT_EQ (state->phase, whole->phase) << n;
        ASSERT_EQ (state->phaseTime, whole->phaseTime) << n;
        ASSERT_EQ (state->playing, whole->playing) << n;
    }

    EXPECT_EQ (state->phase, ADSRMod::idle);
}

TEST_F (ADSRModTest, ABlockSaysItIsHeldOnlyWhenEveryOutputHoldsItsLastValue)
{
    // Through attack, decay, sustain and release, in spans and odd lengths: an owner reading
    // the frames may take a held block's last value for all of them, and a sustain block says
    // so. An owner of the last output alone is never told (its other frames are stale).
    adsr->setAttack (3.0f);
    adsr->setDecay (7.0f);
    adsr->setRelease (11.0f);

    AutoMod::ModState::Ptr lastOnly (new AutoMod::ModState());
    lastOnly->lastOutputOnly = true;

    struct Block { int n; float input; bool sustains; };
    const Block blocks[] = { { 32, 1.0f, false }, { 200, 1.0f, false }, { 300, 1.0f, false }, { 32, 1.0f, true },
                             { 77, 1.0f, true }, { 32, 0.0f, false }, { 32, 0.0f, false }, { 1000, 0.0f, false },
                             { 32, 0.0f, false } };

    for (const auto& [n, input, sustains] : blocks)
    {
        const auto out = run (*adsr, *state, n, input);
        run (*adsr, *lastOnly, n, input);

        ASSERT_EQ (state->outputsHeld, sustains) << n;
        EXPECT_FALSE (lastOnly->outputsHeld) << n;

        if (state->outputsHeld)
            for (auto v : out)
                ASSERT_EQ (v, out.back()) << n;
    }

    EXPECT_EQ (state->phase, ADSRMod::idle);

    // Held spans of one length after another: a new sustain level reaches every frame.
    runFor (1000, 1.0f);
    run (*adsr, *state, 32, 1.0f);
    adsr->setSustain (0.25f);
    const auto held = run (*adsr, *state, 32, 1.0f);
    ASSERT_TRUE (state->outputsHeld);
    for (auto v : held)
        ASSERT_EQ (v, 0.25f);
}

TEST_F (ADSRModTest, EveryFrameIsWhatAddingTheStepFrameByFrameGives)
{
    // Bent segments long enough to cross several binades of their times, at three rates, in
    // control spans and odd lengths, held then released to the end: every output, bit for
    // bit, is the shape's value at the time a frame-by-frame float sum reaches, in the
    // eight-lane form as in the four-lane one.
    adsr->setAttack (40.0f);
    adsr->setDecay (70.0f);
    adsr->setSustain (0.3f);
    adsr->setRelease (55.0f);
    adsr->attackSlopeParam.setParamValue (60.0f);
    adsr->decaySlopeParam.setParamValue (-30.0f);
    adsr->releaseSlopeParam.setParamValue (-40.0f);

    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        testsupport::withEachVectorWidth ([&]
        {
            SCOPED_TRACE (rate);
            setRate (rate);
            state = new AutoMod::ModState();

            AutoMod::ModState::Ptr expected (new AutoMod::ModState());
            expected->phase = ADSRMod::attack;
            const auto step = 1000.0f / (float) rate;
            float last = 0.0f;
            int frame = 0;

            const std::pair<int, float> blocks[] = { { 32, 1.0f }, { 7, 1.0f }, { 1000, 1.0f }, { 32, 1.0f }, { 4000, 1.0f },
                                                     { 32, 0.0f }, { 1, 0.0f }, { 2000, 0.0f }, { 32, 0.0f }, { 4000, 0.0f } };

            for (const auto& [n, input] : blocks)
            {
                if (input == 0.0f && expected->phase != ADSRMod::release)
                {
                    expected->phase = ADSRMod::release;
                    expected->phaseTime = 0.0f;
                    expected->releaseLevel = last;
                }

                const auto outputs = run (*adsr, *state, n, input);

                for (int i = 0; i < n; ++i, ++frame)
                {
                    auto& e = *expected;
                    e.phaseTime += step;

                    if (e.phase == ADSRMod::attack && e.phaseTime >= adsr->attackMs)
                        e.phaseTime -= adsr->attackMs, e.phase = ADSRMod::decay;
                    else if (e.phase == ADSRMod::decay && e.phaseTime >= adsr->decayMs)
                        e.phase = ADSRMod::sustain;
                    else if (e.phase == ADSRMod::release && e.phaseTime >= adsr->releaseMs)
                        e.phase = ADSRMod::idle;

                    last = e.phase == ADSRMod::sustain ? 0.3f : adsr->getEnvelopeAtTime (expected);
                    ASSERT_EQ (outputs[(size_t) i], last) << "frame " << frame;
                }
            }

            EXPECT_EQ (state->phase, ADSRMod::idle);
        });
    }
}

TEST_F (ADSRModTest, TimesFollowTheWorkingRate)
{
    setRate (96000.0);
    const auto attackEnd = samplesOf (adsr->attackMs, 96000.0);
    const auto rising = runFor (attackEnd + 480, 1.0f);

    EXPECT_LT (rising[(size_t) attackEnd / 2], 0.6f);
    EXPECT_NEAR (rising[(size_t) attackEnd - 2], 1.0f, 0.01f);

    // An owner's own rate wins over the working rate.
    adsr->setSampleRate (48000);
    EXPECT_EQ (adsr->getSampleRate(), 48000.0f);
    adsr->setSampleRate (0);
    EXPECT_EQ (adsr->getSampleRate(), 48000.0f);
}

TEST_F (ADSRModTest, TriggerLevelItselfNeitherTriggersNorReleases)
{
    run (*adsr, *state, 480, 0.5f);
    EXPECT_FALSE (state->playing);

    runFor (samplesOf (adsr->attackMs + adsr->decayMs) + 480, 1.0f);
    const auto atLevel = run (*adsr, *state, 480, 0.5f);
    EXPECT_EQ (state->phase, ADSRMod::sustain);
    EXPECT_EQ (atLevel.back(), 0.5f);

    // Rising through the level again during the release restarts the attack from 0.
    run (*adsr, *state, 480, 0.0f);
    ASSERT_EQ (state->phase, ADSRMod::release);
    const auto again = run (*adsr, *state, 480, 1.0f);
    EXPECT_EQ (state->phase, ADSRMod::attack);
    EXPECT_LT (again[0], 0.01f);
}

TEST_F (ADSRModTest, TimesInMeasuresFollowTheTransport)
{
    adsr->attackParam.setBeatQuant (BeatQuantizations::straight);
    adsr->attackParam.setParamValue (1.0f);
    ASSERT_EQ (adsr->attackParam.getUnits(), "meas");

    setTransport (120.0, 0.0, 4);
    adsr->refreshAllParams();
    EXPECT_NEAR (adsr->attackMs.load(), 2000.0f, 1e-3);

    setTransport (0.0, 0.0, 4);  // a stopped tempo counts as 120 bpm
    adsr->refreshAllParams();
    EXPECT_NEAR (adsr->attackMs.load(), 2000.0f, 1e-3);

    setTransport (60.0, 0.0, 3);
    adsr->refreshAllParams();
    EXPECT_NEAR (adsr->attackMs.load(), 3000.0f, 1e-3);
}

TEST_F (ADSRModTest, SustainInDecibels)
{
    adsr->sustainParam.setUnits ("dB");
    adsr->sustainParam.setRange (-100.0f, 0.0f);

    adsr->sustainParam.setParamValue (-6.0f);
    adsr->refreshAllParams();
    EXPECT_NEAR (adsr->sustainLevel.load(), 0.501f, 1e-3);

    adsr->sustainParam.setParamValue (-100.0f);
    adsr->refreshAllParams();
    EXPECT_EQ (adsr->sustainLevel.load(), 0.0f);
}

TEST_F (ADSRModTest, DirectOperationsDriveTheOwnState)
{
    adsr->setSampleRate (48000);
    adsr->setAttack (100.0f);
    adsr->setDecay (100.0f);

    adsr->startPlaying (true);
    EXPECT_NEAR (adsr->getValueAfter (samplesOf (50.0f)), 0.5f, 1e-3);

    // A retrigger without starting from zero continues from the present level.
    adsr->startPlaying (false);
    EXPECT_NEAR (adsr->getValueAfter (0), 0.51f, 1e-3);

    // Far past attack and decay in one step: straight into the sustain.
    EXPECT_EQ (adsr->getValueAfter (48000), 0.5f);
    EXPECT_TRUE (adsr->isPlaying());

    adsr->stopPlaying (false);
    EXPECT_EQ (adsr->getCurrentEnvelopValue(), 0.0f);
    EXPECT_FALSE (adsr->isPlaying());

    // A release from almost nothing ends at the next step.
    adsr->startPlaying (true);
    adsr->getValueAfter (1);
    ASSERT_LT (adsr->getCurrentEnvelopValue(), 0.001f);
    adsr->stopPlaying (true);
    EXPECT_TRUE (adsr->isInRelease());
    EXPECT_EQ (adsr->getValueAfter (1), 0.0f);
    EXPECT_FALSE (adsr->isPlaying());
}

TEST_F (ADSRModTest, ApplyToBlockGainsByTheEnvelopeAndClearsWhenIdle)
{
    adsr->setSampleRate (48000);

    juce::AudioBuffer<float> buffer (2, 64);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, 64);

    adsr->applyToBlock (buffer);
    EXPECT_TRUE (buffer.hasBeenCleared());
    EXPECT_EQ (buffer.getSample (1, 10), 0.0f);

    adsr->startPlaying (true);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.5f, 64);
    adsr->applyToBlock (buffer);
    EXPECT_FALSE (buffer.hasBeenCleared());
    for (int i = 1; i < 64; ++i)
        ASSERT_GT (buffer.getSample (0, i), buffer.getSample (0, i - 1));
    EXPECT_NEAR (buffer.getSample (1, 63), 0.5f * adsr->getCurrentEnvelopValue(), 1e-6);
    EXPECT_LE (buffer.getMagnitude (0, 64), 0.5f);
}

TEST_F (ADSRModTest, SceneKeepsTheShapeAndTheTriggerLevel)
{
    adsr->releaseParam.setParamValue (1200.0f);
    adsr->decaySlopeParam.setParamValue (40.0f);
    adsr->triggerLevel = 0.2f;

    juce::ValueTree scene ("mod0");
    adsr->saveScene (scene);
    for (auto* key : { "Attack", "Decay", "Sustain", "Release", "AttackSlope", "DecaySlope", "ReleaseSlope", "Range", "Sync" })
        EXPECT_TRUE (scene.getChildWithName (key).isValid()) << key;
    EXPECT_NEAR ((float) scene["triggerLevel"], 0.2f, 1e-6);

    // An older scene may hold the sustain in other units; it is a percentage again on loading.
    scene.getChildWithName ("Sustain").setProperty ("units", "dB", nullptr);

    ADSRMod copy;
    copy.loadScene (scene);
    EXPECT_NEAR (copy.releaseMs.load(), 1200.0f, 0.01f);
    EXPECT_NEAR (copy.decaySlopeParam.getParamValue(), 40.0f, 1e-3);
    EXPECT_NEAR (copy.triggerLevel.load(), 0.2f, 1e-6);
    EXPECT_EQ (copy.sustainParam.getUnits(), "%");
    EXPECT_EQ (copy.sustainParam.getMaxRange().end, 100.0f);
}

} // namespace aDSRModTest
