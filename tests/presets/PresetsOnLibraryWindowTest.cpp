// One running processor with its views on screen (the preset box, the library tree and the
// browser's search view), against the service stand-in over real HTTP: a preset saved, a pack
// downloaded, a preset bought and a clip bought each reach every view through the content
// library's change messages, without anything being rebuilt by hand.

#include "framework/FrameworkTestProcessors.h"
#include "framework/globals.h"
#include "library/LibraryManager.h"
#include "library/views/LibraryView.h"
#include "presets/PresetFolders.h"
#include "presets/views/PresetsComboBox.h"
#include "presets/views/SearchLayout.h"
#include "support/StandinServer.h"

#include <gtest/gtest.h>

namespace presetsOnLibraryWindowTest
{
using namespace lumenara::test;

namespace
{
    const juce::String product ("Lumenara Synth");
    constexpr int fourPack = 103;

    /** Whether the box's menu lists the name in the sub-menu of that pack. */
    bool boxLists (const juce::PopupMenu& menu, const juce::String& pack, const juce::String& name)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (const auto& item = it.getItem(); item.subMenu != nullptr && item.text == pack)
                for (juce::PopupMenu::MenuItemIterator sub (*item.subMenu); sub.next();)
                    if (sub.getItem().text == name)
                        return true;
        return false;
    }

    /** The node of the tree's category ("Presets", "Samples") in the view as it is now. */
    juce::ValueTree categoryOf (LibraryView& view, const juce::String& category)
    {
        if (auto* root = view.getRootItem())
            for (int i = 0; i < root->getNumSubItems(); ++i)
                if (auto* item = dynamic_cast<LibraryView::LibraryTreeItem*> (root->getSubItem (i)))
                    if (item->getNode().getType().toString() == category)
                        return item->getNode();
        return {};
    }

    /** The tree's entry of that key and value below a category's group of that name. */
    juce::ValueTree treeEntry (LibraryView& view, const juce::String& category, const juce::String& group,
                               const juce::Identifier& key, const juce::var& value)
    {
        for (const auto& g : categoryOf (view, category))
            if (group.isEmpty() || g["name"].toString() == group)
                if (auto e = g.getChildWithProperty (key, value); e.isValid())
                    return e;
        return {};
    }

    juce::ValueTree browserItem (SearchLayout& browser, const juce::String& name)
    {
        const auto all = browser.getResults().getChildWithName ("packs").getChildWithProperty ("name", "All");
        for (const auto& item : all.getChildWithName ("presets"))
            if (item["name"].toString().equalsIgnoreCase (name))
                return item;
        return {};
    }

    /** The three views of one processor in one window on screen. */
    struct Views : juce::Component
    {
        explicit Views (InternalPlugin& p) : box (&p), tree (&p), browser (&p)
        {
            for (auto* c : std::initializer_list<juce::Component*> { &box, &tree, &browser })
                addAndMakeVisible (c);
            setSize (700, 500);
        }

        void resized() override
        {
            box.setBounds (0, 0, 200, 24);
            tree.setBounds (0, 30, 250, 470);
            browser.setBounds (260, 0, 440, 500);
        }

        PresetsComboBox box;
        LibraryView tree;
        SearchLayout browser;
    };

    struct Window : juce::DocumentWindow
    {
        explicit Window (InternalPlugin& p) : juce::DocumentWindow ("Presets", juce::Colours::black, 0)
        {
            setContentOwned (new Views (p), true);
            setVisible (true);
        }

        Views& views() { return *dynamic_cast<Views*> (getContentComponent()); }
    };
}

TEST (PresetsOnLibrary, SavedDownloadedAndBoughtPresetsAndABoughtClipReachEveryViewWithoutARestart)
{
    StandinServer standin;
    ASSERT_TRUE (standin.isRunning()) << "python3 and tools/service-standin/standin.py are needed";
    PresetFolders::getUserPresets().deleteRecursively();

    ScaleProcessor p (product);
    auto& library = p.sharedData->getLibrary();
    p.sharedData->getUserData().setProperty ("id", 7, nullptr).setProperty ("email", "ann@example.org", nullptr)
                               .setProperty ("balance", 20.0f, nullptr);

    Window window (p);
    auto& views = window.views();
    ASSERT_TRUE (views.tree.isShowing());

    // Saved: filed in "User", and every view lists it.
    ASSERT_TRUE (p.saveCurrentPresetAs ("Night Sky").wasOk());
    EXPECT_TRUE (pumpUntil ([&]
    {
        return boxLists (views.box.getMenu(), "User", "Night Sky")
            && treeEntry (views.tree, "Presets", "User", "name", "Night Sky").isValid()
            && browserItem (views.browser, "Night Sky").isValid();
    }, 20000)) << "box " << boxLists (views.box.getMenu(), "User", "Night Sky")
               << " tree " << treeEntry (views.tree, "Presets", "User", "name", "Night Sky").isValid()
               << " browser " << browserItem (views.browser, "Night Sky").isValid();

    // A whole pack from the store: the library's downloader fetches it, and what it fetched
    // reaches the processor's list and every view.
    library.getServiceClient().getPresetPackInfo (fourPack);
    ASSERT_TRUE (pumpUntil ([&] { return library.getPackMeta (product, fourPack).getChildWithName ("presets").getNumChildren() == 4; }, 30000));
    library.downloadPack (product, fourPack);
    EXPECT_TRUE (pumpUntil ([&]
    {
        for (auto name : { "Four Preset 1", "Four Preset 2", "Four Preset 3" })
            if (! boxLists (views.box.getMenu(), "Four Pack", name)
                || ! treeEntry (views.tree, "Presets", "Four Pack", "name", name).isValid()
                || ! browserItem (views.browser, name).isValid())
                return false;
        return ! library.isDownloadingPack (fourPack);
    }, 60000)) << "box " << boxLists (views.box.getMenu(), "Four Pack", "Four Preset 1")
               << " tree " << treeEntry (views.tree, "Presets", "Four Pack", "name", "Four Preset 1").isValid()
               << " browser " << browserItem (views.browser, "Four Preset 1").isValid();
    EXPECT_TRUE (p.presetNames.contains ("Four Preset 3"));

    // A store preset not on disk is loaded: its download arrives in its pack.
    p.loadPreset ("Standin Preset 03", false);
    ASSERT_TRUE (pumpUntil ([&] { return p.getCurrentPresetName() == "Standin Preset 03" && ! p.isLoading(); }, 30000))
        << p.apiAdaptor.getLastError();

    // A clip bought: the preset's asset, described by the service, then bought on the
    // library's client (as the audio card buys): the library's clip is owned, the tree shows
    // it so, and the processor's preset owns its asset.
    constexpr int clipId = 1003;
    p.apiAdaptor.getClipInfo (clipId, true, false);
    p.addAssetMetaData (p.apiAdaptor.getLastTree(), true);
    ASSERT_EQ (p.getAssetId(), clipId);
    EXPECT_FALSE (p.isAssetOwned());

    library.getServiceClient().purchaseAudioClip (clipId);
    EXPECT_TRUE (pumpUntil ([&]
    {
        return (bool) treeEntry (views.tree, "Samples", {}, "id", clipId)["owned"] && p.isAssetOwned();
    }, 20000)) << treeEntry (views.tree, "Samples", {}, "id", clipId).toXmlString();
    EXPECT_TRUE ((bool) p.getAssetMetaData()["owned"]);

    // A preset bought with the user's credit is shown as owned.
    ASSERT_TRUE (p.purchaseCurrentPreset());
    EXPECT_TRUE (pumpUntil ([&]
    {
        return boxLists (views.box.getMenu(), "Night Pack", "Standin Preset 03")
            && (bool) treeEntry (views.tree, "Presets", "Night Pack", "name", "Standin Preset 03")["owned"]
            && (bool) browserItem (views.browser, "Standin Preset 03")["owned"];
    }, 20000)) << "tree " << treeEntry (views.tree, "Presets", "Night Pack", "name", "Standin Preset 03").toXmlString()
               << " browser " << browserItem (views.browser, "Standin Preset 03").toXmlString();
    EXPECT_EQ (standin.requestsTo ("presets/purchase/").size(), 1);

    p.sharedData->getUserData().removeAllProperties (nullptr);
}

} // namespace presetsOnLibraryWindowTest
