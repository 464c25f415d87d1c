// The audio-rate LFO as its owners run it: rates by units and tempo, the phase it keeps, the
// stereo lead, the amplitude ramp, re-phasing to the bar and its scene.

#include "SpaceTestSupport.h"

#include "effects/modulation/WaveGenProcessor.h"
#include "support/MessagePump.h"

namespace waveGenProcessorTest
{
namespace
{
    constexpr auto twoPi = juce::MathConstants<double>::twoPi;

    /** Runs the LFO over n samples in owner blocks of the given length. */
    void run (WaveGenProcessor& lfo, int n, int block)
    {
        juce::MidiBuffer midi;
        // The final block takes the remainder: 4800 samples in blocks of 512 are nine full ones
        // and one of 192.
        for (int done = 0; done < n; done += block)
            lfo.renderBlock (juce::jmin (block, n - done), midi);
    }

    double wrapped (double angle)
    {
        // std::fmod keeps the sign of its first argument, so a negative angle needs one more turn
        // to land between 0 and 2 pi: -0.5 becomes about 5.78.
        angle = std::fmod (angle, twoPi);
        return angle < 0.0 ? angle + twoPi : angle;
    }

    // Each test gets its own fixture and therefore a fresh LFO. The transport is set anew before
    // preparation, so a tempo or position left by an earlier test does not carry over, and a fatal
    // failure in SetUp keeps the test body from running.
    struct LfoTest : ::testing::Test
    {
        void SetUp() override
        {
            spacetest::setTransport (120.0, 4, 0.0, false);
            spacetest::prepare (lfo);
            ASSERT_TRUE (spacetest::wavesReady (lfo));
        }

        WaveGenProcessor lfo;
    };
}

TEST_F (LfoTest, ParametersAreTheOnesOwnersLinkByIndex)
{
    const struct { const char* name; const char* id; float value, lo, hi; const char* units; } expected[] = {
        { "Freq", "Freq", 1.0f, 0.1f, 10.0f, "Hz" },
        { "Amp", "Amp", 100.0f, 0.0f, 100.0f, "%" },
        { "Skew", "Warp", 0.0f, -100.0f, 100.0f, "%" },
        { "Phase", "Phase", 0.0f, -180.0f, 180.0f, "\xc2\xb0" },
        { "Tone", "Tone", 0.0f, 0.0f, 24.0f, "" },
        { "Tone Depth", "ToneDepth", 4.0f, 4.0f, 128.0f, "" },
        { "Pitch Offset", "PitchOffset", 0.0f, -24.0f, 24.0f, "semis" },
    };

    // Stops here on a wrong count, since the loop reads seven parameters by index.
    ASSERT_EQ (lfo.getNumParams(), 7);
    for (int i = 0; i < 7; ++i)
    {
        auto* p = lfo.getControlParameter (i);
        EXPECT_EQ (p->getName(), expected[i].name);
        EXPECT_EQ (p->getId().toString(), expected[i].id);
        EXPECT_NEAR (p->getParamValue(), expected[i].value, 1.0e-4f) << expected[i].name;
        EXPECT_EQ (p->getCurrentRange().start, expected[i].lo) << expected[i].name;
        EXPECT_EQ (p->getCurrentRange().end, expected[i].hi) << expected[i].name;
        // The table holds UTF-8 bytes beyond ASCII, which juce::String's plain char constructor is
        // not meant for, so the text is converted explicitly.
        EXPECT_EQ (p->getUnits(), juce::String::fromUTF8 (expected[i].units)) << expected[i].name;
    }

    EXPECT_EQ (lfo.getName(), "LFO");
    EXPECT_EQ (lfo.getPlugID().toString(), "LFO");
    EXPECT_EQ (lfo.pluginId, 9);
    EXPECT_EQ (lfo.getGenerator().waveType.load(), (int) WaveGenerator::sine);
}

TEST_F (LfoTest, OneHertzAdvancesAFullCycleInASecondOfShortBlocks)
{
    // Blocks shorter than the prepared 512: the phase moves by what the owner asked for.
    run (lfo, 4800, 100);   // past the 50 ms rate ramp

    // The reference angle is taken only after the rate has settled; otherwise the ramp's slower or
    // faster steps would be part of the measured advance.
    const auto start = (double) lfo.getCurrentAngle();
    run (lfo, 12000, 100);
    // 12000 samples at 1 Hz and 48 kHz are a quarter of a cycle, or pi / 2.
    EXPECT_NEAR (wrapped (lfo.getCurrentAngle() - start), 0.5 * juce::MathConstants<double>::pi, 1.0e-3);

    run (lfo, 36000, 100);
    // After 48000 samples the phase is back where it began, but rounding can leave it just below 2
    // pi instead of just above 0. Taking the shorter way round accepts both.
    const auto d = wrapped (lfo.getCurrentAngle() - start);
    EXPECT_LT (juce::jmin (d, twoPi - d), 1.0e-3);
}

TEST_F (LfoTest, RatesFollowTheUnitsOfFreqAndTheTempo)
{
    auto& freq = lfo.freq();

    EXPECT_FLOAT_EQ (lfo.getRateHz(), 1.0f);

    freq.setBeatQuant (BeatQuantizations::common);
    freq.setParamValue (1.0f);
    // The message loop gets time to run before the rate is read, so that a parameter change
    // delivered through it has arrived.
    lumenara::test::pumpMessages (20);
    EXPECT_NEAR (lfo.getRateHz(), 0.5f, 1.0e-5f) << "one measure at 120 bpm in 4/4 lasts two seconds";

    spacetest::setTransport (0.0, 4, 0.0, false);
    EXPECT_NEAR (lfo.getRateHz(), 0.5f, 1.0e-5f) << "a tempo of 0 counts as 120 bpm";

    spacetest::setTransport (90.0, 3, 0.0, false);
    EXPECT_NEAR (lfo.getRateHz(), 0.5f, 1.0e-5f) << "one measure of 3/4 at 90 bpm lasts two seconds";

    // Beat quantisation is switched off before the plain units are tried.
    freq.setBeatQuant (BeatQuantizations::off);

    // Two rows share the units "semis" and differ in range: with -24 to 24 the value 12 means note
    // 60 + 12 = 72, while with 0 to 127 the value 69 is the note itself. Note 72 is 440 *
    // 2^(3/12), about 523.25 Hz.
    const struct { const char* units; float lo, hi, value, hz; } cases[] = {
        { "Hz", 0.1f, 10.0f, 3.0f, 3.0f },
        { "sec", 0.1f, 10.0f, 2.0f, 2.0f },
        { "ms", 1.0f, 1000.0f, 500.0f, 0.5f },
        { "semis", -24.0f, 24.0f, 12.0f, 523.2511f },   // an offset from middle C: note 72
        { "semis", 0.0f, 127.0f, 69.0f, 440.0f },       // a note number
    };

    for (const auto& c : cases)
    {
        // Range and units go in before the value, so the value is set against the range it belongs
        // to and not the previous row's.
        freq.setMaxRange (c.lo, c.hi);
        freq.setRange (c.lo, c.hi);
        freq.setUnits (c.units);
        freq.setParamValue (c.value);
        lumenara::test::pumpMessages (20);
        // The tolerance is relative, 0.1 % of the expected rate, because the rates reach from 0.5
        // to over 500 Hz.
        EXPECT_NEAR (lfo.getRateHz(), c.hz, 1.0e-3f * c.hz) << c.units << " " << c.value;
    }
}

TEST_F (LfoTest, UnitsItCannotReadBecomeMeasuresAtMidTravel)
{
    // The LFO replaces units it has no reading for. The value 2 set with them is not kept; the
    // parameter ends in the middle of its travel.
    lfo.freq().setUnits ("%");
    lfo.freq().setParamValue (2.0f);
    lumenara::test::pumpMessages (20);

    EXPECT_EQ (lfo.freq().getUnits(), "meas");
    EXPECT_NEAR (lfo.freq().getValue(), 0.5f, 1.0e-6f);
}

TEST_F (LfoTest, StereoLeadsByAQuarterCycleAndAmpRampsOver50Milliseconds)
{
    juce::MidiBuffer midi;
    run (lfo, 4800, 512);

    const auto& mono = lfo.renderBlock (256, midi);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (mono.getSample (0, i), mono.getSample (1, i));

    lfo.getGenerator().stereo = true;
    // Read after the mono block and before the stereo one, so it is the phase of the stereo
    // block's first sample.
    const auto angle = (double) lfo.getCurrentAngle();
    const auto& stereo = lfo.renderBlock (256, midi);
    for (int i = 0; i < 256; i += 37)
    {
        // At 1 Hz each sample adds 2 pi / 48000. The left channel is compared with the sine at
        // that phase and the right with the sine a quarter cycle further on.
        const auto a = angle + twoPi * i / 48000.0;
        EXPECT_NEAR (stereo.getSample (0, i), std::sin (a), 2.0e-3) << i;
        EXPECT_NEAR (stereo.getSample (1, i), std::sin (a + 0.5 * juce::MathConstants<double>::pi), 2.0e-3) << i;
    }

    // A sine at full scale, then "Amp" 0: the level falls over 50 ms (2400 samples), not at once.
    lfo.amp().setParamValue (0.0f);
    const auto& falling = lfo.renderBlock (512, midi);
    EXPECT_GT (falling.getMagnitude (0, 0, 64), 0.1f);

    // With the 512 samples already rendered this makes 2912, beyond the 2400 of the ramp, so the
    // next block must be exactly zero.
    run (lfo, 2400, 512);
    EXPECT_EQ (lfo.renderBlock (512, midi).getMagnitude (0, 512), 0.0f);
}

TEST_F (LfoTest, StartingTheTransportPutsAMeasureLockedPhaseAtTheBarPosition)
{
    auto& generator = lfo.getGenerator();
    lfo.freq().setBeatQuant (BeatQuantizations::common);
    lfo.freq().setParamValue (1.0f);
    lumenara::test::pumpMessages (20);
    // A phase offset in radians that must be added to the bar position. Running 4800 samples
    // afterwards lets the rate settle before the increment is read.
    generator.phaseAngle.setTargetValue (0.25f);
    run (lfo, 4800, 512);   // past the rate ramp

    // Half way through the third beat of a 4/4 bar at 120 bpm.
    spacetest::setTransport (120.0, 4, 2.5, true);
    juce::MidiBuffer midi;
    // One sample is enough for the LFO to notice that the transport has started, and it adds just
    // one increment to the phase under test.
    lfo.renderBlock (1, midi);

    // The phase at the bar position, then the one sample rendered.
    const auto increment = (double) generator.angleDelta.load();
    // 2.5 beats of half a second are 60000 samples. A one-measure cycle lasts 96000, so the phase
    // is 0.625 of a turn, about 3.93 radians, before the offset of 0.25 and the single increment.
    const auto samplesIntoBar = 2.5 / 4.0 * 4.0 * 60.0 / 120.0 * 48000.0;
    EXPECT_NEAR (lfo.getCurrentAngle(), wrapped (increment * samplesIntoBar + 0.25 + increment), 1.0e-3);

    // In Hz a transport start leaves the phase alone.
    WaveGenProcessor free;
    // Stops the transport again before preparing, because the first half of the test left it
    // running and the second half needs a real change from stopped to running.
    spacetest::setTransport (120.0, 4, 0.0, false);
    spacetest::prepare (free);
    run (free, 4800, 512);
    const auto before = free.getCurrentAngle();
    spacetest::setTransport (120.0, 4, 2.5, true);
    free.renderBlock (1, midi);
    EXPECT_NEAR (free.getCurrentAngle(), before + free.getGenerator().angleDelta.load(), 1.0e-4);
}

TEST_F (LfoTest, ItsSceneIsTheGeneratorsKeysInAChild)
{
    auto& generator = lfo.getGenerator();
    // Wave type and stereo are moved away from what a new LFO starts with, so finding them in the
    // second instance shows that they came from the scene.
    generator.waveType = WaveGenerator::triangle;
    generator.stereo = true;
    generator.skew = 0.25f;

    juce::ValueTree scene ("Owner");
    lfo.saveScene (scene);
    // The LFO writes into a child of the tree it is given, which keeps its keys apart from its
    // owner's properties. Loading takes the same owner tree, not the child.
    const auto child = scene.getChildWithName ("WaveGenProcessor");
    ASSERT_TRUE (child.isValid());
    for (auto* key : { "waveType", "masterPitchOffset", "volume", "pan", "skew", "blepOvertoneDepth",
                       "phaseAngleTarget", "stereo", "hardSync", "toneOffset" })
        EXPECT_TRUE (child.hasProperty (key)) << key;

    WaveGenProcessor other;
    other.loadScene (scene);
    EXPECT_EQ (other.getGenerator().waveType.load(), (int) WaveGenerator::triangle);
    EXPECT_TRUE (other.getGenerator().stereo.load());
    EXPECT_FLOAT_EQ (other.getGenerator().skew.load(), 0.25f);
}

TEST_F (LfoTest, ParameterChangesReachTheGenerator)
{
    auto& generator = lfo.getGenerator();

    // The generator holds other units than the parameters: 50 % skew becomes 0.5, 12 semitones a
    // ratio of 2, and 90 degrees pi / 2 radians.
    lfo.getControlParameter (WaveGenProcessor::skewIndex)->setParamValue (50.0f);
    lfo.getControlParameter (WaveGenProcessor::pitchOffsetIndex)->setParamValue (12.0f);
    lfo.getControlParameter (WaveGenProcessor::toneIndex)->setParamValue (7.0f);
    lfo.getControlParameter (WaveGenProcessor::phaseIndex)->setParamValue (90.0f);
    lumenara::test::pumpMessages (50);

    EXPECT_FLOAT_EQ (generator.skew.load(), 0.5f);
    EXPECT_FLOAT_EQ (generator.masterPitchOffset.load(), 2.0f);
    // The tone ratio includes the pitch offset: 2 * 2^(7/12), about 2.997.
    EXPECT_NEAR (generator.toneRatio.load(), 2.0f * std::exp2 (7.0f / 12.0f), 1.0e-5f);
    EXPECT_NEAR (generator.phaseAngle.getTargetValue(), 0.5f * juce::MathConstants<float>::pi, 1.0e-5f);

    // Another octave keeps the tone's interval above the pitch.
    lfo.getControlParameter (WaveGenProcessor::pitchOffsetIndex)->setParamValue (24.0f);
    lumenara::test::pumpMessages (50);
    // Only the pitch offset moved, to a ratio of 4, so the tone ratio must be worked out again, to
    // about 5.993. Dividing one by the other leaves the seven semitones, about 1.498.
    EXPECT_NEAR (generator.toneRatio.load() / generator.masterPitchOffset.load(), std::exp2 (7.0f / 12.0f), 1.0e-5f);
}

} // namespace waveGenProcessorTest
