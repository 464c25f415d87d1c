// The audio thread never waits for memory: starting, stealing, bending and stopping voices
// allocates and frees nothing.

#include "SynthTestSupport.h"

#include "support/AllocationCount.h"

namespace synthAudioThreadTest
{
using namespace synthtest;

namespace
{
    /** Twenty notes over fifteen voices (five are stolen, one of them for a key it already
        plays), with bends and pressure on the way, then every note released. */
    std::vector<Event> busyPassage()
    {
        std::vector<Event> events;

        for (int i = 0; i < 20; ++i)
            events.push_back ({ i * 300, on (40 + (i * 7) % 45, 60 + i, 1 + i % 16) });

        events.push_back ({ 6500, on (40, 100, 5) });
        events.push_back ({ 7000, juce::MidiMessage::pitchWheel (1, 12000) });
        events.push_back ({ 7100, juce::MidiMessage::channelPressureChange (2, 90) });
        events.push_back ({ 7200, juce::MidiMessage::controllerEvent (3, 74, 20) });

        for (int i = 0; i < 20; ++i)
            events.push_back ({ 12000 + i * 200, off (40 + (i * 7) % 45, 1 + i % 16) });

        events.push_back ({ 16500, off (40, 5) });
        return events;
    }
}

TEST_F (SynthTest, VoicesStartStealAndStopWithoutTouchingTheAllocator)
{
    if (! lumenara::test::ScopedAllocationCount::isAvailable())
        GTEST_SKIP() << "the sanitizer's allocator is in place";

    prepare (48000.0, 256);
    sineWav ("low.wav", 261.6256);
    sineWav ("high.wav", 329.6276);
    ASSERT_TRUE (loadSfz ("<region> sample=low.wav lokey=0 hikey=64 pitch_keycenter=60\n"
                          "<region> sample=high.wav lokey=50 hikey=127 pitch_keycenter=64 loop_mode=loop_sustain loop_start=100 loop_end=40000\n"));
    synth->getControlParameter (LumenaraSynthAP::spreadIndex)->setParamValue (30.0f);
    lumenara::test::pumpMessages();

    const auto passage = busyPassage();

    // Once through, so that everything met for the first time has its storage.
    play (2 * 48000, passage, 256);

    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    int synthCalls = 0;

    for (int pos = 0; pos < 2 * 48000; pos += 256)
    {
        block.clear();
        midi.clear();

        for (const auto& e : passage)
            if (e.position >= pos && e.position < pos + 256)
                midi.addEvent (e.message, e.position - pos);

        const lumenara::test::ScopedAllocationCount counting;
        synth->processBlock (block, midi);
        synthCalls += counting.get();
    }

    EXPECT_EQ (activeVoices(), 0);

    // JUCE's MPE note list grows and shrinks as notes come and go, whoever listens to it:
    // that, and nothing else, may reach the allocator.
    Sampler_MPEInstrument bare;
    bare.enableLegacyMode (24, { 1, 17 });
    const lumenara::test::ScopedAllocationCount counting;
    for (const auto& e : passage)
        bare.processNextMidiEvent (e.message);

    EXPECT_EQ (synthCalls, counting.get());
}

} // namespace synthAudioThreadTest
