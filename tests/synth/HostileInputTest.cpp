// Instruments and files from outside that would hold the loader for good, take all memory or
// crash it: each ends at once with a message naming the file and the reason, and the
// instrument that played before plays on.

#include "synth/SfzInstrument.h"
#include "SynthTestFiles.h"
#include "support/HostileShapes.h"
#include "support/TestFolders.h"

#include "framework/FailureGuard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <map>
#include <sys/stat.h>

namespace hostileInputTest
{
using synthtest::writeText;
using synthtest::writeWav;

namespace
{
    float tone (int, int i) { return 0.5f * (float) std::sin (0.05 * i); }

    /** A WAV header that claims what it likes (format 1 is integer PCM, 3 floating point),
        followed by a little data. */
    juce::File writeWavHeader (const juce::File& file, int channels, int rate, int bits, int dataBytes, short format = 1)
    {
        juce::MemoryOutputStream out;
        const auto blockAlign = channels * bits / 8;
        out.write ("RIFF", 4);
        out.writeInt (36 + dataBytes);
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (format);
        out.writeShort ((short) channels);
        out.writeInt (rate);
        out.writeInt (rate * blockAlign);
        out.writeShort ((short) blockAlign);
        out.writeShort ((short) bits);
        out.write ("data", 4);
        out.writeInt (dataBytes);
        for (int i = 0; i < dataBytes; ++i)
            out.writeByte ((char) (i * 7));
        file.replaceWithData (out.getData(), out.getDataSize());
        return file;
    }

    struct HostileInputTest : public ::testing::Test
    {
        juce::File folder = lumenara::test::makeTempFolder ("hostile");
        SfzInstrument instrument;

        /** Loads a good instrument first: what a failed load must leave in place. */
        void SetUp() override
        {
            writeWav (folder.getChildFile ("good.wav"), 48000.0, 4800, 1, tone);
            ASSERT_TRUE (instrument.loadReplacing (writeText (folder.getChildFile ("good.sfz"), "<region> sample=good.wav")).wasOk());
        }

        int numSounds() const
        {
            const juce::SpinLock::ScopedLockType sl (instrument.getSoundListLock());
            return instrument.getSoundList().size();
        }

        juce::String goodSoundName() const
        {
            const juce::SpinLock::ScopedLockType sl (instrument.getSoundListLock());
            return instrument.getSoundList().isEmpty() ? juce::String() : instrument.getSoundList()[0]->getRegionTree()["sample"].toString();
        }

        /** Loads an instrument that must be refused; the result names why. */
        juce::String refusal (const juce::File& file)
        {
            const auto result = instrument.loadReplacing (file);
            EXPECT_TRUE (result.failed()) << file.getFullPathName();
            EXPECT_EQ (numSounds(), 1) << "the good instrument stays";
            EXPECT_EQ (goodSoundName(), "good.wav");
            return result.getErrorMessage() + " | " + instrument.getMessages().joinIntoString (" | ");
        }
    };
}

TEST_F (HostileInputTest, FilesThatAreNotRegularAreRefusedBeforeTheyAreOpened)
{
    // A pipe would hold the loader in open() for good; a device is read for ever.
    const auto pipe = folder.getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    const auto said = refusal (writeText (folder.getChildFile ("pipe.sfz"), "<region> sample=pipe.wav"));
    EXPECT_TRUE (said.contains (pipe.getFullPathName()) && said.contains ("not a regular file")) << said;

    for (auto* device : { "/dev/zero", "/dev/urandom" })
    {
        const auto asBank = refusal (juce::File (device));
        EXPECT_TRUE (asBank.contains (device) && asBank.contains ("not a regular file")) << asBank;
    }
}

TEST_F (HostileInputTest, OversizedTextsAndTreesAreRefusedUnread)
{
    // Sparse files: the size is claimed, not written.
    for (auto [name, limit] : { std::pair { "huge.sfz", SfzInstrument::maxSfzTextBytes }, std::pair { "Huge Bank", SfzInstrument::maxBankTreeBytes } })
    {
        const auto file = folder.getChildFile (name);
        file.create();
        std::filesystem::resize_file (file.getFullPathName().toStdString(), (std::uintmax_t) limit + 1);

        const auto said = refusal (file);
        EXPECT_TRUE (said.contains (file.getFullPathName()) && said.contains ("a file of this kind can need")) << said;
    }
}

TEST_F (HostileInputTest, SampleHeadersClaimingTheImpossibleAreRefused)
{
    const struct { const char* name; int channels, rate; const char* reason; } cases[] = {
        { "channels.wav", 4097, 48000, "4097 channels" },
        { "one_hertz.wav", 2, 1, "sample rate of 1 Hz" },
        { "too_fast.wav", 2, 2000000, "sample rate of 2000000 Hz" },
    };

    for (const auto& c : cases)
    {
        writeWavHeader (folder.getChildFile (c.name), c.channels, c.rate, 16, 80000);
        const auto said = refusal (writeText (folder.getChildFile ("bad.sfz"), juce::String ("<region> sample=") + c.name));
        EXPECT_TRUE (said.contains (c.name) && said.contains (c.reason)) << said;
    }

    // Within the limits, a file of many channels plays its first two.
    writeWavHeader (folder.getChildFile ("many.wav"), 64, 48000, 16, 64 * 2 * 4800);
    ASSERT_TRUE (instrument.loadReplacing (writeText (folder.getChildFile ("many.sfz"), "<region> sample=many.wav")).wasOk());
    EXPECT_EQ (instrument.getCurrentSample()->getNumChannels(), 2);
}

TEST_F (HostileInputTest, SamplesThatAreNotAudioPlayAsSilenceAndAreReported)
{
    // A 32-bit float file can hold anything; these frames play as the silence they replace.
    const std::map<int, float> damaged { { 100, std::numeric_limits<float>::quiet_NaN() }, { 200, std::numeric_limits<float>::infinity() },
                                         { 300, -std::numeric_limits<float>::infinity() }, { 400, 1.0e38f } };
    const auto value = [&damaged] (bool damage)
    {
        return [&damaged, damage] (int channel, int i)
        {
            const auto found = damaged.find (i);
            return found == damaged.end() || channel == 1 ? tone (channel, i) : (damage ? found->second : 0.0f);
        };
    };

    writeWav (folder.getChildFile ("damaged.wav"), 48000.0, 4800, 2, value (true));
    writeWav (folder.getChildFile ("mended.wav"), 48000.0, 4800, 2, value (false));

    ASSERT_TRUE (instrument.loadReplacing (writeText (folder.getChildFile ("damaged.sfz"), "<region> sample=damaged.wav")).wasOk());
    const auto said = instrument.getMessages().joinIntoString (" | ");
    EXPECT_TRUE (said.contains ("damaged.wav") && said.contains ("4 samples that are not a number, infinite or far beyond full scale, read as silence")) << said;
    const auto damagedSample = instrument.getCurrentSample();

    ASSERT_TRUE (instrument.loadReplacing (writeText (folder.getChildFile ("mended.sfz"), "<region> sample=mended.wav")).wasOk());
    EXPECT_TRUE (instrument.getMessages().isEmpty()) << instrument.getMessages().joinIntoString (" | ");
    const auto mendedSample = instrument.getCurrentSample();

    // The frames every band-limited copy is made from are the mended file's.
    ASSERT_EQ (damagedSample->getNumSourceFrames(), mendedSample->getNumSourceFrames());
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < damagedSample->getNumSourceFrames(); ++i)
            ASSERT_EQ (damagedSample->getFrame (c, i), mendedSample->getFrame (c, i)) << "channel " << c << " frame " << i;
}

TEST_F (HostileInputTest, WavsDeclaringFloatingPointSamplesOfAnotherSizeThan32BitsAreRefused)
{
    // JUCE's reader would take such data for integers and play noise.
    for (const auto bits : { 16, 24 })
    {
        const auto name = "float" + juce::String (bits) + ".wav";
        writeWavHeader (folder.getChildFile (name), 2, 48000, bits, 2 * bits / 8 * 4800, 3);
        const auto said = refusal (writeText (folder.getChildFile ("float.sfz"), "<region> sample=" + name));
        EXPECT_TRUE (said.contains (name) && said.contains (juce::String (bits) + "-bit floating-point samples")) << said;
    }
}

TEST_F (HostileInputTest, TextThatIsNotUtf8IsReadAsLatin1AndAByteOrderMarkIsSkipped)
{
    writeWav (folder.getChildFile ("kick.wav"), 48000.0, 4800, 1, tone);
    writeWav (folder.getChildFile (juce::CharPointer_UTF8 ("caf\xc3\xa9.wav")), 48000.0, 4800, 1, tone);

    const struct { const char* what; std::string bytes; const char* sample; } cases[] = {
        { "a byte-order mark before the first header", "\xef\xbb\xbf<region> sample=kick.wav", "kick.wav" },
        { "a file written in Latin-1", "<region> sample=caf\xe9.wav", "caf\xc3\xa9.wav" },
        { "a lead byte without its continuation", "<region>\xf0\nsample=kick.wav", "kick.wav" },
    };

    for (const auto& c : cases)
    {
        const auto sfz = folder.getChildFile ("text.sfz");
        ASSERT_TRUE (sfz.replaceWithData (c.bytes.data(), c.bytes.size()));

        const auto result = instrument.loadReplacing (sfz);
        ASSERT_TRUE (result.wasOk()) << c.what << ": " << result.getErrorMessage();
        EXPECT_EQ (goodSoundName(), juce::String (juce::CharPointer_UTF8 (c.sample))) << c.what;
    }

    // The byte stands for a character of the name before the "=": no sample, said so.
    const std::string stray ("<region>\xf0 sample=kick.wav");
    const auto sfz = folder.getChildFile ("stray.sfz");
    ASSERT_TRUE (sfz.replaceWithData (stray.data(), stray.size()));
    const auto result = instrument.loadReplacing (sfz);
    EXPECT_TRUE (result.failed() && result.getErrorMessage().contains ("has no sample")) << result.getErrorMessage();
}

TEST_F (HostileInputTest, RegionsOnOneFileShareItsAudio)
{
    juce::String text;
    for (int i = 0; i < 2000; ++i)
        text << "<region> sample=good.wav lokey=" << (i % 128) << " hikey=" << (i % 128) << "\n";
    for (int i = 0; i < 2000; ++i)
        text << "<region> lokey=1 hikey=1 offset=" << (i % 100) << "\n";

    ASSERT_TRUE (instrument.loadReplacing (writeText (folder.getChildFile ("many.sfz"), text)).wasOk());
    ASSERT_EQ (numSounds(), 4000);

    const juce::SpinLock::ScopedLockType sl (instrument.getSoundListLock());
    const auto* shared = instrument.getSoundList()[0]->getSample();
    for (auto* sound : instrument.getSoundList())
        ASSERT_EQ (sound->getSample(), shared);

    // The file's frames and the copies below them, once.
    EXPECT_LT (shared->getMemoryBytes(), 2 * 4800 * sizeof (float) + 1024);
}

TEST_F (HostileInputTest, AnInstrumentOverTheMemoryBudgetWithItsCopiesIsRefusedBeforeTheyAreMade)
{
    writeWav (folder.getChildFile ("a.wav"), 48000.0, 48000, 2, tone);
    writeWav (folder.getChildFile ("b.wav"), 48000.0, 48000, 2, tone);
    const auto sfz = writeText (folder.getChildFile ("two.sfz"), "<region> sample=a.wav lokey=58 hikey=62 pitch_keycenter=60\n"
                                                                "<region> sample=b.wav lokey=58 hikey=62 pitch_keycenter=60");

    // Each file (32-bit float) takes 48000 frames x 2 channels x 4 bytes; its regions play
    // near their roots and need no copies.
    instrument.setMemoryBudget (48000 * 2 * 4 + 1000);
    const auto said = refusal (sfz);
    EXPECT_TRUE (said.contains ("b.wav") && said.contains ("budget") && said.contains ("sampleMemoryBudgetMB")) << said;

    // The band-limited copies count too: a region over every key needs them down to the
    // deepest octave, about as much again as the file's floats.
    const auto wide = writeText (folder.getChildFile ("wide.sfz"), "<region> sample=a.wav");
    const auto copies = refusal (wide);
    EXPECT_TRUE (copies.contains ("a.wav") && copies.contains ("budget")) << copies;

    instrument.setMemoryBudget (2 * 48000 * 2 * 4 + 1000);
    EXPECT_TRUE (instrument.loadReplacing (wide).wasOk());

    instrument.setMemoryBudget (SfzInstrument::defaultMemoryBudget);
    EXPECT_TRUE (instrument.loadReplacing (sfz).wasOk());
}

TEST_F (HostileInputTest, AFileWhoseAudioWouldTakeFarMoreMemoryThanItsSizeIsRefusedBeforeItIsDecoded)
{
    // 118 KB of constant FLAC blocks, 8000 of 65535 frames: three hours that 16-bit frames
    // would hold in a gigabyte (and band-limited copies in two more), far beyond what a file of
    // its size holds of real sound.
    const auto flac = folder.getChildFile ("constant.flac");
    const auto bytes = lumenara::test::shapes::flacOfConstantBlocks (8000);
    ASSERT_TRUE (flac.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto said = refusal (writeText (folder.getChildFile ("constant.sfz"), "<region> sample=constant.flac"));
    EXPECT_TRUE (said.contains ("constant.flac") && said.contains ("1000.0 MB of memory") && said.contains ("512.0 MB")) << said;
}

TEST_F (HostileInputTest, TheSameUnchangedFileIsNotLoadedAgain)
{
    const auto sfz = folder.getChildFile ("good.sfz");
    EXPECT_TRUE (instrument.isLoadedFrom (sfz));

    // A file changed since is loaded again.
    writeText (sfz, "<region> sample=good.wav lokey=10");
    std::filesystem::last_write_time (sfz.getFullPathName().toStdString(), std::filesystem::file_time_type::clock::now() + std::chrono::seconds (5));
    EXPECT_FALSE (instrument.isLoadedFrom (sfz));
    EXPECT_FALSE (instrument.isLoadedFrom (folder.getChildFile ("other.sfz")));
}

TEST (FailureGuard, WhatEscapesAJobBecomesItsResult)
{
    EXPECT_TRUE (FailureGuard::run ("nothing", [] { return juce::Result::ok(); }).wasOk());

    const auto outOfMemory = FailureGuard::run ("reading x.wav", []() -> juce::Result { throw std::bad_alloc(); });
    EXPECT_EQ (outOfMemory.getErrorMessage(), "reading x.wav: there is not enough memory for it");

    const auto other = FailureGuard::run ("job", []() -> juce::Result { throw std::runtime_error ("broken"); });
    EXPECT_TRUE (other.getErrorMessage().contains ("broken"));
}

} // namespace hostileInputTest
