#include "ChainTestSupport.h"

#include "framework/NativeEffectLookup.h"
#include "framework/NativePlugins.h"
#include "framework/VQ_PluginFormatManager.h"

namespace internalPluginFactoryTest
{
using namespace lumenara::test;

TEST (InternalPluginFactory, BuildsKnownTypesWithRegisteredParameters)
{
    auto gain = InternalPlugin::CreatePluginInstance (GAIN_TYPE);
    ASSERT_NE (dynamic_cast<GainProcessor*> (gain.get()), nullptr);
    EXPECT_EQ (gain->getParameters().size(), 1);
    EXPECT_EQ (gain->getParameters()[0], gain->getControlParameter (0));

    auto limiter = InternalPlugin::CreatePluginInstance (LIMITER_TYPE);
    ASSERT_NE (limiter, nullptr);
    EXPECT_EQ (limiter->getName(), "Limiter");
    EXPECT_EQ (limiter->getParameters().size(), 4);

    for (auto type : { 0, -1, 7, 9, 13, 53, 55, 1000 })
    {
        EXPECT_EQ (InternalPlugin::CreatePluginInstance (type), nullptr) << type;
        EXPECT_TRUE (InternalPlugin::getTypeName (type).isEmpty()) << type;
    }

    // The names the factory gives without building are the ones its processors report.
    for (const auto type : InternalPlugin::getBuildableTypes())
        EXPECT_EQ (InternalPlugin::getTypeName (type), InternalPlugin::CreatePluginInstance (type)->getName()) << type;
}

TEST (InternalPluginFactory, EveryBuiltNativeEffectIsFoundAgainByWhatItReports)
{
    // A slot names its effect by the processor's own description; each must lead back to the
    // list entry of the type it was built from, or scenes with it could not be restored.
    juce::SharedResourcePointer<MySharedData> shared;
    int built = 0;
    for (auto& [name, type] : NativePlugins::getEntries())
    {
        auto processor = InternalPlugin::CreatePluginInstance (type);
        if (processor == nullptr)
            continue;

        ++built;
        juce::PluginDescription reported;
        processor->fillInPluginDescription (reported);

        auto entry = NativeEffectLookup::findEntry (shared->knownPluginList, reported.name, reported.uniqueId);
        ASSERT_NE (entry, nullptr) << name;
        EXPECT_EQ (entry->uniqueId, type) << name;
        EXPECT_EQ (entry->name, name);

        // The slot menu's entry and the effect's window carry one name.
        EXPECT_EQ (reported.name, name);
    }
    EXPECT_GE (built, 2);
}

TEST (InternalPluginFactory, OlderIdentifiersOfRenamedNativesStillResolve)
{
    juce::SharedResourcePointer<MySharedData> shared;
    auto& list = shared->knownPluginList;
    auto identifierOf = [] (const juce::String& name, int id) { return NativePlugins::describe (name, id).createIdentifierString(); };

    const struct { juce::String identifier; int expectedType; } cases[] = {
        { identifierOf ("Gain", GAIN_TYPE), GAIN_TYPE },
        { identifierOf ("Multi Band EQ", MULTIBAND_EQ_TYPE), MULTIBAND_EQ_TYPE },  // an older name
        { identifierOf ("Wispcatch", CONVOLUTION_TYPE), WISPCATCH_TYPE },          // the processor's own id
        { identifierOf ("Ruveziriz 5", OVERDRIVE_TYPE), OVERDRIVE_TYPE },
        { identifierOf ("Not An Effect", 77), 0 },
        { "custom-", 0 },
        { "VST3-Missing-1a2b-3c4d", 0 },
        { {}, 0 },
    };

    for (auto& c : cases)
    {
        auto found = NativeEffectLookup::findByIdentifier (list, c.identifier);
        EXPECT_EQ (found != nullptr ? found->uniqueId : 0, c.expectedType) << c.identifier;
    }
}

TEST (InternalPluginFactory, NativeListHasOneEntryPerEffectInOrder)
{
    // A list stored by an older version holds a native entry under a name since changed.
    juce::KnownPluginList list;
    list.addType (NativePlugins::describe ("Multi Band EQ", MULTIBAND_EQ_TYPE));
    AddNativePlugs (&list);
    AddNativePlugs (&list);

    const auto& entries = NativePlugins::getEntries();
    const auto types = list.getTypes();
    ASSERT_EQ (types.size(), 21);
    ASSERT_EQ ((int) entries.size(), 21);

    // Each new entry goes to the front of the list: the first of the order ends up last.
    for (int i = 0; i < 21; ++i)
    {
        const auto& d = types.getReference (20 - i);
        EXPECT_EQ (d.name, entries[(size_t) i].first);
        EXPECT_EQ (d.uniqueId, entries[(size_t) i].second);
        EXPECT_EQ (d.pluginFormatName, "custom");
        EXPECT_EQ (d.category, "Native");
        EXPECT_EQ (d.numInputChannels, 2);
        EXPECT_EQ (d.numOutputChannels, 2);
    }
}

TEST (VQ_PluginFormatManager, HostsVst3ThenLv2AndRefusesNatives)
{
    VQ_PluginFormatManager formats;
    ASSERT_EQ (formats.getNumFormats(), 2);
    EXPECT_EQ (formats.getFormat (0)->getName(), "VST3");
    EXPECT_EQ (formats.getFormat (1)->getName(), "LV2");

    juce::String error;
    EXPECT_EQ (formats.createPluginInstance (nativeEntry (GAIN_TYPE), error), nullptr);
    EXPECT_TRUE (error.isNotEmpty());
}

} // namespace internalPluginFactoryTest
