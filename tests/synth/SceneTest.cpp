// The synthesizer's own part of its scenes: its bank, effects chain, filter envelope, voice
// scene and "Mod Wheel" link; what a load corrects and what it keeps; the bank's upload; and
// the service's replies that reload a preset.

#include "SynthTestSupport.h"

#include "framework/ChainTestSupport.h"
#include "framework/globals.h"
#include "modulation/WaveGenMod.h"
#include "synth/SampleBankFiles.h"

#include <thread>

namespace sceneTest
{
using namespace synthtest;

namespace
{
    // Turns a saved state back into the tree it was written from, so a test can look into it. An
    // empty block gives an invalid tree, in which lookups find nothing rather than crash.
    juce::ValueTree treeOf (const juce::MemoryBlock& state)
    {
        return juce::ValueTree::readFromData (state.getData(), state.getSize());
    }

    // The way back from treeOf: a test can edit a state's tree and hand it to restored as the
    // block a host would have kept.
    juce::MemoryBlock blockOf (const juce::ValueTree& tree)
    {
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        return out.getMemoryBlock();
    }

    struct SceneTest : public SynthTest
    {
        // Takes the instance as an argument, since most tests compare two synthesizers. The
        // pointer is dereferenced unchecked, so the index must be one the synthesizer has.
        MidiParam& p (LumenaraSynthAP& s, int index) { return *s.getControlParameter (index); }

        // Plays the part of a session opened again: a second synthesizer, waited on until it has
        // loaded, is then given the state. An instrument file the state names may still be loading
        // on return, so tests that need it pump messages until isLoadingInstrument is false.
        std::unique_ptr<LumenaraSynthAP> restored (const juce::MemoryBlock& state)
        {
            auto other = std::make_unique<LumenaraSynthAP>();
            lumenara::test::waitUntilLoaded (*other);
            lumenara::test::restoreState (*other, state);
            return other;
        }

        /** Imports on a worker thread, as the batch importer does. */
        void import (const juce::String& sfzName)
        {
            const auto sfz = folder.getChildFile (sfzName);
            sineWav ("tone.wav", 220.0);
            // Both regions play one sample and split the keyboard between notes 63 and 64, so an
            // imported bank holds two sounds over a single file.
            writeText (sfz, "<region> sample=tone.wav lokey=0 hikey=63\n<region> sample=tone.wav lokey=64 hikey=127\n");

            // The lambda holds sfz by reference, so the join must come before this function
            // returns. It also blocks the calling thread, and no messages are pumped here until
            // the import has ended.
            std::thread worker ([&] { synth->loadSFZFile (sfz, true); });
            worker.join();
            // A failed ASSERT leaves this helper alone, not the test that called it: that test
            // runs on without its bank.
            ASSERT_TRUE (synth->getLastImportResult().wasOk()) << synth->getLastImportResult().getErrorMessage();
        }
    };
}

TEST_F (SceneTest, WithoutABankTheSceneHoldsTheChainAndFilterEnvelopeAndLinksTheModWheel)
{
    // An effect in slot 0 gives the restored chain something to be recognised by at the end of the
    // test.
    ASSERT_TRUE (lumenara::test::loadInto (*synth->getEffectsHost()->getPluginRef (0), lumenara::test::nativeEntry (GAIN_TYPE)));
    // Mono is set in order to be lost: with no instrument the state has no "poly", so the restored
    // synthesizer plays poly again.
    synth->setPolyNote (false);

    const auto state = lumenara::test::stateOf (*synth);
    const auto tree = treeOf (state);
    EXPECT_TRUE (tree.getChildWithName ("effectsChain").isValid());
    EXPECT_TRUE (tree.getChildWithName ("FilterADSR").isValid());
    for (auto* absent : { "poly", "ModLinkIndex", "SampleBankName" })
        EXPECT_FALSE (tree.hasProperty (absent)) << absent;
    EXPECT_FALSE (tree.getChildWithName ("voiceTree").isValid());

    auto other = restored (state);
    EXPECT_TRUE (other->isPoly());
    // Compares the parameter objects behind the two controls, not their values: linked controls
    // share one, so moving either moves both.
    EXPECT_EQ (p (*other, LumenaraSynthAP::modWheelIndex).getParam(), p (*other, LumenaraSynthAP::filterFreqIndex).getParam());
    EXPECT_EQ (other->getEffectsHost()->getEffect (0)->getName(), "Gain");
}

TEST_F (SceneTest, LoadsConvertOlderRangesAndKeepWhatTheSceneStored)
{
    // Values set away from the ones a load might put in their place, so that a restore which reset
    // them would show below.
    p (*synth, LumenaraSynthAP::sustainIndex).setParamValue (80.0f);
    p (*synth, LumenaraSynthAP::panIndex).setParamValue (-30.0f);
    p (*synth, LumenaraSynthAP::filterFreqIndex).setParamValue (100.0f);

    auto tree = treeOf (lumenara::test::stateOf (*synth));

    // "Filter Res" of a scene from when it ran to 2, and an older scene's LFO wave.
    auto res = tree.getChildWithName ("FilterRes");
    // The old range's end is written over the current one, with a value three quarters of the way
    // up. The load has to stretch both: 1.5 of 2 is 0.75, and 0.75 of 24 is the 18 expected below.
    res.setProperty ("UnQ_Prop_CurrentRange_max", 2.0, nullptr);
    res.setProperty ("value", 1.5, nullptr);
    juce::ValueTree wave ("WaveGenProcessor");
    wave.setProperty ("waveType", 2, nullptr);
    // No instrument plays, so the saved tree has no "voiceTree" yet. The missing levels are made
    // on the way down to the LFO's wave.
    tree.getOrCreateChildWithName ("voiceTree", nullptr).getOrCreateChildWithName ("LFO", nullptr).appendChild (wave, nullptr);

    auto other = restored (blockOf (tree));

    EXPECT_FLOAT_EQ (p (*other, LumenaraSynthAP::filterResIndex).getParamValue(), 18.0f);
    EXPECT_FLOAT_EQ (p (*other, LumenaraSynthAP::filterResIndex).getCurrentRange().end, 24.0f);

    auto lfo = other->getMod (LumenaraSynthAP::filterLfoSlot);
    // An ASSERT, because the next line dereferences the same cast and would crash on a null one.
    ASSERT_NE (dynamic_cast<WaveGenMod*> (lfo.get()), nullptr);
    EXPECT_EQ (dynamic_cast<WaveGenMod*> (lfo.get())->generator->waveType.load(), 2);

    // A preset keeps its sustain, its pan and its cut-off (the wheel shares the cut-off).
    EXPECT_NEAR (p (*other, LumenaraSynthAP::sustainIndex).getParamValue(), 80.0f, 1.0e-3f);
    EXPECT_NEAR (p (*other, LumenaraSynthAP::panIndex).getParamValue(), -30.0f, 1.0e-3f);
    EXPECT_NEAR (p (*other, LumenaraSynthAP::filterFreqIndex).getParamValue(), 100.0f, 0.01f);
    // The restored cut-off must not have broken the link: the wheel still shares the cut-off's
    // parameter object.
    EXPECT_EQ (p (*other, LumenaraSynthAP::modWheelIndex).getParam(), p (*other, LumenaraSynthAP::filterFreqIndex).getParam());

    // Ranges and the built-in routing are set again.
    EXPECT_FLOAT_EQ (p (*other, LumenaraSynthAP::volumeIndex).getCurrentRange().end, 6.0f);
    EXPECT_EQ (p (*other, LumenaraSynthAP::filterFreqIndex).getUnits(), "Hz");
    // The filter envelope's depth on the cut-off belongs to the built-in routing; nothing in this
    // test sets it, so the load or the synthesizer itself has to supply it.
    EXPECT_FLOAT_EQ (p (*other, LumenaraSynthAP::filterFreqIndex).getParam()->getModScalar (LumenaraSynthAP::filterEnvelopeSlot), 0.5f);
}

TEST_F (SceneTest, AVoiceSceneKeepsTheSharedValuesUnderTheVoicesIdsAndARestoreSavesItAlike)
{
    // The voices read these values from the synthesizer's parameters; the voice scene still
    // stores them under the voice's own identifiers ("Volume", not "VoiceGain"), as older
    // sessions hold them, with their narrowed ranges, beside the detune the voices own. (A
    // scene holds a voice scene once an instrument plays.)
    sineWav ("a4.wav", 440.0);
    ASSERT_TRUE (loadSfz ("<region> sample=a4.wav\n"));
    p (*synth, LumenaraSynthAP::voiceGainIndex).setParamValue (-6.0f);
    // The voice's own index is added to voiceGainIndex to reach the synthesizer's parameter, which
    // works while the shared parameters stand in the same order as the voice's controls.
    p (*synth, LumenaraSynthAP::voiceGainIndex + ZL_SamplerVoice::attackIndex).setRange (0.1f, 0.6f);
    p (*synth, LumenaraSynthAP::filterResIndex).setParamValue (12.0f);
    p (*synth, LumenaraSynthAP::detuneSemisIndex).setParamValue (3.0f);
    // Voices follow the synthesizer's parameters on the message thread, so messages have to run
    // before the state is taken, or it could hold the voices' earlier values.
    lumenara::test::pumpMessages (50);

    const auto voiceTree = treeOf (lumenara::test::stateOf (*synth)).getChildWithName ("voiceTree");
    ASSERT_TRUE (voiceTree.isValid());

    const auto& voice = *synth->getSynthesiser().getSamplerVoice (0);
    // Looks a child up by the identifier the voice's control reports. A missing child reads as 0,
    // and each value expected through this is non-zero, so an absent entry fails as surely as a
    // wrong one.
    const auto entry = [&voiceTree, &voice] (int control) { return voiceTree.getChildWithName (voice.getControl (control).getId()); };

    EXPECT_EQ (voice.getControl (ZL_SamplerVoice::volumeIndex).getId().toString(), "Volume");
    EXPECT_NEAR ((double) entry (ZL_SamplerVoice::volumeIndex)["value"], -6.0, 1.0e-3);
    EXPECT_NEAR ((double) entry (ZL_SamplerVoice::filterResIndex)["value"], 12.0, 1.0e-3);
    // The range end was set as the float 0.6f, which differs from the double 0.6 by about 2.4e-8,
    // hence a tolerance instead of equality.
    EXPECT_NEAR ((double) entry (ZL_SamplerVoice::attackIndex)["UnQ_Prop_CurrentRange_max"], 0.6, 1.0e-6);
    EXPECT_NEAR ((double) entry (ZL_SamplerVoice::detuneSemisIndex)["value"], 3.0, 1.0e-6);

    auto other = restored (lumenara::test::stateOf (*synth));
    EXPECT_NEAR (p (*other, LumenaraSynthAP::voiceGainIndex).getParamValue(), -6.0f, 1.0e-3f);
    EXPECT_FLOAT_EQ (p (*other, LumenaraSynthAP::voiceGainIndex + ZL_SamplerVoice::attackIndex).getCurrentRange().end, 0.6f);
    EXPECT_NEAR (p (*other, LumenaraSynthAP::filterResIndex).getParamValue(), 12.0f, 1.0e-3f);

    // Every voice reads the restored values, and saves the voice scene it was given.
    for (int v = 0; v < other->getSynthesiser().getNumVoices(); ++v)
    {
        // Checks one shared value and one the voice owns, in every voice: a restore that reached
        // just the first voice would pass the checks on the synthesizer's parameters above.
        const auto& restoredVoice = *other->getSynthesiser().getSamplerVoice (v);
        EXPECT_NEAR (restoredVoice.getControl (ZL_SamplerVoice::volumeIndex).getParamValue(), -6.0f, 1.0e-3f) << v;
        EXPECT_FLOAT_EQ (restoredVoice.getControl (ZL_SamplerVoice::detuneSemisIndex).getParamValue(), 3.0f) << v;
    }

    lumenara::test::pumpMessages (50);
    // Compares types, properties and children all the way down, so an entry added, lost or changed
    // by the round trip fails. The XML is printed to show which.
    EXPECT_TRUE (treeOf (lumenara::test::stateOf (*other)).getChildWithName ("voiceTree").isEquivalentTo (voiceTree))
        << treeOf (lumenara::test::stateOf (*other)).getChildWithName ("voiceTree").toXmlString();
}

TEST_F (SceneTest, ABanksSceneCarriesItsBankVoiceSceneAndWheelLink)
{
    import ("my_keys.sfz");
    synth->setPolyNote (false);
    // Moves the wheel from the cut-off to the filter gain, so that finding the link again after
    // the restore cannot be put down to the default one.
    p (*synth, LumenaraSynthAP::modWheelIndex).linkToParam (&p (*synth, LumenaraSynthAP::filterGainIndex), false, true);
    p (*synth, LumenaraSynthAP::detuneSemisIndex).setParamValue (3.0f);
    lumenara::test::pumpMessages (50); // the voices follow on the message thread

    const auto state = lumenara::test::stateOf (*synth);
    const auto tree = treeOf (state);
    // The bank's name comes from the file's: "my_keys" has become "My Keys", with a space for the
    // underscore and capitals.
    EXPECT_EQ (tree["SampleBankName"].toString(), "My Keys");
    EXPECT_EQ ((int) tree["poly"], 0);
    EXPECT_EQ ((int) tree["ModLinkIndex"], (int) LumenaraSynthAP::filterGainIndex);
    ASSERT_TRUE (tree.getChildWithName ("voiceTree").isValid());

    // A new instance restores the bank from the files the import wrote.
    auto other = restored (state);
    {
        auto& instrument = other->getSfzInstrument();
        // The list is read under its lock, and the braces release it before the checks that
        // follow.
        const juce::SpinLock::ScopedLockType sl (instrument.getSoundListLock());
        EXPECT_EQ (instrument.getSoundList().size(), 2);
    }

    EXPECT_FALSE (other->isPoly());
    EXPECT_EQ (p (*other, LumenaraSynthAP::modWheelIndex).getParam(), p (*other, LumenaraSynthAP::filterGainIndex).getParam());
    // Sharing the filter gain's parameter does not give the control that parameter's name.
    EXPECT_EQ (p (*other, LumenaraSynthAP::modWheelIndex).getName (100), "Mod Wheel");
    EXPECT_FLOAT_EQ (other->getSynthesiser().getSamplerVoice (0)->getControl (ZL_SamplerVoice::detuneSemisIndex).getParamValue(), 3.0f);
}

TEST_F (SceneTest, AStateNamesTheInstrumentFileThatPlaysAndARestoreReadsItAgain)
{
    sineWav ("a4.wav", 440.0);
    ASSERT_TRUE (loadSfz ("<region> sample=a4.wav pitch_keycenter=69 loop_mode=loop_continuous loop_start=0 loop_end=47999\n", "lead.sfz"));
    const auto sfz = folder.getChildFile ("lead.sfz");
    // Mono makes the overlap in the notes below matter: 76 starts while 69 is held and ends at
    // 12000, a thousand frames before 69 does, so a restore that lost the mode would render
    // differently.
    synth->setPolyNote (false);

    const std::vector<Event> notes { { 0, on (69) }, { 6000, on (76, 90) }, { 12000, off (76) }, { 13000, off (69) } };
    // Prepares either synthesizer in the same way just before rendering, so the two renders start
    // alike and can be compared bit for bit.
    auto renderOf = [&notes] (LumenaraSynthAP& s)
    {
        s.setRateAndBufferSizeDetails (48000.0, 512);
        s.prepareToPlay (48000.0, 512);
        return render (s, 24000, 512, notes);
    };

    // Taken before the first render, so nothing that playing changes can get into the state.
    const auto state = lumenara::test::stateOf (*synth);
    EXPECT_EQ (treeOf (state)["InstrumentFile"].toString(), sfz.getFullPathName());
    EXPECT_EQ ((int) treeOf (state)["poly"], 0);
    const auto original = renderOf (*synth);
    // Two silent renders would also match bit for bit, so the original has to be heard first.
    ASSERT_GT (original.getMagnitude (0, 0, 12000), 0.005f);

    // A new instance reads the file again and plays it the same, sample for sample.
    auto other = restored (state);
    // The named file is read after restoreState has returned, and the wait pumps messages so that
    // the load can finish. Rendering earlier could play an instance with no instrument yet.
    ASSERT_TRUE (lumenara::test::pumpUntil ([&] { return ! other->isLoadingInstrument(); }, 60000));
    EXPECT_EQ (other->getChosenInstrumentFile(), sfz);
    EXPECT_FALSE (other->isPoly());
    const auto again = renderOf (*other);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (original.getReadPointer (ch), again.getReadPointer (ch), sizeof (float) * 24000), 0) << "channel " << ch;

    // Its own state names the file too, so a session saved again keeps it.
    EXPECT_EQ (treeOf (lumenara::test::stateOf (*other))["InstrumentFile"].toString(), sfz.getFullPathName());

    // A file gone since is reported, and the instrument that played plays on.
    ASSERT_TRUE (loadSfz ("<region> sample=a4.wav\n", "other.sfz"));
    // The saved state still names "lead.sfz", which after this move no longer exists, while
    // "other.sfz" is what plays.
    ASSERT_TRUE (sfz.moveFileTo (folder.getChildFile ("gone.sfz")));
    lumenara::test::restoreState (*synth, state);
    ASSERT_TRUE (lumenara::test::pumpUntil ([&] { return ! synth->isLoadingInstrument(); }, 60000));
    EXPECT_TRUE (synth->getLastInstrumentResult().failed());
    EXPECT_TRUE (synth->getLastInstrumentResult().getErrorMessage().contains ("lead.sfz")) << synth->getLastInstrumentResult().getErrorMessage();
    // Both files hold one region, so the count shows that something still plays; the chosen file
    // on the next line shows which.
    EXPECT_EQ (numSounds(), 1);
    EXPECT_EQ (synth->getChosenInstrumentFile(), folder.getChildFile ("other.sfz"));
}

TEST_F (SceneTest, AnInstrumentReplacedByABankIsNoLongerNamed)
{
    sineWav ("a4.wav", 440.0);
    ASSERT_TRUE (loadSfz ("<region> sample=a4.wav\n", "loose.sfz"));
    auto tree = treeOf (lumenara::test::stateOf (*synth));
    EXPECT_TRUE (tree.hasProperty ("InstrumentFile"));

    // Restored, then replaced by an import: the bank is what plays and what the state names.
    auto other = restored (blockOf (tree));
    ASSERT_TRUE (lumenara::test::pumpUntil ([&] { return ! other->isLoadingInstrument(); }, 60000));
    // The helper imports into the fixture's synth, so the restored instance takes that place. The
    // earlier one stays alive in other until the test ends.
    std::swap (other, synth);
    import ("Keys After.sfz");
    tree = treeOf (lumenara::test::stateOf (*synth));
    EXPECT_FALSE (tree.hasProperty ("InstrumentFile"));
    EXPECT_EQ (tree["SampleBankName"].toString(), "Keys After");
    // An empty File stands for no chosen file.
    EXPECT_EQ (synth->getChosenInstrumentFile(), juce::File());
}

TEST_F (SceneTest, ABankTreeIsNeverUploadedWithoutItsAudio)
{
    EXPECT_TRUE (synth->uploadSampleBank (false).wasOk()); // no bank, nothing to do

    // Names a bank that was never imported, so there is no audio behind the name and the upload
    // has to refuse.
    synth->metaTree.setProperty ("SampleBankName", "Nowhere", nullptr);
    EXPECT_TRUE (synth->uploadSampleBank (false).failed());

    import ("Up Keys.sfz");
    // With a real bank the upload gets as far as the service and fails for want of an endpoint.
    // The request it could not send is kept, which lets the next lines see what was tried.
    const auto r = synth->uploadSampleBank (false);
    EXPECT_TRUE (r.failed());
    EXPECT_TRUE (r.getErrorMessage().contains ("no service endpoint")) << r.getErrorMessage();

    const auto sent = synth->apiAdaptor.getUnsentRequests().joinIntoString ("\n");
    EXPECT_TRUE (sent.contains ("clip/upload_audio/: Up Keys_sample.flac in Lumenara Synth")) << sent;
    // The preset's request must not appear once the audio's has failed, or the service would hold
    // a preset whose samples it lacks.
    EXPECT_FALSE (sent.contains ("presets/upload_preset/")) << sent;

    // A preset that has its asset already uploads nothing, unless forced.
    synth->metaTree.getOrCreateChildWithName ("asset", nullptr).setProperty ("id", 12, nullptr);
    // The id alone decides this: the same call failed above, and forcing it takes the failing path
    // again.
    EXPECT_TRUE (synth->uploadSampleBank (false).wasOk());
    EXPECT_TRUE (synth->uploadSampleBank (true).failed());
}

TEST_F (SceneTest, TheBanksDownloadArrivingReloadsThePreset)
{
    import ("Late Keys.sfz");
    synth->metaTree.getOrCreateChildWithName ("asset", nullptr).setProperty ("producer_id", 1, nullptr);
    // Saved while the filter gain is at 0. The 5 set below is never saved, so the gain falling
    // back to 0 is the sign that the preset was loaded again.
    synth->saveCurrentPreset();
    ASSERT_TRUE (synth->getPresetFile ("Late Keys").existsAsFile());

    auto& gain = p (*synth, LumenaraSynthAP::filterGainIndex);
    // Stands in for a finished download: a reply carrying the file's URL is queued, then messages
    // are pumped so it is handled and any load it starts is waited for.
    auto arrive = [this] (const juce::File& f)
    {
        API_Adaptor::Response reply;
        reply.url = juce::URL (f);
        synth->apiAdaptor.addResponse (reply);
        lumenara::test::pumpMessages (100);
        lumenara::test::waitUntilLoaded (*synth);
    };

    // Another file changes nothing.
    gain.setParamValue (5.0f);
    // Tried first, while the gain holds its unsaved 5: a reload set off by any reply would already
    // have put it back to 0.
    arrive (SharedFolders::getUserFolder ("Downloads").getChildFile ("API/Media/1/Other/x.wav"));
    EXPECT_FLOAT_EQ (gain.getParamValue(), 5.0f);

    arrive (synth->getSampleBankAudioFile());
    // Waits for the value itself, as the reload may outlast the pumping in arrive. Exact equality
    // will do because the saved 0 has an exact float.
    EXPECT_TRUE (lumenara::test::pumpUntil ([&] { return gain.getParamValue() == 0.0f; }, 60000)) << gain.getParamValue();
}

} // namespace sceneTest
