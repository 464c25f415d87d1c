// Notes finding voices and regions: the pool, layering, the nearest region, velocity windows,
// stereo spread, mono playing with its glide, legacy channel mode and MPE.

#include "SynthTestSupport.h"

#include "dsp/views/FFTGraphView.h"

namespace synthVoicesTest
{
using namespace synthtest;

class SynthVoicesTest : public SynthTest
{
protected:
    void SetUp() override
    {
        prepare (48000.0, 512);
        sineWav ("a.wav", 261.6256);
        sineWav ("b.wav", 329.6276);
    }

    ZL_SamplerSound* sound (int index)
    {
        auto& instrument = synth->getSfzInstrument();
        const juce::SpinLock::ScopedLockType sl (instrument.getSoundListLock());
        return instrument.getSoundList()[index].get();
    }

    /** The voice playing a note, or null. */
    ZL_SamplerVoice* voiceFor (int note)
    {
        for (int i = 0; i < synth->getSynthesiser().getNumVoices(); ++i)
            if (voice (i).isActive() && voice (i).getCurrentlyPlayingNote().initialNote == note)
                return &voice (i);
        return nullptr;
    }

    juce::Array<ZL_SamplerSound*> soundsOf (const ZL_SamplerVoice* v)
    {
        juce::Array<ZL_SamplerSound*> held;
        for (int s = 0; s < ZL_SamplerVoice::numSlots; ++s)
            if (v->getSlot (s).holdsSound())
                held.add (v->getSlot (s).getSound().get());
        return held;
    }

    float midiInput (ZL_SamplerVoice& v, int index)
    {
        auto& states = v.getMidiModStates();
        const VoiceModStates::Lock::ScopedLockType sl (states.getLock());
        return states.stateAt (index)->inputValue;
    }
};

TEST_F (SynthVoicesTest, FifteenVoicesThatPolyOffAndOnKeep)
{
    auto& synthesiser = synth->getSynthesiser();
    ASSERT_EQ (synthesiser.getNumVoices(), 15);
    EXPECT_EQ (synth->getNumPoolVoices(), 15);

    juce::Array<ZL_SamplerVoice*> before;
    for (int i = 0; i < 15; ++i)
        before.add (synthesiser.getSamplerVoice (i));

    synth->setPolyNote (false);
    synth->setPolyNote (true);

    ASSERT_EQ (synthesiser.getNumVoices(), 15);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ (synthesiser.getSamplerVoice (i), before[i]) << i;
}

TEST_F (SynthVoicesTest, PoolVoicesShareTheSynthesizersValuesUnderTheirOwnIds)
{
    // A scene stores a voice's values under the voice's own IDs, whether the voice plays in a
    // synthesizer or alone; in a synthesizer all but the detune share the synthesizer's values.
    const ZL_SamplerVoice alone;

    for (int v : { 0, 14 })
    {
        for (int i = 0; i < ZL_SamplerVoice::numVoiceParams; ++i)
        {
            const auto& p = synth->getPoolVoice (v)->getControl (i);
            EXPECT_EQ (p.getId(), alone.getControl (i).getId()) << v << ", " << i;

            const auto* shared = i <= ZL_SamplerVoice::filterReleaseSlopeIndex
                                   ? synth->getControlParameter (LumenaraSynthAP::voiceGainIndex + i)->getParam() : nullptr;
            EXPECT_EQ (p.getParam() == shared, shared != nullptr) << v << ", " << i;
            EXPECT_EQ (synth->getPoolVoice (v)->getOwnControl (i) == nullptr, shared != nullptr) << v << ", " << i;
        }
    }
}

TEST_F (SynthVoicesTest, TheVoicesShareOneFilterAnalyserMadeForAGraphThatHearsOneVoice)
{
    ASSERT_TRUE (loadSfz ("<region> sample=a.wav\n"));

    auto& feed = synth->getVoiceFilterAnalyserFeed();
    for (int i = 0; i < synth->getNumPoolVoices(); ++i)
        EXPECT_EQ (&synth->getPoolVoice (i)->getFilter().getAnalyserFeed(), &feed) << i;

    // Nobody looks: the notes play and there is no analyser.
    play (2048, { { 0, on (60) }, { 0, on (64) } });
    EXPECT_EQ (feed.get(), nullptr);

    {
        const ViewFeed<FFTProcessor>::Attachment shown (feed);
        const FFTGraphView graph (shown.get());
        auto* analyser = feed.get();
        ASSERT_NE (analyser, nullptr);
        EXPECT_TRUE (analyser->hasStorage());

        play (1024);
        EXPECT_EQ (activeVoices(), 2);
        EXPECT_GT (analyser->getNumReadyInQueue(), 0);
        EXPECT_LE (analyser->getNumReadyInQueue(), 1024) << "the shown voice's output, not both voices'";
    }

    EXPECT_EQ (feed.get(), nullptr) << "the analyser goes with the last graph";
    play (512);
}

TEST_F (SynthVoicesTest, LayeredRegionsStartTogether)
{
    ASSERT_TRUE (loadSfz ("<region> sample=a.wav lokey=60 hikey=60 pitch_keycenter=60\n"
                          "<region> sample=b.wav lokey=60 hikey=60 pitch_keycenter=60\n"));

    play (1024, { { 0, on (60) } });
    auto* v = voiceFor (60);
    ASSERT_NE (v, nullptr);

    const auto held = soundsOf (v);
    EXPECT_EQ (held.size(), 2);
    EXPECT_TRUE (held.contains (sound (0)) && held.contains (sound (1)));
    EXPECT_EQ (activeVoices(), 1);
}

TEST_F (SynthVoicesTest, WithoutARegionOnTheKeyTheNearestPlays)
{
    const struct { const char* sfz; int note; int velocity; int expected; } cases[] = {
        // 57 is three keys away, 64 four: the nearer one.
        { "<region> sample=a.wav lokey=50 hikey=57\n<region> sample=b.wav lokey=64 hikey=70\n", 60, 100, 0 },
        // Both three keys away: the later region in the list.
        { "<region> sample=a.wav lokey=50 hikey=57\n<region> sample=b.wav lokey=63 hikey=70\n", 60, 100, 1 },
        // A region whose velocities exclude the note is neither layered nor nearest.
        { "<region> sample=a.wav lokey=50 hikey=57\n<region> sample=b.wav lokey=59 hikey=61 lovel=120\n", 60, 100, 0 },
        { "<region> sample=a.wav lokey=60 hikey=60 hivel=50\n<region> sample=b.wav lokey=64 hikey=70\n", 60, 100, 1 },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (loadSfz (c.sfz));
        play (512, { { 0, on (c.note, c.velocity) } });

        auto* v = voiceFor (c.note);
        ASSERT_NE (v, nullptr) << c.sfz;
        const auto held = soundsOf (v);
        ASSERT_EQ (held.size(), 1) << c.sfz;
        EXPECT_EQ (held[0], sound (c.expected)) << c.sfz;

        play (512, { { 0, off (c.note) } });
        synth->getSynthesiser().turnOffAllVoices (false);
    }
}

TEST_F (SynthVoicesTest, AVelocityPlaysTheLayersThatNameIt)
{
    // Four layers on one key, and a region for velocity 127 alone beside one up to 126: a
    // velocity at a layer's edge plays that layer, and only it.
    ASSERT_TRUE (loadSfz ("<group> key=60\n"
                          "<region> sample=a.wav lovel=1 hivel=31\n<region> sample=b.wav lovel=32 hivel=63\n"
                          "<region> sample=a.wav lovel=64 hivel=95\n<region> sample=b.wav lovel=96 hivel=127\n"
                          "<group> key=62\n<region> sample=a.wav hivel=126\n<region> sample=b.wav lovel=127\n"));

    const struct { int note, velocity; std::vector<int> regions; } cases[] = {
        { 60, 1, { 0 } }, { 60, 31, { 0 } }, { 60, 32, { 1 } }, { 60, 63, { 1 } }, { 60, 64, { 2 } },
        { 60, 95, { 2 } }, { 60, 96, { 3 } }, { 60, 127, { 3 } },
        { 62, 126, { 4 } }, { 62, 127, { 5 } },
    };

    for (const auto& c : cases)
    {
        play (512, { { 0, on (c.note, c.velocity) } });
        auto* v = voiceFor (c.note);
        ASSERT_NE (v, nullptr) << c.velocity;

        juce::StringArray played, expected;
        for (auto* held : soundsOf (v))
            for (int r = 0; r < numSounds(); ++r)
                if (sound (r) == held)
                    played.add (juce::String (r));
        for (const auto r : c.regions)
            expected.add (juce::String (r));

        EXPECT_EQ (played.joinIntoString (" "), expected.joinIntoString (" ")) << "note " << c.note << " at velocity " << c.velocity;
        synth->getSynthesiser().turnOffAllVoices (false);
    }
}

TEST_F (SynthVoicesTest, ARegionWhoseKeyIsNoMidiNoteIsLeftOut)
{
    // Kept, such a region would have no key and be the nearest region to every note: a
    // near-DC tone seven octaves down on any key.
    for (const auto* key : { "128", "g#9", "-1" })
    {
        ASSERT_TRUE (loadSfz (juce::String ("<region> sample=a.wav key=60\n<region> sample=b.wav key=") + key + "\n"
                              "<group> key=" + key + "\n<region> sample=b.wav\n"));
        EXPECT_EQ (numSounds(), 1) << key;

        const auto said = synth->getSfzInstrument().getMessages().joinIntoString ("\n");
        for (const auto* region : { "region 2", "region 3" })
            EXPECT_TRUE (said.contains (juce::String ("instrument.sfz, ") + region + ": its key \"" + key + "\" is not a MIDI note")) << said;

        play (512, { { 0, on (30) } });
        auto* v = voiceFor (30);
        ASSERT_NE (v, nullptr) << key;
        EXPECT_EQ (soundsOf (v), juce::Array<ZL_SamplerSound*> { sound (0) }) << key;
        synth->getSynthesiser().turnOffAllVoices (false);
    }

    // The ends of the MIDI notes are notes.
    ASSERT_TRUE (loadSfz ("<region> sample=a.wav key=c-1\n<region> sample=b.wav key=G9\n"));
    EXPECT_EQ (numSounds(), 2);
}

TEST_F (SynthVoicesTest, SpreadAlternatesFromTheLeft)
{
    ASSERT_TRUE (loadSfz ("<region> sample=a.wav pitch_keycenter=60"));
    synth->getControlParameter (LumenaraSynthAP::spreadIndex)->setParamValue (50.0f);

    play (4 * 512, { { 0, on (60) }, { 512, on (62) }, { 1024, on (64) }, { 1536, on (65) } });

    const std::pair<int, float> expected[] = { { 60, -0.5f }, { 62, 0.5f }, { 64, -0.5f }, { 65, 0.5f } };
    for (auto [note, pan] : expected)
    {
        auto* v = voiceFor (note);
        ASSERT_NE (v, nullptr) << note;
        EXPECT_FLOAT_EQ (v->spreadPan.load(), pan) << note;
    }

    // Spread back to 0 centres every voice (the processor hears of it as the host does).
    synth->getControlParameter (LumenaraSynthAP::spreadIndex)->setParamValue (0.0f);
    lumenara::test::pumpMessages();
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ (voice (i).spreadPan.load(), 0.0f);
}

TEST_F (SynthVoicesTest, MonoPlaysTheFirstVoiceAndGoesBackToTheKeyHeld)
{
    ASSERT_TRUE (loadSfz ("<region> sample=a.wav pitch_keycenter=60"));
    synth->setPolyNote (false);
    auto& first = voice (0);

    // Hold C, press E: one voice, gliding from C to E.
    play (512, { { 0, on (60, 100) } });
    play (512, { { 0, on (64, 50) } });
    EXPECT_EQ (activeVoices(), 1);
    EXPECT_TRUE (first.isActive());
    EXPECT_EQ (first.getCurrentlyPlayingNote().initialNote, 64);
    EXPECT_EQ (first.getSlot (0).getNote(), 64);
    EXPECT_LT (first.getPortamentoSlide(), 0.0f);

    // Release E: back to C, with C's velocity.
    play (512, { { 0, off (64) } });
    EXPECT_EQ (first.getCurrentlyPlayingNote().initialNote, 60);
    EXPECT_EQ (first.getSlot (0).getNote(), 60);
    EXPECT_NEAR (first.getCurrentlyPlayingNote().noteOnVelocity.asUnsignedFloat(), 100.0f / 127.0f, 0.01f);
    EXPECT_EQ (activeVoices(), 1);

    // Hold C, press E, release C: E plays on.
    play (512, { { 0, on (64) } });
    play (512, { { 0, off (60) } });
    EXPECT_EQ (first.getCurrentlyPlayingNote().initialNote, 64);
    EXPECT_EQ (first.getCurrentlyPlayingNote().keyState, juce::MPENote::keyDown);

    // Release E: nothing is held any more.
    play (512, { { 0, off (64) } });
    EXPECT_EQ (synth->getMPEInstrument().getNumPlayingNotes(), 0);
    EXPECT_EQ (synth->getMPEInstrument().getNumHeldNotes(), 0);
}

TEST_F (SynthVoicesTest, LegacyModeTakesEveryChannelAndTheBendRange)
{
    ASSERT_TRUE (loadSfz ("<region> sample=a.wav pitch_keycenter=60"));
    synth->getControlParameter (LumenaraSynthAP::pitchBendAmountIndex)->setParamValue (12.0f);
    lumenara::test::pumpMessages();

    play (512, { { 0, on (60, 100, 16) }, { 0, on (64, 100, 1) } });
    ASSERT_NE (voiceFor (60), nullptr);
    ASSERT_NE (voiceFor (64), nullptr);

    play (512, { { 0, juce::MidiMessage::pitchWheel (16, 16383) } });
    EXPECT_NEAR (voiceFor (60)->getPitchBend(), 12.0f, 1e-3f);
    EXPECT_EQ (voiceFor (64)->getPitchBend(), 0.0f);

    // The wheel also moves "Pitch Bend", unless the move is below one step.
    auto* bend = synth->getControlParameter (LumenaraSynthAP::pitchBendIndex);
    EXPECT_FLOAT_EQ (bend->getParamValue(), 1.0f);
    bend->setParamValue (0.0f);
    const auto centred = bend->getValue();
    play (512, { { 0, juce::MidiMessage::pitchWheel (1, 8192) } });
    EXPECT_EQ (bend->getValue(), centred);
}

TEST_F (SynthVoicesTest, MpeExpressionReachesOnlyItsOwnNote)
{
    ASSERT_TRUE (loadSfz ("<region> sample=a.wav pitch_keycenter=60"));
    synth->setMPEEnabled (true);

    play (512, { { 0, on (60, 100, 2) }, { 0, on (64, 100, 3) } });
    auto* first = voiceFor (60);
    auto* second = voiceFor (64);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    play (512, { { 0, juce::MidiMessage::pitchWheel (2, 16383) },
                 { 0, juce::MidiMessage::channelPressureChange (3, 127) },
                 { 0, juce::MidiMessage::controllerEvent (2, 74, 127) } });

    EXPECT_NEAR (first->getPitchBend(), 48.0f, 1e-3f);
    EXPECT_EQ (second->getPitchBend(), 0.0f);

    EXPECT_NEAR (midiInput (*second, ZL_SamplerVoice::pressureState), 1.0f, 1e-3f);
    EXPECT_EQ (midiInput (*first, ZL_SamplerVoice::pressureState), 0.0f);

    EXPECT_NEAR (midiInput (*first, ZL_SamplerVoice::timbreState), 1.0f, 1e-3f);
    EXPECT_NEAR (midiInput (*second, ZL_SamplerVoice::timbreState), 0.5f, 1e-3f);

    // Each note's own velocity and bend reach its own MIDI modulator states.
    EXPECT_NEAR (midiInput (*first, ZL_SamplerVoice::pitchBendState), 1.0f, 1e-3f);
    EXPECT_NEAR (midiInput (*second, ZL_SamplerVoice::pitchBendState), 0.5f, 1e-3f);
    EXPECT_NEAR (midiInput (*first, ZL_SamplerVoice::velocityState), 100.0f / 127.0f, 0.01f);
}

} // namespace synthVoicesTest
