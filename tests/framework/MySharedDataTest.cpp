/*
 * Checks the data object that a program's parts share: the files it writes, its plug-in list, its
 * measure length and its audio device, with a frequency scale tested last. Tests hold the object
 * through juce::SharedResourcePointer, which creates it for the first holder and destroys it with
 * the last, so whatever must be found at creation is put on disk before the pointer is declared.
 * Results that come by way of messages are awaited by pumping them. The device tests write the
 * ALSA configuration before they open a device, and end by closing it and setting 44100 Hz and 512
 * samples by hand.
 */
#include "framework/MySharedData.h"
#include "framework/NativePlugins.h"
#include "framework/globals.h"

#include "support/MessagePump.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

namespace mySharedDataTest
{
using lumenara::test::pumpMessages;
using lumenara::test::pumpUntil;

namespace
{
    struct HostPlayHead : juce::AudioPlayHead
    {
        PositionInfo info;
        juce::Optional<PositionInfo> getPosition() const override { return info; }
    };

    // The play head lives only for this call, so updateFromDAW has to take over tempo and
    // signature before it returns.
    void setTransport (MySharedData& shared, double bpm, int numerator, int denominator)
    {
        HostPlayHead host;
        host.info.setBpm (bpm);
        host.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { numerator, denominator });
        shared.playHead.updateFromDAW (&host);
    }
}

TEST (MySharedData, FirstStartWritesTheUserFileAndTheNativeListAndNoEmptyFolder)
{
    juce::SharedResourcePointer<MySharedData> shared;

    EXPECT_TRUE (MySharedData::getUserDataFile().existsAsFile());

    EXPECT_EQ (shared->knownPluginList.getNumTypes(), NativePlugins::getEntries().size());
    // Adding the natives a second time must leave the count as it was: entries already listed are
    // not doubled.
    AddNativePlugs (&shared->knownPluginList);
    EXPECT_EQ (shared->knownPluginList.getNumTypes(), NativePlugins::getEntries().size());

    auto gain = shared->knownPluginList.getTypeForIdentifierString (NativePlugins::describe ("Gain", 43).createIdentifierString());
    ASSERT_NE (gain, nullptr);
    EXPECT_EQ (gain->pluginFormatName, "custom");
    EXPECT_EQ (gain->category, "Native");
    EXPECT_EQ (gain->manufacturerName, "Harrowmint Software");
    EXPECT_EQ (gain->numInputChannels, 2);

    // The list is written when it changes.
    ASSERT_TRUE (lumenara::test::pumpUntil ([] { return MySharedData::getPluginListFile().existsAsFile(); }));
    EXPECT_TRUE (MySharedData::getPluginListFile().loadFileAsString().contains ("Ruveziriz 5"));

    // A folder is made by the first file written into it: a first start leaves none empty.
    for (const auto& root : { SharedFolders::getUserRoot(), SharedFolders::getMachineRoot() })
        for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findDirectories))
            EXPECT_FALSE (entry.getFile().findChildFiles (juce::File::findFiles, true).isEmpty()) << entry.getFile().getFullPathName();

    // Each known type belongs to one of the two lists; one left out, or one counted in both, would
    // put the sum off.
    EXPECT_EQ (shared->getEffectsList().size() + shared->getInstrumentsList().size(), shared->knownPluginList.getNumTypes());
    EXPECT_EQ (shared->getEffectsList().getFirst().name, shared->knownPluginList.getTypes().getFirst().name);

    // A second holder shares the same object.
    juce::SharedResourcePointer<MySharedData> other;
    EXPECT_EQ (&*other, &*shared);
    EXPECT_EQ (shared->getEmail(), shared->getPlaceholderEmail());
    EXPECT_FALSE (shared->is_Logged_In());
}

TEST (MySharedData, AnUnreadablePluginListIsKeptAndTheNativesStillLoad)
{
    // Cut short, and text after a processing instruction (which JUCE's parser reads for ever).
    for (auto* text : { "<KNOWNPLUGINS><PLUGIN name=\"truncated", "<KNOWNPLUGINS><?x?>b</KNOWNPLUGINS>" })
    {
        // Written before the pointer below exists, because the list is read when the object is
        // created. The pointer's scope is one pass, so the second text meets a newly created
        // object.
        const auto file = MySharedData::getPluginListFile();
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);

        juce::SharedResourcePointer<MySharedData> shared;
        EXPECT_EQ (shared->knownPluginList.getNumTypes(), NativePlugins::getEntries().size()) << text;
        // The text is kept word for word beside the list. The second pass uses the same name, so
        // its text has to replace the copy left by the first.
        EXPECT_EQ (file.getSiblingFile ("plugins.xml.unreadable").loadFileAsString(), text);
    }
}

TEST (MySharedData, MeasureLengthFollowsRateTempoAndNumerator)
{
    juce::SharedResourcePointer<MySharedData> shared;
    EXPECT_EQ (shared->getSampleRate(), 44100.0);
    EXPECT_EQ (shared->getBlockSize(), 512);
    // Two seconds at 44100 Hz, which is four beats of half a second at 120 bpm.
    EXPECT_EQ (shared->getMeasureLengthSamples(), 88200);

    shared->setDeviceSetup (48000.0, 256);
    // Only the numerator counts beats, whatever the denominator: at 120 bpm a beat is 24000
    // samples of 48 kHz, so 6/8 gives 6 * 24000 = 144000, not half of that.
    const struct { int num, den, expected; } cases[] = { { 3, 4, 72000 }, { 6, 8, 144000 }, { 1, 4, 48000 }, { 4, 4, 96000 } };
    for (auto& c : cases)
    {
        setTransport (*shared, 120.0, c.num, c.den);
        EXPECT_EQ (shared->getMeasureLengthSamples(), c.expected) << c.num << "/" << c.den;
    }

    // A rate of zero would make the product zero; a measure of 44100 samples is expected instead,
    // so callers never get an empty one here.
    shared->setDeviceSetup (0.0, 256);
    EXPECT_EQ (shared->getMeasureLengthSamples(), 44100);
}

TEST (MySharedData, AnAudioDeviceOfItsOwnSetsTheWorkingRateAndIsRemembered)
{
    // A device every Linux machine can open: ALSA's null device as this user's default.
    juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".asoundrc")
        .replaceWithText ("pcm.!default {\n    type null\n}\n");

    juce::SharedResourcePointer<MySharedData> shared;
    auto& devices = shared->getDeviceManager();
    EXPECT_EQ (&devices, &shared->getDeviceManager());

    shared->initAudioDevice (-1, -1);
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr) << "ALSA's null device did not open";

    auto setup = devices.getAudioDeviceSetup();
    setup.sampleRate = 48000.0;
    setup.bufferSize = 256;
    // JUCE returns an empty string on success and the error text otherwise, so a failure prints
    // its reason.
    ASSERT_EQ (devices.setAudioDeviceSetup (setup, true), juce::String());

    // The device manager announces its change asynchronously, so the shared rate and block size
    // follow only once messages have run.
    EXPECT_TRUE (pumpUntil ([&] { return shared->getSampleRate() == 48000.0 && shared->getBlockSize() == 256; }));
    const auto remembered = shared->getSettingsFor (MySharedData::getCurrentProductName())["audioDevice"].toString();
    EXPECT_TRUE (remembered.contains ("48000")) << remembered;

    // A device that closes leaves the working rate as it was.
    devices.closeAudioDevice();
    // Gives a late notice of the closing time to arrive, so that the check below would catch a
    // rate it had reset.
    pumpMessages (100);
    EXPECT_EQ (shared->getSampleRate(), 48000.0);

    // Opened again, it is the remembered one, at the remembered rate.
    shared->initAudioDevice (2, 2);
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (devices.getCurrentAudioDevice()->getCurrentSampleRate(), 48000.0);

    devices.closeAudioDevice();
    shared->setDeviceSetup (44100.0, 512);
}

TEST (MySharedData, ARememberedDeviceSetupThatCannotBeReadSafelyOpensTheDefaultDevice)
{
    juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".asoundrc")
        .replaceWithText ("pcm.!default {\n    type null\n}\n");

    juce::SharedResourcePointer<MySharedData> shared;
    auto& devices = shared->getDeviceManager();

    // Text after a processing instruction, which JUCE's parser reads for ever, and elements
    // nested past its stack behind character data that "<!-->" opens.
    const juce::String remembered[] = {
        "<DEVICESETUP><?x?>b</DEVICESETUP>",
        "<DEVICESETUP><!--><![CDATA[--><a>" + juce::String::repeatedString ("<a>", 50000) + "]]></DEVICESETUP>",
    };

    for (const auto& text : remembered)
    {
        // Put straight into the settings, where initAudioDevice looks for the setup it remembered.
        shared->getSettingsFor (MySharedData::getCurrentProductName()).setProperty ("audioDevice", text, nullptr);
        shared->initAudioDevice (2, 2);
        EXPECT_NE (devices.getCurrentAudioDevice(), nullptr) << text.substring (0, 40);
        // Closed so that the next text has to open a device again rather than find this one still
        // running.
        devices.closeAudioDevice();
    }

    shared->setDeviceSetup (44100.0, 512);
}

TEST (SpectrumRange, MelMappingPutsEightHundredHertzInTheMiddle)
{
    const auto& range = SpectrumRange::frequencyRange();
    EXPECT_NEAR (range.convertFrom0to1 (0.0f), 20.0f, 1e-3);
    // A linear scale would have 10010 Hz here and a logarithmic one about 632 Hz, so this point
    // tells the mapping from both.
    EXPECT_NEAR (range.convertFrom0to1 (0.5f), 800.0f, 0.05f);
    EXPECT_NEAR (range.convertFrom0to1 (1.0f), 20000.0f, 0.5f);
    EXPECT_NEAR (range.convertTo0to1 (800.0f), 0.5f, 1e-5);
    // Proportions above 1 are held at the top of the range, not extrapolated.
    EXPECT_NEAR (range.convertFrom0to1 (1.5f), 20000.0f, 0.5f);
    EXPECT_EQ (SpectrumRange::switchRange().snapToLegalValue (0.49f), 0.0f);
    EXPECT_EQ (SpectrumRange::switchRange().snapToLegalValue (0.5f), 1.0f);
}

} // namespace mySharedDataTest
