// The search view's offline notice: it shows while the service cannot be reached and goes
// once a request reaches it again; and the user cards of the properties box and save panel.

#include "framework/FrameworkTestProcessors.h"
#include "presets/views/PresetSavePanel.h"
#include "presets/views/PropertiesBox.h"
#include "library/LibraryManager.h"
#include "presets/views/SearchLayout.h"
#include "support/MessagePump.h"
#include "support/StandinServer.h"

#include <gtest/gtest.h>

namespace offlineBoxTest
{
using namespace lumenara::test;

namespace
{
    /** How many pixels the view paints over its children (the notice and nothing else). */
    int noticePixels (SearchLayout& view)
    {
        juce::Image overlay (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
        {
            juce::Graphics g (overlay);
            view.paintOverChildren (g);
        }
        int n = 0;
        for (int x = 0; x < overlay.getWidth(); ++x)
            for (int y = 0; y < overlay.getHeight(); ++y)
                n += overlay.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        return n;
    }

    void useAddress (const juce::String& base)
    {
        ::setenv ("LUMENARA_SERVICE_URL", base.toRawUTF8(), 1);
    }
}

TEST (OfflineBox, ShowsWhileTheServiceIsUnreachableAndGoesWhenItAnswers)
{
    StandinServer standin;
    ASSERT_TRUE (standin.isRunning());
    juce::SharedResourcePointer<MySharedData> shared;
    ScaleProcessor p ("Lumenara Synth");
    SearchLayout view (&p);
    view.setSize (400, 300);
    auto& client = shared->getLibrary().getServiceClient();

    ASSERT_TRUE (pumpUntil ([&] { return ! client.isBusy(); }, 10000));
    EXPECT_TRUE (shared->isOnline());
    EXPECT_FALSE (view.showsOfflineBox());
    EXPECT_EQ (noticePixels (view), 0);

    // Nobody listening: the search fails and the notice appears.
    useAddress ("http://127.0.0.1:" + juce::String (StandinServer::closedPort()) + "/");
    view.getSearchBox().setText ("pad", juce::sendNotificationSync);
    ASSERT_TRUE (pumpUntil ([&] { return ! shared->isOnline() && ! client.isBusy(); }, 10000));
    EXPECT_TRUE (view.showsOfflineBox());
    EXPECT_GE (noticePixels (view), 120 * 40 - 40);   // the rounded box, centred

    // The service answers again (even a refusal is an answer): the notice goes.
    useAddress (standin.getBase());
    standin.misbehave ("presets/get_presets/", "status", 1, [] { juce::StringPairArray s; s.set ("status", "500"); return s; }());
    view.getSearchBox().setText ("lead", juce::sendNotificationSync);
    ASSERT_TRUE (pumpUntil ([&] { return shared->isOnline() && ! client.isBusy(); }, 10000));
    EXPECT_FALSE (view.showsOfflineBox());
    EXPECT_EQ (noticePixels (view), 0);
}

TEST (UserCards, ThePropertiesBoxAndTheSavePanelShowTheirUsers)
{
    StandinServer standin;
    ASSERT_TRUE (standin.isRunning());
    juce::SharedResourcePointer<MySharedData> shared;
    API_Adaptor::setUserData (shared->getUserData());
    shared->logout();

    // The properties box asks the service for the user its item names.
    juce::ValueTree item ("preset");
    item.setProperty ("name", "Pad", nullptr);
    item.setProperty ("id", 7, nullptr);
    PropertiesBox box (item);
    box.setSize (300, 300);
    EXPECT_TRUE (box.getUserBox().isVisible());
    EXPECT_EQ (box.getUserBox().getBounds(), juce::Rectangle<int> (4, 220, 292, 72));
    ASSERT_TRUE (pumpUntil ([&] { return box.getUserBox().getNameEditor().getText() == "Ann Example"; }, 10000));

    // The save panel shows the signed-in user's own card, which may be edited.
    juce::ValueTree account ("r");
    account.setProperty ("id", 7, nullptr);
    account.setProperty ("email", "ann@example.org", nullptr);
    account.setProperty ("name", "Ann Example", nullptr);
    shared->update_VQ_UserData (account);

    ScaleProcessor p ("Lumenara Synth");
    PresetSavePanel panel (&p);
    EXPECT_EQ (panel.getUserBox().getBounds(), juce::Rectangle<int> (4, panel.getHeight() - 104, panel.getWidth() - 8, 100));
    EXPECT_EQ (panel.getUserBox().getNameEditor().getText(), "Ann Example");
    EXPECT_TRUE (panel.getUserBox().isEditable());
    shared->logout();
}
}
