// A preset's bank and the service's description of its audio clip: a downloaded preset whose
// asset came without a description learns it before its bank audio is looked for, and plays
// once that audio has arrived; an asset without a title is asked about, once.

#include "SynthTestSupport.h"

#include "framework/ChainTestSupport.h"
#include "framework/globals.h"
#include "presets/PresetFile.h"
#include "presets/PresetFolders.h"
#include "support/StandinServer.h"
#include "synth/SampleBankFiles.h"

#include <thread>

namespace bankAssetTest
{
using namespace synthtest;

namespace
{
    const juce::String clipInfoPath ("clip/get_audio_info/");

    struct BankAsset : public SynthTest
    {
        BankAsset()
        {
            prepare (48000.0, 512);
        }

        /** Imports a bank of one tone on a worker thread, as the batch importer does. */
        void importBank (const juce::String& bankName)
        {
            const auto sfz = folder.getChildFile (bankName + ".sfz");
            sineWav ("tone.wav", 220.0);
            writeText (sfz, "<region> sample=tone.wav lokey=0 hikey=127 pitch_keycenter=57\n");

            std::thread worker ([&] { synth->loadSFZFile (sfz, true); });
            worker.join();
            ASSERT_TRUE (synth->getLastImportResult().wasOk()) << synth->getLastImportResult().getErrorMessage();
        }

        int clipInfoRequestsFor (const juce::String& field, const juce::String& value) const
        {
            int count = 0;
            for (const auto& r : standin.requestsTo (clipInfoPath))
                count += lumenara::test::StandinServer::fieldsOf (r)[field] == value ? 1 : 0;
            return count;
        }

        lumenara::test::StandinServer standin;
    };
}

TEST_F (BankAsset, ADownloadedPresetWhoseAssetCameEmptyPlaysOnceItsBankAudioArrives)
{
    ASSERT_TRUE (standin.isRunning());

    // The bank as the service holds it: its tree already downloaded (as a preset of the
    // product "SFZ"), its audio a clip the service knows by number.
    importBank ("Arrival");
    const auto imports = SampleBankFiles::getImportFolder();
    const auto served = folder.getChildFile ("served").getChildFile ("Arrival_sample.flac");
    ASSERT_TRUE (served.getParentDirectory().createDirectory());
    ASSERT_TRUE (imports.getChildFile ("Arrival_sample.flac").moveFileTo (served));
    const auto tree = SharedFolders::getUserFolder ("Presets").getChildFile ("SFZ/User/Arrival.fx");
    ASSERT_TRUE (tree.getParentDirectory().createDirectory());
    ASSERT_TRUE (imports.getChildFile ("Arrival").moveFileTo (tree));
    standin.addClip (3001, served);

    // The store preset as it landed: its metadata names the bank and the clip by number, and
    // its asset says nothing.
    juce::ValueTree meta ("meta");
    meta.setProperty ("name", "Arriving Keys", nullptr);
    meta.setProperty ("product_name", synth->getName(), nullptr);
    meta.setProperty ("SampleBankName", "Arrival", nullptr);
    meta.setProperty ("asset_id", 3001, nullptr);
    const auto presetFile = PresetFolders::getUserPresetFile (synth->getName(), "Store Pack", "Arriving Keys");
    ASSERT_TRUE (presetFile.getParentDirectory().createDirectory());
    ASSERT_TRUE (PresetFile::write (PresetFile::build (meta, lumenara::test::stateOf (*synth), "Arriving Keys"), presetFile).wasOk());

    synth->clearSounds();
    synth->loadPreset ("Arriving Keys", true);

    // The first load finds no audio and asks for it; its arrival loads the preset again.
    const auto audio = SharedFolders::getUserFolder ("Downloads").getChildFile ("API/Media/1/Lumenara Synth/Arrival_sample.flac");
    ASSERT_TRUE (lumenara::test::pumpUntil ([&] { return audio.existsAsFile(); }, 30000));
    ASSERT_TRUE (lumenara::test::pumpUntil ([&] { return numSounds() > 0 && ! synth->isLoading(); }, 30000))
        << synth->getSfzInstrument().getMessages().joinIntoString ("\n");

    EXPECT_EQ (synth->getSampleBankAudioFile(), audio);
    EXPECT_GE (clipInfoRequestsFor ("id", "3001"), 1);

    const auto out = play (48000, { { 0, on (57) } });
    EXPECT_GT (rms (out, 0, 4800, 24000), 1.0e-3);
}

TEST_F (BankAsset, AnAssetWithoutATitleIsAskedAboutOnceWithoutWaiting)
{
    ASSERT_TRUE (standin.isRunning());
    standin.addClip (3002, sineWav ("Strings_sample.flac", 330.0));

    auto& meta = synth->metaTree;
    meta.setProperty ("SampleBankName", "Old Strings", nullptr);
    meta.getOrCreateChildWithName ("asset", nullptr).setProperty ("id", 3002, nullptr);

    // Named meanwhile by the metadata; the reply then titles the asset, which names the bank.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (synth->getSampleBankName(), "Old Strings");

    ASSERT_TRUE (lumenara::test::pumpUntil ([&] { return synth->getSampleBankName() == "Strings"; }, 20000));
    EXPECT_EQ (meta.getChildWithName ("asset")["title"].toString(), "Strings_sample");
    EXPECT_EQ (clipInfoRequestsFor ("id", "3002"), 1);

    // A clip the service does not know stays untitled, and is not asked about again and again.
    meta.getOrCreateChildWithName ("asset", nullptr).removeAllProperties (nullptr);
    meta.getOrCreateChildWithName ("asset", nullptr).setProperty ("id", 3999, nullptr);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (synth->getSampleBankName(), "Old Strings");

    ASSERT_TRUE (lumenara::test::pumpUntil ([&] { return clipInfoRequestsFor ("id", "3999") == 1 && ! synth->apiAdaptor.isBusy(); }, 20000));
    lumenara::test::pumpMessages (300);
    EXPECT_EQ (synth->getSampleBankName(), "Old Strings");
    lumenara::test::pumpUntil ([&] { return ! synth->apiAdaptor.isBusy(); }, 5000);
    EXPECT_EQ (clipInfoRequestsFor ("id", "3999"), 1);
}

} // namespace bankAssetTest
