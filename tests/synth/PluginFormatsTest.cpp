// The built plug-ins as a host meets them: found by JUCE's VST3 and LV2 hosting, instantiated,
// processing audio, and handing back a state that a second instance restores.

#include "support/MessagePump.h"

#include <gtest/gtest.h>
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

    /** The gain parameter; a format may list parameters of its own (a bypass switch) first. */
    juce::AudioProcessorParameter* gainParameter (juce::AudioPluginInstance& p)
    {
        for (auto* param : p.getParameters())
            if (param->getName (100) == "Gain")
                return param;
        return nullptr;
    }

    /** Runs a few blocks of a sine and returns the peak of the last one. */
    float process (juce::AudioPluginInstance& p, int blocks = 8)
    {
        juce::AudioBuffer<float> audio (2, 512);
        juce::MidiBuffer midi;
        for (int i = 0; i < blocks; ++i)
        {
            for (int c = 0; c < 2; ++c)
                for (int s = 0; s < 512; ++s)
                    audio.setSample (c, s, 0.5f * std::sin ((float) s * 0.05f));
            p.processBlock (audio, midi);
            lumenara::test::pumpMessages (5);
        }
        return audio.getMagnitude (0, 512);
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

TEST (PluginFormats, TheVst3LoadsProcessesAndRestoresItsState)
{
    juce::VST3PluginFormat vst3;
    const auto bundle = juce::File (LUMENARA_PLUGIN_ARTEFACTS).getChildFile ("VST3/Lumenara Synth.vst3");
    ASSERT_TRUE (bundle.exists()) << bundle.getFullPathName();

    auto first = instantiate (vst3, bundle.getFullPathName());
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getName(), "Lumenara Synth");
    first->prepareToPlay (48000.0, 512);
    auto* gain = gainParameter (*first);
    ASSERT_NE (gain, nullptr);
    const auto loud = process (*first);
    gain->setValueNotifyingHost (0.1f);
    const auto quiet = process (*first);
    EXPECT_GT (loud, 0.1f);
    EXPECT_LT (quiet, loud * 0.1f);

    juce::MemoryBlock state;
    first->getStateInformation (state);
    first->releaseResources();

    auto second = instantiate (vst3, bundle.getFullPathName());
    ASSERT_NE (second, nullptr);
    second->setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_TRUE (lumenara::test::pumpUntil ([&] { return std::abs (gainParameter (*second)->getValue() - 0.1f) < 1e-4f; }, 5000));
}

TEST (PluginFormats, TheLv2LoadsProcessesAndRestoresItsState)
{
    const auto bundleDir = juce::File (LUMENARA_PLUGIN_ARTEFACTS).getChildFile ("LV2");
    ASSERT_TRUE (bundleDir.getChildFile ("Lumenara Synth.lv2").exists());

    juce::LV2PluginFormat lv2;
    lv2.searchPathsForPlugins (juce::FileSearchPath (bundleDir.getFullPathName()), false, true);

    auto first = instantiate (lv2, LUMENARA_LV2_URI);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getName(), "Lumenara Synth");
    first->prepareToPlay (48000.0, 512);
    EXPECT_GT (process (*first), 0.1f);

    // A state whose gain is -40 dB, in the document the LV2 host saved.
    juce::MemoryBlock document;
    first->getStateInformation (document);
    auto inner = innerStateOf (document);
    ASSERT_TRUE (inner.isValid());
    inner.getOrCreateChildWithName ("Gain", nullptr).setProperty ("value", -40.0, nullptr);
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
        process (*second, 1);
        juce::MemoryBlock now;
        second->getStateInformation (now);
        return (double) innerStateOf (now).getChildWithName ("Gain")["value"] == -40.0;
    }, 5000));
    EXPECT_LT (process (*second), 0.01f);
}

#endif
