// The built plug-ins as a host meets them: found by JUCE's VST3 and LV2 hosting, instantiated,
// playing notes with the default instrument beside them, and handing back a state that a
// second instance restores.

#include "support/MessagePump.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <juce_audio_processors/juce_audio_processors.h>

#if defined (LUMENARA_PLUGIN_ARTEFACTS)

namespace
{
    std::unique_ptr<juce::AudioPluginInstance> instantiate (juce::AudioPluginFormat& format, const juce::String& fileOrId)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, fileOrId);
        if (found.isEmpty())
            return nullptr;

        juce::String error;
        auto instance = format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        return instance;
    }

    /** The voices' gain; a format may list parameters of its own (a bypass switch) first. */
    juce::AudioProcessorParameter* gainParameter (juce::AudioPluginInstance& p)
    {
        for (auto* param : p.getParameters())
            if (param->getName (100) == "Voice Gain")
                return param;
        return nullptr;
    }

    /** Plays middle C until it sounds (the instrument loads beside the first blocks; on a busy
        machine that takes a while) or waitMs have passed, at least once; returns the peak of the
        last block. */
    float playNote (juce::AudioPluginInstance& p, juce::uint32 waitMs = 60000)
    {
        juce::AudioBuffer<float> audio (2, 512);
        juce::MidiBuffer midi;
        float peak = 0.0f;

        const auto giveUpAt = juce::Time::getMillisecondCounter() + waitMs;
        do
        {
            for (int i = 0; i < 94; ++i)
            {
                audio.clear();
                midi.clear();
                if (i == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 110), 0);
                p.processBlock (audio, midi);
                peak = audio.getMagnitude (0, 512);
            }

            audio.clear();
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
            p.processBlock (audio, midi);

            if (peak > 0.01f)
                break;

            // Settings and the instrument load beside the first blocks.
            lumenara::test::pumpMessages (200);
        }
        while (juce::Time::getMillisecondCounter() < giveUpAt);

        return peak;
    }

    /** The plug-in's own state inside an LV2 state document (base64 of a value tree). */
    juce::ValueTree innerStateOf (const juce::MemoryBlock& lv2State)
    {
        const auto text = lv2State.toString();
        const auto b64 = text.fromFirstOccurrenceOf (":StateString> \"", false, false).upToFirstOccurrenceOf ("\"", false, false);
        juce::MemoryBlock raw;
        raw.fromBase64Encoding (b64);
        return juce::ValueTree::readFromData (raw.getData(), raw.getSize());
    }
}

TEST (PluginFormats, InstalledCopiesPlayTheDefaultInstrumentTheyCarry)
{
    ::unsetenv ("LUMENARA_DEFAULT_INSTRUMENT");

    // Copied away from the build, as a user installs them: nothing above them holds the
    // instrument, so it can only come from inside the bundle.
    const auto installed = juce::File::getSpecialLocation (juce::File::tempDirectory)
                               .getNonexistentChildFile ("lumenara-installed", {}, false);
    const auto artefacts = juce::File (LUMENARA_PLUGIN_ARTEFACTS);

    for (auto* bundleName : { "VST3/Lumenara Synth.vst3", "LV2/Lumenara Synth.lv2" })
    {
        const auto copy = installed.getChildFile (bundleName);
        ASSERT_TRUE (copy.createDirectory());
        ASSERT_TRUE (artefacts.getChildFile (bundleName).copyDirectoryTo (copy)) << bundleName;
    }

    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;
    lv2.searchPathsForPlugins (juce::FileSearchPath (installed.getChildFile ("LV2").getFullPathName()), false, true);

    for (auto [format, id] : { std::pair<juce::AudioPluginFormat*, juce::String> { &vst3, installed.getChildFile ("VST3/Lumenara Synth.vst3").getFullPathName() },
                               std::pair<juce::AudioPluginFormat*, juce::String> { &lv2, LUMENARA_LV2_URI } })
    {
        auto plugin = instantiate (*format, id);
        ASSERT_NE (plugin, nullptr) << format->getName();
        plugin->prepareToPlay (48000.0, 512);
        EXPECT_GT (playNote (*plugin), 0.01f) << format->getName();
        plugin->releaseResources();
    }

    installed.deleteRecursively();
}

TEST (PluginFormats, TheVst3LoadsProcessesAndRestoresItsState)
{
    // As in a host: the plug-in finds its default instrument beside its bundle.
    ::unsetenv ("LUMENARA_DEFAULT_INSTRUMENT");

    juce::VST3PluginFormat vst3;
    const auto bundle = juce::File (LUMENARA_PLUGIN_ARTEFACTS).getChildFile ("VST3/Lumenara Synth.vst3");
    ASSERT_TRUE (bundle.exists()) << bundle.getFullPathName();

    auto first = instantiate (vst3, bundle.getFullPathName());
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getName(), "Lumenara Synth");
    first->prepareToPlay (48000.0, 512);
    auto* gain = gainParameter (*first);
    ASSERT_NE (gain, nullptr);
    const auto loud = playNote (*first);
    gain->setValueNotifyingHost (0.1f);
    lumenara::test::pumpMessages (50);
    const auto quiet = playNote (*first, 0);   // the instrument is in: one pass
    EXPECT_GT (loud, 0.01f);
    EXPECT_LT (quiet, loud * 0.1f);

    juce::MemoryBlock state;
    first->getStateInformation (state);
    first->releaseResources();

    auto second = instantiate (vst3, bundle.getFullPathName());
    ASSERT_NE (second, nullptr);
    second->setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_TRUE (lumenara::test::pumpUntil ([&] { return std::abs (gainParameter (*second)->getValue() - 0.1f) < 1e-4f; }, 20000));
}

TEST (PluginFormats, TheLv2LoadsProcessesAndRestoresItsState)
{
    ::unsetenv ("LUMENARA_DEFAULT_INSTRUMENT");

    const auto bundleDir = juce::File (LUMENARA_PLUGIN_ARTEFACTS).getChildFile ("LV2");
    ASSERT_TRUE (bundleDir.getChildFile ("Lumenara Synth.lv2").exists());

    juce::LV2PluginFormat lv2;
    lv2.searchPathsForPlugins (juce::FileSearchPath (bundleDir.getFullPathName()), false, true);

    auto first = instantiate (lv2, LUMENARA_LV2_URI);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getName(), "Lumenara Synth");
    first->prepareToPlay (48000.0, 512);
    EXPECT_GT (playNote (*first), 0.01f);

    // A state whose voices are silent (-100 dB), in the document the LV2 host saved.
    juce::MemoryBlock document;
    first->getStateInformation (document);
    auto inner = innerStateOf (document);
    ASSERT_TRUE (inner.isValid());
    inner.getOrCreateChildWithName ("VoiceGain", nullptr).setProperty ("value", -100.0, nullptr);
    juce::MemoryOutputStream innerBytes;
    inner.writeToStream (innerBytes);
    const auto oldPayload = document.toString().fromFirstOccurrenceOf (":StateString> \"", false, false).upToFirstOccurrenceOf ("\"", false, false);
    const auto edited = document.toString().replace (oldPayload, innerBytes.getMemoryBlock().toBase64Encoding());
    first->releaseResources();

    auto second = instantiate (lv2, LUMENARA_LV2_URI);
    ASSERT_NE (second, nullptr);
    second->setStateInformation (edited.toRawUTF8(), (int) edited.getNumBytesAsUTF8());
    second->prepareToPlay (48000.0, 512);

    ASSERT_TRUE (lumenara::test::pumpUntil ([&]
    {
        juce::AudioBuffer<float> audio (2, 512);
        juce::MidiBuffer midi;
        second->processBlock (audio, midi);
        juce::MemoryBlock now;
        second->getStateInformation (now);
        return (double) innerStateOf (now).getChildWithName ("VoiceGain")["value"] == -100.0;
    }, 20000));
    // Played for as long as the instrument could take to load, silent throughout.
    EXPECT_LT (playNote (*second, 5000), 0.001f);
}

#endif
