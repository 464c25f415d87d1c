// The built plug-ins as a host meets them: found by JUCE's VST3 and LV2 hosting, instantiated,
// playing notes with the default instrument beside them, and handing back a state that a
// second instance restores.

#include "framework/ChainTestSupport.h"
#include "support/MessagePump.h"
#include "synth/LumenaraSynthAP.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <thread>
#include <vector>
#include <juce_audio_processors/juce_audio_processors.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace pluginFormatsTest
{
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

    /** The plug-in's parameters without the format's own bypass switch, which is no part of
        the plug-in's state. */
    juce::Array<juce::AudioProcessorParameter*> parametersOf (juce::AudioPluginInstance& p)
    {
        juce::Array<juce::AudioProcessorParameter*> ours;
        for (auto* param : p.getParameters())
            if (param->getName (100) != "Bypass")
                ours.add (param);
        return ours;
    }

    /** A value for parameter i, spread over its range away from both ends. */
    float spreadValue (int i)
    {
        return 0.15f + 0.7f * std::fmod ((float) i * 0.618f, 1.0f);
    }

    juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& p, const juce::String& name)
    {
        for (auto* param : p.getParameters())
            if (param->getName (100) == name)
                return param;
        return nullptr;
    }

    /** Hands a session (a state of the plug-in's own) over inside the host's own state
        document, as a host restores it: an LV2 host's state string, a VST3 host's state of the
        plug-in's component. An LV2 host hears of values only through the plug-in's run, so
        it runs one block after the moves made before and one after the state. */
    void handOver (juce::AudioPluginInstance& plugin, bool isLv2, const juce::MemoryBlock& session)
    {
        juce::AudioBuffer<float> audio (2, 512);
        juce::MidiBuffer midi;

        if (isLv2)
        {
            plugin.processBlock (audio, midi);

            juce::MemoryBlock document;
            plugin.getStateInformation (document);
            const auto payload = document.toString().fromFirstOccurrenceOf (":StateString> \"", false, false).upToFirstOccurrenceOf ("\"", false, false);
            const auto text = document.toString().replace (payload, session.toBase64Encoding());
            plugin.setStateInformation (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
            plugin.processBlock (audio, midi);
            return;
        }

        juce::MemoryBlock document;
        plugin.getStateInformation (document);
        auto xml = juce::AudioProcessor::getXmlFromBinary (document.getData(), (int) document.getSize());
        auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
        ASSERT_NE (component, nullptr);

        component->deleteAllTextElements();
        component->addTextElement (session.toBase64Encoding());
        juce::MemoryBlock edited;
        juce::AudioProcessor::copyXmlToBinary (*xml, edited);
        plugin.setStateInformation (edited.getData(), (int) edited.getSize());
    }

    /** The first name that the plug-in's parameters list twice, or nothing. */
    juce::String repeatedName (juce::AudioPluginInstance& p)
    {
        juce::StringArray names;
        for (auto* param : parametersOf (p))
        {
            if (names.contains (param->getName (100)))
                return param->getName (100);
            names.add (param->getName (100));
        }
        return {};
    }

    /** Both built formats, as a host finds them. */
    template <typename Fn>
    void forEachFormat (Fn&& fn)
    {
        const auto artefacts = juce::File (LUMENARA_PLUGIN_ARTEFACTS);
        juce::VST3PluginFormat vst3;
        juce::LV2PluginFormat lv2;
        lv2.searchPathsForPlugins (juce::FileSearchPath (artefacts.getChildFile ("LV2").getFullPathName()), false, true);

        fn (vst3, artefacts.getChildFile ("VST3/Lumenara Synth.vst3").getFullPathName());
        fn (lv2, juce::String (LUMENARA_LV2_URI));
    }

    /** Runs one block, as the host's audio thread; returns its peak. */
    float runBlock (juce::AudioPluginInstance& p, const juce::MidiBuffer& events = {})
    {
        juce::AudioBuffer<float> audio (2, 512);
        audio.clear();
        juce::MidiBuffer midi (events);
        p.processBlock (audio, midi);
        return audio.getMagnitude (0, 512);
    }

    /** Runs blocks with the message loop turning for about blocks × 10 ms, as a host plays on
        while an instance loads. */
    void playOn (juce::AudioPluginInstance& p, int blocks)
    {
        for (int i = 0; i < blocks; ++i)
        {
            runBlock (p);
            lumenara::test::pumpMessages (10);
        }
    }

    /** Five notes on five voices, each held for 20 blocks and released for 20, rendered whole
        as a host exports: offline, so no note waits for audio still being read in the
        background however busy the machine is. */
    juce::AudioBuffer<float> playPhrase (juce::AudioPluginInstance& p)
    {
        p.setNonRealtime (true);
        constexpr int blockSize = 512, numBlocks = 200;
        const int notes[] = { 60, 64, 67, 72, 55 };
        juce::AudioBuffer<float> phrase (2, blockSize * numBlocks), audio (2, blockSize);

        for (int b = 0; b < numBlocks; ++b)
        {
            juce::MidiBuffer midi;
            if (b % 40 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, notes[b / 40], (juce::uint8) 100), 17);
            if (b % 40 == 20)
                midi.addEvent (juce::MidiMessage::noteOff (1, notes[b / 40]), 100);

            audio.clear();
            p.processBlock (audio, midi);
            for (int c = 0; c < 2; ++c)
                phrase.copyFrom (c, b * blockSize, audio, c, 0, blockSize);
        }

        p.setNonRealtime (false);
        return phrase;
    }

    /** The largest difference between two renders of the same length. */
    float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        float largest = 0.0f;
        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                largest = juce::jmax (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));
        return largest;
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

        // No audio input: a host that routes channels strictly (Ardour's default) gives a plug-in
        // as many outputs as it feeds it inputs, and a MIDI track feeds none.
        EXPECT_EQ (plugin->getTotalNumInputChannels(), 0) << format->getName();
        EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2) << format->getName();

        plugin->prepareToPlay (48000.0, 512);
        EXPECT_GT (playNote (*plugin), 0.01f) << format->getName();
        plugin->releaseResources();
    }

    installed.deleteRecursively();
}

TEST (PluginFormats, ParametersHoldARestoredStateAsSoonAsItIsSet)
{
    ::unsetenv ("LUMENARA_DEFAULT_INSTRUMENT");

    // A strict host moves every parameter, restores a session and reads every parameter back
    // at once, without letting a message through; it must find what it finds once the whole
    // session is in. An LV2 host hears of values only through the plug-in's run, so it runs
    // one block first. The session comes from a synthesizer in this process, with every
    // parameter away from its default.
    juce::MemoryBlock session;
    {
        auto synth = std::make_unique<LumenaraSynthAP>();
        for (int i = 0; i < synth->getNumParams(); ++i)
            synth->getControlParameter (i)->setValueNotifyingHost (spreadValue (i));

        synth->getStateInformation (session);
    }

    const auto artefacts = juce::File (LUMENARA_PLUGIN_ARTEFACTS);
    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;
    lv2.searchPathsForPlugins (juce::FileSearchPath (artefacts.getChildFile ("LV2").getFullPathName()), false, true);

    for (auto [format, id] : { std::pair<juce::AudioPluginFormat*, juce::String> { &vst3, artefacts.getChildFile ("VST3/Lumenara Synth.vst3").getFullPathName() },
                               std::pair<juce::AudioPluginFormat*, juce::String> { &lv2, LUMENARA_LV2_URI } })
    {
        const auto isLv2 = format == &lv2;
        juce::StringArray names;
        juce::Array<float> fresh;

        const auto restore = [&] (bool settle)
        {
            auto plugin = instantiate (*format, id);
            plugin->prepareToPlay (48000.0, 512);
            juce::AudioBuffer<float> audio (2, 512);
            juce::MidiBuffer midi;

            auto ours = parametersOf (*plugin);
            names.clear();
            fresh.clearQuick();
            for (auto* p : ours)
            {
                names.add (p->getName (100));
                fresh.add (p->getValue());
                EXPECT_TRUE (p->getName (100).trim().isNotEmpty()) << format->getName() << " parameter " << p->getParameterIndex() << " has no name";
            }

            for (int i = 0; i < names.size(); ++i)
                EXPECT_EQ (names.indexOf (names[i]), i) << format->getName() << " lists \"" << names[i] << "\" twice";

            for (auto* p : ours)
                p->setValueNotifyingHost (p->getValue() < 0.5f ? 0.95f : 0.05f);

            handOver (*plugin, isLv2, session);

            if (settle)
            {
                lumenara::test::pumpMessages (1000);
                plugin->processBlock (audio, midi);
                lumenara::test::pumpMessages (200);
            }

            juce::Array<float> values;
            for (auto* p : ours)
                values.add (p->getValue());

            plugin->releaseResources();
            return values;
        };

        const auto atOnce = restore (false);
        const auto settled = restore (true);
        ASSERT_EQ (atOnce.size(), settled.size());
        ASSERT_GE (settled.size(), 49) << format->getName();

        int changed = 0;
        for (int i = 0; i < settled.size(); ++i)
        {
            // A meta parameter, made to share "Filter Freq"'s value once the scene is in.
            if (names[i] == "Mod Wheel")
                continue;

            EXPECT_NEAR (atOnce[i], settled[i], 1.0e-3f) << format->getName() << ": \"" << names[i] << "\"";
            changed += std::abs (settled[i] - fresh[i]) > 1.0e-3f ? 1 : 0;
        }

        EXPECT_GE (changed, 40) << format->getName();
    }
}

TEST (PluginFormats, AnLv2HostHearsEveryValueOnceInstantiatedAndOnceAStateIsRestored)
{
    ::unsetenv ("LUMENARA_DEFAULT_INSTRUMENT");

    // An LV2 host knows of a parameter's value only what the plug-in reports in its runs (its
    // description gives defaults, which a host need not show): after the first run it has
    // heard every value, and after a state it hands over, every value of that state.
    struct Heard : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int index, float value) override
        {
            const juce::SpinLock::ScopedLockType sl (lock);
            values[index] = value;
        }

        void parameterGestureChanged (int, bool) override {}

        std::map<int, float> take()
        {
            const juce::SpinLock::ScopedLockType sl (lock);
            return std::exchange (values, {});
        }

        juce::SpinLock lock;
        std::map<int, float> values;
    };

    juce::MemoryBlock session;
    std::map<juce::String, float> sessionValues;   // plain values, by the names hosts list
    {
        auto synth = std::make_unique<LumenaraSynthAP>();
        for (int i = 0; i < synth->getNumParams(); ++i)
            synth->getControlParameter (i)->setValueNotifyingHost (spreadValue (i));
        synth->getStateInformation (session);

        for (auto* p : synth->getParameters())
            sessionValues[p->getName (100)] = p->getText (p->getValue(), 100).getFloatValue();
    }

    juce::LV2PluginFormat lv2;
    lv2.searchPathsForPlugins (juce::FileSearchPath (juce::File (LUMENARA_PLUGIN_ARTEFACTS).getChildFile ("LV2").getFullPathName()), false, true);
    auto plugin = instantiate (lv2, LUMENARA_LV2_URI);
    ASSERT_NE (plugin, nullptr);

    Heard heard;
    const auto params = parametersOf (*plugin);
    for (auto* p : params)
        p->addListener (&heard);

    plugin->prepareToPlay (48000.0, 512);
    runBlock (*plugin);

    auto first = heard.take();
    for (auto* p : params)
        EXPECT_EQ (first.count (p->getParameterIndex()), 1u) << "\"" << p->getName (100) << "\" was not reported after instantiation";

    handOver (*plugin, true, session);
    runBlock (*plugin);

    // Every value is reported again once the whole state is applied (its instrument and
    // effects load beside the blocks).
    std::map<int, float> afterState;
    EXPECT_TRUE (lumenara::test::pumpUntil ([&]
    {
        runBlock (*plugin);
        for (const auto& [index, value] : heard.take())
            afterState[index] = value;
        return afterState.size() >= (size_t) params.size();
    }, 20000)) << afterState.size() << " of " << params.size() << " reported after the state";

    for (auto* p : params)
    {
        const auto name = p->getName (100);
        if (name == "Mod Wheel" || afterState.count (p->getParameterIndex()) == 0)
            continue;   // (the wheel takes "Filter Freq"'s value once the scene is in)

        const auto expected = sessionValues[name];
        EXPECT_NEAR (p->getText (afterState[p->getParameterIndex()], 100).getFloatValue(), expected, 1.0e-3f * juce::jmax (1.0f, std::abs (expected)))
            << "\"" << name << "\"";
    }

    for (auto* p : params)
        p->removeListener (&heard);
    plugin->releaseResources();
}

TEST (PluginFormats, AReopenedSessionHoldsItsValuesAndSoundsTheSameWhicheverComesFirst)
{
    ::unsetenv ("LUMENARA_DEFAULT_INSTRUMENT");

    // A session as a user makes one: a new instance has loaded its default preset and
    // instrument, then "Volume", "Pan", "Filter Freq" and "Release" are changed, a phrase is
    // exported and the session saved, with the host's own record of every normalised value.
    // Reopened, the host hands the state over and sets its values, in either order (a host
    // may set them while the state is still being applied): every value is the one saved,
    // and the phrase plays as before, note attacks and all.
    forEachFormat ([&] (juce::AudioPluginFormat& format, const juce::String& id)
    {
        juce::MemoryBlock session;
        juce::Array<float> hostValues;
        juce::StringArray names;
        juce::AudioBuffer<float> exported;
        {
            auto plugin = instantiate (format, id);
            ASSERT_NE (plugin, nullptr) << format.getName();
            plugin->prepareToPlay (48000.0, 512);
            ASSERT_GT (playNote (*plugin), 0.01f) << format.getName();
            playOn (*plugin, 100);
            // Notes auditioned before the changes: the phrase then lands on voices that have
            // played, which must start as fresh ones do.
            for (int audition = 0; audition < 2; ++audition)
                playNote (*plugin, 0);

            // (The filter LFO runs free while notes play, so its phase is no part of a
            // session: its amount is taken away, or the note played above would be heard.)
            const std::pair<const char*, const char*> changes[] = { { "Volume", "-6" }, { "Pan", "30" }, { "Filter Freq", "2000" },
                                                                    { "Release", "200" }, { "LFO %", "0" } };
            for (const auto& [name, text] : changes)
                parameterNamed (*plugin, name)->setValueNotifyingHost (parameterNamed (*plugin, name)->getValueForText (text));

            playOn (*plugin, 100);
            exported = playPhrase (*plugin);
            playOn (*plugin, 20);

            plugin->getStateInformation (session);
            for (auto* p : parametersOf (*plugin))
            {
                hostValues.add (p->getValue());
                names.add (p->getName (100));
            }
            plugin->releaseResources();
        }

        for (const auto valuesFirst : { true, false })
        {
            const auto order = format.getName() + (valuesFirst ? ", values before the state" : ", values after the state");
            auto plugin = instantiate (format, id);
            ASSERT_NE (plugin, nullptr) << order;
            plugin->prepareToPlay (48000.0, 512);

            const auto params = parametersOf (*plugin);
            ASSERT_EQ (params.size(), hostValues.size()) << order;
            const auto setValues = [&] { for (int i = 0; i < params.size(); ++i) params[i]->setValueNotifyingHost (hostValues[i]); };

            if (valuesFirst)
                setValues();
            plugin->setStateInformation (session.getData(), (int) session.getSize());
            if (! valuesFirst)
                setValues();

            playOn (*plugin, 200);

            for (int i = 0; i < params.size(); ++i)
                EXPECT_NEAR (params[i]->getValue(), hostValues[i], 1.0e-6f) << order << ": \"" << names[i] << "\"";

            EXPECT_LT (largestDifference (playPhrase (*plugin), exported), 1.0e-6f) << order;
            plugin->releaseResources();
        }
    });
}

TEST (PluginFormats, TwoCopiesOfAnEffectGiveMacrosOfTheirOwnNames)
{
    // A session with one effect in the first two slots: hosts list the macros of each copy in
    // lanes of their own, which they tell apart only by name.
    juce::MemoryBlock session;
    {
        auto synth = std::make_unique<LumenaraSynthAP>();
        lumenara::test::waitUntilLoaded (*synth);
        const auto reverb = lumenara::test::nativeEntry (REVERB_TYPE);
        ASSERT_TRUE (lumenara::test::loadInto (*synth->getEffectsHost()->getPluginRef (0), reverb));
        ASSERT_TRUE (lumenara::test::loadInto (*synth->getEffectsHost()->getPluginRef (1), reverb));

        const int first = LumenaraSynthAP::firstMacroIndex, second = first + LumenaraSynthAP::macrosPerSlot;
        ASSERT_TRUE (lumenara::test::pumpUntil ([&] { return synth->getParameterName (second).startsWith ("(FX2 Reverb) "); }, 10000))
            << synth->getParameterName (second);
        EXPECT_TRUE (synth->getParameterName (first).startsWith ("(Reverb) ")) << synth->getParameterName (first);
        EXPECT_EQ (synth->getParameterName (first).fromFirstOccurrenceOf (") ", false, false),
                   synth->getParameterName (second).fromFirstOccurrenceOf (") ", false, false));

        synth->getStateInformation (session);
    }

    forEachFormat ([&] (juce::AudioPluginFormat& format, const juce::String& id)
    {
        auto plugin = instantiate (format, id);
        ASSERT_NE (plugin, nullptr) << format.getName();
        plugin->prepareToPlay (48000.0, 512);
        handOver (*plugin, format.getName() == "LV2", session);

        // The chain loads beside the blocks. A VST3 host reads the names again when told;
        // an LV2 host keeps the ones its bundle lists.
        if (format.getName() == "VST3")
            EXPECT_TRUE (lumenara::test::pumpUntil ([&] { runBlock (*plugin); return parameterNamed (*plugin, "(FX2 Reverb) Size") != nullptr; }, 10000));
        else
            for (int i = 0; i < 10; ++i, lumenara::test::pumpMessages (20))
                runBlock (*plugin);

        EXPECT_EQ (repeatedName (*plugin), juce::String()) << format.getName();

        plugin->releaseResources();
    });
}

TEST (PluginFormats, DefaultsHostsReadAreWhatANewInstanceStartsWith)
{
    ::unsetenv ("LUMENARA_DEFAULT_INSTRUMENT");

    // A new instance as the entry point builds it, with the instrument it carries. Compared
    // in the parameters' own units: an LV2 host maps its defaults onto a linear range.
    std::unique_ptr<juce::AudioProcessor> fresh (createPluginFilter());
    auto plain = [] (juce::AudioProcessorParameter& p, float normalised) { return p.getText (normalised, 100).getFloatValue(); };

    // Compared name by name: an LV2 host lists the parameters in an order of its own, and a
    // name can stand in two groups ("Sustain" of the amplifier and of the filter envelope).
    using ValuesByName = std::map<juce::String, std::vector<float>>;
    auto sorted = [] (ValuesByName m) { for (auto& [name, values] : m) std::sort (values.begin(), values.end()); return m; };

    ValuesByName startValues;
    for (auto* p : fresh->getParameters())
        startValues[p->getName (100)].push_back (plain (*p, p->getValue()));
    startValues = sorted (startValues);

    forEachFormat ([&] (juce::AudioPluginFormat& format, const juce::String& id)
    {
        auto plugin = instantiate (format, id);
        ASSERT_NE (plugin, nullptr) << format.getName();

        ValuesByName defaults;
        for (auto* hosted : parametersOf (*plugin))
            defaults[hosted->getName (100)].push_back (plain (*hosted, hosted->getDefaultValue()));
        defaults = sorted (defaults);

        ASSERT_EQ (defaults.size(), startValues.size()) << format.getName();
        for (const auto& [name, expected] : startValues)
        {
            const auto& reported = defaults[name];
            ASSERT_EQ (reported.size(), expected.size()) << format.getName() << ": \"" << name << "\"";
            for (size_t k = 0; k < expected.size(); ++k)
                EXPECT_NEAR (reported[k], expected[k], 1.0e-3f * juce::jmax (1.0f, std::abs (expected[k])))
                    << format.getName() << ": \"" << name << "\"";
        }

        // A host's reset gives a sharp attack and a full sustain, as the instrument starts
        // (the amplifier's are the shortest attack and the highest sustain of their names).
        EXPECT_NEAR (defaults["Attack"].front(), 0.1f, 1.0e-4f) << format.getName();
        EXPECT_NEAR (defaults["Sustain"].back(), 100.0f, 1.0e-3f) << format.getName();
    });
}

TEST (PluginFormats, AHostIsToldWhenModWheelFollowsFilterFreq)
{
    forEachFormat ([&] (juce::AudioPluginFormat& format, const juce::String& id)
    {
        auto plugin = instantiate (format, id);
        ASSERT_NE (plugin, nullptr) << format.getName();
        plugin->prepareToPlay (48000.0, 512);

        auto* freq = parameterNamed (*plugin, "Filter Freq");
        auto* wheel = parameterNamed (*plugin, "Mod Wheel");
        ASSERT_TRUE (freq != nullptr && wheel != nullptr);

        // A new instance links the wheel to the cut-off; its settings and the default preset
        // step (no preset exists here) pass in the first blocks. An LV2 host hears of the
        // wheel only through the plug-in's run, while it hands over "Filter Freq" in the same
        // run: the report must not be lost then, however the threads are scheduled.
        for (int i = 0; i < 20; ++i)
        {
            runBlock (*plugin);
            lumenara::test::pumpMessages (20);
        }

        for (const auto target : { 0.3f, 0.7f })
        {
            freq->setValueNotifyingHost (target);
            EXPECT_TRUE (lumenara::test::pumpUntil ([&] { runBlock (*plugin); return std::abs (wheel->getValue() - target) < 1.0e-3f; }, 10000))
                << format.getName() << ": the host shows \"Mod Wheel\" at " << wheel->getValue() << " after \"Filter Freq\" went to " << target;
        }

        plugin->releaseResources();
    });
}

TEST (PluginFormats, ValuesAHostSetsRightAfterInstantiationStandAndAreSaved)
{
    ::unsetenv ("LUMENARA_DEFAULT_INSTRUMENT");

    // A host sets values as soon as the instance exists, while its settings, default preset
    // and instrument are still on their way; they hold once all of that is in, and a second
    // instance restores them from the saved state.
    forEachFormat ([&] (juce::AudioPluginFormat& format, const juce::String& id)
    {
        const std::pair<const char*, juce::String> wanted[] = { { "Volume", "-12" }, { "Filter Freq", "1000" } };

        auto plugin = instantiate (format, id);
        ASSERT_NE (plugin, nullptr) << format.getName();
        plugin->prepareToPlay (48000.0, 512);

        juce::Array<float> set;
        for (const auto& [name, text] : wanted)
        {
            auto* p = parameterNamed (*plugin, name);
            ASSERT_NE (p, nullptr) << name;
            set.add (p->getValueForText (text));
            p->setValueNotifyingHost (set.getLast());
        }

        // About a second of blocks with the message loop running, as a host plays on.
        for (int i = 0; i < 50; ++i)
        {
            runBlock (*plugin);
            lumenara::test::pumpMessages (20);
        }

        auto readBack = [&] (juce::AudioPluginInstance& instance)
        {
            for (int k = 0; k < (int) std::size (wanted); ++k)
                EXPECT_NEAR (parameterNamed (instance, wanted[k].first)->getValue(), set[k], 1.0e-3f)
                    << format.getName() << ": \"" << wanted[k].first << "\"";
        };

        readBack (*plugin);

        juce::MemoryBlock saved;
        plugin->getStateInformation (saved);
        plugin->releaseResources();

        auto reopened = instantiate (format, id);
        ASSERT_NE (reopened, nullptr) << format.getName();
        reopened->setStateInformation (saved.getData(), (int) saved.getSize());
        reopened->prepareToPlay (48000.0, 512);
        for (int i = 0; i < 50; ++i)
        {
            runBlock (*reopened);
            lumenara::test::pumpMessages (20);
        }

        readBack (*reopened);
        reopened->releaseResources();
    });
}

TEST (PluginFormats, AnOfflineRenderPlaysFromItsFirstBlock)
{
    ::unsetenv ("LUMENARA_DEFAULT_INSTRUMENT");

    // An export right after a session opens: the instance is still reading its instrument and
    // applying the session when the host renders its first block, faster than real time.
    juce::MemoryBlock session;
    {
        auto synth = std::make_unique<LumenaraSynthAP>();
        synth->getControlParameter (LumenaraSynthAP::voiceGainIndex)->setParamValue (-3.0f);
        synth->getStateInformation (session);
    }

    forEachFormat ([&] (juce::AudioPluginFormat& format, const juce::String& id)
    {
        auto plugin = instantiate (format, id);
        ASSERT_NE (plugin, nullptr) << format.getName();

        if (dynamic_cast<juce::LV2PluginFormat*> (&format) != nullptr)
        {
            // An LV2 host hands the session over in its own state document.
            juce::MemoryBlock document;
            plugin->getStateInformation (document);
            const auto payload = document.toString().fromFirstOccurrenceOf (":StateString> \"", false, false).upToFirstOccurrenceOf ("\"", false, false);
            const auto text = document.toString().replace (payload, session.toBase64Encoding());
            plugin->setStateInformation (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
        }
        else
        {
            plugin->setStateInformation (session.getData(), (int) session.getSize());
        }

        plugin->setNonRealtime (true);
        plugin->prepareToPlay (48000.0, 512);

        // The host renders on a thread of its own while its message loop turns, as the
        // instance's loads need; rendered on the message thread, the block could not wait.
        juce::MidiBuffer noteOn;
        noteOn.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 110), 0);
        std::atomic<float> peak { -1.0f };
        std::thread renderer ([&] { peak = runBlock (*plugin, noteOn); });
        lumenara::test::pumpUntil ([&] { return peak.load() >= 0.0f; }, 120000);
        renderer.join();
        EXPECT_GT (peak.load(), 0.01f) << format.getName();
        plugin->releaseResources();
    });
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
    ASSERT_TRUE (lumenara::test::pumpUntil ([&] { return std::abs (gainParameter (*second)->getValue() - 0.1f) < 1e-4f; }, 60000));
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
    EXPECT_EQ (first->getNumPrograms(), 1);
    EXPECT_EQ (first->getProgramName (0), "Clean Grand");   // the preset the bundle lists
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

} // namespace pluginFormatsTest
