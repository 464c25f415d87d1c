// Dialog frames, the overlay they open in and the message pop-up, as real windows on the
// display (the program runs under Xvfb).

#include "ui/style/DisplayWindow.h"
#include "ui/style/Screen.h"
#include "ui/style/SettingsWindow.h"

#include "support/BareXServer.h"
#include "support/MessagePump.h"
#include "WidgetTestSupport.h"

namespace floatingWindowsWindowTest
{
using namespace lumenara::test;

namespace
{
    // Returns a raw pointer that nobody owns yet: the window or overlay it is handed to deletes
    // it, unless a test takes it away first.
    juce::Component* makeContent (int w, int h)
    {
        auto* c = new juce::Component ("content");
        c->setSize (w, h);
        return c;
    }

    /** A dialog opened the usual way: a content in a settings window in an overlay. The window
        stays in its overlay until the test moves it. */
    struct Dialog
    {
        explicit Dialog (int w = 400, int h = 300)
        {
            defaultStyle();
            content = makeContent (w, h);
            window = new SettingsWindow ("Mods", content, 1.25f);
            // Answering true keeps the window in its overlay. The test for a host in the
            // background swaps in a function that answers false.
            window->keepsItsPlace = [] { return true; };
            // The callback writes to this object's members, so the overlay must not outlive the
            // Dialog; the destructor sees to that.
            screen = new Screen (window, [this] (juce::Component* c) { closedWith.add (c); ++closes; });
        }

        // Works after any ending a test chose: a SafePointer to a deleted component gives null,
        // and deleting null does nothing. The overlay goes first and may take the window with it;
        // a window that moved to the desktop is still there and is deleted by the second line.
        ~Dialog()
        {
            delete screen.getComponent();
            delete window.getComponent();
        }

        // Calls the window's mouseDown directly with a point in its own coordinates; no release
        // follows.
        void pressAt (int x, int y)
        {
            window->mouseDown (mouseEvent (*window, { (float) x, (float) y }, { (float) x, (float) y }));
        }

        // These turn null when their component is deleted, which is how the tests see what an
        // ending destroyed and what it left alive.
        juce::Component::SafePointer<juce::Component> content;
        juce::Component::SafePointer<SettingsWindow> window;
        juce::Component::SafePointer<Screen> screen;
        // Keeps only the addresses the callback received. The components may be gone by the time a
        // test looks, so compare them but never follow them.
        juce::Array<juce::Component*> closedWith;
        int closes = 0;
    };
}

TEST (SettingsWindow, ShowsItsContentScaledBelowTheTitleBar)
{
    Dialog dialog;
    auto& w = *dialog.window;

    EXPECT_EQ (w.getName(), "Settings Window");
    EXPECT_EQ (w.getWidth(), 508);   // 400 × 1.25 + 8
    EXPECT_EQ (w.getHeight(), 407);  // 300 × 1.25 + 24 + 8
    // The bounds in the parent include the scale: 4 of margin on the left, 24 of title bar plus 4
    // of margin on top, then 400 × 1.25 by 300 × 1.25.
    EXPECT_EQ (dialog.content->getBoundsInParent(), juce::Rectangle<int> (4, 28, 500, 375));
    // Both buttons are laid out from the right end: 508 - 2 - 20 = 486, and another 20 + 2 to the
    // left gives 464.
    EXPECT_EQ (w.getCloseButton().getBounds(), juce::Rectangle<int> (486, 2, 20, 20));
    EXPECT_EQ (w.getDesktopButton().getBounds(), juce::Rectangle<int> (464, 2, 20, 20));
    EXPECT_TRUE (w.getDesktopButton().isVisible());

    // Centred on the overlay, which covers the main display.
    ASSERT_TRUE (dialog.screen != nullptr);
    EXPECT_TRUE (dialog.screen->isOnDesktop());
    // The window is a child of the overlay, so both centres are in the overlay's coordinates.
    EXPECT_EQ (w.getBounds().getCentre(), dialog.screen->getLocalBounds().getCentre());
}

TEST (SettingsWindow, AnEmptyContentLeavesMarginsAndTitleBar)
{
    defaultStyle();
    SettingsWindow w ("Empty", makeContent (0, 0), 1.0f);
    EXPECT_EQ (w.getWidth(), 8);
    EXPECT_EQ (w.getHeight(), 32);
}

TEST (SettingsWindow, APressInTheTopThirtyPixelsDetachesItToTheDesktop)
{
    // The limit lies between y = 29 and y = 30. At x = 2 the press is on the 4 pixel side margin,
    // left of where the content starts.
    const struct { int x, y; bool detaches; } cases[] = {
        { 200, 10, true },    // title bar
        { 2, 29, true },      // the margin just below it
        { 2, 30, false },     // lower down on the margin
        { 2, 200, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y));
        Dialog dialog;
        // The count covers all settings windows on the desktop, so the test compares it with its
        // earlier value rather than with zero.
        const auto before = SettingsWindow::getNumWindowsOnDesktop();

        dialog.pressAt (c.x, c.y);

        ASSERT_TRUE (dialog.window != nullptr);
        EXPECT_EQ (dialog.window->isOnDesktop(), c.detaches);
        EXPECT_EQ (dialog.screen == nullptr, c.detaches);  // the overlay ends, the window lives
        EXPECT_EQ (SettingsWindow::getNumWindowsOnDesktop(), before + (c.detaches ? 1 : 0));

        if (c.detaches)
        {
            EXPECT_TRUE (dialog.content != nullptr);
            // This count has to be checked along with the pointer below: juce::Array gives a null
            // element for an index out of range, so closedWith[0] would also be null if the
            // callback had never run.
            EXPECT_EQ (dialog.closes, 1);
            EXPECT_EQ (dialog.closedWith[0], nullptr);

            // On the desktop the window has no "Desktop" button any more.
            EXPECT_FALSE (dialog.window->getDesktopButton().isVisible());
        }
    }
}

TEST (SettingsWindow, CloseButtonDeletesWindowContentAndOverlay)
{
    Dialog dialog;
    // triggerClick only posts a message, so the window is still there when it returns and goes
    // once messages are pumped.
    dialog.window->getCloseButton().triggerClick();

    EXPECT_TRUE (pumpUntil ([&] { return dialog.window == nullptr; }));
    EXPECT_TRUE (dialog.content == nullptr);
    EXPECT_TRUE (dialog.screen == nullptr);
    EXPECT_EQ (dialog.closes, 1);
    EXPECT_EQ (dialog.closedWith[0], nullptr);
}

TEST (SettingsWindow, AContentThatHidesItselfClosesTheDialog)
{
    Dialog dialog;
    // The whole dialog is deleted inside this call, without any pumping, so the content must not
    // be touched after it.
    dialog.content->setVisible (false);

    EXPECT_TRUE (dialog.window == nullptr);
    EXPECT_TRUE (dialog.content == nullptr);
    EXPECT_TRUE (dialog.screen == nullptr);
    EXPECT_EQ (dialog.closes, 1);
}

TEST (SettingsWindow, WithTheHostInTheBackgroundItMovesToTheDesktopAndStopsChecking)
{
    Dialog dialog;
    int checks = 0;
    // Replaces the answer given in Dialog's constructor. Counting the calls lets the test see
    // later whether the window still asks.
    dialog.window->keepsItsPlace = [&checks] { ++checks; return false; };

    EXPECT_TRUE (pumpUntil ([&] { return dialog.window->isOnDesktop(); }));
    EXPECT_TRUE (dialog.screen == nullptr);

    // The number of checks before the move depends on timing. What matters is that it no longer
    // grows during the following 350 ms.
    const auto checksWhenMoved = checks;
    pumpMessages (350);
    EXPECT_EQ (checks, checksWhenMoved);
}

TEST (SettingsWindow, ADialogGoesOntoTheDesktopInsideTheScreenWithItsCloseButtonOnIt)
{
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;

    // Where the overlay left it, partly past the screen's right edge.
    Dialog dialog;
    // The window is 508 wide, so this leaves some 400 pixels of it past the right edge for
    // placeOnDesktop to bring back.
    dialog.window->setTopLeftPosition (area.getRight() - 100, 40);
    dialog.window->placeOnDesktop();
    ASSERT_TRUE (dialog.window->isOnDesktop());
    EXPECT_TRUE (area.contains (dialog.window->getScreenBounds())) << dialog.window->getScreenBounds().toString();

    // Its content grows past the screen's size: the title bar and the close button stay on it.
    dialog.content->setSize (area.getWidth(), area.getHeight());
    const auto bounds = dialog.window->getScreenBounds();
    // The content is scaled by 1.25, so a content as wide as the screen makes a window that cannot
    // fit; only its position can keep the title bar within reach.
    EXPECT_GT (bounds.getWidth(), area.getWidth());
    EXPECT_EQ (bounds.getY(), area.getY());
    EXPECT_TRUE (area.contains (dialog.window->getCloseButton().getScreenBounds())) << bounds.toString();
}

TEST (SettingsWindow, ClosingAllDeletesEveryWindowOnTheDesktop)
{
    Dialog a, b, inOverlay;
    a.window->placeOnDesktop();
    b.window->placeOnDesktop();
    a.window->placeOnDesktop();  // once only
    // Counts a once although it was placed twice. The number is absolute, so it relies on earlier
    // tests leaving no settings window on the desktop.
    ASSERT_EQ (SettingsWindow::getNumWindowsOnDesktop(), 2);

    SettingsWindow::closeAllSettingsWindows();

    EXPECT_EQ (SettingsWindow::getNumWindowsOnDesktop(), 0);
    EXPECT_TRUE (a.window == nullptr && a.content == nullptr);
    EXPECT_TRUE (b.window == nullptr && b.content == nullptr);
    EXPECT_TRUE (inOverlay.window != nullptr);  // not on the desktop: its overlay owns it

    SettingsWindow::closeAllSettingsWindows();  // nothing left: harmless
}

//==============================================================================
TEST (Screen, AClickOnTheVeilDeletesOverlayAndContentOnce)
{
    int closes = 0;
    juce::Component* closedWith = nullptr;
    juce::Component::SafePointer<juce::Component> content (makeContent (200, 100));
    // The callback refers to the locals above, which are declared first and so are still alive
    // whenever it runs.
    juce::Component::SafePointer<Screen> screen (new Screen (content, [&] (juce::Component* c)
    {
        ++closes;
        closedWith = c;
        EXPECT_TRUE (content != nullptr);  // still alive when the callback runs
    }));

    EXPECT_EQ (screen->getName(), "Screen");
    EXPECT_TRUE (screen->isAlwaysOnTop());
    EXPECT_EQ (content->getBounds().getCentre(), screen->getLocalBounds().getCentre());

    // The veil is black at alpha 0.7.
    const auto veil = snapshot (*screen).getPixelAt (2, 2);
    EXPECT_TRUE (coloursClose (veil, juce::Colours::black.withAlpha (0.7f), 2));

    // The press alone leaves it: it ends with the release.
    screen->mouseDown (mouseEvent (*screen, { 2.0f, 2.0f }, { 2.0f, 2.0f }));
    ASSERT_TRUE (screen != nullptr);
    // The overlay deletes itself and its content during this call, so from here on only the
    // SafePointers may be asked.
    screen->mouseUp (mouseEvent (*screen, { 2.0f, 2.0f }, { 2.0f, 2.0f }));

    EXPECT_TRUE (screen == nullptr);
    EXPECT_TRUE (content == nullptr);
    EXPECT_EQ (closes, 1);
    // The content is already deleted, so its address is only compared with null. A click on the
    // veil hands over the content, while a window detached to the desktop hands over null.
    EXPECT_NE (closedWith, nullptr);
}

TEST (Screen, TheClickAfterTheOverlayEndsReachesTheWindowItLandsOn)
{
    // A window with a button under the overlay, and clicks as the X server delivers a quick
    // one: press and release waiting together. An overlay that ended with the press left the
    // release to a window that was gone, and JUCE then took the button as held.
    defaultStyle();
    juce::Component editor ("editor");
    juce::TextButton next ("next >");
    int clicks = 0;
    next.onClick = [&clicks] { ++clicks; };
    editor.addAndMakeVisible (next);
    next.setBounds (20, 20, 80, 24);
    editor.setBounds (100, 100, 300, 200);
    editor.addToDesktop (0);
    editor.setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return editor.isShowing() && editor.getPeer() != nullptr; }));

    enum Ending { clickOnTheVeil, pressOnTheDialogsTitle };
    for (auto ending : { clickOnTheVeil, pressOnTheDialogsTitle })
    {
        SCOPED_TRACE ((int) ending);
        // The overlay takes over this window, but in the second ending the window leaves for the
        // desktop and lives on, so the end of the loop deletes it.
        juce::Component::SafePointer<SettingsWindow> window (new SettingsWindow ("Library", makeContent (200, 100), 1.0f));
        window->keepsItsPlace = [] { return true; };
        juce::Component::SafePointer<Screen> screen (new Screen (window, {}));
        ASSERT_TRUE (pumpUntil ([&] { return screen->isShowing() && screen->getPeer() != nullptr; }));
        pumpMessages (50);

        // Both points are relative to the overlay. (5, 5) is on the veil, as the window is
        // centred; 40 right and 10 down from the window's corner is in its title bar, above the 30
        // pixel limit and clear of the buttons at the right.
        const auto at = ending == clickOnTheVeil ? juce::Point<int> (5, 5)
                                                 : window->getBoundsInParent().getPosition() + juce::Point<int> (40, 10);
        sendClick (*screen->getPeer(), at);
        ASSERT_TRUE (pumpUntil ([&] { return screen == nullptr; }));
        pumpMessages (50);

        const auto before = clicks;
        // The button's centre in the editor's coordinates, which its peer expects: (20 + 40, 20 +
        // 12) = (60, 32).
        const auto centre = editor.getLocalPoint (&next, next.getLocalBounds().getCentre());
        sendMotion (*editor.getPeer(), centre);
        sendClick (*editor.getPeer(), centre);
        // A click that got lost leaves the count at its old value, and the wait then runs out
        // after three seconds.
        EXPECT_TRUE (pumpUntil ([&] { return clicks == before + 1; }, 3000));

        delete window.getComponent();
    }

    editor.removeFromDesktop();
}

TEST (Screen, EndsWhenTheContentIsHiddenDeletedOrTakenAway)
{
    enum Ending { hide, deleteElsewhere, reparent };

    for (auto ending : { hide, deleteElsewhere, reparent })
    {
        SCOPED_TRACE ((int) ending);
        int closes = 0;
        // A marker that is neither null nor a real component, so that a callback given null can be
        // told from one that never ran. It must not be dereferenced.
        juce::Component* closedWith = reinterpret_cast<juce::Component*> (1);
        juce::Component::SafePointer<juce::Component> content (makeContent (200, 100));
        juce::Component::SafePointer<Screen> screen (new Screen (content, [&] (juce::Component* c) { ++closes; closedWith = c; }));
        juce::Component elsewhere;

        if (ending == hide)
            content->setVisible (false);
        else if (ending == deleteElsewhere)
            delete content.getComponent();
        else
            elsewhere.addAndMakeVisible (content.getComponent());

        // All three endings take effect within the call that causes them, so no messages are
        // pumped here.
        EXPECT_TRUE (screen == nullptr);
        EXPECT_EQ (closes, 1);
        // Only a content moved to another parent survives; one that hides itself is deleted along
        // with the overlay.
        EXPECT_EQ (content != nullptr, ending == reparent);
        // Hiding is the one case in which the callback still gets the content. One that is deleted
        // or taken away is no longer the overlay's to hand over, so null comes instead.
        EXPECT_EQ (closedWith == nullptr, ending != hide);

        // Deletes the content that was moved elsewhere; after the other two endings the pointer is
        // null and this does nothing.
        delete content.getComponent();
    }
}

TEST (Screen, GivesAContentWithoutWidthADefaultSize)
{
    juce::Component::SafePointer<juce::Component> content (makeContent (0, 0));
    auto* screen = new Screen (content, {});
    EXPECT_EQ (content->getWidth(), 300);
    EXPECT_EQ (content->getHeight(), 450);
    // Deleting the overlay directly, without a click or a hidden content, takes the content with
    // it too.
    delete screen;
    EXPECT_TRUE (content == nullptr);
}

//==============================================================================
TEST (DisplayWindow, SizesItselfByTheTextThenShrinksFadesAndDeletesItself)
{
    defaultStyle();
    juce::Component::SafePointer<DisplayWindow> empty (new DisplayWindow ({}, false));
    // The fixed part of the width: 15 × 0 + 80. The ten characters further down give 15 × 10 + 80
    // = 230.
    EXPECT_EQ (empty->getWidth(), 80);
    EXPECT_EQ (empty->getHeight(), 60);
    delete empty.getComponent();

    juce::Component::SafePointer<DisplayWindow> window (new DisplayWindow ("0123456789", true));
    EXPECT_EQ (window->getWidth(), 230);
    EXPECT_EQ (window->getHeight(), 60);
    bool self = true, children = true;
    window->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);
    EXPECT_TRUE (window->isAlwaysOnTop());

    ASSERT_TRUE (pumpUntil ([&] { return window->isOnDesktop(); }));
    const auto centre = window->getBounds().getCentre();
    EXPECT_GT (paintedPixels (snapshot (*window)), 0);

    // On its way it shrinks and fades; at the end it has halved about its centre.
    juce::Rectangle<int> last;
    bool seenHalfWay = false;
    // Looks at the window each time the condition is tried. It deletes itself while messages are
    // pumped, so the null check must come before the bounds are read, and last keeps the final
    // size seen for the checks below.
    ASSERT_TRUE (pumpUntil ([&]
    {
        if (window == nullptr)
            return true;
        last = window->getBounds();
        // The width goes from 230 to about 115, so a value between 130 and 200 is truly on the
        // way, and the alpha must have dropped by then as well.
        seenHalfWay = seenHalfWay || (last.getWidth() < 200 && last.getWidth() > 130 && window->getAlpha() < 1.0f);
        return false;
    }, 8000));
    EXPECT_TRUE (seenHalfWay);
    EXPECT_NEAR (last.getWidth(), 115, 8);  // the last frame seen may be one before the end
    EXPECT_NEAR (last.getHeight(), 30, 5);
    // Bounds are whole pixels, so the centre may shift slightly as the size shrinks.
    EXPECT_NEAR (last.getCentreX(), centre.x, 2);
    EXPECT_NEAR (last.getCentreY(), centre.y, 2);
}

} // namespace floatingWindowsWindowTest
