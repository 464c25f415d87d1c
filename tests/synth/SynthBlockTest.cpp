// The synthesizer's block inside the framework's: input ignored, silence without voices, the
// modulators evaluated once per block, the output stage applied once, MIDI kept from the
// chain, and the oscilloscope feed.

#include "SynthTestSupport.h"

#include "framework/MidiAppender.h"
#include "framework/MySharedData.h"
#include "library/PreviewPlayer.h"

#include <algorithm>
#include <chrono>
#include <atomic>
#include <limits>
#include <map>
#include <thread>

namespace synthBlockTest
{
using namespace synthtest;

namespace
{
    /** A steady 480 Hz tone for as long as a note is held: a looped sine of whole periods. */
    const char* const steadyTone = "<region> sample=tone.wav pitch_keycenter=60 loop_mode=loop_continuous loop_start=0 loop_end=48000";
}

class SynthBlockTest : public SynthTest
{
protected:
    void SetUp() override
    {
        prepare (48000.0, 512);
        sineWav ("tone.wav", 480.0, 48000.0, 2.0);
        ASSERT_TRUE (loadSfz (steadyTone));

        // No filter movement, so that levels are the tone's alone.
        auto* freq = synth->getControlParameter (LumenaraSynthAP::filterFreqIndex)->getParam();
        freq->setModScalar (LumenaraSynthAP::filterLfoSlot, 0.0f);
        freq->setModScalar (LumenaraSynthAP::filterEnvelopeSlot, 0.0f);
        synth->getControlParameter (LumenaraSynthAP::sustainIndex)->setParamValue (100.0f);
    }
};

TEST_F (SynthBlockTest, InputIsNotHeardAndMidiStaysOutOfTheChain)
{
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;

    for (int i = 0; i < 20; ++i)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (block.getWritePointer (ch), 0.5f, 512);

        midi.clear();
        if (i == 19)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 0);

        synth->processBlock (block, midi);
    }

    EXPECT_EQ (block.getMagnitude (0, 512), 0.0f);
    EXPECT_TRUE (midi.isEmpty());
}

TEST_F (SynthBlockTest, TensOfThousandsOfNotesAndBendsAtOneFramePlayAsTheLastOfThemLeaves)
{
    // A host may hand over a whole file's events at one frame: the keyboard, the MPE
    // instrument, the voices and the learnt controls take every one, and the block plays
    // what the last ones leave (every key down, the voices on the newest notes). How long
    // that takes grows with the events (lumenara-bench's synthBlockOfEvents).
    juce::MidiBuffer midi;
    MidiAppender events (midi);
    for (int i = 0; i < 40000; ++i)
    {
        events.add (juce::MidiMessage::noteOn (1, i % 128, (juce::uint8) (1 + i % 127)), 0);
        events.add (juce::MidiMessage::pitchWheel (1, (i * 61) % 16384), 0);
    }

    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    synth->processBlock (block, midi);
    const auto out = render (*synth, 4800, 512);

    for (int note = 0; note < 128; ++note)
        EXPECT_TRUE (synth->keyboardState.isNoteOn (1, note)) << note;
    EXPECT_EQ (synth->getMPEInstrument().getNumPlayingNotes(), 128);

    int active = 0;
    for (int v = 0; v < synth->getSynthesiser().getNumVoices(); ++v)
        active += synth->getSynthesiser().getVoice (v)->isActive() ? 1 : 0;
    EXPECT_EQ (active, synth->getSynthesiser().getNumVoices());

    EXPECT_GT (rms (out, 0, 0, 4800), 1.0e-3);
    for (int c = 0; c < 2; ++c)
        EXPECT_TRUE (std::isfinite (out.getMagnitude (c, 0, 4800)));
}

TEST_F (SynthBlockTest, VolumeAppliesOnce)
{
    const auto out = play (96000, { { 0, on (60, 127) } });
    synth->getControlParameter (LumenaraSynthAP::volumeIndex)->setParamValue (-6.0f);
    const auto quieter = play (48000);

    const auto before = rms (out, 0, 48000, 24000);
    const auto after = rms (quieter, 0, 24000, 24000);
    ASSERT_GT (before, 0.01);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (after / before), -6.0, 0.05);
}

TEST_F (SynthBlockTest, AnLfoOnVoiceGainShapesTheVoiceFrameByFrame)
{
    // The filter LFO (a square wave) at 10 Hz also drives "Voice Gain": the tone switches
    // between two steady levels every 2400 frames, inside the 512-frame blocks, not at the
    // block edges that the LFO's last value of each block would give.
    // At half sustain, so that neither level is held at the top of "Voice Gain"'s range.
    synth->getControlParameter (LumenaraSynthAP::sustainIndex)->setParamValue (50.0f);
    synth->getControlParameter (LumenaraSynthAP::filterLfoFreqIndex)->setParamValue (10.0f);
    synth->getControlParameter (LumenaraSynthAP::voiceGainIndex)->getParam()->setModScalar (LumenaraSynthAP::filterLfoSlot, -0.3f);

    const auto out = play (48000, { { 0, on (60, 127) } });

    // The level in windows of one period of the tone (100 frames), past the attack.
    std::vector<double> levels;
    for (int start = 4800; start + 100 <= 48000; start += 100)
        levels.push_back (rms (out, 0, start, 100));

    const auto [quietest, loudest] = std::minmax_element (levels.begin(), levels.end());
    ASSERT_GT (*quietest, 0.0);
    ASSERT_GT (*loudest / *quietest, 2.0);

    const auto middle = 0.5 * (*loudest + *quietest);
    std::vector<size_t> switches;

    for (size_t i = 1; i < levels.size(); ++i)
    {
        if ((levels[i] > middle) != (levels[i - 1] > middle))
            switches.push_back (i);
        else if (i + 1 < levels.size() && (levels[i + 1] > middle) == (levels[i] > middle))
            // Between switches the level holds steady.
            ASSERT_NEAR (levels[i], levels[i] > middle ? *loudest : *quietest, 0.03 * *loudest) << "window " << i;
    }

    ASSERT_GE (switches.size(), 10u);
    for (size_t k = 1; k < switches.size(); ++k)
        EXPECT_EQ (switches[k] - switches[k - 1], 24u) << "switch " << k;
}

TEST_F (SynthBlockTest, VoiceGainFollowsAModulatorBesideTheHeldEnvelopeWithinASpan)
{
    // A steady source, so the output follows the gain. While the amplitude envelope holds
    // its sustain, the filter LFO (a square wave) at 7 Hz also drives "Voice Gain": its
    // switches fall inside control spans, and the gain switches there too, not at the next span.
    writeWav (folder.getChildFile ("level.wav"), 48000.0, 96000, 1, [] (int, int) { return 0.5f; });
    ASSERT_TRUE (loadSfz ("<region> sample=level.wav pitch_keycenter=60 loop_mode=loop_continuous loop_start=0 loop_end=95999"));

    synth->getControlParameter (LumenaraSynthAP::filterLfoFreqIndex)->setParamValue (7.0f);
    synth->getControlParameter (LumenaraSynthAP::voiceGainIndex)->getParam()->setModScalar (LumenaraSynthAP::filterLfoSlot, -0.3f);

    const auto out = play (48000, { { 0, on (60, 127) } });
    const auto* frames = out.getReadPointer (0);
    ASSERT_GT (std::abs (frames[4800]), 0.01f);

    // The filter smooths each switch over some frames, which run on into the next span; a
    // switch inside a span starts changing the frames where it falls, past its first frames.
    int spansSwitchingInside = 0;

    for (int span = 4800; span < 48000; span += ZL_SamplerVoice::maxSpanFrames)
    {
        int k = span + 1;
        while (k < span + ZL_SamplerVoice::maxSpanFrames && frames[k] == frames[k - 1])
            ++k;

        spansSwitchingInside += k >= span + 8 && k < span + ZL_SamplerVoice::maxSpanFrames ? 1 : 0;
    }

    EXPECT_GE (spansSwitchingInside, 3);
}

TEST_F (SynthBlockTest, AHeldNoteFollowsTheSustainFromTheBlockItIsSetInWithoutTheMessageThread)
{
    // A host may move "Sustain" and render on without the message thread running between (an
    // offline bounce): the held note takes the new level at once, the level it holds once
    // that thread has run as well.
    lumenara::test::pumpMessages (20);
    play (9600, { { 0, on (60, 127) } });
    auto* sustain = synth->getControlParameter (LumenaraSynthAP::sustainIndex);

    for (const auto percent : { 25.0f, 70.0f })
    {
        sustain->setParamValue (percent);
        const auto direct = rms (play (4800), 0, 2400, 2400);
        lumenara::test::pumpMessages (20);
        const auto settled = rms (play (4800), 0, 2400, 2400);

        ASSERT_GT (settled, 0.001) << percent;
        EXPECT_EQ (direct, settled) << percent;
    }
}

TEST_F (SynthBlockTest, HeldVoicesWritingTheirModulatedValuesLeaveTheChangeCountBe)
{
    // The values voices drive are ones the processor's pass visits in every block anyway:
    // were each voice's write counted as a change, every block would visit all the values.
    synth->getControlParameter (LumenaraSynthAP::voiceGainIndex)->getParam()->setModScalar (LumenaraSynthAP::filterLfoSlot, -0.3f);
    synth->getControlParameter (LumenaraSynthAP::filterFreqIndex)->getParam()->setModScalar (LumenaraSynthAP::filterEnvelopeSlot, 0.5f);

    play (4800, { { 0, on (60) }, { 0, on (64) }, { 0, on (67) } });
    const auto before = ParameterValueObject::getChangeCount();
    play (4800);
    EXPECT_EQ (ParameterValueObject::getChangeCount(), before);
}

TEST_F (SynthBlockTest, ABlockEndsWithEverySharedValueTheProcessorsOwnAgain)
{
    // The voices leave their own modulated values in the values they share with the
    // processor; each block puts the processor's back: into a value a modulator drives (the
    // held notes' envelopes would open the filter, the processor's own stays shut), into one
    // it drove until this block and into one nothing drives.
    auto* frequency = synth->getControlParameter (LumenaraSynthAP::filterFreqIndex);
    auto* resonance = synth->getControlParameter (LumenaraSynthAP::filterResIndex);
    frequency->getParam()->setModScalar (LumenaraSynthAP::filterEnvelopeSlot, 0.5f);
    const auto shut = frequency->from0to1 (frequency->getValue());
    ASSERT_NE (shut, frequency->from0to1 (frequency->getValue() + 0.5f));

    auto heldBack = [&] (const char* when)
    {
        ASSERT_EQ (synth->mods.getState (LumenaraSynthAP::filterEnvelopeSlot)->getLastOutput(), 0.0f) << when;
        EXPECT_EQ (frequency->getParamValue(), shut) << when;
        EXPECT_EQ (resonance->getParamValue(), resonance->from0to1 (resonance->getValue())) << when;
    };

    play (4800, { { 0, on (60) }, { 0, on (64) } });
    heldBack ("driven");
    play (512);
    heldBack ("driven, nothing changed");

    frequency->getParam()->setModScalar (LumenaraSynthAP::filterEnvelopeSlot, 0.0f);
    resonance->setParamValue (resonance->from0to1 (0.7f));
    play (512);
    heldBack ("no longer driven");
    play (512);
    heldBack ("no longer driven, nothing changed");
}

TEST_F (SynthBlockTest, VoicesResyncedFromAnotherThreadWhileTheyRenderPlayAsUndisturbedOnes)
{
    // The voices' state lists are swapped for equal ones (every modulator keeps its state)
    // by another thread, over and over, while chords play with the filter LFO and the
    // envelopes driving the voices: the lists' lock keeps each render on a whole list, so
    // the sound is exactly the undisturbed one.
    const std::vector<Event> chords { { 0, on (60) }, { 0, on (64) }, { 0, on (67) }, { 9000, off (64) },
                                      { 12000, on (72) }, { 20000, off (60) }, { 26000, on (55) } };

    auto perform = [&] (bool resync)
    {
        synth->getControlParameter (LumenaraSynthAP::voiceGainIndex)->getParam()->setModScalar (LumenaraSynthAP::filterLfoSlot, -0.3f);
        synth->getControlParameter (LumenaraSynthAP::filterLfoFreqIndex)->setParamValue (7.0f);

        std::atomic<bool> playing { true };
        std::atomic<int> swaps { 0 };
        std::thread writer ([&]
        {
            while (resync && playing.load())
            {
                for (int i = 0; i < synth->getNumPoolVoices(); ++i)
                {
                    synth->getPoolVoice (i)->refreshModulators();
                    synth->getPoolVoice (i)->syncMidiModulators (&synth->midiMods);
                }

                ++swaps;
            }
        });

        // Played block by block as a host does. Now and then a block waits until the writer
        // has got through a whole swap: on a busy machine the writer could otherwise lose
        // every race for the lock to the render and never swap at all.
        juce::AudioBuffer<float> out (2, 48000);
        juce::AudioBuffer<float> block (2, 64);
        juce::MidiBuffer midi;

        for (int pos = 0; pos < 48000; pos += 64)
        {
            if (resync && pos % (64 * 64) == 0)
            {
                const auto seen = swaps.load();
                for (int wait = 0; wait < 2000 && swaps.load() == seen; ++wait)
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }

            block.clear();
            midi.clear();
            for (const auto& e : chords)
                if (e.position >= pos && e.position < pos + 64)
                    midi.addEvent (e.message, e.position - pos);

            synth->processBlock (block, midi);
            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, pos, block, c, 0, 64);
        }

        playing = false;
        writer.join();

        if (resync)
            EXPECT_GT (swaps.load(), 0);

        return out;
    };

    const auto undisturbed = perform (false);

    synth = std::make_unique<LumenaraSynthAP>();
    lumenara::test::waitUntilLoaded (*synth);
    SetUp();
    const auto resynced = perform (true);

    ASSERT_GT (rms (undisturbed, 0, 0, 48000), 0.01);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 48000; ++i)
            ASSERT_EQ (resynced.getSample (c, i), undisturbed.getSample (c, i)) << "channel " << c << ", frame " << i;
}

TEST_F (SynthBlockTest, FreeRunningModulatorsAdvanceOncePerBlock)
{
    // The filter LFO runs at 1 Hz: ten blocks move its global phase by 2 pi * 10 * 512 / 48000.
    const auto before = synth->mods.getState (LumenaraSynthAP::filterLfoSlot)->kindValue;
    play (10 * 512, { { 0, on (60) } });
    const auto after = synth->mods.getState (LumenaraSynthAP::filterLfoSlot)->kindValue;

    const auto expected = juce::MathConstants<double>::twoPi * 10.0 * 512.0 / 48000.0;
    EXPECT_NEAR (std::fmod (after - before + juce::MathConstants<double>::twoPi, juce::MathConstants<double>::twoPi), expected, 1e-3);
}

TEST_F (SynthBlockTest, ScopeTakesEveryTenthSampleOfTheLeftChannelWhileAScopeIsAttached)
{
    ViewFeed<LockFreeQueue>::Attachment attachment (synth->getScopeFeed());
    auto* scope = attachment.get();
    juce::Array<float> values;
    values.resize (1000);

    // Every tenth sample of the stream, however it is cut: a 5-sample block gives its first;
    // the next 515 give the stream's 10, 20, ..., 510.
    play (5);
    EXPECT_EQ (scope->getNumReady(), 1);
    play (515, {}, 515);
    EXPECT_EQ (scope->readToArray (&values, 0), 52);

    // Thirty 512 blocks bring the stream to a multiple of ten again.
    play (30 * 512, { { 0, on (60, 127) } });
    scope->readToArray (&values, 0);

    // From there a 512 block gives its samples 0, 10, ..., 510 as the processor puts them out.
    const auto block = play (512);
    ASSERT_EQ (scope->readToArray (&values, 0), 52);

    for (int i = 0; i < 52; ++i)
        EXPECT_FLOAT_EQ (values[i], block.getSample (0, 10 * i)) << i;

    // Without a scope the queue is gone and the blocks feed nothing.
    attachment.reset();
    EXPECT_EQ (synth->getScopeFeed().get(), nullptr);
    play (512);
}

TEST_F (SynthBlockTest, ANoteAfterALongSilencePlaysAsWhenEverySilentBlockIsProcessed)
{
    // An idle instance plays its silent segments without running its way, while its
    // modulators move on without working out the values they drive. An output scope (a view
    // of every sample) keeps every segment processed; the editor's usual views (the output
    // meters, the spectrum) take their silence at rest. With or without them, at any block
    // size, what follows a long silence comes out sample for sample the same: a note shaped
    // by a free-running LFO (frame by frame in its level, by the block in its filter), after
    // "Volume" was moved in the silence (its ramp runs there).
    const std::vector<Event> events { { 0, on (60, 127) }, { 4800, off (60) }, { 150000, on (64, 100) }, { 170000, off (64) } };
    constexpr int total = 192000, moved = 120000;

    enum class Views { none, editor, scope };

    const auto renderCase = [&] (int blockSize, Views views)
    {
        synth = std::make_unique<LumenaraSynthAP>();
        lumenara::test::waitUntilLoaded (*synth);
        SetUp();
        synth->getControlParameter (LumenaraSynthAP::filterLfoFreqIndex)->setParamValue (3.7f);
        synth->getControlParameter (LumenaraSynthAP::voiceGainIndex)->getParam()->setModScalar (LumenaraSynthAP::filterLfoSlot, -0.3f);
        synth->getControlParameter (LumenaraSynthAP::filterFreqIndex)->setModulationOn (true);
        synth->getControlParameter (LumenaraSynthAP::filterFreqIndex)->getParam()->setModScalar (LumenaraSynthAP::filterLfoSlot, -0.4f);

        ViewFeed<AudioNode::Meters>::Attachment meters;
        ViewFeed<FFTProcessor>::Attachment spectrum;
        ViewFeed<AudioNode::Scopes>::Attachment scope;
        if (views == Views::editor)
        {
            meters = ViewFeed<AudioNode::Meters>::Attachment (synth->outNode.getMeterFeed());
            spectrum = ViewFeed<FFTProcessor>::Attachment (synth->getSpectrumFeed());
        }
        else if (views == Views::scope)
        {
            scope = ViewFeed<AudioNode::Scopes>::Attachment (synth->outNode.getScopeFeed());
        }

        auto out = play (moved, events, blockSize);
        {
            // The first note has rung out: the voices rest.
            const juce::ScopedLock sl (synth->getSynthesiser().getVoicesLock());
            EXPECT_TRUE (synth->getSynthesiser().isAtRest());
        }

        synth->getControlParameter (LumenaraSynthAP::volumeIndex)->setParamValue (-6.0f);

        std::vector<Event> later;
        for (const auto& e : events)
            if (e.position >= moved)
                later.push_back ({ e.position - moved, e.message });

        const auto rest = render (*synth, total - moved, blockSize, later);
        out.setSize (2, total, true);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, moved, rest, ch, 0, total - moved);

        return out;
    };

    const auto reference = renderCase (512, Views::scope);
    ASSERT_GT (rms (reference, 0, 150000, 20000), 0.002);
    EXPECT_EQ (reference.getMagnitude (100000, 50000), 0.0f);

    for (const auto& [blockSize, views] : std::vector<std::pair<int, Views>> { { 512, Views::none }, { 64, Views::none }, { 32, Views::none },
                                                                              { 100, Views::scope }, { 100, Views::none }, { 512, Views::editor },
                                                                              { 100, Views::editor } })
    {
        const auto out = renderCase (blockSize, views);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < total; ++i)
                ASSERT_EQ (out.getSample (ch, i), reference.getSample (ch, i))
                    << "block " << blockSize << ", views " << (int) views << ", channel " << ch << ", frame " << i;
    }
}

TEST_F (SynthBlockTest, APreviewStartedWhileTheInstanceIdlesIsHeardWithinATenthOfASecond)
{
    // An idle instance's blocks ask everything on their way again only now and then (an open
    // editor, which previews start from, wakes them at once): a preview started without one
    // still comes in within that time, and plays on.
    juce::SharedResourcePointer<MySharedData> shared;
    auto& preview = shared->getPreviewPlayer();
    const auto file = sineWav ("preview.wav", 1000.0, 48000.0, 0.5);
    play (48000);

    preview.play (file.getFullPathName());
    ASSERT_TRUE (lumenara::test::pumpUntil ([&] { return ! preview.isLoading(); }, 30000));   // decoded on the player's thread
    ASSERT_TRUE (preview.isPlaying());
    const auto out = play (24000);
    preview.stop();

    int first = 0;
    while (first < out.getNumSamples() && std::abs (out.getSample (0, first)) < 1.0e-3f)
        ++first;

    EXPECT_LE (first, IdleStretch::recheckFrames);
    EXPECT_GT (rms (out, 0, juce::jmin (first, 20000), 4000), 0.2);
}

TEST_F (SynthBlockTest, TheEditorsMetersAndSpectrumWatchASilentSynthesizerAtRest)
{
    // The output meter and the spectrum read silence once a note has rung out, and from then
    // on the silent blocks are played at rest: the spectrum's feed, once a reader has had a
    // transform of zeros, takes no more (a block that ran the voices would queue every sample), while
    // its time stamp still shows blocks arriving. A note wakes both.
    const ViewFeed<AudioNode::Meters>::Attachment meters (synth->outNode.getMeterFeed());
    const ViewFeed<FFTProcessor>::Attachment spectrum (synth->getSpectrumFeed());
    auto* analyser = spectrum.get();
    ASSERT_NE (analyser, nullptr);

    play (48000, { { 0, on (60, 127) }, { 4800, off (60) } });
    EXPECT_GT (analyser->getNumReadyInQueue(), 0);
    play (96000);
    EXPECT_EQ (synth->outNode.getPeakLevel (-1), 0.0f);

    // The queue filled while nobody read it: the zeros it turned away count for nothing.
    analyser->getMelSpectrum (64, true);
    play (48000);
    EXPECT_GT (analyser->getNumReadyInQueue(), analyser->getFFTSize());
    analyser->getMelSpectrum (64, true);

    const auto stamp = analyser->getLastBlockTime();
    juce::Thread::sleep (5);
    play (48000);
    EXPECT_EQ (analyser->getNumReadyInQueue(), 0);
    EXPECT_NE (analyser->getLastBlockTime(), stamp);

    play (4800, { { 0, on (60, 127) } });
    EXPECT_GT (analyser->getNumReadyInQueue(), 0);
    EXPECT_GT (synth->outNode.getPeakLevel (-1), 0.01f);
}

TEST_F (SynthBlockTest, SilentWithoutAnInstrument)
{
    synth->clearSounds();
    synth->loadInstrument (folder.getChildFile ("missing.sfz"));
    ASSERT_TRUE (lumenara::test::pumpUntil ([this] { return ! synth->isLoadingInstrument(); }));
    EXPECT_EQ (numSounds(), 0);
    EXPECT_TRUE (synth->getLastInstrumentResult().getErrorMessage().contains ("missing.sfz"));

    const auto out = play (4096, { { 0, on (60) } });
    EXPECT_EQ (out.getMagnitude (0, 4096), 0.0f);
    EXPECT_EQ (activeVoices(), 0);
}

TEST_F (SynthBlockTest, WhatIsNotAudioInItsSamplesOrItsInputPlaysAsSilence)
{
    // The same tone with a NaN, infinities and a huge value in it: those frames play as
    // silence, whatever the host's input holds meanwhile.
    const std::map<int, float> damaged { { 1000, std::numeric_limits<float>::quiet_NaN() }, { 2000, std::numeric_limits<float>::infinity() },
                                         { 3000, -std::numeric_limits<float>::infinity() }, { 4000, 1.0e38f } };
    writeWav (folder.getChildFile ("damaged.wav"), 48000.0, 96000, 1, [&damaged] (int, int i)
    {
        const auto found = damaged.find (i);
        return found != damaged.end() ? found->second : sine (480.0, 48000.0, i);
    });
    writeWav (folder.getChildFile ("mended.wav"), 48000.0, 96000, 1, [&damaged] (int, int i)
    {
        return damaged.count (i) > 0 ? 0.0f : sine (480.0, 48000.0, i);
    });

    // One note on each, from the same settled state: the default preset that the first block
    // asks for has arrived (with the wave tables it makes), the stages have faded in and the
    // voice of the note before has died away.
    const auto playNote = [this, &damaged] (const juce::String& sample, bool badInput)
    {
        EXPECT_TRUE (loadSfz (juce::String (steadyTone).replace ("tone.wav", sample), sample + ".sfz"));
        play (512);
        EXPECT_TRUE (lumenara::test::pumpUntil ([this] { return ! synth->hasPendingLoads(); }));
        play (48000);

        juce::AudioBuffer<float> out (2, 16 * 512), block (2, 512);
        juce::MidiBuffer midi;
        for (int b = 0; b < 16; ++b)
        {
            block.clear();
            if (badInput)
                for (const auto& [frame, value] : damaged)
                    block.setSample (frame % 2, frame % 512, value);

            midi.clear();
            if (b == 0)
                midi.addEvent (on (60, 127), 0);

            synth->processBlock (block, midi);
            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, b * 512, block, c, 0, 512);
        }

        play (48000, { { 0, juce::MidiMessage::allNotesOff (1) } });
        return out;
    };

    const auto mended = playNote ("mended.wav", false);
    const auto heard = playNote ("damaged.wav", true);

    ASSERT_GT (rms (mended, 0, 6144, 2048), 0.01);   // it plays
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < heard.getNumSamples(); ++i)
            ASSERT_NEAR (heard.getSample (c, i), mended.getSample (c, i), 1.0e-6f) << "channel " << c << " sample " << i;
}

TEST_F (SynthBlockTest, WithoutInputsWhatTheHostLeftInItsBufferIsNeverHeard)
{
    // As the plug-in runs in a host: no input bus. JUCE's LV2 wrapper hands such an instrument
    // back its own last output as the next block's buffer; the fade of a new preparation
    // starts from the block's dry side, which must be silence, as from a host that clears it.
    const auto playAcrossAPreparation = [this] (bool hostClears)
    {
        synth = std::make_unique<LumenaraSynthAP> (LumenaraSynthAP::AudioInput::none);
        synth->setAsMasterProcessor (true);
        synth->initParams();
        lumenara::test::waitUntilLoaded (*synth);
        prepare (48000.0, 512);
        EXPECT_TRUE (loadSfz (steadyTone));

        juce::AudioBuffer<float> block (2, 512);
        block.clear();
        juce::AudioBuffer<float> out (2, 512 * 40);
        juce::MidiBuffer midi;

        for (int b = 0; b < 40; ++b)
        {
            if (hostClears)
                block.clear();

            // A new preparation releases every note: the note is struck again after it.
            midi.clear();
            if (b == 0 || b == 20)
                midi.addEvent (on (60), 0);
            if (b == 20)
                synth->prepareToPlay (48000.0, 512);

            synth->processBlock (block, midi);
            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, b * 512, block, c, 0, 512);
        }

        return out;
    };

    const auto cleared = playAcrossAPreparation (true);
    const auto handedBack = playAcrossAPreparation (false);

    ASSERT_GT (rms (cleared, 0, 512 * 10, 512 * 10), 0.001);   // the note sounds on both sides of the preparation
    ASSERT_GT (rms (cleared, 0, 512 * 30, 512 * 10), 0.001);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < cleared.getNumSamples(); ++i)
            ASSERT_EQ (handedBack.getSample (c, i), cleared.getSample (c, i)) << "channel " << c << " sample " << i;
}
} // namespace synthBlockTest
