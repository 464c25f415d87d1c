/*
 * Takes an installed external plug-in through a round trip: scan it, load it into the first slot
 * of a chain, check its mirrored parameters in both directions, then restore the master's state
 * into a second master. The scan supplies the description that is loaded and later compared, and
 * measured output levels show that parameter values reach the audio. The order matters: the
 * reference level is taken before the parameter moves, and the first master must outlive the
 * restore because its parameter is what the second one is compared with.
 */
#include "ChainTestSupport.h"

namespace externalPluginTest
{
using namespace lumenara::test;

namespace
{
    struct ExternalCase
    {
        const char* format;
        const char* fileOrIdentifier;
        const char* parameter;   // a level the plug-in applies, in dB
        float decibels;
    };

    // GoogleTest also uses this operator to print the parameter of a failing case.
    std::ostream& operator<< (std::ostream& os, const ExternalCase& c) { return os << c.format << " " << c.fileOrIdentifier; }

    /** Scans one plug-in as the "Available Plugins" window would and lists it. */
    juce::PluginDescription scan (const ExternalCase& c)
    {
        juce::SharedResourcePointer<MySharedData> shared;
        for (auto* format : shared->getFormatManager().getFormats())
        {
            if (format->getName() != c.format)
                continue;

            juce::OwnedArray<juce::PluginDescription> found;
            format->findAllTypesForFile (found, c.fileOrIdentifier);
            // Only the first type found is used, even if the file holds several plug-ins.
            if (auto* d = found.getFirst())
            {
                shared->knownPluginList.addType (*d);
                return *d;
            }
        }

        // ADD_FAILURE does not leave the function, so the caller still gets an empty description
        // to load.
        ADD_FAILURE() << c << " is not installed (zam-plugins and x42-plugins are needed)";
        return {};
    }

    /** The RMS of both channels of the last of a run of 1 kHz blocks at amplitude 0.8. */
    float levelAfter (InternalPlugin& master, int blocks)
    {
        juce::AudioBuffer<float> b (2, 441);
        juce::MidiBuffer midi;
        for (int block = 0; block < blocks; ++block)
        {
            // The phase runs on from block to block, so there is no click at the joins. At 44.1
            // kHz a block of 441 frames holds exactly ten periods, which makes its RMS the
            // amplitude divided by the square root of 2.
            for (int k = 0; k < 441; ++k)
                for (int c = 0; c < 2; ++c)
                    b.setSample (c, k, 0.8f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (block * 441 + k) / 44100.0));
            master.processBlock (b, midi);
        }

        // Only the last block counts; the earlier ones give gain ramps time to settle. Forty
        // blocks are 0.4 s.
        return 0.5f * (b.getRMSLevel (0, 0, 441) + b.getRMSLevel (1, 0, 441));
    }

    int indexOf (juce::AudioPluginInstance& p, const juce::String& name)
    {
        const auto& ps = p.getParameters();
        for (int i = 0; i < ps.size(); ++i)
            if (ps[i]->getName (100) == name)
                return i;
        // The test asserts on this before it uses the index.
        return -1;
    }

    class ExternalPlugin : public ::testing::TestWithParam<ExternalCase> {};
}

TEST_P (ExternalPlugin, LoadsProcessesMirrorsAndComesBackFromTheMastersState)
{
    const auto& c = GetParam();

    ChainMaster first;
    prepare (first);
    const auto description = scan (c);
    ASSERT_TRUE (loadInto (first.slot (0), description)) << first.slot (0).getLastLoadError();

    auto* effect = first.chain().getEffect (0);
    auto* plugin = effect->getPlugin();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (effect->getName(), plugin->getName());

    // Every parameter is mirrored; entries past the first ten are numbered from 11.
    const auto& pluginParams = plugin->getParameters();
    ASSERT_GE (effect->getNumParams(), pluginParams.size());
    for (int i = 0; i < pluginParams.size(); ++i)
    {
        auto* entry = effect->getControlParameter (i);
        EXPECT_EQ (entry->getName(), pluginParams[i]->getName (10)) << i;
        // Index 9 has the id plugEffectParam9 and index 10 has plugEffectParam11;
        // plugEffectParam10 is left out.
        EXPECT_EQ (entry->getId().toString(), "plugEffectParam" + juce::String (i < 10 ? i : i + 1));
        EXPECT_FLOAT_EQ (entry->getValue(), pluginParams[i]->getValue()) << i;
    }

    const auto level = indexOf (*plugin, c.parameter);
    ASSERT_GE (level, 0);
    auto* entry = effect->getControlParameter (level);
    EXPECT_EQ (entry->getUnits().trim(), juce::String (c.format) == "VST3" ? "dB" : "");
    // The lower end of the range is the number the plug-in itself prints for the normalised value
    // 0.
    EXPECT_EQ (entry->getMaxRange().start, pluginParams[level]->getText (0.0f, 10).getFloatValue());

    // About 0.283, provided the plug-in passes audio unchanged at its default settings.
    const auto unity = levelAfter (first, 40);
    EXPECT_NEAR (unity, 0.5f * 0.8f / std::sqrt (2.0f), 0.01f);   // the master halves its input

    // The framework parameter drives the plug-in, which changes the level as it says.
    entry->setParamValue (c.decibels);
    ASSERT_TRUE (pumpUntil ([&] { return std::abs (pluginParams[level]->getValue() - entry->getValue()) < 1e-4f; }));
    // For -12 dB the gain is about 0.251, so the level expected is about 0.071.
    const auto expected = unity * juce::Decibels::decibelsToGain (c.decibels);
    EXPECT_NEAR (levelAfter (first, 40), expected, 0.03f * expected);

    // The plug-in's own changes come back to the framework parameter.
    const auto other = level + 1 < pluginParams.size() ? level + 1 : level - 1;
    pluginParams[other]->setValueNotifyingHost (1.0f);
    EXPECT_TRUE (pumpUntil ([&] { return effect->getControlParameter (other)->getValue() == 1.0f; }));
    // Back to the default before the state is taken, so that the second master can be held to the
    // same expected level.
    pluginParams[other]->setValueNotifyingHost (pluginParams[other]->getDefaultValue());
    pumpMessages (50);

    // The master's state brings back the same plug-in with the same settings.
    ChainMaster second;
    prepare (second);
    restoreState (second, stateOf (first));
    // The effect is fetched anew on each try, and its plug-in is not touched until the identifier
    // matches.
    ASSERT_TRUE (pumpUntil ([&] { return second.chain().getEffect (0)->getPluginIdentifier() == description.createIdentifierString(); }, 60000));
    auto* restored = second.chain().getEffect (0);
    ASSERT_TRUE (pumpUntil ([&] { return std::abs (restored->getPlugin()->getParameters()[level]->getValue() - entry->getValue()) < 1e-4f; }, 60000));
    EXPECT_NEAR (restored->getControlParameter (level)->getParamValue(), c.decibels, 0.05f);
    EXPECT_NEAR (levelAfter (second, 40), expected, 0.03f * expected);
}

// The parameter names must equal the plug-in's own in full, since indexOf compares them exactly.
INSTANTIATE_TEST_SUITE_P (DebianPlugins, ExternalPlugin,
                          ::testing::Values (ExternalCase { "VST3", "/usr/lib/vst3/ZamEQ2.vst3", "Master Gain", -12.0f },    // mono, in a stereo chain
                                             ExternalCase { "LV2", "http://gareus.org/oss/lv2/balance", "Trim/Gain [dB]", -6.0f }));

} // namespace externalPluginTest
