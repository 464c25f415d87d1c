#include "RenderCli.h"

#include "support/TestFolders.h"
#include "synth/SfzInstrument.h"
#include "tools/instrument/PianoToneModel.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

namespace defaultInstrumentTest
{
#if defined (LUMENARA_DEFAULT_INSTRUMENT_DIR)

TEST (DefaultInstrument, EveryRegionLoadsFromTheRenderedSamples)
{
    const auto sfz = juce::File (LUMENARA_DEFAULT_INSTRUMENT_DIR).getChildFile ("Clean Grand.sfz");
    ASSERT_TRUE (sfz.existsAsFile());

    SfzInstrument instrument;
    instrument.readSFZFile (sfz);
    instrument.parseSFZValueTree (instrument.getSFZTree(), sfz);

    EXPECT_TRUE (instrument.getMessages().isEmpty()) << instrument.getMessages().joinIntoString ("\n");
    EXPECT_EQ (instrument.getSoundList().size(), 36);

    int covered = 0;
    for (int key = 0; key < 128; ++key)
        for (auto* sound : instrument.getSoundList())
            if (sound->appliesToNote (key))
            {
                ++covered;
                break;
            }
    EXPECT_EQ (covered, 128);
}

#endif

TEST (DefaultInstrument, ARendererAwayFromItsInstrumentSaysWhereItLookedAndWritesNothing)
{
    // A copy of the renderer away from its build tree (or a package without its instrument
    // folder) has nothing to play the demo with: it says so, exits 1 and leaves no WAV,
    // rather than writing fourteen seconds of silence as a success.
    const auto dir = lumenara::test::makeTempFolder ("copied-renderer");
    const auto copy = dir.getChildFile ("bin/lumenara-render");
    ASSERT_TRUE (copy.getParentDirectory().createDirectory());
    ASSERT_TRUE (juce::File (LUMENARA_RENDER_BINARY).copyFileTo (copy));
    ASSERT_TRUE (copy.setExecutePermission (true));
    const auto wav = dir.getChildFile ("demo.wav");

    const auto run = rendercli::runCommand ({ "env", "-u", "LUMENARA_DEFAULT_INSTRUMENT", copy.getFullPathName(), "-o", wav.getFullPathName() }, true);
    EXPECT_EQ (run.exitCode, 1) << run.output;
    EXPECT_TRUE (run.output.contains ("nothing to play: the default instrument \"Clean Grand\" was not found")) << run.output;
    EXPECT_TRUE (run.output.contains ("instruments/SampleBanks/Clean Grand")) << run.output;
    EXPECT_TRUE (run.output.contains (copy.getParentDirectory().getFullPathName())) << run.output;
    EXPECT_FALSE (wav.exists());

    // Told to play without one (the variable set to nothing, as the tests run it), it renders.
    EXPECT_EQ (rendercli::runCommand ({ "env", "LUMENARA_DEFAULT_INSTRUMENT=", copy.getFullPathName(), "--seconds", "0.2",
                                        "-o", wav.getFullPathName() }, true).exitCode, 0);
    EXPECT_TRUE (wav.existsAsFile());
}

TEST (DefaultInstrument, TheToneModelPlaysInTune)
{
    // Count the fundamental's zero crossings over the sustained part of a note.
    for (auto note : { 33, 60, 84 })
    {
        const auto audio = PianoToneModel::render (note, 0.45f, 48000.0, 1.0, 1);
        const auto* d = audio.getReadPointer (0);

        juce::dsp::IIR::Filter<float> lowPass (juce::dsp::IIR::Coefficients<float>::makeLowPass (48000.0, PianoToneModel::frequencyOf (note) * 1.4));
        std::vector<float> filtered ((size_t) audio.getNumSamples());
        for (int i = 0; i < audio.getNumSamples(); ++i)
            filtered[(size_t) i] = lowPass.processSample (d[i]);

        int first = -1, last = -1, crossings = 0;
        for (int i = 4800; i < 43200; ++i)
            if (filtered[(size_t) i - 1] < 0.0f && filtered[(size_t) i] >= 0.0f)
            {
                if (first < 0) first = i;
                last = i;
                ++crossings;
            }

        ASSERT_GT (crossings, 2);
        const auto measured = 48000.0 * (crossings - 1) / (last - first);
        const auto cents = 1200.0 * std::log2 (measured / PianoToneModel::frequencyOf (note));
        EXPECT_NEAR (cents, 0.0, 5.0) << "note " << note;
    }
}

} // namespace defaultInstrumentTest
