// The stored sample bank: one FLAC of all regions at 48 kHz and the "SFZPreset" tree that
// points into it, written from the sounds and read back into the same sounds.

#include "SynthTestSupport.h"

#include "framework/StrictTreeReader.h"
#include "synth/FlacSeekTable.h"
#include "synth/SampleBankWriter.h"

#include <FLAC/metadata.h>

#include <thread>

namespace bankFormatTest
{
using namespace synthtest;

namespace
{
    ZL_SamplerSound::Ptr soundOf (int frames, const juce::String& opcodes = {}, float level = 0.25f)
    {
        auto sample = makeSample (frames, [=] (int ch, int i) { return level * (float) std::sin (0.01 * i + ch); });
        auto region = makeRegion ("sample=x.wav " + opcodes);
        ZL_SamplerSound::Ptr sound (new ZL_SamplerSound());
        sound->buildSound (region, sample, 0, frames);
        return sound;
    }

    juce::ValueTree readBank (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return readWholeValueTree (data.getData(), data.getSize());
    }

    std::unique_ptr<juce::AudioFormatReader> openAudio (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
    }

    /** A FLAC file's seek points and where its first frame starts, as its metadata says. */
    struct SeekTable
    {
        std::vector<FLAC__StreamMetadata_SeekPoint> points;
        juce::int64 firstFrame = -1;
    };

    SeekTable readSeekTable (const juce::File& flac)
    {
        SeekTable table;
        auto* it = FLAC__metadata_simple_iterator_new();

        if (FLAC__metadata_simple_iterator_init (it, flac.getFullPathName().toRawUTF8(), true, false))
        {
            do
            {
                if (FLAC__metadata_simple_iterator_get_block_type (it) == FLAC__METADATA_TYPE_SEEKTABLE)
                {
                    auto* block = FLAC__metadata_simple_iterator_get_block (it);
                    const auto& seek = block->data.seek_table;
                    table.points.assign (seek.points, seek.points + seek.num_points);
                    FLAC__metadata_object_delete (block);
                }

                if (FLAC__metadata_simple_iterator_is_last (it))
                    table.firstFrame = (juce::int64) FLAC__metadata_simple_iterator_get_block_offset (it) + 4
                                       + FLAC__metadata_simple_iterator_get_block_length (it);
            }
            while (FLAC__metadata_simple_iterator_next (it));
        }

        FLAC__metadata_simple_iterator_delete (it);
        return table;
    }

    struct BankFormatTest : public ::testing::Test
    {
        juce::File folder = lumenara::test::makeTempFolder ("bank");
    };
}

TEST_F (BankFormatTest, RegionsPointIntoOneFlacAtHalfTheirFrames)
{
    SampleBankWriter::SoundList sounds;
    sounds.add (soundOf (96001, "lokey=40 hikey=50 pitch_keycenter=45 offset=7 end=96008 loopstart=3 loop_mode=no_loop"));
    sounds.add (soundOf (0));
    sounds.add (soundOf (100, "lokey=51"));

    const auto treeFile = folder.getChildFile ("My Bank");
    const auto r = SampleBankWriter::write (sounds, treeFile);
    ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();

    const auto bank = readBank (treeFile);
    ASSERT_TRUE (bank.hasType ("SFZPreset"));
    EXPECT_EQ (bank["product_version"].toString(), "9.09");
    EXPECT_EQ (bank.getChild (0).getType().toString(), "global");
    EXPECT_EQ (bank.getChild (0)["sample"].toString(), "My Bank_sample.flac");

    // The sound of no frames has no region.
    ASSERT_EQ (bank.getNumChildren(), 3);
    const auto first = bank.getChild (1), second = bank.getChild (2);

    EXPECT_TRUE (first["offset"].isInt());
    EXPECT_EQ ((int) first["offset"], 0);
    EXPECT_DOUBLE_EQ ((double) first["end"], 48000.5);
    EXPECT_EQ ((int) second["offset"], 48000);
    EXPECT_DOUBLE_EQ ((double) second["end"], 48050.5);

    // The region's own opcodes travel, but not its file or the positions in that file.
    EXPECT_EQ (first["pitch_keycenter"].toString(), "45");
    EXPECT_EQ (second["lokey"].toString(), "51");
    for (auto* gone : { "sample", "loopstart", "loopend", "loop_start", "loop_end" })
        EXPECT_FALSE (first.hasProperty (gone)) << gone;

    const auto audio = openAudio (folder.getChildFile ("My Bank_sample.flac"));
    ASSERT_NE (audio, nullptr);
    EXPECT_EQ (audio->getFormatName(), "FLAC file");
    EXPECT_EQ (audio->sampleRate, 48000.0);
    EXPECT_EQ (audio->numChannels, 2u);
    EXPECT_EQ (audio->bitsPerSample, 16u);
    EXPECT_EQ (audio->lengthInSamples, 48050);
}

TEST_F (BankFormatTest, TheAudioHasASeekPointAtEveryFrame)
{
    SampleBankWriter::SoundList sounds;
    for (auto frames : { 96001, 30000, 150000 })
        sounds.add (soundOf (frames));

    const auto treeFile = folder.getChildFile ("Seekable");
    ASSERT_TRUE (SampleBankWriter::write (sounds, treeFile).wasOk());

    const auto audioFile = SampleBankWriter::audioFileFor (treeFile);
    const auto table = readSeekTable (audioFile);
    ASSERT_GT (table.firstFrame, 0);
    ASSERT_GT (table.points.size(), 1u);

    // Frame after frame from the first sample to the last, each point at a frame's sync code,
    // so that every region's first frame (and any other) is found straight away.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (audioFile.loadFileAsData (bytes));
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    FLAC__uint64 next = 0;

    for (const auto& point : table.points)
    {
        ASSERT_EQ (point.sample_number, next);
        const auto at = table.firstFrame + (juce::int64) point.stream_offset;
        ASSERT_LT (at + 1, (juce::int64) bytes.getSize());
        EXPECT_EQ (data[at], 0xff);
        EXPECT_EQ (data[at + 1] & 0xfe, 0xf8) << "at sample " << point.sample_number;
        next += point.frame_samples;
    }

    EXPECT_EQ (next, (FLAC__uint64) openAudio (audioFile)->lengthInSamples);
}

TEST_F (BankFormatTest, ASeekTableIsOnlyMadeOfAWholeFlacStream)
{
    const auto flac = writeFlac (folder.getChildFile ("plain.flac"), 20000, [] (int ch, int i) { return 0.3f * (float) std::sin (0.02 * i + ch); });
    juce::MemoryBlock bytes;
    flac.loadFileAsData (bytes);

    // A frame damaged in the middle of the stream (its checksum no longer holds).
    auto damaged = bytes;
    static_cast<char*> (damaged.getData())[bytes.getSize() / 2] ^= 0x5a;
    folder.getChildFile ("damaged.flac").replaceWithData (damaged.getData(), damaged.getSize());

    for (const auto* name : { "damaged.flac", "missing.flac" })
    {
        const auto target = folder.getChildFile (juce::String ("indexed-") + name);
        EXPECT_TRUE (FlacSeekTable::copyWithSeekTable (folder.getChildFile (name), target).failed()) << name;
        EXPECT_FALSE (target.exists()) << name;
    }

    EXPECT_TRUE (FlacSeekTable::copyWithSeekTable (writeText (folder.getChildFile ("text.flac"), "fLaC and then nothing"),
                                                   folder.getChildFile ("indexed-text.flac")).failed());
}

TEST_F (BankFormatTest, LoopPointsInBankFrames)
{
    SampleBankWriter::SoundList sounds;
    // A continuous loop plays to the sound's end; a sustain loop keeps its own end; a loop
    // from the region's first frame is kept too (its source-file opcode means nothing here).
    sounds.add (soundOf (5000, "loop_start=1000 loop_mode=loop_continuous"));
    sounds.add (soundOf (3001, "loopstart=0 loopend=3001 loop_mode=loop_continuous"));
    sounds.add (soundOf (4000, "offset=1000 loop_start=1400 loop_end=1800 loop_mode=loop_sustain"));

    juce::AudioBuffer<float> concatenation;
    const auto bank = SampleBankWriter::layOut (sounds, concatenation);
    ASSERT_EQ (bank.getNumChildren(), 4);
    EXPECT_EQ (concatenation.getNumSamples(), (5000 + 3001 + 4000) / 2);

    EXPECT_DOUBLE_EQ ((double) bank.getChild (1)["loop_start"], 500.0);
    EXPECT_DOUBLE_EQ ((double) bank.getChild (1)["loop_end"], 2500.0);

    EXPECT_EQ ((int) bank.getChild (2)["offset"], 2500);
    EXPECT_DOUBLE_EQ ((double) bank.getChild (2)["loop_start"], 2500.0);
    EXPECT_DOUBLE_EQ ((double) bank.getChild (2)["loop_end"], 2500.0 + 1500.5);
    EXPECT_FALSE (bank.getChild (2).hasProperty ("loopstart"));

    EXPECT_EQ ((int) bank.getChild (3)["offset"], 4000);
    EXPECT_DOUBLE_EQ ((double) bank.getChild (3)["loop_start"], 4000.5 + 200.0);
    EXPECT_DOUBLE_EQ ((double) bank.getChild (3)["loop_end"], 4000.5 + 400.0);
}

TEST_F (BankFormatTest, NamesWithDotsKeepTheirWholeNameAndFailuresWriteNoTree)
{
    SampleBankWriter::SoundList sounds;
    sounds.add (soundOf (1000));

    const auto dotted = folder.getChildFile ("Strings V1.2");
    ASSERT_TRUE (SampleBankWriter::write (sounds, dotted).wasOk());
    EXPECT_TRUE (folder.getChildFile ("Strings V1.2_sample.flac").existsAsFile());
    EXPECT_EQ (readBank (dotted).getChild (0)["sample"].toString(), "Strings V1.2_sample.flac");

    // A folder where the audio should go: reported, and no tree names audio that is not there.
    folder.getChildFile ("Blocked_sample.flac").createDirectory();
    const auto blocked = SampleBankWriter::write (sounds, folder.getChildFile ("Blocked"));
    EXPECT_TRUE (blocked.failed());
    EXPECT_FALSE (folder.getChildFile ("Blocked").exists());

    EXPECT_TRUE (SampleBankWriter::write ({}, folder.getChildFile ("Empty")).failed());
    EXPECT_FALSE (folder.getChildFile ("Empty").exists());

    // A tree file whose name would not come back as the same bank name.
    EXPECT_TRUE (SampleBankWriter::write (sounds, folder.getChildFile ("lower case")).failed());
}

//==============================================================================
namespace
{
    /** Renders notes across the keyboard, each alone (its release has ended before the next
        starts), so that every region plays. */
    juce::AudioBuffer<float> playScale (LumenaraSynthAP& synth)
    {
        std::vector<Event> events;
        int position = 0;
        for (int note = 36; note <= 84; note += 8)
        {
            events.push_back ({ position, on (note, 110) });
            events.push_back ({ position + 12000, off (note) });
            position += 48000;
        }

        return render (synth, position, 512, events);
    }

    /** The level of each 10 ms of a render, in dB. */
    std::vector<double> envelopeDb (const juce::AudioBuffer<float>& b)
    {
        std::vector<double> levels;
        for (int start = 0; start + 480 <= b.getNumSamples(); start += 480)
            levels.push_back (juce::Decibels::gainToDecibels (rms (b, 0, start, 480), -120.0));
        return levels;
    }
}

TEST_F (SynthTest, ABankReadBackPlaysAsTheSfzItCameFrom)
{
    // Two velocity layers, a looped region and a region cut from the middle of its file, at
    // two file rates.
    sineWav ("low.wav", 130.81, 48000.0, 1.5);
    sineWav ("high.wav", 523.25, 44100.0, 1.5);
    writeWav (folder.getChildFile ("loop.wav"), 48000.0, 24000, 2, [] (int ch, int i) { return 0.3f * (float) std::sin (0.03 * i + ch); });

    ASSERT_TRUE (loadSfz ("<region> sample=low.wav lokey=0 hikey=59 pitch_keycenter=48 hivel=90\n"
                          "<region> sample=high.wav lokey=0 hikey=59 pitch_keycenter=72 lovel=91 offset=4410 end=50000\n"
                          "<region> sample=loop.wav lokey=60 hikey=127 pitch_keycenter=66 loop_start=2000 loop_end=6000 loop_mode=loop_continuous\n",
                          "source.sfz"));
    prepare (48000.0, 512);
    play (48000); // the output stage has faded in
    const auto fromSfz = playScale (*synth);

    const auto bankFile = folder.getChildFile ("Source");
    const auto written = synth->saveSFZToFile (bankFile);
    ASSERT_TRUE (written.wasOk()) << written.getErrorMessage();

    // Read back on its own: no SFZ and none of its samples.
    for (auto* name : { "low.wav", "high.wav", "loop.wav", "source.sfz" })
        folder.getChildFile (name).deleteFile();

    synth->loadInstrument (bankFile);
    ASSERT_TRUE (lumenara::test::pumpUntil ([this] { return ! synth->isLoadingInstrument(); }, 60000));
    ASSERT_EQ (numSounds(), 3) << synth->getSfzInstrument().getMessages().joinIntoString ("\n");
    synth->getSynthesiser().turnOffAllVoices (false);
    play (48000);

    const auto fromBank = playScale (*synth);
    ASSERT_EQ (fromBank.getNumSamples(), fromSfz.getNumSamples());

    // The same notes at the same levels, 10 ms by 10 ms, and the same waveform. (The first
    // 10 ms of a note differ a little: the stored region carries its short fade-in, and the
    // sound read back fades in once more.)
    const auto a = envelopeDb (fromSfz), b = envelopeDb (fromBank);
    const auto loudest = *std::max_element (a.begin(), a.end());
    ASSERT_GT (loudest, -60.0);

    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] > loudest - 20.0 && i % 100 != 0)
            ASSERT_NEAR (a[i], b[i], 0.5) << "at " << i * 10 << " ms";

    double dot = 0.0, aa = 0.0, bb = 0.0;
    for (int i = 0; i < fromSfz.getNumSamples(); ++i)
    {
        const double x = fromSfz.getSample (0, i), y = fromBank.getSample (0, i);
        dot += x * y; aa += x * x; bb += y * y;
    }
    EXPECT_GT (dot / std::sqrt (aa * bb), 0.995);
}

TEST_F (SynthTest, WritingABankLeavesTheAudioCallbackFree)
{
    // A long sound, so that the encode takes a while.
    writeWav (folder.getChildFile ("long.wav"), 96000.0, 96000 * 40, 2, [] (int ch, int i) { return 0.2f * (float) std::sin (0.001 * i * (ch + 1)); });
    ASSERT_TRUE (loadSfz ("<region> sample=long.wav"));
    prepare (48000.0, 512);

    std::atomic<bool> done { false };
    juce::Result result { juce::Result::ok() };
    std::thread writer ([&] { result = synth->saveSFZToFile (folder.getChildFile ("Long")); done = true; });

    // As a host does: every block under the processor's callback lock, which must never be
    // held by the bank writer.
    int blocksDuringTheWrite = 0, blocksKeptWaiting = 0;
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    while (! done)
    {
        const juce::ScopedTryLock sl (synth->getCallbackLock());
        if (! sl.isLocked())
        {
            ++blocksKeptWaiting;
            continue;
        }

        synth->processBlock (block, midi);
        ++blocksDuringTheWrite;
    }

    writer.join();
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_GT (blocksDuringTheWrite, 0);
    EXPECT_EQ (blocksKeptWaiting, 0);
}

} // namespace bankFormatTest
