// The library tree in a real window, driven by mouse events through the window: the rows' own
// marks open and close branches, and the tree rebuilding itself under the mouse (a library
// change, a reply) keeps the rows that stay and never lets a dropped row hear the mouse.

#include "LibraryTestSupport.h"

#include "framework/FrameworkTestProcessors.h"
#include "library/CustomTreeComponent.h"
#include "library/LibraryView.h"
#include "support/PeerInput.h"
#include "support/StandinServer.h"

#include <malloc.h>

namespace libraryTreeWindowTest
{
using namespace lumenara::test;

namespace
{
    juce::ValueTree sample (const juce::String& artist, const juce::String& title)
    {
        return juce::ValueTree ("Sample", { { "artist", artist }, { "title", title } });
    }

    struct LibraryTreeWindow : ::testing::Test
    {
        LibraryTreeWindow()
        {
            pumpUntil ([this] { return library.isCatalogueLoaded(); }, 10000);
            clearLists();
        }

        ~LibraryTreeWindow() override
        {
            if (view != nullptr)
                view->removeFromDesktop();
            view.reset();
            clearLists();
        }

        void clearLists()
        {
            const juce::ScopedLock sl (library.getLock());
            library.getSamples().removeAllChildren (nullptr);
            library.getTracks().removeAllChildren (nullptr);
            shared->knownPluginList.clear();
        }

        void addSamples (std::initializer_list<juce::ValueTree> entries)
        {
            const juce::ScopedLock sl (library.getLock());
            for (const auto& e : entries)
                library.getSamples().appendChild (e, nullptr);
        }

        void removeSamplesOf (const juce::String& artist)
        {
            const juce::ScopedLock sl (library.getLock());
            auto samples = library.getSamples();
            for (int i = samples.getNumChildren(); --i >= 0;)
                if (samples.getChild (i)["artist"].toString() == artist)
                    samples.removeChild (i, nullptr);
        }

        void show (InternalPlugin* processor)
        {
            view = std::make_unique<LibraryView> (processor);
            view->setBounds (40, 40, 320, 420);
            view->addToDesktop (0);
            view->setVisible (true);
            ASSERT_TRUE (pumpUntil ([this] { return view->isShowing() && row ("Samples") != nullptr; }, 10000));
        }

        /** The row on screen that shows the label, or null. */
        CustomTreeComponent* row (const juce::String& label) const
        {
            CustomTreeComponent* found = nullptr;
            std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
            {
                if (auto* r = dynamic_cast<CustomTreeComponent*> (&c); r != nullptr && r->isShowing() && r->getLabel() == label)
                    found = r;
                for (auto* child : c.getChildren())
                    visit (*child);
            };
            visit (*view);
            return found;
        }

        static juce::Point<float> markOf (const CustomTreeComponent& r)
        {
            return { (float) CustomTreeComponent::disclosureWidth / 2.0f, (float) r.getHeight() / 2.0f };
        }

        /** Presses a row's open/close mark and waits until the tree has laid out again. */
        void pressMark (const juce::String& label)
        {
            auto* r = row (label);
            ASSERT_NE (r, nullptr) << label;
            PeerInput (*r).click (markOf (*r));
            pumpMessages (30);
        }

        /** Moves the mouse over every row's mark and middle, as a hand wandering over the tree. */
        void wanderOverTheRows()
        {
            PeerInput input (*view);
            for (int y = 2; y < 200; y += 5)
                for (const auto x : { 2.0f, 6.0f, 18.0f, 40.0f })
                    input.move ({ x, (float) y });
        }

        juce::SharedResourcePointer<MySharedData> shared;
        LibraryManager& library = shared->getLibrary();
        std::unique_ptr<LibraryView> view;
    };
}

TEST_F (LibraryTreeWindow, TheMarksOpenAndCloseBranchesAndAPressBesideThemPlaysNothing)
{
    addSamples ({ sample ("Kit", "Kick"), sample ("Kit", "Snare"), sample ("Other", "Bell") });
    show (nullptr);

    EXPECT_EQ (row ("Kit"), nullptr);
    pressMark ("Samples");
    ASSERT_NE (row ("Kit"), nullptr);
    EXPECT_NE (row ("Other"), nullptr);

    pressMark ("Kit");
    EXPECT_NE (row ("Kick"), nullptr);
    EXPECT_NE (row ("Snare"), nullptr);

    // A leaf's mark space does nothing; a press on the row itself opens nothing either.
    auto* kick = row ("Kick");
    PeerInput (*kick).click (markOf (*kick));
    auto* other = row ("Other");
    PeerInput (*other).click ({ 60.0f, 10.0f });
    pumpMessages (30);
    EXPECT_EQ (row ("Bell"), nullptr);

    pressMark ("Samples");
    EXPECT_EQ (row ("Kit"), nullptr);
    EXPECT_EQ (row ("Kick"), nullptr);
}

TEST_F (LibraryTreeWindow, RebuildsUnderTheMouseKeepTheRowsThatStayAndDropTheRestSafely)
{
    // Freed memory is filled with a pattern meanwhile: whatever still touched a dropped row
    // would fail at once instead of reading what happens to be left where the row was.
    mallopt (M_PERTURB, 0xa5);
    const juce::ScopeGuard perturbOff { [] { mallopt (M_PERTURB, 0); } };

    addSamples ({ sample ("Kit", "Kick"), sample ("Kit", "Snare"), sample ("Other", "Bell") });
    show (nullptr);
    pressMark ("Samples");
    pressMark ("Kit");
    pressMark ("Other");

    const juce::Component::SafePointer<CustomTreeComponent> kit (row ("Kit")), bell (row ("Bell")), samples (row ("Samples"));
    ASSERT_NE (kit.getComponent(), nullptr);

    // The mouse rests on the mark of a branch that the next rebuild drops.
    PeerInput (*kit).move (markOf (*kit));
    removeSamplesOf ("Kit");
    ASSERT_TRUE (pumpUntil ([&] { return kit == nullptr; }, 5000)) << "the library's change rebuilds the tree";
    pumpMessages (30);

    EXPECT_EQ (row ("Kick"), nullptr);
    EXPECT_EQ (bell.getComponent(), row ("Bell")) << "a row whose item stays is the same row";
    EXPECT_EQ (samples.getComponent(), row ("Samples"));
    wanderOverTheRows();

    // A rebuild after every move, as replies arriving while the mouse wanders: branches come and
    // go under it, and the rows that stay keep their place and openness.
    for (int i = 0; i < 12; ++i)
    {
        if (i % 2 == 0)
            addSamples ({ sample ("Kit", "Kick " + juce::String (i)) });
        else
            removeSamplesOf ("Kit");

        pumpMessages (10);
        if (auto* r = row ("Kit"))
        {
            PeerInput (*r).move (markOf (*r));
            pressMark ("Kit");
        }
        wanderOverTheRows();
    }

    EXPECT_EQ (bell.getComponent(), row ("Bell"));
    EXPECT_NE (row ("Bell"), nullptr) << "the open branch stayed open";
}

TEST_F (LibraryTreeWindow, PackAndPresetRowsAskTheServiceNothingAndAClipIsAskedAboutOnce)
{
    StandinServer standin;
    ASSERT_TRUE (standin.isRunning()) << "python3 and tools/service-standin/standin.py are needed";

    // Presets in packs that the service numbers: a pack's or a preset's id is no clip's.
    ScaleProcessor processor ("Lumenara Synth");
    for (auto [id, name] : { std::pair (101, "Night Pack"), std::pair (102, "Day Pack") })
        library.updatePackMeta (processor.getName(), juce::ValueTree ("response", { { "id", id }, { "name", name } }));
    for (auto [name, pack, id] : { std::tuple ("Standin Preset 03", "Night Pack", 3), std::tuple ("Standin Preset 14", "Day Pack", 14) })
        processor.presetsTree.appendChild (juce::ValueTree ("preset", { { "name", name }, { "preset_name", name },
                                                                         { "pack", pack }, { "id", id } }), nullptr);
    addSamples ({ sample ("Kit", "Kick") });
    show (&processor);

    pressMark ("Presets");
    for (auto* pack : { "Night Pack", "Day Pack" })
        pressMark (pack);
    ASSERT_NE (row ("Standin Preset 03"), nullptr);

    // A few seconds with the tree open, replies arriving and the rows repainting.
    for (int i = 0; i < 20; ++i)
    {
        wanderOverTheRows();
        view->repaint();
        pumpMessages (100);
    }
    EXPECT_EQ (standin.requestsTo ("clip/get_audio_info/").size(), 0);

    // A store clip the library does not know is asked about once however often it is painted,
    // and once its answer is merged the library knows it.
    EXPECT_FALSE (library.getAsset (1003).isValid());
    for (int i = 0; i < 10; ++i)
    {
        library.getAsset (1003);
        pumpMessages (50);
    }
    ASSERT_TRUE (pumpUntil ([&] { return library.getAsset (1003).isValid(); }, 10000));
    EXPECT_EQ (library.getAsset (1003)["title"].toString(), "Loop 03");

    // A clip the service does not know is not asked about again at the next paints either.
    for (int i = 0; i < 10; ++i)
    {
        library.getAsset (424242);
        pumpMessages (50);
    }
    const auto asked = [&] (int id)
    {
        int n = 0;
        for (const auto& r : standin.requestsTo ("clip/get_audio_info/"))
            n += StandinServer::fieldsOf (r)["id"] == juce::String (id) ? 1 : 0;
        return n;
    };
    EXPECT_EQ (asked (1003), 1);
    EXPECT_EQ (asked (424242), 1);
}

} // namespace libraryTreeWindowTest
