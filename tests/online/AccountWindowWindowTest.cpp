// The account window, the update panel and the library views on a real display: signed out
// and signed in against the service stand-in, no two visible controls of a view overlap and
// every view is on screen at its size. Pictures of each go to the test folder ("shots").

#include "library/views/AudioSearchUI.h"
#include "library/LibraryManager.h"
#include "library/views/LibraryView.h"
#include "online/views/AccountUI.h"
#include "online/views/LoginLayout.h"
#include "online/views/UpdatePanel.h"
#include "online/views/UserInfoBox.h"
#include "online/views/UserLayoutStrip.h"
#include "online/views/UserProfileLayout.h"
#include "online/WebBrowser.h"
#include "support/HostilePictures.h"
#include "support/MessagePump.h"
#include "support/PeerInput.h"
#include "support/StandinServer.h"
#include "support/TestFolders.h"
#include "support/WindowPixels.h"
#include "ui/style/DisplayWindow.h"
#include "ui/style/StyleSheet.h"

#include <unistd.h>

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

    /** Types into a field of a form on screen as a user does: a click opens it, the keys go to
        its editor and replace what it held; Return (when asked for) commits. */
    void typeInto (LoginLayout::Field& field, const juce::String& text, bool pressReturn)
    {
        PeerInput (field).click ({ 10.0f, (float) field.getHeight() / 2.0f });
        ASSERT_TRUE (field.isBeingEdited());
        PeerInput (field).key (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0));   // what was there goes
        PeerInput (field).type (text);
        if (pressReturn)
            PeerInput (field).key (juce::KeyPress (juce::KeyPress::returnKey));
        pumpMessages (20);   // the editor reports its return key asynchronously
    }

    /** The finished children of this process that nobody has waited for ("defunct"), but for
        JUCE's own: it asks gsettings for the display scale when windows come and lets the
        process go unwaited for when it takes more than 200 ms, as on a busy machine. */
    int defunctChildren()
    {
        int found = 0;
        for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
        {
            const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
            const auto name = stat.fromFirstOccurrenceOf ("(", false, false).upToLastOccurrenceOf (")", false, false);
            const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", {});
            if (fields.size() > 2 && fields[1] == "Z" && fields[2].getIntValue() == (int) getpid() && name != "gsettings")
                ++found;
        }
        return found;
    }

    /** The texts of the passing messages on the desktop (an earlier one may still be fading). */
    juce::StringArray passingMessages()
    {
        juce::StringArray texts;
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* message = dynamic_cast<DisplayWindow*> (juce::Desktop::getInstance().getComponent (i)))
                texts.add (message->getText());

        return texts;
    }

    template <typename ComponentType>
    ComponentType* findWithin (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* found = dynamic_cast<ComponentType*> (child))
                return found;
            if (auto* found = findWithin<ComponentType> (*child))
                return found;
        }
        return nullptr;
    }

    /** Chooses the file in the file chooser that opens (JUCE's own where no desktop one is
        installed) as a user does: its name typed into the chooser's folder, then Open. */
    void chooseInTheChooser (const juce::File& file)
    {
        juce::FileChooserDialogBox* dialog = nullptr;
        ASSERT_TRUE (pumpUntil ([&] { return (dialog = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent())) != nullptr; }));

        auto* browser = findWithin<juce::FileBrowserComponent> (*dialog);
        ASSERT_NE (browser, nullptr);
        browser->setRoot (file.getParentDirectory());
        browser->setFileName (file.getFileName());

        juce::TextButton* open = nullptr;
        for (auto* child : dialog->getContentComponent()->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == "Open")
                open = button;
        ASSERT_NE (open, nullptr);
        open->triggerClick();
        ASSERT_TRUE (pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
    }

    /** A window of the palette's background for a view that leaves its ground to its parent. */
    struct Ground : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (findColour (StyleSheet::backgroundColourId)); }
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

TEST (AccountWindowOnScreen, TheFormSaysWhatIsWrongAndReturnSubmitsIt)
{
    StandinServer standin;
    ASSERT_TRUE (standin.isRunning());
    juce::SharedResourcePointer<MySharedData> shared;
    API_Adaptor::setUserData (shared->getUserData());
    shared->logout();

    LoginLayout form;
    form.setBounds (40, 40, 260, 220);
    OnScreen screen (form);

    // Two different passwords: said under the button, nothing sent. Return in the last field
    // submits, as the button does.
    PeerInput (form.getSignUpTab()).clickCentre();
    ASSERT_TRUE (form.isSignUpMode());
    typeInto (form.getEmailField(), "cy@example.org", true);
    typeInto (form.getUserField(), "cy", true);
    typeInto (form.getPasswordField(), "one secret", true);
    EXPECT_EQ (form.getStatusText(), "");   // Return before the last field only moves on
    typeInto (form.getConfirmationField(), "another secret", true);
    EXPECT_EQ (form.getStatusText(), "Passwords Don't Match");
    EXPECT_TRUE (standin.requestsTo ("customer/register/").isEmpty());
    EXPECT_FALSE (shared->is_Logged_In());

    // The words show below the button, read back from the screen.
    const auto shown = windowPixels (form);
    const auto below = form.getSubmitButton().getBounds().translated (0, 26).withHeight (18);
    EXPECT_GE (bestContrastWith (shown, below, { below.getX() + 1, below.getY() + 1 }), 3.0f);

    // Signing in: Return in the password field logs in.
    PeerInput (form.getSignInTab()).clickCentre();
    ASSERT_FALSE (form.isSignUpMode());
    typeInto (form.getUserField(), "ann@example.org", true);
    typeInto (form.getPasswordField(), "correct horse", true);
    EXPECT_TRUE (pumpUntil ([&] { return shared->is_Logged_In(); }, 10000)) << form.getStatusText();
    EXPECT_EQ (standin.requestsTo ("customer/login/").size(), 1);

    // Signing in and out keeps this product's installed record: the update panel reads it.
    for (auto signedIn : { true, false })
    {
        SCOPED_TRACE (signedIn ? "signed in" : "signed out");
        if (! signedIn)
            shared->logout();

        UpdatePanel panel (shared->getUserData());
        OnScreen panelScreen (panel);
        ASSERT_TRUE (pumpUntil ([&] { return panel.getNumRows() > 0; }, 10000));
        EXPECT_NEAR (panel.getInstalledVersion ("Lumenara Synth"), 9.09f, 1.0e-4f);
        EXPECT_EQ (panel.getActionButton (0)->getButtonText(), "Get Update");   // the stand-in offers 9.1
    }
}

TEST (AccountWindowOnScreen, DownloadWithoutABrowserSaysSoAndLeavesNoChildBehind)
{
    StandinServer standin;
    ASSERT_TRUE (standin.isRunning());
    juce::SharedResourcePointer<MySharedData> shared;
    shared->logout();

    const auto click = [] (UpdatePanel& panel)
    {
        auto* button = panel.getActionButton (0);
        PeerInput (*button).clickCentre();
    };

    {
        UpdatePanel panel (shared->getUserData());
        panel.setTopLeftPosition (40, 40);
        OnScreen screen (panel);
        ASSERT_TRUE (pumpUntil ([&] { return panel.getNumRows() > 0; }, 10000));

        WebBrowser::setBrowserCommands ({ "lumenara-test-no-such-browser" });
        click (panel);
        ASSERT_TRUE (pumpUntil ([&] { return panel.getNotice().startsWith ("No web browser"); }, 10000)) << panel.getNotice();
        EXPECT_TRUE (panel.getNotice().contains ("harrowmint.software/products/LumenaraSynth"));
        EXPECT_TRUE (panel.isVisible());
        EXPECT_EQ (WebBrowser::getNumLaunchesUnderWay(), 0);
        EXPECT_EQ (defunctChildren(), 0);
        pumpMessages (100);
        shoot (panel, "update-panel-no-browser");

        // The product's name opens its page the same way: the start is waited for, and the
        // page no browser took is told in a passing message.
        const auto told = [&] { return passingMessages().contains ("No web browser could be opened for https://harrowmint.software/products/LumenaraSynth"); };
        PeerInput (*panel.getProductLink (0)).clickCentre();
        ASSERT_TRUE (pumpUntil ([&] { return WebBrowser::getNumLaunchesUnderWay() == 0 && told(); }, 10000)) << passingMessages().joinIntoString ("; ");
        EXPECT_EQ (defunctChildren(), 0);

        // A browser that takes the page: the panel goes, as it always did.
        WebBrowser::setBrowserCommands ({ "true" });
        click (panel);
        EXPECT_TRUE (pumpUntil ([&] { return ! panel.isVisible(); }, 10000));
        EXPECT_EQ (defunctChildren(), 0);
    }

    WebBrowser::setBrowserCommands ({});
}

TEST (AccountWindowOnScreen, TheUserStripsSignOutButtonAndWordsCanBeRead)
{
    juce::SharedResourcePointer<MySharedData> shared;
    juce::ValueTree account ("r");
    account.setProperty ("id", 7, nullptr);
    account.setProperty ("name", "Ann Example", nullptr);
    account.setProperty ("balance", 20, nullptr);
    shared->update_VQ_UserData (account);

    // As the synthesizer's editor places it: 273 x 30.
    Ground ground;
    UserLayoutStrip strip;
    ground.addAndMakeVisible (strip);
    strip.setBounds (0, 0, 273, 30);
    ground.setBounds (40, 40, 273, 30);
    OnScreen screen (ground);
    pumpMessages (200);

    const auto& signOut = strip.getAccountButton();
    EXPECT_EQ (signOut.getButtonText(), "X");
    EXPECT_GE (signOut.getWidth(), 20);
    EXPECT_GE (signOut.getHeight(), 20);
    EXPECT_FALSE (signOut.getBounds().intersects (strip.getCreditButton().getBounds()));

    const auto shown = windowPixels (ground);
    ASSERT_TRUE (shown.isValid());
    const auto x = signOut.getBounds();
    EXPECT_GE (bestContrastWith (shown, x.reduced (6, 5), { x.getX() + 3, x.getCentreY() }), 4.0f);

    // The name's letters stand high in their box: rows of strong contrast over most of it.
    const auto name = strip.getNameBox();
    int rowsWithLetters = 0;
    for (int y = name.getY(); y < name.getBottom(); ++y)
        rowsWithLetters += bestContrastWith (shown, { name.getX() + 2, y, name.getWidth() - 4, 1 }, { name.getX() + 1, name.getY() + 1 }) >= 3.0f ? 1 : 0;
    EXPECT_GE (rowsWithLetters, 9);
    EXPECT_FALSE (name.intersects (strip.getBalanceBox()));

    shared->logout();
}
TEST (AccountWindowOnScreen, APictureChosenForTheAccountIsSentOnlyWhenItCanBeShownAndARefusalSaysWhy)
{
    StandinServer standin;
    ASSERT_TRUE (standin.isRunning());
    juce::SharedResourcePointer<MySharedData> shared;
    API_Adaptor::setUserData (shared->getUserData());
    juce::ValueTree account ("r");
    account.setProperty ("id", 7, nullptr);
    account.setProperty ("email", "ann@example.org", nullptr);
    account.setProperty ("name", "Ann Example", nullptr);
    shared->update_VQ_UserData (account);

    const auto folder = makeTempFolder ("chosen");
    const auto gif = folder.getChildFile ("red.png"), good = folder.getChildFile ("good.png");
    const auto gifBytes = hostile::gif(), goodBytes = hostile::png (hostile::testPicture (juce::Image::RGB, 30, 20));
    ASSERT_TRUE (gif.replaceWithData (gifBytes.getData(), gifBytes.getSize()) && good.replaceWithData (goodBytes.getData(), goodBytes.getSize()));

    // The user was in the name field of a view of the account and clicks its picture: the
    // chooser takes the focus. A GIF under a PNG's name is chosen, then a sound PNG.
    const auto chooseFrom = [&] (juce::Component& view, juce::TextEditor& nameField, UserImageBox& picture, int uploadsBefore)
    {
        OnScreen screen (view);
        ASSERT_TRUE (giveKeyboardFocus (nameField));
        PeerInput (picture).click ({ 10.0f, 10.0f });
        chooseInTheChooser (gif);

        const auto said = "Profile picture not changed: red.png: a GIF picture; only PNG and JPEG pictures are shown";
        EXPECT_TRUE (pumpUntil ([&] { return passingMessages().contains (said); })) << passingMessages().joinIntoString ("\n");
        pumpMessages (200);
        EXPECT_TRUE (standin.requestsTo ("registration/set_user_info/").isEmpty());
        EXPECT_EQ (standin.requestsTo ("registration/upload_profile_image/").size(), uploadsBefore);

        PeerInput (picture).click ({ 10.0f, 10.0f });
        chooseInTheChooser (good);
        EXPECT_TRUE (pumpUntil ([&] { return standin.requestsTo ("registration/upload_profile_image/").size() == uploadsBefore + 1; }));
        EXPECT_TRUE (standin.requestsTo ("registration/set_user_info/").isEmpty());
    };

    {
        SCOPED_TRACE ("the profile page");
        UserProfileLayout page;
        page.setBounds (40, 40, 380, 200);
        chooseFrom (page, page.getNameEditor(), page.getImageBox(), 0);
    }
    {
        SCOPED_TRACE ("the account's own card");
        UserInfoBox card (-1);
        card.setUser (shared->getUserData());
        card.setBounds (40, 40, 300, 60);
        chooseFrom (card, card.getNameEditor(), card.getImageBox(), 1);
    }

    shared->logout();
}
}
