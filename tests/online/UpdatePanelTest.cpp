// The update panel against the service stand-in: the rows it offers for installed, older and
// missing products, the installers it clears, and what a click opens.

#include "online/views/UpdatePanel.h"
#include "online/WebBrowser.h"
#include "support/MessagePump.h"
#include "support/StandinServer.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

namespace updatePanelTest
{
using namespace lumenara::test;

namespace
{
    // The child's type is the product's name without the space, and its version is a number. A
    // "userData" tree without this child stands for a product that is not installed.
    juce::ValueTree installedAt (double version)
    {
        juce::ValueTree user ("userData");
        juce::ValueTree product ("LumenaraSynth");
        product.setProperty ("version", version, nullptr);
        user.appendChild (product, nullptr);
        return user;
    }

    juce::File installer (const juce::String& name, double daysOld)
    {
        const auto file = UpdatePanel::getUpdatesFolder().getChildFile (name);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("installer");
        // Set after the text is written, because writing would bring the time back to now.
        file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::days (daysOld));
        return file;
    }

    // Runs the painting code into an image, so no window has to be on screen.
    void paintOnce (UpdatePanel& panel)
    {
        juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
        juce::Graphics g (image);
        panel.paintEntireComponent (g, false);
    }

    struct UpdatePanels : ::testing::Test
    {
        // Installers left by an earlier test would change the buttons' texts, so every test starts
        // without the folder.
        UpdatePanels()  { UpdatePanel::getUpdatesFolder().deleteRecursively(); }
        // An opener may hold references to a test's local variables, so it must not outlast the
        // test.
        ~UpdatePanels() override { WebBrowser::setOpener ({}); }

        /** A panel that has taken the service's versions (one row: "9.1"). */
        std::unique_ptr<UpdatePanel> openPanel (juce::ValueTree installed)
        {
            auto panel = std::make_unique<UpdatePanel> (installed);
            // This has to be an EXPECT: the ASSERT macros return without a value, which a function
            // returning a panel does not allow.
            EXPECT_TRUE (pumpUntil ([&] { return panel->getVersions().getNumChildren() > 0; }, 10000));
            paintOnce (*panel);
            return panel;
        }

        StandinServer standin;
    };
}

TEST_F (UpdatePanels, OpeningClearsOnlyOldInstallersInsideTheUpdatesFolder)
{
    // 71 hours here and 73 for the next file, on either side of the three-day limit.
    const auto young = installer ("young.pkg", 2.0 + 23.0 / 24.0);
    const auto old = installer ("old.exe", 3.0 + 1.0 / 24.0);
    // Far past the limit, but a .zip is not treated as an installer.
    const auto zip = installer ("old.zip", 30.0);
    const auto nested = UpdatePanel::getUpdatesFolder().getChildFile ("folder");
    nested.createDirectory();
    // Ten days old and a .pkg, yet it stays: the clearing does not go down into subfolders.
    const auto inside = nested.getChildFile ("deep.pkg");
    inside.replaceWithText ("x");
    inside.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::days (10));
    const auto outside = makeTempFolder ("elsewhere").getChildFile ("outside.pkg");
    outside.replaceWithText ("x");
    outside.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::days (10));
    // The link sits in the updates folder and points to an old installer elsewhere. Clearing must
    // not reach through it and delete the target.
    ASSERT_TRUE (outside.createSymbolicLink (UpdatePanel::getUpdatesFolder().getChildFile ("link.pkg"), true));

    // The clearing happens in the constructor, so the files can be checked at once without pumping
    // messages.
    UpdatePanel panel (installedAt (9.09));
    EXPECT_TRUE (young.existsAsFile());
    EXPECT_FALSE (old.existsAsFile());
    EXPECT_TRUE (zip.existsAsFile());
    EXPECT_TRUE (inside.existsAsFile());
    EXPECT_TRUE (outside.existsAsFile());
}

TEST_F (UpdatePanels, InstallerNamesFromTheServiceStayInsideTheFolder)
{
    struct Case { const char* address; const char* name; };
    // The name is the last part of the decoded path, without the query: "..%2F..%2Fuser" becomes
    // "../../user", of which "user" is left. An address that yields no name gives juce::File().
    const Case cases[] = {
        { "https://h.example/downloads/LumenaraSynth-9.1.pkg", "LumenaraSynth-9.1.pkg" },
        { "https://h.example/a%20b/Setup%20One.exe?x=1", "Setup One.exe" },
        { "https://h.example/", "" },
        { "https://h.example/downloads/..", "" },
        { "https://h.example/downloads/%2e%2e", "" },
        { "https://h.example/downloads/..%2F..%2Fuser", "user" },   // only the last name counts
    };

    for (const auto& c : cases)
    {
        const auto file = UpdatePanel::getUpdateFileForURL (juce::URL (c.address));
        if (juce::String (c.name).isEmpty())
            EXPECT_EQ (file, juce::File()) << c.address;
        else
            EXPECT_EQ (file, UpdatePanel::getUpdatesFolder().getChildFile (c.name)) << c.address;
    }
}

TEST_F (UpdatePanels, TheActionFollowsTheInstalledAndAvailableVersions)
{
    ASSERT_TRUE (standin.isRunning());

    // installerKept is looked at only when installerPresent is set; in the other rows its value
    // has no effect.
    struct Case { juce::ValueTree installed; bool installerPresent; const char* text; bool enabled; bool installerKept; };
    // The service offers 9.1. Versions compare as numbers, so 9.09 is older than 9.1, although 09
    // would beat 1 if the parts were compared. Without the product, an installer on disk decides
    // between "Install" and "Download".
    const Case cases[] = {
        { installedAt (9.09), false, "Get Update", true, true },
        { installedAt (9.1),  true,  "Up To Date", false, false },
        { installedAt (9.2),  false, "Up To Date", false, true },
        { juce::ValueTree ("userData"), true, "Install", true, true },
        { juce::ValueTree ("userData"), false, "Download", true, true },
    };

    for (const auto& c : cases)
    {
        // The "Install" case leaves its installer behind, which would turn the following
        // "Download" into "Install" as well.
        UpdatePanel::getUpdatesFolder().deleteRecursively();
        // With an age of zero days the clearing of old files cannot be what removes it; in the 9.1
        // case it goes because the product is up to date.
        const auto file = c.installerPresent ? installer ("LumenaraSynth-9.1.pkg", 0.0) : juce::File();

        auto panel = openPanel (c.installed);
        ASSERT_EQ (panel->getNumRows(), 1);
        auto* button = panel->getActionButton (0);
        EXPECT_EQ (button->getButtonText(), c.text);
        EXPECT_EQ (button->isEnabled(), c.enabled) << c.text;
        if (c.installerPresent)
            EXPECT_EQ (file.existsAsFile(), c.installerKept) << c.text;
        EXPECT_EQ (panel->getProductLink (0)->getButtonText(), "Lumenara Synth");
    }

    const auto green = openPanel (installedAt (9.09));
    EXPECT_EQ (green->getActionButton (0)->findColour (juce::TextButton::buttonColourId), juce::Colours::green);
}

TEST_F (UpdatePanels, AClickOnTheNameOpensTheProductPageAndOneOnTheButtonAlsoHidesThePanel)
{
    ASSERT_TRUE (standin.isRunning());
    juce::Array<juce::URL> opened;
    // Collects the addresses instead of starting a browser.
    WebBrowser::setOpener ([&] (const juce::URL& u) { opened.add (u); });

    auto panel = openPanel (installedAt (9.09));
    // Shown explicitly, so that being hidden at the end can only come from the button.
    panel->setVisible (true);

    // The name goes through the same browser launch as the button.
    panel->getProductLink (0)->triggerClick();
    // triggerClick only posts a message, so the handler has not run until messages are pumped.
    pumpMessages (20);
    ASSERT_EQ (opened.size(), 1);
    EXPECT_TRUE (opened[0].toString (false).endsWith ("products/LumenaraSynth"));
    EXPECT_TRUE (panel->isVisible());

    panel->getActionButton (0)->triggerClick();
    pumpMessages (20);
    ASSERT_EQ (opened.size(), 2);
    EXPECT_EQ (opened[1], opened[0]);
    EXPECT_FALSE (panel->isVisible());
}

TEST_F (UpdatePanels, WithoutAnAnswerThePanelKeepsAsking)
{
    ASSERT_TRUE (standin.isRunning());
    // Two replies that are not JSON, so the third request is the first that can bring the
    // versions.
    standin.misbehave ("updates/get_all_current_versions/", "html", 2);

    UpdatePanel panel (installedAt (9.09));
    // The wait is longer than in openPanel because it has to cover the pauses between repeated
    // requests.
    ASSERT_TRUE (pumpUntil ([&] { return panel.getVersions().getNumChildren() > 0; }, 15000));
    EXPECT_GE (standin.requestsTo ("updates/get_all_current_versions/").size(), 3);
    EXPECT_EQ (StandinServer::fieldsOf (standin.requestsTo ("updates/get_all_current_versions/").getLast())["OS"], "OSX");
}
}
