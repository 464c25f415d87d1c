// The account window and its pages against the service stand-in: signing up and in (with the
// service misbehaving), the profile page and picture, the user card and the news list, driven
// by mouse and key events on the views.

#include "online/views/AccountUI.h"
#include "online/views/LoginLayout.h"
#include "online/ServiceConnection.h"
#include "online/views/NewsList.h"
#include "online/views/UserImageBox.h"
#include "online/views/UserInfoBox.h"
#include "online/views/UserProfileLayout.h"
#include "online/WebBrowser.h"
#include "support/HostilePictures.h"
#include "support/MessagePump.h"
#include "support/StandinServer.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

namespace accountViewsTest
{
using namespace lumenara::test;

namespace
{
    juce::MouseEvent pressAt (juce::Component& c, juce::Point<int> p)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(), juce::ModifierKeys::leftButtonModifier,
                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                 &c, &c, now, p.toFloat(), now, 1, false };
    }

    /** Clicks into a field and opens its editor as the click's release does on screen (off
        screen a release is not inside the field), types the text key by key and presses
        return, as a user does. */
    void typeInto (juce::Label& field, const juce::String& text)
    {
        field.mouseDown (pressAt (field, { 5, 5 }));
        field.showEditor();   // what a click's release does on screen
        auto* editor = field.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        for (auto c : text)
            editor->keyPressed (juce::KeyPress (0, juce::ModifierKeys(), c));
        editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        pumpMessages (20);   // the editor reports its return key asynchronously
    }

    void click (juce::Button& b)
    {
        b.triggerClick();
        pumpMessages (20);
    }

    struct AccountViews : ::testing::Test
    {
        AccountViews()
        {
            API_Adaptor::setUserData (shared->getUserData());
            shared->logout();
        }

        ~AccountViews() override
        {
            shared->logout();
            WebBrowser::setOpener ({});
        }

        bool signedIn() const { return shared->is_Logged_In(); }

        /** Return in the password field submits the form, as the button does. */
        void signIn (LoginLayout& form, const juce::String& user, const juce::String& password)
        {
            click (form.getSignInTab());
            typeInto (form.getUserField(), user);
            typeInto (form.getPasswordField(), password);
        }

        juce::SharedResourcePointer<MySharedData> shared;
        StandinServer standin;
        LogCapture log;
    };
}

TEST (SignUpChecks, RefuseBadInputBeforeAnythingIsSent)
{
    struct Case { const char* email; const char* user; const char* password; const char* confirmation; const char* message; };
    const Case cases[] = {
        { "",                 "ann",     "pw", "pw", "Invalid Email" },
        { "email",            "ann",     "pw", "pw", "Invalid Email" },
        { "ann@example",      "ann",     "pw", "pw", "Invalid Email" },
        { "ann @example.org", "ann",     "pw", "pw", "Invalid Email" },
        { "example.org@ann",  "ann",     "pw", "pw", {} },
        { "ann@example.org",  "",        "pw", "pw", "User Name Invalid" },
        { "ann@example.org",  "username or email", "pw", "pw", "User Name Invalid" },
        { "ann@example.org",  "ann lee", "pw", "pw", "User Name Invalid" },
        { "ann@example.org",  "ann-lee", "pw", "pw", "User Name Invalid" },
        { "ann@example.org",  "Ann\xc3\xa9",  "pw", "pw", "User Name Invalid" },
        { "ann@example.org",  "Ann_2",   "pw", "pw", {} },
        { "ann@example.org",  "ann",     "pw", "pW", "Passwords Don't Match" },
        { "ann@example.org",  "ann",     "",   "",   "Password Missing" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (LoginLayout::checkSignUp (juce::CharPointer_UTF8 (c.email), juce::CharPointer_UTF8 (c.user), c.password, c.confirmation),
                   juce::String (c.message)) << c.email << " / " << c.user;
}

TEST_F (AccountViews, PasswordsAreAlwaysMaskedAndNeverKept)
{
    LoginLayout form;
    form.setSize (200, 200);

    // A password that contains the word "password" is masked all the same, and the editor
    // masks while typing.
    auto& field = form.getPasswordField();
    field.showEditor();
    ASSERT_NE (field.getCurrentTextEditor(), nullptr);
    EXPECT_EQ (field.getCurrentTextEditor()->getPasswordCharacter(), (juce::juce_wchar) '*');
    EXPECT_TRUE (field.getCurrentTextEditor()->getText().isEmpty());   // the hint is not part of the value
    for (auto c : juce::String ("mypassword1"))
        field.getCurrentTextEditor()->keyPressed (juce::KeyPress (0, juce::ModifierKeys(), c));
    field.getCurrentTextEditor()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages (20);   // the editor reports its return key asynchronously
    EXPECT_EQ (field.getValue(), "mypassword1");
    EXPECT_FALSE (field.showsPlaceholder());

    // What is drawn is exactly what a plain field showing eleven stars draws.
    LoginLayout::Field stars ({}, false);
    stars.setBounds (field.getBounds());
    stars.setFont (field.getFont());
    for (auto id : { juce::Label::textColourId, juce::Label::outlineColourId })
        stars.setColour (id, field.findColour (id));
    stars.setValue ("***********");
    const auto drawn = field.createComponentSnapshot (field.getLocalBounds(), false);
    const auto expected = stars.createComponentSnapshot (stars.getLocalBounds(), false);
    for (int x = 0; x < drawn.getWidth(); ++x)
        for (int y = 0; y < drawn.getHeight(); ++y)
            ASSERT_EQ (drawn.getPixelAt (x, y), expected.getPixelAt (x, y)) << x << "," << y;

    // Emptying the field brings the placeholder back, which is drawn in clear.
    field.mouseDown (pressAt (field, { 5, 5 }));
    field.showEditor();   // what a click's release does on screen
    ASSERT_NE (field.getCurrentTextEditor(), nullptr);
    field.getCurrentTextEditor()->setText ({}, false);
    field.getCurrentTextEditor()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages (20);
    EXPECT_TRUE (field.showsPlaceholder());
    EXPECT_EQ (field.getText(), "password");
    EXPECT_TRUE (field.getValue().isEmpty());
}

TEST_F (AccountViews, SignInMergesTheAccountButNeverThePassword)
{
    ASSERT_TRUE (standin.isRunning());
    LoginLayout form;
    form.setSize (200, 200);

    signIn (form, "ann", "wrong");
    EXPECT_FALSE (signedIn());
    EXPECT_TRUE (log.getLines().joinIntoString ("\n").contains ("Wrong e-mail or password"));

    log.clear();
    signIn (form, "ann", "correct horse");
    ASSERT_TRUE (signedIn());
    EXPECT_EQ (shared->getUserId(), 7);
    EXPECT_EQ (shared->getEmail(), "ann@example.org");
    EXPECT_TRUE (log.getLines().contains ("Success!!"));

    // The user name went in the e-mail field; then the profile was asked for by the address.
    const auto login = standin.requestsTo ("customer/login/").getLast();
    EXPECT_EQ (StandinServer::fieldsOf (login)["email"], "ann");
    EXPECT_EQ (StandinServer::fieldsOf (standin.requestsTo ("registration/get_user_info/").getLast())["user_email"], "ann@example.org");

    const auto data = shared->getUserData();
    EXPECT_FALSE (data.hasProperty ("password"));
    EXPECT_FALSE (data.toXmlString().contains ("correct horse"));
    EXPECT_FALSE (form.getPasswordField().getText().contains ("correct horse"));
    for (const auto& line : log.getLines())
        EXPECT_FALSE (line.contains ("correct horse"));

    // Signing out writes the emptied data at once.
    shared->logout();
    EXPECT_FALSE (signedIn());
    const auto file = MySharedData::getUserDataFile();
    if (juce::Time::getMillisecondCounter() > 10000)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        EXPECT_FALSE (bytes.toString().contains ("ann@example.org"));
    }
}

TEST_F (AccountViews, AnyReplyThatIsNotAnAccountLeavesTheUserSignedOut)
{
    ASSERT_TRUE (standin.isRunning());
    LoginLayout form;
    form.setSize (200, 200);

    juce::StringPairArray status;
    status.set ("status", "500");
    juce::StringPairArray notAccount;
    notAccount.set ("body", "{\"status\": \"ok\"}");

    struct Case { const char* mode; juce::StringPairArray extra; };
    const Case cases[] = { { "html", {} }, { "empty", {} }, { "truncated", {} }, { "status", status }, { "drop", {} },
                           { "reply", notAccount } };

    // A connection dropped before any answer is a service that cannot be reached.
    for (const auto& c : cases)
    {
        log.clear();
        standin.misbehave ("customer/login/", c.mode, 1, c.extra);
        signIn (form, "ann", "correct horse");
        const juce::String said (juce::String (c.mode) == "drop" ? ServiceConnection::unreachableText : "Network Error");
        EXPECT_FALSE (signedIn()) << c.mode;
        EXPECT_TRUE (log.getLines().contains (said)) << c.mode;
        EXPECT_EQ (form.getStatusText(), said) << c.mode;
        EXPECT_FALSE (log.getLines().contains ("Success!!")) << c.mode;
    }

    // With nobody listening at all, the form says so at once and keeps saying it.
    const auto port = StandinServer::closedPort();
    ::setenv ("LUMENARA_SERVICE_URL", ("http://127.0.0.1:" + juce::String (port) + "/").toRawUTF8(), 1);
    const auto started = juce::Time::getMillisecondCounter();
    signIn (form, "ann", "correct horse");
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 3000u);
    EXPECT_FALSE (signedIn());
    EXPECT_FALSE (shared->isOnline());
    EXPECT_EQ (form.getStatusText(), ServiceConnection::unreachableText);
    EXPECT_TRUE (log.getLines().contains (ServiceConnection::unreachableText));
    ::setenv ("LUMENARA_SERVICE_URL", standin.getBase().toRawUTF8(), 1);

    // The next attempt that succeeds clears it.
    signIn (form, "ann", "correct horse");
    EXPECT_TRUE (signedIn());
    EXPECT_EQ (form.getStatusText(), "");
    shared->logout();
}

TEST_F (AccountViews, SignUpRegistersTheTypedAccount)
{
    ASSERT_TRUE (standin.isRunning());
    LoginLayout form;
    form.setSize (200, 200);
    click (form.getSignUpTab());
    ASSERT_TRUE (form.isSignUpMode());
    EXPECT_EQ (form.getSubmitButton().getButtonText(), "Register");

    // An untouched form fails at the address; an untouched user name is not a name.
    click (form.getSubmitButton());
    EXPECT_TRUE (log.getLines().contains ("Invalid Email"));
    typeInto (form.getEmailField(), "bo@example.org");
    log.clear();
    click (form.getSubmitButton());
    EXPECT_TRUE (log.getLines().contains ("User Name Invalid"));

    typeInto (form.getUserField(), "bo_1");
    typeInto (form.getPasswordField(), "secret one");
    typeInto (form.getConfirmationField(), "secret two");
    log.clear();
    click (form.getSubmitButton());
    EXPECT_TRUE (log.getLines().contains ("Passwords Don't Match"));
    EXPECT_TRUE (standin.requestsTo ("customer/register/").isEmpty());

    typeInto (form.getConfirmationField(), "secret one");
    click (form.getSubmitButton());
    ASSERT_TRUE (signedIn());
    EXPECT_EQ (shared->getEmail(), "bo@example.org");
    const auto fields = StandinServer::fieldsOf (standin.requestsTo ("customer/register/").getLast());
    EXPECT_EQ (fields["user_name"], "bo_1");
    EXPECT_FALSE (shared->getUserData().hasProperty ("password"));

    // The same address again is refused by the service, with its own words.
    shared->logout();
    LoginLayout again;
    click (again.getSignUpTab());
    typeInto (again.getEmailField(), "bo@example.org");
    typeInto (again.getUserField(), "bo_2");
    typeInto (again.getPasswordField(), "x");
    typeInto (again.getConfirmationField(), "x");
    log.clear();
    click (again.getSubmitButton());
    EXPECT_FALSE (signedIn());
    EXPECT_TRUE (log.getLines().contains ("That e-mail is already registered"));
}

TEST_F (AccountViews, TheWindowFollowsSignInAndSignOutAtItsFixedSize)
{
    ASSERT_TRUE (standin.isRunning());
    AccountUI window (nullptr);
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (0, 0, 640, 422));
    window.setSize (300, 200);
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (0, 0, 640, 422));

    EXPECT_TRUE (window.getLoginForm().isVisible());
    EXPECT_FALSE (window.getSectionList().isVisible());
    EXPECT_FALSE (window.getPageArea().isVisible());

    // The news were asked for while signed out; signing in shows them.
    auto* news = dynamic_cast<NewsList*> (window.getPage (0));
    ASSERT_NE (news, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return news->getNumCards() == 2; }, 10000));

    signIn (window.getLoginForm(), "ann@example.org", "correct horse");
    ASSERT_TRUE (pumpUntil ([&] { return window.getSectionList().isVisible(); }));
    EXPECT_FALSE (window.getLoginForm().isVisible());
    EXPECT_EQ (window.getPageArea().getViewedComponent(), news);
    EXPECT_EQ (window.getPageArea().getBounds(), juce::Rectangle<int> (250, 40, 380, 372));

    // Section rows are 117 high; the last pixel row belongs to the third section.
    auto& sections = window.getSectionList();
    EXPECT_EQ (sections.getHeight(), 352);
    sections.mouseDown (pressAt (sections, { 50, 130 }));
    pumpMessages (20);
    auto* profile = dynamic_cast<UserProfileLayout*> (window.getPage (1));
    EXPECT_EQ (window.getPageArea().getViewedComponent(), profile);
    sections.mouseDown (pressAt (sections, { 50, 351 }));
    pumpMessages (20);
    EXPECT_EQ (sections.getSelection(), 2);
    EXPECT_EQ (window.getPageArea().getViewedComponent(), window.getPage (2));

    // Signing out from the profile page brings the form back; signing in again shows the
    // section that was selected.
    sections.mouseDown (pressAt (sections, { 50, 130 }));
    pumpMessages (20);
    ASSERT_NE (profile, nullptr);
    EXPECT_EQ (profile->getSignOutButton().getButtonText(), "Logout");
    click (profile->getSignOutButton());
    EXPECT_FALSE (signedIn());
    EXPECT_EQ (profile->getSignOutButton().getButtonText(), "Login");
    EXPECT_FALSE (profile->getNameEditor().isEnabled());
    ASSERT_TRUE (pumpUntil ([&] { return window.getLoginForm().isVisible(); }));

    signIn (window.getLoginForm(), "ann", "correct horse");
    ASSERT_TRUE (pumpUntil ([&] { return window.getSectionList().isVisible(); }));
    EXPECT_EQ (window.getPageArea().getViewedComponent(), profile);
    EXPECT_EQ (profile->getNameEditor().getText(), "Ann Example");
}

TEST_F (AccountViews, ProfileEditsAreStoredAndSentOnFocusLoss)
{
    ASSERT_TRUE (standin.isRunning());
    shared->update_VQ_UserData ([] { juce::ValueTree t ("r"); t.setProperty ("id", 7, nullptr); t.setProperty ("email", "ann@example.org", nullptr); t.setProperty ("name", "Ann Example", nullptr); return t; }());

    UserProfileLayout page;
    page.setSize (380, 150);
    EXPECT_EQ (page.getHeight(), UserProfileLayout::minimumHeight);
    EXPECT_TRUE (page.getNameEditor().isEnabled());
    EXPECT_EQ (page.getNameEditor().getText(), "Ann Example");

    // The user-info reply fills the headline the page keeps for the cards.
    ASSERT_TRUE (pumpUntil ([&] { return page.getHeadlineEditor().getText() == "Sound designer"; }, 10000));

    page.getNameEditor().setText ("Ann B", true);
    page.getNameEditor().focusLost (juce::Component::focusChangedByMouseClick);
    pumpMessages (20);
    EXPECT_EQ (shared->getUserData()["user_name"].toString(), "Ann B");
    const auto sent = StandinServer::fieldsOf (standin.requestsTo ("registration/set_user_info/").getLast());
    EXPECT_EQ (sent["name"], "Ann B");
    EXPECT_EQ (sent["user_email"], "ann@example.org");
}

TEST_F (AccountViews, APickedPictureBecomesASmallJpegAndIsUploaded)
{
    ASSERT_TRUE (standin.isRunning());

    UserImageBox signedOut;
    signedOut.setSize (60, 60);
    EXPECT_EQ (signedOut.getShownId(), -1);
    signedOut.mouseDown (pressAt (signedOut, { 5, 5 }));   // nobody to change the picture of: nothing opens
    EXPECT_FALSE (signedOut.setImage (juce::File()));

    shared->update_VQ_UserData ([] { juce::ValueTree t ("r"); t.setProperty ("id", 7, nullptr); t.setProperty ("email", "ann@example.org", nullptr); return t; }());
    UserImageBox box;
    EXPECT_EQ (box.getShownId(), 7);

    // A wide picture with a red left edge, a green centre and a blue right edge.
    juce::Image wide (juce::Image::RGB, 300, 200, true);
    {
        juce::Graphics g (wide);
        g.fillAll (juce::Colours::green);
        g.setColour (juce::Colours::red);
        g.fillRect (0, 0, 50, 200);
        g.setColour (juce::Colours::blue);
        g.fillRect (250, 0, 50, 200);
    }
    const auto file = makeTempFolder ("pictures").getChildFile ("wide.png");
    {
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (wide, out);
    }

    ASSERT_TRUE (box.setImage (file));
    const auto kept = juce::ImageFileFormat::loadFrom (box.getCacheFile());
    ASSERT_TRUE (kept.isValid());
    EXPECT_EQ (box.getCacheFile().getFileName(), "Profile Image.jpeg");
    EXPECT_EQ (kept.getBounds(), juce::Rectangle<int> (0, 0, 80, 80));
    EXPECT_GT (kept.getPixelAt (2, 40).getGreen(), 100);    // the centred square: no red, no blue edge
    EXPECT_LT (kept.getPixelAt (2, 40).getRed(), 60);
    EXPECT_LT (kept.getPixelAt (77, 40).getBlue(), 60);

    auto uploads = standin.requestsTo ("registration/upload_profile_image/");
    ASSERT_EQ (uploads.size(), 1);

    // The service now names the new picture; a view of the user fetches and shows it.
    UserImageBox other;
    other.setSize (80, 80);
    ASSERT_TRUE (pumpUntil ([&] { return other.getPicture().getWidth() == 80; }, 10000));
    EXPECT_GT (other.getPicture().getPixelAt (40, 40).getGreen(), 100);

    // A file that is not a picture, or not one that can be shown, changes nothing.
    const auto others = makeTempFolder ("pictures2");
    const auto sound = hostile::png (wide);
    const std::pair<const char*, juce::MemoryBlock> refused[] = {
        { "notes.png", juce::MemoryBlock ("not a picture", 13) },
        { "red.png", hostile::gif() },
        { "damaged.png", hostile::pngEdited (sound, "IDAT", [] (hostile::PngChunk& c) { c.rightCrc = false; }) },
        { "sampled.jpg", hostile::jpegSampling (hostile::jpeg (wide), 0x44, 0x33) },
    };
    for (const auto& [name, bytes] : refused)
    {
        const auto picked = others.getChildFile (name);
        ASSERT_TRUE (picked.replaceWithData (bytes.getData(), bytes.getSize()));
        EXPECT_FALSE (box.setImage (picked)) << name;
    }
    EXPECT_EQ (standin.requestsTo ("registration/upload_profile_image/").size(), 1);
}

TEST_F (AccountViews, ARefusedPictureSaysWhyInTheWindowAndSendsNothing)
{
    ASSERT_TRUE (standin.isRunning());
    shared->update_VQ_UserData ([] { juce::ValueTree t ("r"); t.setProperty ("id", 7, nullptr); t.setProperty ("email", "ann@example.org", nullptr); return t; }());
    UserImageBox box;
    ASSERT_EQ (box.getShownId(), 7);

    // Without a display the passing message goes to the log; the reader's own line about the
    // file does not say that the picture was not taken.
    const auto folder = makeTempFolder ("refused");
    const auto sound = hostile::png (hostile::testPicture (juce::Image::RGB, 30, 20));
    const struct { const char* name; juce::MemoryBlock bytes; const char* reason; } refused[] = {
        { "red.png", hostile::gif(), "red.png: a GIF picture; only PNG and JPEG pictures are shown" },
        { "damaged.png", hostile::pngEdited (sound, "IDAT", [] (hostile::PngChunk& c) { c.rightCrc = false; }), "damaged.png: a damaged PNG picture" },
    };

    for (const auto& c : refused)
    {
        const auto picked = folder.getChildFile (c.name);
        ASSERT_TRUE (picked.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        log.clear();
        EXPECT_FALSE (box.setImage (picked)) << c.name;
        pumpMessages (20);

        const auto said = log.getLines().joinIntoString ("\n");
        EXPECT_TRUE (said.contains ("Profile picture not changed: " + juce::String (c.reason))) << c.name << ":\n" << said;
        EXPECT_FALSE (said.contains (folder.getFullPathName() + "/" + c.name + ":")) << c.name << ":\n" << said;
    }

    EXPECT_TRUE (standin.requestsTo ("registration/set_user_info/").isEmpty());
    EXPECT_TRUE (standin.requestsTo ("registration/upload_profile_image/").isEmpty());

    // A sound picture chosen after them is still sent.
    const auto good = folder.getChildFile ("good.png");
    ASSERT_TRUE (good.replaceWithData (sound.getData(), sound.getSize()));
    log.clear();
    EXPECT_TRUE (box.setImage (good));
    EXPECT_EQ (standin.requestsTo ("registration/upload_profile_image/").size(), 1);
    EXPECT_TRUE (log.getLines().contains ("Profile Updated")) << log.getLines().joinIntoString ("\n");
}

TEST_F (AccountViews, TheUserCardIsEditableOnlyForTheSignedInUser)
{
    ASSERT_TRUE (standin.isRunning());

    UserInfoBox nobody (-1);
    nobody.setSize (300, 60);
    EXPECT_FALSE (nobody.getNameEditor().isEnabled());
    EXPECT_FALSE (nobody.getHeadlineEditor().isVisible());
    EXPECT_EQ (nobody.getImageBox().getBounds(), juce::Rectangle<int> (0, 0, 60, 60));
    EXPECT_EQ (nobody.getNameEditor().getHeight(), 52);

    // A user fetched from the service: the card fills from the reply.
    UserInfoBox card (-1);
    card.setUser (7);
    ASSERT_TRUE (pumpUntil ([&] { return card.getNameEditor().getText() == "Ann Example"; }, 10000));
    EXPECT_EQ (card.getHeadlineEditor().getText(), "Sound designer");
    EXPECT_FALSE (card.isEditable());

    juce::ValueTree labelled ("producer");
    labelled.setProperty ("label_name", "Night Label", nullptr);
    labelled.setProperty ("name", "Ann", nullptr);
    card.setUser (labelled);
    EXPECT_EQ (card.getNameEditor().getText(), "Night Label");
    EXPECT_EQ (card.getUrlEditor().getText(), "-");

    // The signed-in user's own data: editable.
    shared->update_VQ_UserData ([] { juce::ValueTree t ("r"); t.setProperty ("id", 7, nullptr); t.setProperty ("email", "ann@example.org", nullptr); t.setProperty ("name", "Ann Example", nullptr); return t; }());
    card.setUser (shared->getUserData());
    EXPECT_TRUE (card.isEditable());
    EXPECT_TRUE (card.getNameEditor().isEnabled());
}

TEST_F (AccountViews, NewsCardsFollowTheReplyAndTheirActions)
{
    ASSERT_TRUE (standin.isRunning());
    juce::Array<juce::URL> opened;
    WebBrowser::setOpener ([&] (const juce::URL& u) { opened.add (u); });

    NewsList list;
    list.setSize (380, 100);
    ASSERT_TRUE (pumpUntil ([&] { return list.getNumCards() == 2; }, 10000));
    EXPECT_EQ (list.getCard (0)->getBounds(), juce::Rectangle<int> (2, 2, 366, 150));
    EXPECT_EQ (list.getCard (1)->getY(), 154);
    EXPECT_EQ (list.getHeight(), 308);
    EXPECT_EQ (StandinServer::fieldsOf (standin.requestsTo ("marketing/get_news/").getLast())["OS"], "OSX");

    auto* second = list.getCard (1);
    juce::Image image (juce::Image::ARGB, second->getWidth(), second->getHeight(), true);
    juce::Graphics g (image);
    second->paintEntireComponent (g, false);
    EXPECT_TRUE (second->getActionButton().isVisible());
    EXPECT_EQ (second->getActionButton().getButtonText(), "Read more");

    click (second->getActionButton());
    ASSERT_EQ (opened.size(), 1);
    EXPECT_EQ (opened[0].toString (false), "https://example.org/news/9.1");

    // An archive is downloaded into the library rather than opened.
    click (list.getCard (0)->getActionButton());
    EXPECT_EQ (opened.size(), 1);
    EXPECT_TRUE (pumpUntil ([&] { return ! standin.requestsTo ("API/Media/packs/night-pack.zip").isEmpty(); }, 10000));
}
}
