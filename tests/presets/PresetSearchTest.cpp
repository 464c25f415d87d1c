// Searching a processor's presets: which entries a text finds, the searcher thread that hands
// its matches to the message thread, and the master's one clean-up of its library entries.

#include "framework/FrameworkTestProcessors.h"
#include "presets/PresetFolders.h"
#include "presets/PresetIndex.h"

#include <gtest/gtest.h>

namespace presetSearchTest
{
using namespace lumenara::test;

namespace
{
    juce::ValueTree entry (const juce::String& name, std::initializer_list<std::pair<const char*, const char*>> properties = {})
    {
        juce::ValueTree e ("Preset");
        e.setProperty ("name", name, nullptr);
        for (auto [key, value] : properties)
            e.setProperty (key, value, nullptr);
        return e;
    }

    juce::ValueTree library()
    {
        juce::ValueTree presets ("presets");
        for (auto e : { entry ("Warm Pad"),
                        entry ("Bass One", { { "tags", "dark PAD" } }),
                        entry ("Lead", { { "comments", "a warm lead" } }),
                        entry ("Keys", { { "group", "x" }, { "title", "Electric Keys" } }),
                        entry ("Strings", { { "preset_name", "strings ensemble" }, { "pack_name", "Orchestra" } }),
                        entry ("Hidden", { { "path", "/pad/warm.fx" }, { "producer", "pad" } }) })
            presets.appendChild (e, nullptr);
        return presets;
    }

    juce::StringArray namesOf (const juce::Array<juce::ValueTree>& found)
    {
        juce::StringArray names;
        for (const auto& f : found)
            names.add (f["name"].toString());
        return names;
    }
}

TEST (PresetSearch, TheSevenKeysAreSearchedForAnyWordIgnoringCase)
{
    const auto index = PresetIndex::build (library());

    const std::pair<const char*, juce::StringArray> cases[] = {
        { "pad", { "Warm Pad", "Bass One" } },                        // "name" and "tags"; not "path" or "producer"
        { "warm pad", { "Warm Pad", "Bass One", "Lead" } },           // any word, each entry once
        { "\"warm lead\"", { "Lead" } },                              // quoted: one word
        { "\"warm pad\" keys", { "Warm Pad", "Keys" } },
        { "ELECTRIC", { "Keys" } },                                   // "title"
        { "ensemble", { "Strings" } },                                // "preset_name"
        { "orchestra", { "Strings" } },                               // "pack_name"
        { "pad ", { "Warm Pad", "Bass One" } },                       // a trailing blank adds no empty word
        { "", {} },
        { "   ", {} },
        { "\"\"", {} },
        { "nothing", {} },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (namesOf (index->search (text)), expected) << text;
}

TEST (PresetSearch, TheIndexIsACopy)
{
    auto presets = library();
    const auto index = PresetIndex::build (presets);

    presets.getChild (0).setProperty ("name", "Changed", nullptr);
    presets.removeAllChildren (nullptr);

    EXPECT_EQ (namesOf (index->search ("warm")), juce::StringArray ({ "Warm Pad", "Lead" }));
}

TEST (PresetSearch, TheSearcherAppendsCopiesOnTheMessageThread)
{
    ScaleProcessor p;
    p.setPresetsTree (library());
    EXPECT_EQ (p.presetNames.size(), 6);

    juce::ValueTree results ("results");
    const auto before = p.getPresetSearcher().getCompletedSearches();
    p.getPresetsMatching ("pad", results);
    ASSERT_TRUE (pumpUntil ([&] { return p.getPresetSearcher().getCompletedSearches() > before; }, 5000));

    EXPECT_EQ (results.getNumChildren(), 2);
    EXPECT_EQ (results.getChild (0)["name"].toString(), "Warm Pad");

    // Copies: changing a result leaves the library as it was.
    results.getChild (0).setProperty ("name", "Changed", nullptr);
    EXPECT_EQ (p.presetsTree.getChild (0)["name"].toString(), "Warm Pad");

    // A later search replaces a running one; both append to their own results.
    juce::ValueTree second ("results");
    p.getPresetsMatching ("keys", second);
    ASSERT_TRUE (pumpUntil ([&] { return second.getNumChildren() == 1; }, 5000));
}

TEST (PresetSearch, TheMastersDeepRefreshCleansTheLibraryButNeverItsFiles)
{
    PresetFolders::getUserPresets().deleteRecursively();
    const auto file = PresetFolders::getUserPresets().getChildFile ("Scaler/Warm/Pad.fx");
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("<Preset name=\"Pad\" tags=\"from the file\"><asset id=\"3\"/></Preset>");

    ScaleProcessor p;
    juce::ValueTree presets ("presets");
    for (auto [name, pack, path] : { std::tuple { "Pad", "Warm", "" }, std::tuple { "Pad", "Warm", "/later" },
                                     std::tuple { "Lost", "Warm", "" }, std::tuple { "Old", "Scaler", "" } })
    {
        auto e = entry (name, { { "pack", pack } });
        if (juce::String (path).isNotEmpty())
            e.setProperty ("path", path, nullptr);
        if (juce::String (name) == "Old")
            e.setProperty ("id", 9, nullptr);
        presets.appendChild (e, nullptr);
    }
    p.setPresetsTree (presets);

    // Until it is the master it does not refresh; its searcher, which then looks only now and
    // then, still finds out in time once it is.
    pumpMessages (1000);
    EXPECT_FALSE (p.getPresetSearcher().hasDeepRefreshed());

    p.setAsMasterProcessor (true);
    ASSERT_TRUE (pumpUntil ([&] { return p.getPresetSearcher().hasDeepRefreshed() && ! p.getPresetSearcher().isThreadRunning(); }, 10000));
    pumpMessages (200);

    // One "Pad" of "Warm" is left (the later one), filled from its file; the entry that points
    // nowhere and the one filed under the plug-in's own name are gone. The file stays.
    juce::StringArray names;
    for (const auto& e : p.presetsTree)
        names.add (e["name"].toString());
    EXPECT_EQ (names, juce::StringArray ({ "Pad" }));
    EXPECT_EQ (p.presetsTree.getChild (0)["tags"].toString(), "from the file");
    EXPECT_EQ ((int) p.presetsTree.getChild (0).getChildWithName ("asset")["id"], 3);
    EXPECT_TRUE (file.existsAsFile());
}

} // namespace presetSearchTest
