// A sample bank made by lumenara-import-bank whose audio was damaged afterwards, played by the
// renderer: every render ends by itself, with the region whose frames cannot be decoded
// skipped and reported, and the bank's audio left where it is. Two damaged bytes in its seek
// table once made libFLAC search the stream for ever, while the bank loaded or afterwards
// while the rest of its audio was decoded in the background; a STREAMINFO that claimed more
// channels than the frames hold once ended the render on a read through pointers libFLAC never
// set.

#include "RenderCli.h"

#include "support/DamagedBankAudio.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

namespace damagedBankCliTest
{
namespace damagedBank = lumenara::test::damagedBank;

TEST (DamagedBankCli, ABankWhoseAudioCannotBeDecodedWhereARegionNeedsItEndsItsRender)
{
    const struct { const damagedBank::Shape& shape; bool reported; } cases[] {
        { damagedBank::whileLoading, true },
        { damagedBank::inTheBackground, false },   // met once the bank plays: silence there
    };

    for (const auto& c : cases)
    {
        const auto folder = lumenara::test::makeTempFolder ("damaged-bank-cli");
        const auto sfz = damagedBank::writeInstrument (folder, c.shape);
        const auto banks = folder.getChildFile ("banks");

        const auto import = rendercli::runCommand ({ LUMENARA_IMPORT_BANK_BINARY, sfz.getFullPathName(), banks.getFullPathName() }, true);
        ASSERT_EQ (import.exitCode, 0) << import.output;

        const auto bank = banks.getChildFile (c.shape.name);
        const auto audio = banks.getChildFile (juce::String (c.shape.name) + "_sample.flac");
        juce::MemoryBlock sound;
        ASSERT_TRUE (audio.loadFileAsData (sound));

        const auto damaged = damagedBank::withSeekPointsPast2GB (sound, c.shape.damagedPoint);
        ASSERT_NE (damaged, sound) << "no seek point at frame " << c.shape.damagedPoint;
        ASSERT_TRUE (audio.replaceWithData (damaged.getData(), damaged.getSize()));

        const auto out = folder.getChildFile ("out.wav");
        const auto run = rendercli::runCommand ({ "timeout", "60", LUMENARA_RENDER_BINARY, "--sfz", bank.getFullPathName(),
                                                  "--seconds", "1", "-o", out.getFullPathName() }, true);

        EXPECT_EQ (run.exitCode, 0) << c.shape.name << ": " << run.output;
        EXPECT_TRUE (out.existsAsFile()) << c.shape.name;
        EXPECT_EQ (run.output.contains ("region 2: its frames in " + audio.getFullPathName() + " cannot be decoded"), c.reported)
            << c.shape.name << ": " << run.output;

        // Audio beside the bank is the only copy there is.
        juce::MemoryBlock kept;
        EXPECT_TRUE (audio.loadFileAsData (kept) && kept == damaged) << c.shape.name;
    }
}


TEST (DamagedBankCli, ABankWhoseAudioFramesAreNotWhatItsHeaderSaysIsRefusedWithTheReason)
{
    // The bank's audio as one channel, under a STREAMINFO that says two; the instrument comes
    // by its bank and by a host state that names it. With no region left to play the render is
    // refused (exit code 1), where it once ended on a signal.
    const auto& shape = damagedBank::whileLoading;
    const auto folder = lumenara::test::makeTempFolder ("lying-bank-cli");
    const auto sfz = damagedBank::writeInstrument (folder, shape);
    const auto banks = folder.getChildFile ("banks");

    const auto import = rendercli::runCommand ({ LUMENARA_IMPORT_BANK_BINARY, sfz.getFullPathName(), banks.getFullPathName() }, true);
    ASSERT_EQ (import.exitCode, 0) << import.output;

    const auto bank = banks.getChildFile (shape.name);
    const auto audio = banks.getChildFile (juce::String (shape.name) + "_sample.flac");
    const auto state = folder.getChildFile ("host.state");
    const auto out = folder.getChildFile ("out.wav");
    const auto saved = rendercli::runCommand ({ LUMENARA_RENDER_BINARY, "--sfz", bank.getFullPathName(), "--seconds", "0.1",
                                                "--save-state", state.getFullPathName(), "-o", out.getFullPathName() }, true);
    ASSERT_EQ (saved.exitCode, 0) << saved.output;

    juce::MemoryBlock mono;
    {
        std::unique_ptr<juce::AudioFormatReader> stereo (juce::FlacAudioFormat().createReaderFor (new juce::FileInputStream (audio), true));
        ASSERT_NE (stereo, nullptr);
        juce::AudioBuffer<float> frames (2, (int) stereo->lengthInSamples);
        stereo->read (&frames, 0, frames.getNumSamples(), 0, true, true);

        std::unique_ptr<juce::AudioFormatWriter> writer (juce::FlacAudioFormat().createWriterFor (new juce::MemoryOutputStream (mono, false), 48000.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (frames, 0, frames.getNumSamples());
    }
    mono[20] = (char) ((mono[20] & ~0x0e) | (1 << 1));   // STREAMINFO: channels - 1 in bits 3 to 1
    ASSERT_TRUE (audio.replaceWithData (mono.getData(), mono.getSize()));

    const juce::StringArray ways[] { { "--sfz", bank.getFullPathName() }, { "--load-state", state.getFullPathName() } };

    for (const auto& way : ways)
    {
        juce::StringArray command { "timeout", "60", LUMENARA_RENDER_BINARY };
        command.addArray (way);
        command.addArray ({ "--seconds", "1", "-o", out.getFullPathName() });
        const auto run = rendercli::runCommand (command, true);

        EXPECT_EQ (run.exitCode, 1) << way[0] << ": " << run.output;
        EXPECT_TRUE (run.output.contains (audio.getFullPathName() + ": is a FLAC file whose frames")) << way[0] << ": " << run.output;
    }
}
} // namespace damagedBankCliTest
