// Sample memory: one copy of a file's frames per process, 16-bit files kept at 16 bits, and
// band-limited copies only for the octaves a region reaches.

#include "SynthTestFiles.h"

#include "support/TestFolders.h"
#include "synth/FlacSeekTable.h"
#include "synth/SampleStore.h"
#include "synth/SfzInstrument.h"

#include <gtest/gtest.h>

using namespace synthtest;

namespace
{
    float tone (int ch, int i) { return 0.5f * (float) std::sin (0.05 * i + ch); }

    juce::File writeWavBits (const juce::File& file, int bits, int numFrames = 4800)
    {
        juce::AudioBuffer<float> buffer (2, numFrames);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < numFrames; ++i)
                buffer.setSample (ch, i, tone (ch, i));

        file.deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, bits, {}, 0));
        writer->writeFromAudioSampleBuffer (buffer, 0, numFrames);
        return file;
    }

    const SampleData* firstSample (const SfzInstrument& instrument)
    {
        const juce::SpinLock::ScopedLockType sl (instrument.getSoundListLock());
        return instrument.getSoundList().isEmpty() ? nullptr : instrument.getSoundList()[0]->getSample();
    }
}

TEST (SampleStore, InstrumentsReadingOneUnchangedFileShareItsFrames)
{
    const auto folder = lumenara::test::makeTempFolder ("sample-store");
    const auto wav = writeWavBits (folder.getChildFile ("bank.wav"), 16);
    const auto sfz = writeText (folder.getChildFile ("bank.sfz"), "<region> sample=bank.wav");
    const auto before = SampleStore::getInstance().getNumSamples();

    {
        SfzInstrument first, second;
        ASSERT_TRUE (first.loadReplacing (sfz).wasOk());
        ASSERT_TRUE (second.loadReplacing (sfz).wasOk());
        EXPECT_EQ (firstSample (first), firstSample (second));
        EXPECT_EQ (SampleStore::getInstance().getNumSamples(), before + 1);

        // A file changed since is read again; the instruments holding the old frames keep them.
        writeWavBits (wav, 16, 9600);
        SfzInstrument third;
        ASSERT_TRUE (third.loadReplacing (sfz).wasOk());
        EXPECT_NE (firstSample (third), firstSample (first));
        EXPECT_EQ (firstSample (third)->getNumSourceFrames(), 9600);
    }

    EXPECT_EQ (SampleStore::getInstance().getNumSamples(), before) << "nothing is held once no instrument plays it";
}

TEST (SampleData, FilesOfSixteenBitsAreKeptAtSixteenBitsWithTheirValues)
{
    const auto folder = lumenara::test::makeTempFolder ("sample-bits");

    for (const auto [bits, integers, bytesPerValue] : { std::tuple { 16, true, 2 }, std::tuple { 24, false, 4 }, std::tuple { 32, false, 4 } })
    {
        const auto wav = writeWavBits (folder.getChildFile ("bits" + juce::String (bits) + ".wav"), bits);
        SfzInstrument instrument;
        ASSERT_TRUE (instrument.loadReplacing (writeText (folder.getChildFile ("bits.sfz"), "<region> sample=" + wav.getFileName())).wasOk());

        const auto* sample = firstSample (instrument);
        EXPECT_EQ (sample->holdsIntegers(), integers) << bits;
        EXPECT_EQ (sample->getFramesMemoryBytes(), (size_t) (4800 * 2 * bytesPerValue)) << bits;

        // The values a float read of the file gives.
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (wav));
        juce::AudioBuffer<float> read (2, 4800);
        reader->read (&read, 0, 4800, 0, true, true);

        for (int ch = 0; ch < 2; ++ch)
            for (int i : { 0, 1, 777, 4799 })
                ASSERT_EQ (sample->getFrame (ch, i), read.getSample (ch, i)) << bits << " bits, channel " << ch << ", frame " << i;
    }
}

TEST (SampleData, CopiesReachOnlyTheOctavesARegionPlays)
{
    // A 48 kHz file: an octave and more above the root (with a bend's headroom, at 44.1 kHz)
    // needs the first copy, two octaves the second; a region played around its root none.
    const auto sample = makeSample (48000, tone, 48000.0);

    for (const auto [pairs, deepest] : { std::pair { "pitch_keycenter=60 lokey=57 hikey=62", 0 },
                                         std::pair { "pitch_keycenter=60 lokey=60 hikey=72", 1 },
                                         std::pair { "pitch_keycenter=60 lokey=60 hikey=84", 2 },
                                         std::pair { "pitch_keycenter=60 lokey=60 hikey=60 transpose=24", 2 } })
    {
        const auto sound = makeSound (pairs, sample);
        EXPECT_EQ (sound->getDeepestLevel(), deepest) << pairs;
    }

    // Regions on the same stretch share their copies: the sample holds its frames and one set.
    const auto again = makeSound ("pitch_keycenter=60 lokey=60 hikey=84", sample);
    const auto copyBytes = sample->getMemoryBytes() - sample->getFramesMemoryBytes();
    EXPECT_EQ (makeSound ("pitch_keycenter=60 lokey=61 hikey=84", sample)->getCopies(), again->getCopies());
    EXPECT_EQ (sample->getMemoryBytes() - sample->getFramesMemoryBytes(), copyBytes);
}

TEST (SampleData, StretchesReachingTheFilesEndsAFewFramesApartShareOneSetOfCopies)
{
    // Regions over a whole file whose lengths round a few frames apart take one set of copies
    // (a voice playing them then reads each copy once); a stretch well inside the file keeps
    // copies of its own. Either way a copied frame holds the same value whichever stretch
    // asked for it, so sharing them changes nothing a voice reads.
    const auto sample = makeSample (48000, tone, 48000.0);
    const auto length = sample->getLengthAt96k();
    const auto whole = sample->copiesFor (40, length - 47, 2);

    ASSERT_NE (whole, nullptr);
    EXPECT_EQ (sample->copiesFor (0, length - 3, 2), whole);
    EXPECT_EQ (sample->copiesFor (0, length, 2), whole);

    const auto other = makeSample (48000, tone, 48000.0);
    const auto inside = other->copiesFor (length / 4, length / 2, 2);
    ASSERT_NE (inside, nullptr);
    EXPECT_GT (inside->getFirstFrame (1), 0);
    EXPECT_LT (inside->getLevel (1).numFrames, whole->getLevel (1).numFrames / 2 + 100);

    for (int level = 1; level <= 2; ++level)
    {
        const auto mine = inside->getLevel (level);
        const auto all = whole->getLevel (level);
        const auto offset = inside->getFirstFrame (level) - whole->getFirstFrame (level);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < mine.numFrames; ++i)
                ASSERT_EQ (mine.floats[ch][i], all.floats[ch][offset + i]) << "level " << level << ", channel " << ch << ", frame " << i;
    }
}

TEST (SampleData, NewCopiesAreOfferedToTheAllowanceAtTheSizeTheyTakeBeforeTheyAreMade)
{
    // A budget counts the copies before they are made: the allowance is told what the sample
    // holds and what the copies would add, to the byte, and a refusal leaves them unmade.
    const auto sample = makeSample (48000, tone, 48000.0);
    const auto length = sample->getLengthAt96k();
    juce::int64 offeredHeld = -1, offeredNeeded = -1;
    const auto offer = [&] (bool allow)
    {
        return [&offeredHeld, &offeredNeeded, allow] (juce::int64 held, juce::int64 needed)
        {
            offeredHeld = held;
            offeredNeeded = needed;
            return allow;
        };
    };

    EXPECT_EQ (sample->copiesFor (0, length, 3, offer (false)), nullptr);
    EXPECT_EQ (offeredHeld, (juce::int64) sample->getFramesMemoryBytes());
    EXPECT_GT (offeredNeeded, 0);
    EXPECT_EQ (sample->getMemoryBytes(), sample->getFramesMemoryBytes());

    const auto made = sample->copiesFor (0, length, 3, offer (true));
    ASSERT_NE (made, nullptr);
    EXPECT_EQ ((juce::int64) made->getMemoryBytes(), offeredNeeded);
    EXPECT_EQ (sample->getMemoryBytes(), sample->getFramesMemoryBytes() + made->getMemoryBytes());

    // Copies made already are shared without asking; deeper ones are offered with them held.
    offeredNeeded = -1;
    EXPECT_EQ (sample->copiesFor (length / 4, length / 2, 2, offer (false)), made);
    EXPECT_EQ (offeredNeeded, -1);
    EXPECT_EQ (sample->copiesFor (length / 4, length / 2, 4, offer (false)), nullptr);
    EXPECT_EQ (offeredHeld, (juce::int64) sample->getMemoryBytes());
}

TEST (SampleData, FramesDecodedOnDemandAreTheFilesInWhateverOrderTheyArrive)
{
    const auto folder = lumenara::test::makeTempFolder ("sample-on-demand");
    constexpr int page = SampleData::framesPerPage, numFrames = 3 * page + 1000;
    const auto plain = writeFlac (folder.getChildFile ("bank.flac"), numFrames, tone);

    // Banks written before they had seek tables read as those written with one.
    const auto indexed = folder.getChildFile ("indexed.flac");
    ASSERT_TRUE (FlacSeekTable::copyWithSeekTable (plain, indexed).wasOk());

    for (const auto& flac : { plain, indexed })
    {
        SCOPED_TRACE (flac.getFileName());

        // The frames a whole read of the file gives.
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (flac));
        juce::AudioBuffer<float> whole (2, numFrames);
        reader->read (&whole, 0, numFrames, 0, true, true);

        const auto expectFrames = [&] (const SampleData& sample, int first, int end) {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = first; i < end; ++i)
                    ASSERT_EQ (sample.getFrames().integers[ch][i] * SampleData::integerScale, whole.getSample (ch, i)) << ch << " " << i;
        };

        {
            // Pages filled out of order hold the file's frames and nothing else is claimed.
            const auto sample = decodeOnDemand (flac);
            EXPECT_FALSE (sample->holdsFrames (0, 1));
            sample->fill (page + 10, page + 20);
            sample->fill (numFrames - 1, numFrames + 50);
            EXPECT_TRUE (sample->holdsFrames (page, 2 * page));
            EXPECT_TRUE (sample->holdsFrames (3 * page, numFrames + 1000));
            EXPECT_FALSE (sample->holdsFrames (page, 2 * page + 1));
            EXPECT_FALSE (sample->holdsAllFrames());
            expectFrames (*sample, page, 2 * page);
            expectFrames (*sample, 3 * page, numFrames);

            sample->fill (-100, numFrames);
            EXPECT_TRUE (sample->holdsAllFrames());
            expectFrames (*sample, 0, numFrames);
        }

        {
            // In the background, pages asked for come first, and a stop is heeded page by page.
            const auto sample = decodeOnDemand (flac);
            sample->ask (2 * page + 5, 2 * page + 6);
            int pagesAllowed = 1;
            sample->fillRemaining ([&] { return pagesAllowed-- <= 0; });
            EXPECT_TRUE (sample->holdsFrames (2 * page, 3 * page));
            EXPECT_FALSE (sample->holdsFrames (0, 1));
            EXPECT_FALSE (sample->holdsFrames (3 * page, 3 * page + 1));

            sample->fillRemaining ([] { return false; });
            EXPECT_TRUE (sample->holdsAllFrames());
            expectFrames (*sample, 0, numFrames);
        }
    }
}
