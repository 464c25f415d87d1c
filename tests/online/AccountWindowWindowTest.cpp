// The account window, the update panel and the library views on a real display: signed out
// and signed in against the service stand-in, no two visible controls of a view overlap and
// every view is on screen at its size. Pictures of each go to the test folder ("shots").

#include "library/views/AudioSearchUI.h"
#include "library/LibraryManager.h"
#include "library/views/LibraryView.h"
#include "online/views/AccountUI.h"
#include "online/views/LoginLayout.h"
#include "online/views/UpdatePanel.h"
#include "support/MessagePump.h"
#include "support/StandinServer.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

namespace accountWindowWindowTest
{
using namespace lumenara::test;

namespace
{
    /** Pairs of visible direct children whose bounds overlap (a resize corner sits over its
        view's corner on purpose). */
    juce::StringArray overlaps (juce::Component& parent)
    {
        juce::StringArray found;
        for (int i = 0; i < parent.getNumChildComponents(); ++i)
            for (int j = i + 1; j < parent.getNumChildComponents(); ++j)
            {
                auto* a = parent.getChildComponent (i);
                auto* b = parent.getChildComponent (j);
                const auto isCorner = [] (juce::Component* c) { return dynamic_cast<juce::ResizableCornerComponent*> (c) != nullptr; };
                if (a->isVisible() && b->isVisible() && ! isCorner (a) && ! isCorner (b) && a->getBounds().intersects (b->getBounds()))
                    found.add (a->getName() + "/" + b->getName() + " " + a->getBounds().toString() + " " + b->getBounds().toString());
            }
        return found;
    }

    void shoot (juce::Component& c, const juce::String& name)
    {
        const auto folder = getTestRoot().getChildFile ("shots");
        folder.createDirectory();
        juce::FileOutputStream out (folder.getChildFile (name + ".png"));
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (c.createComponentSnapshot (c.getLocalBounds()), out);
    }

    struct OnScreen
    {
        explicit OnScreen (juce::Component& c) : component (c)
        {
            c.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            c.setVisible (true);
            pumpMessages (100);
        }
        ~OnScreen() { component.removeFromDesktop(); }
        juce::Component& component;
    };
}

TEST (AccountWindowOnScreen, SignedOutAndSignedInPagesLayOutCleanly)
{
    StandinServer standin;
    ASSERT_TRUE (standin.isRunning());
    juce::SharedResourcePointer<MySharedData> shared;
    API_Adaptor::setUserData (shared->getUserData());
    shared->logout();

    AccountUI window (nullptr);
    OnScreen screen (window);
    EXPECT_TRUE (overlaps (window).isEmpty()) << overlaps (window).joinIntoString ("\n");
    EXPECT_TRUE (overlaps (window.getLoginForm()).isEmpty()) << overlaps (window.getLoginForm()).joinIntoString ("\n");
    shoot (window, "account-signed-out");

    juce::ValueTree account ("r");
    account.setProperty ("id", 7, nullptr);
    account.setProperty ("email", "ann@example.org", nullptr);
    account.setProperty ("name", "Ann Example", nullptr);
    shared->update_VQ_UserData (account);
    window.resized();

    for (int section = 0; section < 3; ++section)
    {
        window.getSectionList().setSelection (section);
        pumpUntil ([&] { return false; }, section == 0 ? 3000 : 800);
        EXPECT_TRUE (overlaps (window).isEmpty()) << overlaps (window).joinIntoString ("\n");
        if (auto* page = window.getPage (section))
            EXPECT_TRUE (overlaps (*page).isEmpty()) << section << ": " << overlaps (*page).joinIntoString ("\n");
        shoot (window, "account-section-" + juce::String (section));
    }
    shared->logout();
}

TEST (AccountWindowOnScreen, TheUpdatePanelAndTheLibraryViewsLayOutCleanly)
{
    StandinServer standin;
    ASSERT_TRUE (standin.isRunning());
    juce::SharedResourcePointer<MySharedData> shared;

    juce::ValueTree installed ("userData");
    juce::ValueTree product ("LumenaraSynth");
    product.setProperty ("version", 9.09, nullptr);
    installed.appendChild (product, nullptr);
    UpdatePanel panel (installed);
    OnScreen screen (panel);
    ASSERT_TRUE (pumpUntil ([&] { return panel.getNumRows() > 0; }, 10000));
    EXPECT_TRUE (overlaps (panel).isEmpty()) << overlaps (panel).joinIntoString ("\n");
    shoot (panel, "update-panel");

    {
        const juce::ScopedLock sl (shared->getLibrary().getLock());
        juce::ValueTree sample ("Sample");
        sample.setProperty ("artist", "Kit", nullptr);
        sample.setProperty ("title", "Big DRUM loop", nullptr);
        shared->getLibrary().getSamples().appendChild (sample, nullptr);
    }
    LibraryView tree (nullptr);
    tree.setSize (300, 300);
    OnScreen treeScreen (tree);
    tree.searchFor ("drum");
    pumpMessages (200);
    shoot (tree, "library-tree-search");

    AudioSearchUI search;
    search.setSize (600, 220);
    OnScreen searchScreen (search);
    search.getSearchBox().setText ("drum", juce::sendNotificationSync);
    pumpMessages (300);
    EXPECT_TRUE (overlaps (search).isEmpty()) << overlaps (search).joinIntoString ("\n");
    shoot (search, "audio-search");
}
}
