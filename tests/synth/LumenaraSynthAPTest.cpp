// The synthesizer as a host and its editor see it: its parameters, their groups and links,
// its modulators, the macros that follow its effects chain, and the plug-in entry.

#include "SynthTestSupport.h"

#include "framework/ChainTestSupport.h"
#include "modulation/MidiMod.h"
#include "modulation/WaveGenMod.h"
#include "support/StandinServer.h"
#include "ui/editor/LumenaraSynthUI.h"

// Pins down what a host, a saved session and an editor can see of the synthesizer. Most tests take
// the fixture's ready synth, change one side of a link (a parameter, an envelope, an effect slot,
// the filter shape) and read the other side. The entry-point tests build their own through
// createPluginFilter and own what it returns. Loading and naming finish on the message loop, so
// tests that depend on them pump messages or wait for loading before they look. Parameter indices
// run through the whole file: moving one shifts the macros, the voice map and the host's list
// together.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace lumenaraSynthAPTest
{
using namespace synthtest;

TEST_F (SynthTest, ParametersInTheTablesOrderAndGroups)
{
    EXPECT_EQ (synth->getName(), "Lumenara Synth");
    EXPECT_EQ (synth->getParameters().size(), 49);

    // The macros fill 25 to 40 as 25 + 4 * slot + macro, both counted from 0: synthFX_3_3 is 25 +
    // 12 + 3 = 40. Their learn name is null here because it depends on the effects loaded.
    const struct { int index; const char* id; const char* learnName; } rows[] = {
        { 0, "Volume", "Volume" },             { 1, "Pan", "Pan" },
        { 2, "VoiceGain", "Voice Gain" },      { 3, "Attack", "Attack" },
        { 9, "ReleaseSlope", "Release Slope" },{ 10, "FilterFreq", "Filter Freq" },
        { 13, "FilterLFOFreq", "LFO Freq" },   { 14, "FilterLFOAmp", "LFO %" },
        { 17, "FilterEnvAttack", "Attack" },   { 21, "FilterEnvStr", "Filter Amount" },
        { 25, "synthFX_0_0", nullptr },        { 40, "synthFX_3_3", nullptr },
        { 41, "DetuneSemis", "Detune Semis" }, { 42, "DetuneAmount", "Detune Cents" },
        { 44, "Spread", "Spread" },            { 46, "ModWheel", "Mod Wheel" },
        { 47, "PitchBendAmount", "Bend" },     { 48, "PortamentoSpeed", "Slide" },
    };

    for (const auto& row : rows)
    {
        auto* p = synth->getControlParameter (row.index);
        ASSERT_NE (p, nullptr) << row.index;
        EXPECT_EQ (p->getTreeId().toString(), row.id) << row.index;
        // The host's list and the synth's own index must lead to the same object, since the other
        // tests address parameters by index and a host by its position in the list.
        EXPECT_EQ (synth->getParameters()[row.index], p) << "host order differs at " << row.index;
        if (row.learnName != nullptr)
            EXPECT_EQ (synth->getParameterName (row.index), row.learnName) << row.index;
    }

    // The rows sit on both sides of each change of group (2 and 3, 9 and 10, 16 and 17, 24 and 25,
    // 40 and 41), so a group that starts one parameter early or late fails.
    const struct { int index; const char* group; } groups[] = {
        { 2, "" }, { 3, "Gain Envelope" }, { 9, "Gain Envelope" }, { 10, "Filter" }, { 16, "Filter" },
        { 17, "Filter Envelope" }, { 24, "Filter Envelope" }, { 25, "Effects" }, { 40, "Effects" },
        { 41, "Synth - Advanced" }, { 48, "Synth - Advanced" },
    };

    for (const auto& g : groups)
        EXPECT_EQ (synth->getParameterGroup (g.index), g.group) << g.index;

    // A meta parameter tells the host that moving it may move other parameters too.
    EXPECT_TRUE (synth->getControlParameter (LumenaraSynthAP::modWheelIndex)->isMetaParameter());
}

TEST_F (SynthTest, VolumeAndPanAreTheOutputStages)
{
    auto* volume = synth->getControlParameter (LumenaraSynthAP::volumeIndex);
    // Comparing the underlying parameter objects proves that row and output stage share one value,
    // with no copying between them that could lag or be lost.
    EXPECT_EQ (volume->getParam(), synth->outNode.volume.getParam());
    EXPECT_EQ (synth->getControlParameter (LumenaraSynthAP::panIndex)->getParam(), synth->outNode.pan.getParam());

    EXPECT_EQ (volume->getNormalisableRange().start, -80.0f);
    EXPECT_EQ (volume->getNormalisableRange().end, 12.0f);
    // The range is skewed: halfway along the host's control lies -24 dB, where a linear range from
    // -80 to 12 would give -34 dB.
    EXPECT_NEAR (volume->getNormalisableRange().convertFrom0to1 (0.5f), -24.0f, 0.01f);

    volume->setParamValue (-6.0f);
    EXPECT_FLOAT_EQ (synth->outNode.volume.getParamValue(), -6.0f);
}

// The link is tried in both directions, from the row to the envelope for the gain attack and from
// the envelope to the row for the filter release.
TEST_F (SynthTest, EnvelopeRowsShareTheEnvelopesValues)
{
    auto* attack = synth->getControlParameter (LumenaraSynthAP::attackIndex);
    auto* filterRelease = synth->getControlParameter (LumenaraSynthAP::filterEnvReleaseIndex);

    attack->setParamValue (250.0f);
    EXPECT_FLOAT_EQ (synth->getGainEnvelope()->attackParam.getParamValue(), 250.0f);

    synth->getFilterEnvelope()->releaseParam.setParamValue (1234.0f);
    EXPECT_FLOAT_EQ (filterRelease->getParamValue(), 1234.0f);

    // The two envelopes stay apart.
    EXPECT_NE (synth->getGainEnvelope()->attackParam.getParamValue(), synth->getFilterEnvelope()->attackParam.getParamValue());
}

TEST_F (SynthTest, FixedModulatorsAndTheirAmounts)
{
    ASSERT_GE (synth->getNumMods(), 3);
    EXPECT_NE (dynamic_cast<WaveGenMod*> (synth->getMod (0).get()), nullptr);
    EXPECT_EQ (synth->getMod (1).get(), synth->getGainEnvelope());
    EXPECT_EQ (synth->getMod (2).get(), synth->getFilterEnvelope());

    // Scenes and editors cannot retype them.
    for (int slot = 0; slot < 3; ++slot)
    {
        // The comparison is by object, so swapping in another modulator fails even if it were of
        // the same type.
        const auto before = synth->getMod (slot);
        synth->setMod (slot, AutoMod::STEP_SEQUENCE);
        EXPECT_EQ (synth->getMod (slot), before) << slot;
    }

    // getModScalar (n) is the amount by which modulator slot n moves that parameter. The gain
    // envelope in slot 1 acts fully on the voice gain, and the filter envelope in slot 2 acts on
    // the filter frequency at half and on the voice gain not at all.
    auto* voiceGain = synth->getControlParameter (LumenaraSynthAP::voiceGainIndex)->getParam();
    auto* filterFreq = synth->getControlParameter (LumenaraSynthAP::filterFreqIndex)->getParam();
    EXPECT_EQ (voiceGain->getModScalar (1), 1.0f);
    EXPECT_EQ (voiceGain->getModScalar (10), 1.0f);
    // The filter LFO's amount is the one every scene load gives it, so that a session saved
    // from a fresh instance sounds the same once restored.
    EXPECT_EQ (filterFreq->getModScalar (0), 0.5f);
    EXPECT_EQ (filterFreq->getModScalar (2), 0.5f);
    EXPECT_EQ (voiceGain->getModScalar (2), 0.0f);

    ASSERT_EQ (synth->midiMods.size(), 6);
    for (int i = 0; i < 6; ++i)
    {
        auto* midi = dynamic_cast<MidiMod*> (synth->midiMods[i].get());
        ASSERT_NE (midi, nullptr);
        // A MIDI modulator's type equals its place in the list, so reordering the list changes
        // which source a slot stands for.
        EXPECT_EQ (midi->midiType.load(), i);
        EXPECT_EQ (midi->modList, &synth->midiMods);
    }
}

TEST (SynthVoiceParamMap, MirrorsTheVoiceParameters)
{
    // Parameters 2 to 24 map to index - 2, apart from 21, which gives -1. The numbering keeps its
    // gap there: 20 gives 18 and 22 gives 20. After the macros it resumes at index - 18, so 41
    // gives 23 and 43 gives 25. Parameters with no voice counterpart, such as volume, pan and the
    // macros, give -1.
    const std::pair<int, int> cases[] = { { 2, 0 }, { 20, 18 }, { 21, -1 }, { 22, 20 }, { 24, 22 }, { 41, 23 },
                                          { 43, 25 }, { 0, -1 }, { 1, -1 }, { 25, -1 }, { 44, -1 }, { 48, -1 } };

    for (auto [index, voiceParam] : cases)
        EXPECT_EQ (LumenaraSynthAP::getRelevantVoiceParam (index), voiceParam) << index;
}

TEST_F (SynthTest, MacrosTakeTheNamesOfTheEffectsInTheChain)
{
    // Slot 1 counted from 0 owns macros 29 to 32, as 25 + 4 * 1 = 29.
    auto slot = synth->getEffectsHost()->getPluginRef (1);
    const auto gain = lumenara::test::nativeEntry (GAIN_TYPE);
    slot->loadPlugin (gain, true);

    // The macro takes its new name some time after loadPlugin is called, so the name serves as the
    // sign that the effect is in and linked. Fetching the effect before that could find none.
    ASSERT_TRUE (lumenara::test::pumpUntil ([&] { return synth->getParameterName (29) == "(Gain) Gain"; }, 60000))
        << synth->getParameterName (29).toStdString();

    // The macro drives the effect's control.
    auto* effect = dynamic_cast<GainProcessor*> (slot->getEffect()->getPlugin());
    ASSERT_NE (effect, nullptr);
    synth->getControlParameter (29)->setParamValue (-12.0f);
    EXPECT_FLOAT_EQ (effect->getControlParameter (0)->getParamValue(), -12.0f);

    // An empty slot's macros keep names a host can show.
    EXPECT_EQ (synth->getParameterName (25), "FX1 Macro 1");
    // Slot 2 holds the gain effect by now, yet its second macro keeps the plain name: a macro is
    // renamed only when the effect has a control for it. The numbers in these names count from 1.
    EXPECT_EQ (synth->getParameterName (30), "FX2 Macro 2");
    EXPECT_EQ (synth->getParameterName (2), "Voice Gain");

    // A session restoring that chain gets the same macros once the whole state is in.
    juce::MemoryBlock state;
    synth->getStateInformation (state);
    auto restored = std::make_unique<LumenaraSynthAP>();
    // The new instance finishes its own start-up loading first, so that the restored state is the
    // last thing loaded.
    lumenara::test::waitUntilLoaded (*restored);
    restored->setStateInformation (state.getData(), (int) state.getSize());

    ASSERT_TRUE (lumenara::test::pumpUntil ([&] { return restored->getParameterName (29) == "(Gain) Gain"; }, 60000))
        << restored->getParameterName (29).toStdString();
    auto* restoredEffect = dynamic_cast<GainProcessor*> (restored->getEffectsHost()->getPluginRef (1)->getEffect()->getPlugin());
    ASSERT_NE (restoredEffect, nullptr);
    // The state was saved with this macro at -12, so a different value is needed here: the
    // restored value alone would satisfy a check for -12 even if the macro drove nothing.
    restored->getControlParameter (29)->setParamValue (-6.0f);
    EXPECT_FLOAT_EQ (restoredEffect->getControlParameter (0)->getParamValue(), -6.0f);
}

TEST_F (SynthTest, HostsListEveryParameterUnderANameOfItsOwn)
{
    const auto expectNamesOfTheirOwn = [this] (const char* when)
    {
        juce::StringArray names;
        for (auto* p : synth->getParameters())
        {
            // The generous length keeps names from being cut, as two long names with the same
            // beginning would then look like duplicates.
            const auto name = p->getName (1024);
            EXPECT_TRUE (name.trim().isNotEmpty()) << when << ": parameter " << p->getParameterIndex() << " has no name";
            EXPECT_FALSE (names.contains (name)) << when << ": \"" << name << "\" is listed twice";
            names.add (name);
        }
    };

    expectNamesOfTheirOwn ("new");

    // The two envelopes keep their shared display names in views and MIDI learn.
    for (auto [gain, filter, host] : { std::tuple<int, int, const char*> { LumenaraSynthAP::sustainIndex, LumenaraSynthAP::filterEnvSustainIndex, "Filter Env Sustain" },
                                       { LumenaraSynthAP::attackSlopeIndex, LumenaraSynthAP::filterAttackSlopeIndex, "Filter Attack Slope" } })
    {
        // getName without a length gives the display name that both envelopes share, while getName
        // with a length gives the one a host lists, which has to tell them apart.
        EXPECT_EQ (synth->getControlParameter (gain)->getName(), synth->getControlParameter (filter)->getName());
        EXPECT_EQ (synth->getControlParameter (filter)->getName (1024), host);
    }

    // Effects in the chain name the macros after themselves.
    synth->getEffectsHost()->getPluginRef (0)->loadPlugin (lumenara::test::nativeEntry (GAIN_TYPE), true);
    ASSERT_TRUE (lumenara::test::pumpUntil ([&] { return synth->getParameterName (25) == "(Gain) Gain"; }, 60000));
    expectNamesOfTheirOwn ("with an effect");
}

TEST (SynthEntryPoint, BuildsTheSynthesizerAsMaster)
{
    ::setenv ("LUMENARA_DEFAULT_INSTRUMENT", "", 1);
    std::unique_ptr<juce::AudioProcessor> p (createPluginFilter());
    auto* synth = dynamic_cast<LumenaraSynthAP*> (p.get());
    ASSERT_NE (synth, nullptr);
    lumenara::test::waitUntilLoaded (*synth);

    EXPECT_TRUE (synth->isMasterProcessor());
    EXPECT_EQ (synth->getParameters().size(), 49);
    EXPECT_EQ (synth->getSynthesiser().getNumVoices(), 15);

    // The second master call switches modulation on for every parameter.
    for (int i = 0; i < synth->getNumParams(); ++i)
        EXPECT_TRUE (synth->getControlParameter (i)->isModulationOn()) << i;

    juce::PluginDescription d;
    synth->fillInPluginDescription (d);
    // A host can use this id to find the plug-in again for a saved session, so it has to stay the
    // same.
    EXPECT_EQ (d.uniqueId, 33);
    EXPECT_EQ (synth->defaultPresetName, "Clean Grand");
}

TEST (SynthEntryPoint, AnInstanceLeftWithoutAnEditorEndsWithNoTimerDueAndNoJuceTimerThread)
{
    // As a host leaves it: its own instrument, played and then left to rest. Its start-up work
    // (settings, the default instrument, the preset library's refresh) ends, and after that
    // nothing is due: nothing wakes the process but the host's blocks.
    ::unsetenv ("LUMENARA_DEFAULT_INSTRUMENT");
    std::unique_ptr<juce::AudioProcessor> p (createPluginFilter());
    auto* synth = dynamic_cast<LumenaraSynthAP*> (p.get());
    ASSERT_NE (synth, nullptr);
    p->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    // 200 blocks of 512 frames at 48 kHz make about 2.1 seconds of sound.
    for (int i = 0; i < 200; ++i)
    {
        block.clear();
        p->processBlock (block, midi);
        // The clear comes before the note-off is added: the note-on must not sound again in the
        // next block, and the note-off must survive until block 41 is processed.
        midi.clear();
        if (i == 40)
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
        lumenara::test::pumpMessages (5);
    }

    lumenara::test::waitUntilLoaded (*synth);
    EXPECT_TRUE (lumenara::test::pumpUntil ([] { return ! QuietTimer::isAnyTimerDue(); }, 10000));

    juce::StringArray threads;
    // Linux lists the threads of the whole process here, one folder each, with the name in comm
    // followed by a line break that trim removes. A JUCE timer started by anything else in the
    // process would therefore fail this test too.
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        threads.add (task.getChildFile ("comm").loadFileAsString().trim());
    EXPECT_FALSE (threads.contains ("JUCE Timer")) << threads.joinIntoString (", ");
}

/** A sound card's callback: blocks every few milliseconds, as the Standalone's device sends. */
struct CallingDevice : juce::Thread
{
    // The thread starts in the constructor's body, after processor is bound, because run() may use
    // it at once. The processor must already be prepared by then.
    explicit CallingDevice (juce::AudioProcessor& p) : juce::Thread ("device"), processor (p) { startThread(); }
    // Waits for run() to return, so that no block is being processed when the processor goes. The
    // device must therefore be destroyed before its processor, which declaring it after the
    // processor ensures.
    ~CallingDevice() override { stopThread (2000); }

    void run() override
    {
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        while (! threadShouldExit())
        {
            block.clear();
            processor.processBlock (block, midi);
            // A block lasts 512 / 48000 s, about 10.7 ms, so this runs close to real time.
            // Stopping the thread wakes it from the wait early.
            wait (10);
        }
    }

    juce::AudioProcessor& processor;
};

TEST (SynthEntryPoint, EditsAfterTheStartUpRestoreAreInTheNextSave)
{
    // The Standalone's session: the default instrument, a device calling the block, the state
    // of the last quit restored at start, an edit, and the state saved at the next quit.
    ::unsetenv ("LUMENARA_DEFAULT_INSTRUMENT");
    const auto start = []
    {
        std::unique_ptr<LumenaraSynthAP> synth (dynamic_cast<LumenaraSynthAP*> (createPluginFilter()));
        // JUCE's prepareToPlay does not itself store the rate and block size that getSampleRate
        // and getBlockSize report, so they are set first.
        synth->setRateAndBufferSizeDetails (48000.0, 512);
        synth->prepareToPlay (48000.0, 512);
        return synth;
    };

    juce::MemoryBlock lastQuit;
    {
        auto first = start();
        CallingDevice device (*first);
        ASSERT_TRUE (lumenara::test::waitUntilLoaded (*first, 20000));
        first->getStateInformation (lastQuit);
    }

    auto synth = start();
    CallingDevice device (*synth);
    // The state arrives right after the start, without waiting for loading to end, so the restore
    // and the start-up work overlap as they do in the Standalone.
    synth->setStateInformation (lastQuit.getData(), (int) lastQuit.getSize());
    ASSERT_TRUE (lumenara::test::waitUntilLoaded (*synth, 20000));

    auto* freq = synth->getControlParameter (LumenaraSynthAP::filterLfoFreqIndex);
    // Picks a value that differs from the restored one (4 if it is 3, otherwise 3), since an edit
    // to the same value could be lost unnoticed.
    const auto edited = freq->getParamValue() == 3.0f ? 4.0f : 3.0f;
    freq->setParamValue (edited);
    juce::MemoryBlock nextQuit;
    synth->getStateInformation (nextQuit);

    auto reopened = start();
    reopened->setStateInformation (nextQuit.getData(), (int) nextQuit.getSize());
    ASSERT_TRUE (lumenara::test::waitUntilLoaded (*reopened, 20000));
    EXPECT_FLOAT_EQ (reopened->getControlParameter (LumenaraSynthAP::filterLfoFreqIndex)->getParamValue(), edited);
    ::setenv ("LUMENARA_DEFAULT_INSTRUMENT", "", 1);
}

TEST_F (SynthTest, NativeViewIsTheSynthEditorWithASliderPerParameter)
{
    std::unique_ptr<juce::Component> view (synth->createNativeUI());
    auto* editor = dynamic_cast<LumenaraSynthUI*> (view.get());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getNumSliders(), 49);
    EXPECT_EQ (view->getBounds(), juce::Rectangle<int> (0, 0, 950, 650));
}

// The usage ping goes at most once per process: each of the two tests below needs a process
// of its own, as ctest gives every test.
TEST_F (SynthTest, OpeningTheEditorSendsTheUsagePingOnce)
{
    lumenara::test::StandinServer standin;
    ASSERT_TRUE (standin.isRunning()) << "python3 and tools/service-standin/standin.py are needed";

    // Each editor is closed before the next opens, so the second opening is a fresh one that must
    // not send another ping.
    for (int i = 0; i < 2; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (synth->createEditor());
        ASSERT_NE (editor, nullptr);
    }

    ASSERT_TRUE (lumenara::test::pumpUntil ([&] { return standin.requestsTo ("usage/start_session/").size() > 0; }, 60000));
    // The first ping has arrived; this extra time lets a wrongly sent second one show up before
    // the count is taken.
    lumenara::test::pumpMessages (300);

    const auto pings = standin.requestsTo ("usage/start_session/");
    ASSERT_EQ (pings.size(), 1);
    EXPECT_EQ (lumenara::test::StandinServer::fieldsOf (pings[0])["product_name"], "Lumenara Synth");
}

TEST_F (SynthTest, NoUsagePingGoesWhileTheServiceIsSwitchedOff)
{
    lumenara::test::StandinServer standin;
    ASSERT_TRUE (standin.isRunning()) << "python3 and tools/service-standin/standin.py are needed";
    ::setenv ("LUMENARA_SERVICE_URL", "", 1);

    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (synth->createEditor());
        ASSERT_NE (editor, nullptr);
    }

    // There is no event to wait for when nothing should happen, so the test allows a fixed time
    // for a ping to arrive.
    lumenara::test::pumpMessages (500);
    EXPECT_TRUE (standin.requestsTo ("usage/start_session/").isEmpty());
}

TEST_F (SynthTest, FilterShapeReachesEveryVoiceAndGatesFilterGain)
{
    auto* filterGain = synth->getControlParameter (LumenaraSynthAP::filterGainIndex);

    // Pairs a filter type with whether it uses the gain. Types 1 and 2 switch the parameter off
    // and 3, 6 and 8 switch it on, so the loop also sees it enabled again after being disabled.
    for (const auto [type, gainUsed] : { std::pair (1, false), std::pair (2, false), std::pair (3, true), std::pair (6, true), std::pair (8, true) })
    {
        synth->rebuildFilter (type, 2);
        EXPECT_EQ (filterGain->isEnabled(), gainUsed) << type;
        EXPECT_EQ (synth->getFilterType(), type);

        // Goes through the whole pool with no note played, so a voice must have the new shape
        // before it is needed.
        for (int i = 0; i < synth->getNumPoolVoices(); ++i)
        {
            auto& band = synth->getPoolVoice (i)->getFilter().getFilterBand();
            EXPECT_EQ (band.filterType.load(), type) << i;
            EXPECT_EQ (band.order.load(), 2) << i;
        }
    }
}

TEST_F (SynthTest, HostRangesStayAsBuiltWhateverTheVoiceFiltersAsk)
{
    // A host keeps the range, skew and default it read first. The voices' filters share
    // "Filter Res" and limit their resonance by shape and slope: in their design, not by
    // narrowing the host's range or moving its value.
    struct Seen
    {
        // Holds copies of the numbers, because a reference to the range would follow a later
        // change and compare it with itself.
        float start, end, skew, defaultValue;
    };

    std::vector<Seen> before;
    for (auto* p : synth->getParameters())
    {
        const auto& r = dynamic_cast<juce::RangedAudioParameter&> (*p).getNormalisableRange();
        before.push_back ({ r.start, r.end, r.skew, p->getDefaultValue() });
    }

    auto* res = synth->getControlParameter (LumenaraSynthAP::filterResIndex);
    res->setParamValue (18.0f);
    // The normalised value the host holds. It is compared exactly after each rebuild, beside the
    // real value of 18: a narrowed range would shift one of the two even if the other stayed.
    const auto hostValue = res->getValue();

    for (const auto [type, order] : { std::pair (1, 1), std::pair (1, 8), std::pair (7, 4), std::pair (2, 2) })
    {
        synth->rebuildFilter (type, order);

        for (int i = 0; i < synth->getParameters().size(); ++i)
        {
            auto& p = dynamic_cast<juce::RangedAudioParameter&> (*synth->getParameters()[i]);
            if (i >= LumenaraSynthAP::firstMacroIndex && i < LumenaraSynthAP::detuneSemisIndex)
                continue;   // the macros take the ranges of the effects' controls

            const auto& r = p.getNormalisableRange();
            EXPECT_EQ (r.start, before[(size_t) i].start) << p.getName (100);
            EXPECT_EQ (r.end, before[(size_t) i].end) << p.getName (100);
            EXPECT_EQ (r.skew, before[(size_t) i].skew) << p.getName (100);
            EXPECT_EQ (p.getDefaultValue(), before[(size_t) i].defaultValue) << p.getName (100);
        }

        EXPECT_EQ (res->getValue(), hostValue) << type << ", " << order;
        EXPECT_FLOAT_EQ (res->getParamValue(), 18.0f) << type << ", " << order;
    }
}

} // namespace lumenaraSynthAPTest
