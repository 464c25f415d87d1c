// A voice as it sounds: in tune at every rate (a file's far below the output's too), its
// detune and bend glides, the end of its note, the tail of a restarted region, and its
// sustain loops.

#include "SynthTestSupport.h"

#include "modulation/WaveGenMod.h"
#include "support/VectorWidths.h"

#include <cstring>

namespace zL_SamplerVoiceTest
{
using namespace synthtest;

class ZL_SamplerVoiceTest : public SynthTest
{
protected:
    /** A voice's playback step over the plain step of its rate, in semitones. */
    float semitonesOf (const ZL_SamplerVoice& v) const
    {
        return 12.0f * std::log2 (v.getCurrentStep() / (float) (96000.0 / sampleRate));
    }

    void pump() { lumenara::test::pumpMessages(); }
};

TEST_F (ZL_SamplerVoiceTest, PlaysInTuneAtEveryRate)
{
    // A region rooted at 60 holding a tone of f plays key 69 at 440 * f / 261.63.
    const struct { double fileRate, outputRate, toneHz; int blockSize; } cases[] = {
        { 48000.0, 48000.0, 261.6256, 512 },
        { 44100.0, 48000.0, 261.6256, 480 },
        { 48000.0, 44100.0, 300.0,    64 },
        { 96000.0, 96000.0, 261.6256, 2048 },
        { 44100.0, 96000.0, 200.0,    4096 },
    };

    for (const auto& c : cases)
    {
        prepare (c.outputRate, c.blockSize);
        sineWav ("tone.wav", c.toneHz, c.fileRate, 2.0);
        ASSERT_TRUE (loadSfz ("<region> sample=tone.wav pitch_keycenter=60"));

        const auto frames = (int) c.outputRate;
        const auto out = play (frames, { { 0, on (69, 127) } }, c.blockSize);
        const auto expected = 440.0 * c.toneHz / 261.6256;

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (cents (measureFrequency (out, ch, frames / 4, frames / 2, c.outputRate), expected), 0.0, 1.0)
                << c.fileRate << " Hz file at " << c.outputRate << " Hz, blocks of " << c.blockSize;

        synth->getSynthesiser().turnOffAllVoices (false);
    }
}

TEST_F (ZL_SamplerVoiceTest, AFileFarBelowTheOutputRatePlaysAtItsPitchForItsLength)
{
    // Half a second of 440 Hz at a rate old sample libraries hold, rooted on the key it is
    // played on: 440 Hz for half a second, then nothing.
    const struct { double fileRate, outputRate; } cases[] = { { 4000.0, 48000.0 }, { 5512.0, 44100.0 } };

    for (const auto& c : cases)
    {
        prepare (c.outputRate, 512);
        sineWav ("tone.wav", 440.0, c.fileRate, 0.5);
        ASSERT_TRUE (loadSfz ("<region> sample=tone.wav pitch_keycenter=69")) << c.fileRate;

        const auto frames = (int) c.outputRate;
        const auto end = frames / 2;
        const auto ms = frames / 1000;
        const auto out = play (frames, { { 0, on (69, 127) } });

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto level = rms (out, ch, end / 4, end / 2);
            EXPECT_NEAR (cents (measureFrequency (out, ch, end / 4, end / 2, c.outputRate), 440.0), 0.0, 1.0) << c.fileRate;
            EXPECT_GT (rms (out, ch, end - 10 * ms, 5 * ms), 0.5 * level) << c.fileRate << " Hz: still playing 5 ms before the end";
            EXPECT_LT (rms (out, ch, end + 5 * ms, frames - end - 5 * ms), 1.0e-3 * level) << c.fileRate << " Hz: over 5 ms after the end";
        }

        synth->getSynthesiser().turnOffAllVoices (false);
    }
}

TEST_F (ZL_SamplerVoiceTest, DetuneStartsSharpAndDecaysToThePlainPitch)
{
    prepare (48000.0, 48);
    sineWav ("tone.wav", 261.6256);
    ASSERT_TRUE (loadSfz ("<region> sample=tone.wav pitch_keycenter=60"));

    synth->getControlParameter (LumenaraSynthAP::detuneSemisIndex)->setParamValue (2.0f);
    synth->getControlParameter (LumenaraSynthAP::detuneAmountIndex)->setParamValue (50.0f);
    synth->getControlParameter (LumenaraSynthAP::detuneDecayIndex)->setParamValue (100.0f);
    pump();

    play (48, { { 0, on (60) } }, 48);
    auto& v = voice (0);

    // One millisecond in, the detune has stepped down for the two control blocks begun so far
    // (64 frames of the 4800 the fall from 2.5 semitones takes).
    EXPECT_NEAR (v.getDetune(), 2.5f * (1.0f - 64.0f / 4800.0f), 1e-4f);
    EXPECT_NEAR (semitonesOf (v), 2.5f, 0.01f);

    play (48 * 49, {}, 48);
    EXPECT_NEAR (v.getDetune(), 1.25f, 1e-3f);

    play (48 * 50, {}, 48);
    EXPECT_EQ (v.getDetune(), 0.0f);

    // The plain pitch once the glide of the last step has run.
    const auto out = play (24000, {}, 48);
    EXPECT_NEAR (cents (measureFrequency (out, 0, 4800, 19200, 48000.0), 261.6256), 0.0, 1.0);
}

TEST_F (ZL_SamplerVoiceTest, PitchBendGlidesOverTenMilliseconds)
{
    prepare (48000.0, 48);
    sineWav ("tone.wav", 261.6256);
    ASSERT_TRUE (loadSfz ("<region> sample=tone.wav pitch_keycenter=60"));

    play (480, { { 0, on (60) } }, 48);
    auto& v = voice (0);
    ASSERT_NEAR (semitonesOf (v), 0.0f, 1e-4f);

    // Full bend at the default range of two semitones: the step moves in a straight line.
    const auto plain = v.getCurrentStep();
    const auto bent = plain * std::pow (2.0f, 2.0f / 12.0f);

    play (48, { { 0, juce::MidiMessage::pitchWheel (1, 16383) } }, 48);
    EXPECT_NEAR (v.getCurrentStep(), plain + 0.1f * (bent - plain), 1e-4f);

    play (48 * 4, {}, 48);
    EXPECT_NEAR (v.getCurrentStep(), plain + 0.5f * (bent - plain), 1e-4f);

    play (48 * 5, {}, 48);
    EXPECT_FLOAT_EQ (v.getCurrentStep(), bent);

    // A bend too small to hear is none.
    EXPECT_NEAR (v.getPitchBend(), 2.0f, 1e-3f);
}

TEST_F (ZL_SamplerVoiceTest, ReleasedNoteFreesItsVoiceAndSlots)
{
    prepare (48000.0, 512);
    sineWav ("tone.wav", 480.0, 48000.0, 2.0);
    ASSERT_TRUE (loadSfz ("<region> sample=tone.wav pitch_keycenter=60 loop_mode=loop_continuous loop_start=0 loop_end=48000"));

    play (24000, { { 0, on (60) } });
    auto& v = voice (0);
    ASSERT_TRUE (v.isActive());

    // Still sounding halfway through the 500 ms release; free and empty after it.
    play (12000, { { 0, off (60) } });
    EXPECT_TRUE (v.isActive());
    play (24000);
    EXPECT_FALSE (v.isActive());
    for (int s = 0; s < ZL_SamplerVoice::numSlots; ++s)
        EXPECT_FALSE (v.getSlot (s).holdsSound()) << s;

    // A held note whose one-shot region has ended sounds no more but keeps its voice: its
    // envelope still plays.
    ASSERT_TRUE (loadSfz ("<region> sample=tone.wav pitch_keycenter=60"));
    const auto out = play (3 * 48000, { { 0, on (60) } });
    EXPECT_LT (rms (out, 0, 2 * 48000 + 4800, 24000), 1e-6);
    EXPECT_TRUE (v.isActive());
}

TEST_F (ZL_SamplerVoiceTest, AnLfoConnectedWhileNotesPlayDrivesEveryVoiceFromItsRunningPhase)
{
    // Two held notes; the first voice is not the one shown. The LFO drives nothing until it
    // is connected to "Filter Freq" halfway: from then on each voice reads what an LFO that
    // drove it all along would give it, bit for bit.
    auto run = [this] (bool connectedFromStart)
    {
        // A voice's LFO runs on from note to note: each run has a synthesizer of its own.
        synth.reset();
        synth = std::make_unique<LumenaraSynthAP>();
        lumenara::test::waitUntilLoaded (*synth);

        prepare (48000.0, 64);
        sineWav ("tone.wav", 480.0, 48000.0, 2.0);
        EXPECT_TRUE (loadSfz ("<region> sample=tone.wav pitch_keycenter=60 loop_mode=loop_continuous loop_start=0 loop_end=48000"));

        // Fast enough that its square turns over between the connection and the check.
        auto* lfo = dynamic_cast<WaveGenMod*> (synth->getMod (LumenaraSynthAP::filterLfoSlot).get());
        EXPECT_NE (lfo, nullptr);
        if (lfo != nullptr)
            lfo->freqParam.setParamValue (8.0f);

        auto* frequency = synth->getControlParameter (LumenaraSynthAP::filterFreqIndex)->getParam();
        frequency->setModScalar (LumenaraSynthAP::filterLfoSlot, connectedFromStart ? 0.5f : 0.0f);

        play (4800, { { 0, on (60) }, { 1000, on (64) } }, 64);
        frequency->setModScalar (LumenaraSynthAP::filterLfoSlot, 0.5f);
        play (4800 + 7, {}, 64);

        std::vector<float> seen;
        for (int v = 0; v < 2; ++v)
        {
            const VoiceModStates::Lock::ScopedLockType sl (voice (v).getModStates().getLock());
            const auto* state = voice (v).getModStates().stateAt (LumenaraSynthAP::filterLfoSlot);
            seen.push_back (state->getLastOutput());
            seen.push_back (state->kindValue);
        }

        return seen;
    };

    const auto connectedLate = run (false);
    const auto connectedAllAlong = run (true);
    EXPECT_EQ (connectedLate, connectedAllAlong);
    EXPECT_NE (connectedLate[0], 0.0f);   // the first voice reads its LFO again
    EXPECT_NE (connectedLate[1], 0.0f);
}

TEST_F (ZL_SamplerVoiceTest, FadeRingAndRestartTailFollowTheRate)
{
    const struct { double rate; int ring, tail; } cases[] = {
        { 44100.0, 2205, 2205 }, { 48000.0, 2400, 2400 }, { 96000.0, 4800, 4800 },
    };

    for (const auto& c : cases)
    {
        prepare (c.rate, 512);
        EXPECT_EQ (voice (0).getFadeRingLength(), c.ring) << c.rate;
        EXPECT_EQ (voice (0).getRestartTailLength(), c.tail) << c.rate;
    }
}

TEST_F (ZL_SamplerVoiceTest, RestartedRegionFadesOutUnderTheNewStart)
{
    // Tails longer than a parameter's modulation buffer (2205 frames at 44.1 kHz, 4800 at
    // 96 kHz), with host blocks above and below it. The loop starts past the region's fade in,
    // which the restart plays (a loop from its first frames leaves the fade in off).
    const struct { double rate; int blockSize; } cases[] = { { 44100.0, 4096 }, { 44100.0, 64 }, { 96000.0, 512 } };

    for (const auto& c : cases)
    {
        prepare (c.rate, c.blockSize);
        sineWav ("tone.wav", 480.0, 48000.0, 2.0);
        ASSERT_TRUE (loadSfz ("<region> sample=tone.wav pitch_keycenter=60 loop_mode=loop_continuous loop_start=1000 loop_end=48000"));
        synth->setPolyNote (false);

        // Mono legato: the second key restarts the region the voice plays.
        const auto frames = (int) c.rate;
        const auto restart = frames / 2;
        const auto out = play (frames, { { 0, on (60, 127) }, { restart, on (67, 127) } }, c.blockSize);

        for (int i = 0; i < frames; ++i)
            ASSERT_TRUE (std::isfinite (out.getSample (0, i))) << i;

        // The old sound goes on under the new start, at the level it had: no gap and no click.
        // A clean sine of the new note (seven semitones up, 719 Hz) moves by at most
        // 2 pi 719 / rate of its peak from one sample to the next; a click moves by more.
        const auto window = (int) (c.rate * 0.005);
        const auto before = rms (out, 0, restart - window, window);
        const auto after = rms (out, 0, restart, window);
        EXPECT_GT (after, 0.5 * before) << c.rate << " / " << c.blockSize;

        const auto peak = out.getMagnitude (0, restart - window, window);
        float largestStep = 0.0f;
        for (int i = restart - 32; i < restart + 32; ++i)
            largestStep = juce::jmax (largestStep, std::abs (out.getSample (0, i) - out.getSample (0, i - 1)));
        const auto cleanStep = juce::MathConstants<float>::twoPi * 480.0f * std::pow (2.0f, 7.0f / 12.0f) / (float) c.rate;
        EXPECT_LT (largestStep, 1.25f * cleanStep * peak) << c.rate << " / " << c.blockSize;

        synth->setPolyNote (true);
    }
}

TEST_F (ZL_SamplerVoiceTest, ANoteRestartingSeveralRegionsStartsEachFromItsFirstFrame)
{
    // Three regions under every key, all restarted by one mono legato note.
    prepare (48000.0, 64);
    sineWav ("tone.wav", 480.0, 48000.0, 2.0);
    ASSERT_TRUE (loadSfz ("<region> sample=tone.wav pitch_keycenter=60 loop_mode=loop_continuous loop_start=0 loop_end=48000\n"
                          "<region> sample=tone.wav pitch_keycenter=60 loop_mode=loop_continuous loop_start=0 loop_end=48000\n"
                          "<region> sample=tone.wav pitch_keycenter=60 loop_mode=loop_continuous loop_start=0 loop_end=48000"));
    synth->setPolyNote (false);

    play (4800, { { 0, on (60, 127) } });
    play (640, { { 0, on (67, 127) } });

    // Each region has read as far as the others, no further than 640 frames at seven semitones
    // up take it (a second tail would have moved one on by 50 ms more than the next).
    auto& v = voice (0);
    const auto read = 640.0 * std::pow (2.0, 7.0 / 12.0) * 96000.0 / 48000.0;
    for (int s = 0; s < ZL_SamplerVoice::numSlots; ++s)
    {
        ASSERT_TRUE (v.getSlot (s).holdsSound()) << s;
        EXPECT_EQ (v.getSlot (s).getPosition(), v.getSlot (0).getPosition()) << s;
        EXPECT_LE (v.getSlot (s).getPosition(), read) << s;
    }

    synth->setPolyNote (true);
}

TEST_F (ZL_SamplerVoiceTest, VoicesSoundTheSameBitForBitWithFourLanesOrEight)
{
    // Voices below full gain and spread apart (each channel its own gain, ramping as notes
    // start), held, restarted under a tail and released into their moving envelopes.
    std::vector<juce::AudioBuffer<float>> renders;

    testsupport::withEachVectorWidth ([&]
    {
        synth = std::make_unique<LumenaraSynthAP>();
        lumenara::test::waitUntilLoaded (*synth);
        prepare (48000.0, 64);
        sineWav ("tone.wav", 480.0, 48000.0, 2.0);
        ASSERT_TRUE (loadSfz ("<region> sample=tone.wav pitch_keycenter=60 loop_mode=loop_continuous loop_start=0 loop_end=48000"));

        synth->getControlParameter (LumenaraSynthAP::voiceGainIndex)->setParamValue (-6.0f);
        synth->getControlParameter (LumenaraSynthAP::spreadIndex)->setParamValue (60.0f);

        renders.push_back (play (24000, { { 0, on (60, 90) }, { 101, on (64, 70) }, { 4003, on (60, 110) },
                                          { 9000, off (60) }, { 12007, off (64) } }, 64));
    });

    for (const auto& r : renders)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (std::memcmp (r.getReadPointer (c), renders.front().getReadPointer (c), 24000 * sizeof (float)), 0) << c;

    ASSERT_FALSE (renders.empty());
    EXPECT_GT (renders.front().getMagnitude (0, 0, 24000), 0.01f);
}

TEST_F (ZL_SamplerVoiceTest, SustainLoopEndsWithItsOwnVoicesRelease)
{
    prepare (48000.0, 512);
    sineWav ("tone.wav", 480.0, 48000.0, 2.0);
    ASSERT_TRUE (loadSfz ("<region> sample=tone.wav pitch_keycenter=60 loop_mode=loop_sustain loop_start=0 loop_end=48000"));

    play (4800, { { 0, on (60) } });
    play (4800, { { 0, on (64) } });

    auto* older = &voice (0);
    auto* newer = &voice (1);
    ASSERT_EQ (older->getCurrentlyPlayingNote().initialNote, 60);
    ASSERT_EQ (newer->getCurrentlyPlayingNote().initialNote, 64);

    // The older note is released while the newer one, the current voice, is held.
    play (1024, { { 0, off (60) } });
    EXPECT_FALSE (older->getSlot (0).isLooping());
    EXPECT_TRUE (newer->getSlot (0).isLooping());
}

TEST_F (ZL_SamplerVoiceTest, ExtremeTransposeStaysBoundedAndFinite)
{
    prepare (48000.0, 512);
    sineWav ("tone.wav", 480.0);
    ASSERT_TRUE (loadSfz ("<region> sample=tone.wav transpose=2000000000 pitch_keycenter=-2000000000\n"
                          "<region> sample=tone.wav transpose=-2000000000 lokey=0 hikey=10\n"));

    const auto out = play (48000, { { 0, on (60) }, { 100, on (5) } });

    for (int i = 0; i < 48000; ++i)
        ASSERT_TRUE (std::isfinite (out.getSample (0, i)) && std::abs (out.getSample (0, i)) < 10.0f) << i;
}

} // namespace zL_SamplerVoiceTest
