// Importing SFZ instruments into sample banks: the loader thread, the metadata and files an
// import leaves, one import at a time, stopping with the processor, the staff re-import and
// the batch import.

#include "SynthTestSupport.h"

#include "framework/globals.h"
#include "support/LinkLoops.h"
#include "synth/SampleBankFiles.h"
#include "ui/editor/AP_Editor.h"

#include <thread>

namespace importTest
{
using namespace synthtest;

namespace
{
    /** Keeps what is logged, to see what a headless run shows the user. */
    struct LogCapture : public juce::Logger
    {
        LogCapture()           { juce::Logger::setCurrentLogger (this); }
        ~LogCapture() override { juce::Logger::setCurrentLogger (nullptr); }

        void logMessage (const juce::String& m) override
        {
            const juce::ScopedLock sl (lock);
            lines.add (m);
        }

        juce::String text() const
        {
            const juce::ScopedLock sl (lock);
            return lines.joinIntoString ("\n");
        }

        juce::CriticalSection lock;
        juce::StringArray lines;
    };

    /** What the walks of an instrument see: the threads they run on and how many run at once.
        An SFZ whose "global" names its audio asks for it here first. */
    struct WalkWatch
    {
        std::atomic<int> active { 0 }, mostAtOnce { 0 };
        std::atomic<bool> holdUntilStopped { false }, sawStopRequest { false };
        int holdMs = 0;
        juce::CriticalSection lock;
        juce::StringArray threads;

        void install (SfzInstrument& instrument, std::shared_ptr<WalkWatch> self)
        {
            instrument.bankAudioFinder = [self] (const juce::String&)
            {
                const auto n = ++self->active;
                self->mostAtOnce = juce::jmax (self->mostAtOnce.load(), n);
                {
                    const juce::ScopedLock sl (self->lock);
                    auto* t = juce::Thread::getCurrentThread();
                    self->threads.add (t != nullptr ? t->getThreadName() : juce::String ("?"));
                }

                juce::Thread::sleep (self->holdMs);
                while (self->holdUntilStopped && ! juce::Thread::currentThreadShouldExit())
                    juce::Thread::sleep (5);
                if (juce::Thread::currentThreadShouldExit())
                    self->sawStopRequest = true;

                --self->active;
                return juce::File();
            };
        }
    };

    struct ImportTest : public SynthTest
    {
        ImportTest()    { watch->install (synth->getSfzInstrument(), watch); }

        /** An instrument whose regions are cut from one file named by its "global" header. */
        juce::File instrument (const juce::String& path, int regions = 1)
        {
            const auto sfz = folder.getChildFile (path);
            writeWav (sfz.getSiblingFile ("tone.wav"), 48000.0, 48000, 1, [] (int, int i) { return sine (330.0, 48000.0, i); });

            juce::String text ("<global> sample=tone.wav\n");
            for (int r = 0; r < regions; ++r)
                text << "<region> lokey=" << r * 10 << " hikey=" << r * 10 + 9 << " offset=" << r * 1000 << " end=" << r * 1000 + 20000 << "\n";

            return writeText (sfz, text);
        }

        bool waitForImport (int timeoutMs = 20000)
        {
            return lumenara::test::pumpUntil ([this] { return ! synth->isImporting(); }, timeoutMs);
        }

        juce::File banks = SampleBankFiles::getImportFolder();
        std::shared_ptr<WalkWatch> watch = std::make_shared<WalkWatch>();
    };
}

TEST_F (ImportTest, AChosenFileIsImportedOnTheLoaderThreadIntoABank)
{
    synth->importChosenSFZ (juce::File());
    EXPECT_FALSE (synth->isImporting());

    synth->importChosenSFZ (instrument ("Strings.more/my_bank.sfz", 3));
    ASSERT_TRUE (waitForImport());
    ASSERT_TRUE (synth->getLastImportResult().wasOk()) << synth->getLastImportResult().getErrorMessage();

    EXPECT_EQ (watch->threads, juce::StringArray ("sfz-Loader"));
    EXPECT_EQ (numSounds(), 3);
    EXPECT_TRUE (banks.getChildFile ("My Bank").existsAsFile());
    EXPECT_TRUE (banks.getChildFile ("My Bank_sample.flac").existsAsFile());

    const auto& meta = synth->metaTree;
    EXPECT_EQ (meta["SampleBankName"].toString(), "My Bank");
    EXPECT_EQ (meta["asset_name"].toString(), "My Bank_sample.flac");
    EXPECT_EQ (meta["name"].toString(), "My Bank");
    EXPECT_EQ (meta["pack"].toString(), "Strings");
    EXPECT_EQ (meta["product_name"].toString(), "Lumenara Synth");
    EXPECT_EQ (meta["version"].toString(), "9.09");
    EXPECT_EQ (meta["product_version"].toString(), "9.09");
    EXPECT_TRUE (meta.hasProperty ("comments") && meta.hasProperty ("tags"));
    EXPECT_EQ (synth->getSampleBankName(), "My Bank");
}

TEST_F (ImportTest, TwoImportsNeverRunAtOnce)
{
    watch->holdMs = 300;
    const auto first = instrument ("a/first.sfz"), second = instrument ("b/second.sfz");

    ASSERT_TRUE (synth->loadSFZFile (first, true));

    // The message thread cannot wait: a second request is refused while the first runs.
    EXPECT_FALSE (synth->loadSFZFile (second, true));
    EXPECT_TRUE (synth->getLastImportResult().failed());

    // A worker thread waits for it instead.
    ASSERT_TRUE (lumenara::test::pumpUntil ([&] { return watch->active.load() == 1; }));
    std::atomic<bool> done { false };
    std::thread worker ([&] { synth->loadSFZFile (second, true); done = true; });
    ASSERT_TRUE (lumenara::test::pumpUntil ([&] { return done.load() && ! synth->isImporting(); }, 60000));
    worker.join();

    EXPECT_EQ (watch->mostAtOnce.load(), 1);
    EXPECT_EQ (watch->threads.size(), 2);
    EXPECT_TRUE (banks.getChildFile ("First").existsAsFile());
    EXPECT_TRUE (banks.getChildFile ("Second").existsAsFile());
    EXPECT_EQ (synth->metaTree["name"].toString(), "Second");
}

TEST_F (ImportTest, DestroyingTheProcessorStopsItsImportFirst)
{
    watch->holdUntilStopped = true;
    ASSERT_TRUE (synth->loadSFZFile (instrument ("slow.sfz"), true));
    ASSERT_TRUE (lumenara::test::pumpUntil ([&] { return watch->active.load() == 1; }));

    synth.reset();

    EXPECT_TRUE (watch->sawStopRequest.load());
    EXPECT_EQ (watch->active.load(), 0);
    EXPECT_FALSE (banks.getChildFile ("Slow").exists());
}

TEST_F (ImportTest, AnInstrumentWithoutSoundsWritesNoBankAndSaysWhy)
{
    const auto sfz = writeText (folder.getChildFile ("empty_kit.sfz"), "<region> sample=missing.wav\n");
    synth->loadSFZFile (sfz, true);
    ASSERT_TRUE (waitForImport());

    const auto r = synth->getLastImportResult();
    EXPECT_TRUE (r.failed());
    EXPECT_TRUE (r.getErrorMessage().contains ("empty_kit.sfz") && r.getErrorMessage().contains ("missing.wav")) << r.getErrorMessage();
    EXPECT_FALSE (banks.getChildFile ("Empty Kit").exists());
    EXPECT_FALSE (synth->metaTree.hasProperty ("SampleBankName"));
    EXPECT_EQ (synth->getSampleBankName(), "");
}

TEST_F (ImportTest, ReimportFindsTheInstrumentAgainAndKeepsThePresetsMetadata)
{
    LogCapture log;

    synth->loadSFZFile (instrument ("Organ.sfz"), true);
    ASSERT_TRUE (waitForImport());
    synth->metaTree.setProperty ("name", "My Organ Preset", nullptr);

    auto reimport = [this]
    {
        std::atomic<bool> done { false };
        std::thread staff ([&] { synth->reimportSFZ(); done = true; });
        const auto finished = lumenara::test::pumpUntil ([&] { return done.load(); }, 60000);
        staff.join();
        return finished;
    };

    // No "SFZ" folder in the home folder yet.
    ASSERT_TRUE (reimport());
    EXPECT_TRUE (log.text().contains ("SFZ - NO MATCH"));

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("SFZ");
    const auto found = home.getChildFile ("keys/Organ.sfz");
    writeWav (found.getSiblingFile ("tone.wav"), 48000.0, 48000, 1, [] (int, int i) { return sine (110.0, 48000.0, i); });
    writeText (found, "<global> sample=tone.wav\n<region> lokey=0 hikey=63\n<region> lokey=64 hikey=127\n");

    ASSERT_TRUE (reimport());
    EXPECT_TRUE (log.text().contains ("FOUND !"));
    EXPECT_EQ (numSounds(), 2);
    EXPECT_EQ (synth->metaTree["name"].toString(), "My Organ Preset");

    // Two instruments of that name: which one is meant is not known, so neither is imported.
    writeText (home.getChildFile ("other/Organ.sfz"), "<region> sample=none.wav\n");
    ASSERT_TRUE (reimport());
    EXPECT_EQ (numSounds(), 2);
}

TEST_F (ImportTest, BatchImportTakesTheListedInstrumentsAndReportsWhatFailed)
{
    const auto batch = folder.getChildFile ("batch");
    instrument ("batch/Piano.sfz");
    instrument ("batch/organ.sfz");
    instrument ("batch/flute.sfz");
    instrument ("batch/sub/Strings.v2/strings.sfz");

    // A list naming a longer instrument lets the shorter name through.
    writeText (SharedFolders::getDesktop().getChildFile ("sfzs_to_import.txt"), "Grand Piano\nstrings\norgan\n");

    // The organ preset is current already.
    writeText (SharedFolders::getUserFolder ("Presets").getChildFile ("Lumenara Synth/User/Organ.fx"),
               "<?xml version=\"1.0\"?>\n<Preset preset_name=\"Organ\" product_version=\"9.09\" state=\"\"/>\n");

    ASSERT_TRUE (synth->startBatchImport (batch));
    ASSERT_TRUE (lumenara::test::pumpUntil ([&] { return ! synth->getBatchImport()->isRunning(); }, 60000));

    const auto report = synth->getBatchImport()->getReport().joinIntoString ("\n");
    EXPECT_TRUE (report.contains ("Organ: already current")) << report;
    EXPECT_FALSE (report.contains ("Flute")) << report;

    for (auto* name : { "Piano", "Strings" })
    {
        EXPECT_TRUE (report.contains (juce::String (name) + ": imported and saved; bank upload failed")) << report;
        EXPECT_TRUE (report.contains ("preset upload failed")) << report;
        EXPECT_TRUE (banks.getChildFile (name).existsAsFile()) << name;
        EXPECT_TRUE (synth->getPresetFile (name).existsAsFile()) << name;
    }

    for (const auto& t : watch->threads)
        EXPECT_EQ (t, "SFZ_Batch_Uploader");

    EXPECT_EQ (synth->getCurrentPresetName(), "Strings");
    EXPECT_EQ (synth->metaTree["pack"].toString(), "Strings");
    EXPECT_EQ (synth->metaTree["pack_name"].toString(), "Strings.v2");
}

TEST_F (ImportTest, TheReimportAndTheBatchImportEndInLinkLoopsAndTakeEachInstrumentOnce)
{
    using namespace lumenara::test;
    LogCapture log;

    synth->loadSFZFile (instrument ("Organ.sfz"), true);
    ASSERT_TRUE (waitForImport());
    SharedFolders::getDesktop().getChildFile (SFZ_Batch_Uploader::listFileName).deleteFile();

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("SFZ");
    const auto batch = folder.getChildFile ("looped batch");

    for (const auto loop : allLinkLoops)
    {
        // One instrument, in one real folder of each looped tree.
        for (const auto& root : { home, batch })
        {
            root.deleteRecursively();
            makeLoopedFolder (root, loop, [] (const juce::File& f)
            {
                if (f.getFileName() != "one")
                    return;

                writeWav (f.getChildFile ("tone.wav"), 48000.0, 48000, 1, [] (int, int i) { return sine (110.0, 48000.0, i); });
                writeText (f.getChildFile ("Organ.sfz"), "<global> sample=tone.wav\n<region> lokey=0 hikey=127\n");
            });
        }

        const auto logged = log.text().length();
        runBounded ("the re-import's search", [this] { synth->reimportSFZ(); return true; });
        EXPECT_TRUE (log.text().substring (logged).contains ("FOUND !")) << nameOf (loop) << ": " << log.text().substring (logged);

        synth->getPresetFile ("Organ").deleteFile();
        ASSERT_TRUE (synth->startBatchImport (batch));
        endProgramUnless (pumpUntil ([&] { return ! synth->getBatchImport()->isRunning(); }, walkBoundMs), "the batch import");

        const auto report = synth->getBatchImport()->getReport();
        ASSERT_EQ (report.size(), 1) << nameOf (loop) << ": " << report.joinIntoString ("\n");
        EXPECT_TRUE (report[0].startsWith ("Organ: imported")) << nameOf (loop) << ": " << report[0];
    }

    home.deleteRecursively();
}

TEST_F (ImportTest, DrumExportWritesEachSoundAsItsRootKeyAt48k)
{
    const auto sfz = folder.getChildFile ("kit/kit.sfz");
    writeWav (sfz.getSiblingFile ("tone.wav"), 48000.0, 48000, 1, [] (int, int i) { return sine (330.0, 48000.0, i); });
    writeText (sfz, "<global> sample=tone.wav\n"
                    "<region> lokey=0 hikey=9 pitch_keycenter=60 end=20000\n"
                    "<region> lokey=10 hikey=19 pitch_keycenter=60 end=10000\n"
                    "<region> lokey=20 hikey=29 pitch_keycenter=62 end=4000\n");
    synth->loadSFZFile (sfz, true);
    ASSERT_TRUE (waitForImport());
    ASSERT_EQ (numSounds(), 3);

    // The preset's name picks one folder inside "drums", however it is written.
    synth->metaTree.setProperty ("preset_name", "../Kit", nullptr);
    ASSERT_TRUE (synth->exportAsDrumset().wasOk());

    const auto drums = SharedFolders::getDesktop().getChildFile ("drums");
    juce::Array<juce::File> written;
    for (const auto& e : juce::RangedDirectoryIterator (drums, true, "*.wav"))
        written.add (e.getFile());

    ASSERT_EQ (written.size(), 2);
    EXPECT_EQ (written[0].getParentDirectory().getParentDirectory(), drums);

    // Two sounds on key 60: the later one stays.
    for (auto [key, frames] : { std::pair { 60, 10000 }, std::pair { 62, 4000 } })
    {
        const auto file = written[0].getSiblingFile (juce::String (key) + ".wav");
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr) << key;
        EXPECT_EQ (reader->sampleRate, 48000.0);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->bitsPerSample, 32u);
        EXPECT_TRUE (reader->usesFloatingPointData);
        EXPECT_NEAR ((double) reader->lengthInSamples, frames, 2.0) << key;
    }
}

TEST_F (ImportTest, ABankClipTheServiceDoesNotKnowIsNotDownloaded)
{
    LogCapture log;
    std::thread worker ([&] { synth->downloadSampleBank (juce::File ("/banks/My Bank_sample.flac")); });
    worker.join();

    // Asked for by its name, then with blanks as underscores; nothing fetched.
    const auto asked = synth->apiAdaptor.getUnsentRequests().joinIntoString ("\n");
    EXPECT_TRUE (asked.contains ("My Bank_sample.flac")) << asked;
    EXPECT_TRUE (asked.contains ("My_Bank_sample.flac")) << asked;
    EXPECT_FALSE (asked.contains ("clip 0")) << asked;
    EXPECT_TRUE (log.text().contains ("Clip Not Found"));
}

TEST_F (ImportTest, TheEditorCarriesTheSfzButtonInItsToolbar)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (synth->createEditor());
    auto* ap = dynamic_cast<AP_Editor*> (editor.get());
    ASSERT_NE (ap, nullptr);
    EXPECT_TRUE (ap->isToolbarVisible());

    juce::TextButton* sfz = nullptr;
    for (auto* c : ap->getLayout().getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (c); b != nullptr && b->getButtonText() == "sfz")
            sfz = b;

    // The first of the toolbar's extra components: after the automation toggle (62 + 21 + 8).
    ASSERT_NE (sfz, nullptr);
    EXPECT_TRUE (sfz->isVisible());
    EXPECT_EQ (sfz->getBounds(), juce::Rectangle<int> (91, 2, 40, 21));
    EXPECT_EQ (sfz->findColour (juce::TextButton::buttonColourId), juce::Colour (0xffff8c00));
    EXPECT_EQ (ap->getNativeUI()->getY(), 25);

    // The host deletes the editor before the processor: the button leaves with it.
    editor.reset();
    synth.reset();
}

} // namespace importTest
