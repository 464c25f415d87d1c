// A sample bank made by lumenara-import-bank whose audio was damaged afterwards, played by the
// renderer: every render ends by itself, with the region whose frames cannot be decoded
// skipped and reported, and the bank's audio left where it is. Two damaged bytes in its seek
// table once made libFLAC search the stream for ever, while the bank loaded or afterwards
// while the rest of its audio was decoded in the background.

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

} // namespace damagedBankCliTest
