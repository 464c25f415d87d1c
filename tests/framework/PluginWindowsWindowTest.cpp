/*
 * Opens real windows on the desktop and checks which of them exist, what they hold, where they sit
 * and when they go. A plug-in is first loaded into a slot of a chain, since a window belongs to
 * one plug-in instance; the window is then fetched and closed by request, by emptying the slot or
 * by the end of the master. The external plug-ins must be installed on the machine and are
 * described by their own format. Window counts cover the whole process, so a test that leaves a
 * window open upsets the counts of the next.
 */
#include "ChainTestSupport.h"

#include "framework/views/PluginListWindow.h"
#include "framework/views/PluginWindow.h"
#include "ui/style/SettingsWindow.h"

#include <X11/Xlib.h>

namespace pluginWindowsWindowTest
{
using namespace lumenara::test;

namespace
{
    // Asks the named format to describe the plug-in and adds it to the shared list of known ones.
    // A plug-in that isn't found is recorded as a failure, but the caller goes on with an empty
    // description.
    juce::PluginDescription scanned (const juce::String& formatName, const juce::String& fileOrIdentifier)
    {
        juce::SharedResourcePointer<MySharedData> shared;
        for (auto* format : shared->getFormatManager().getFormats())
        {
            juce::OwnedArray<juce::PluginDescription> found;
            if (format->getName() == formatName)
                format->findAllTypesForFile (found, fileOrIdentifier);
            if (auto* d = found.getFirst())
            {
                shared->knownPluginList.addType (*d);
                // Returned by value, because the array owns the description and deletes it on
                // leaving the loop.
                return *d;
            }
        }

        ADD_FAILURE() << fileOrIdentifier << " is not installed";
        return {};
    }

    // The pointers are not owned and hold only until their windows close, so the list is fetched
    // anew after a change.
    juce::Array<PluginListWindow*> listWindows()
    {
        juce::Array<PluginListWindow*> windows;
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* w = dynamic_cast<PluginListWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                windows.add (w);
        return windows;
    }

    // Returns null for a name that no registered format has. The format belongs to the shared
    // data, which lives only as long as someone holds a pointer to it, so a caller must hold its
    // own while it uses the result.
    juce::AudioPluginFormat* formatNamed (const juce::String& name)
    {
        juce::SharedResourcePointer<MySharedData> shared;
        for (auto* f : shared->getFormatManager().getFormats())
            if (f->getName() == name)
                return f;
        return nullptr;
    }

    /** How many windows the native window holds: an external editor lives in one of its own. */
    unsigned int nativeChildren (juce::Component& window)
    {
        auto* peer = window.getPeer();
        auto* display = XOpenDisplay (nullptr);
        if (peer == nullptr || display == nullptr)
            return 0;

        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        // Asks the X server over a connection of its own. A failed query returns 0 and counts as
        // no children; the list of children is allocated by Xlib and has to be given back with
        // XFree, unless there was none.
        if (XQueryTree (display, (Window) (juce::pointer_sized_uint) peer->getNativeHandle(), &root, &parent, &children, &count) == 0)
            count = 0;
        if (children != nullptr)
            XFree (children);
        XCloseDisplay (display);
        return count;
    }

    /** Starts a scan of the format's default folders from the list window, as the user does
        from its options menu, and confirms the folder list the scanner asks about. */
    juce::FileSearchPath scanDefaultFolders (juce::PluginListComponent& list, juce::AudioPluginFormat& format)
    {
        list.scanFor (format);

        juce::FileSearchPath asked;
        // The scan first asks for its folders in a modal dialog. Without one the result stays
        // empty, and the caller's check of the folders fails.
        auto* chooser = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        if (chooser == nullptr)
            return asked;

        // Read while the dialog is still up: its components may be gone once the modal state ends.
        if (auto* paths = dynamic_cast<juce::FileSearchPathListComponent*> (chooser->getCustomComponent (0)))
            asked = paths->getPath();

        // JUCE hands the result 1 to the dialog's callback from the message loop, so the scan
        // needs the pumping that follows, for up to two minutes.
        chooser->exitModalState (1);
        pumpUntil ([&] { return ! list.isScanning(); }, 120000);
        return asked;
    }
}

TEST (PluginWindow, OneWindowPerInstanceAndKindClosedWithTheirPlugins)
{
    auto master = std::make_unique<ChainMaster>();
    ASSERT_TRUE (loadInto (master->slot (0), nativeEntry (GAIN_TYPE)));
    ASSERT_TRUE (loadInto (master->slot (1), scanned ("VST3", "/usr/lib/vst3/ZamEQ2.vst3")));
    auto* gain = master->chain().getPlugin (0);
    auto* eq = master->chain().getPlugin (1);

    auto* own = PluginWindow::getWindowFor (gain, false);
    ASSERT_NE (own, nullptr);
    EXPECT_TRUE (own->isOnDesktop() && own->isVisible());
    EXPECT_EQ (own->getName(), "Gain");
    // The generic editor is an AudioProcessorEditor too, so this check alone would accept it; the
    // next one rules it out.
    EXPECT_NE (dynamic_cast<juce::AudioProcessorEditor*> (own->getContentComponent()), nullptr);
    EXPECT_EQ (dynamic_cast<juce::GenericAudioProcessorEditor*> (own->getContentComponent()), nullptr);
    // A second request for the same plug-in and kind finds the open window instead of making
    // another.
    EXPECT_EQ (PluginWindow::getWindowFor (gain, false), own);

    auto* generic = PluginWindow::getWindowFor (gain, true);
    EXPECT_NE (generic, own);
    EXPECT_NE (dynamic_cast<juce::GenericAudioProcessorEditor*> (generic->getContentComponent()), nullptr);

    // An external plug-in's window, here with the generic view of its mirrored parameters.
    auto* eqWindow = PluginWindow::getWindowFor (eq, true);
    // The gain's own and generic windows and the equaliser's generic one.
    EXPECT_EQ (PluginWindow::getNumOpenWindows(), 3);
    EXPECT_EQ (eqWindow->getName(), "ZamEQ2");
    EXPECT_GT (eqWindow->getContentComponent()->getWidth(), 0);
    pumpMessages (200);

    // Null matches no plug-in, so it closes nothing; it doesn't mean all of them.
    PluginWindow::closeCurrentlyOpenWindowsFor (nullptr);
    EXPECT_EQ (PluginWindow::getNumOpenWindows(), 3);

    // Emptying a slot closes its plug-in's windows before the plug-in goes.
    juce::Component::SafePointer<PluginWindow> eqWatch (eqWindow);
    master->slot (1).removePlugin();
    // The slot empties later, from the message loop. The SafePointer turns null when the window is
    // deleted, where a plain pointer would dangle.
    ASSERT_TRUE (pumpUntil ([&] { return ! master->slot (1).isLoaded(); }));
    EXPECT_EQ (eqWatch, nullptr);

    // One call closes both kinds of window for the plug-in.
    PluginWindow::closeCurrentlyOpenWindowsFor (gain);
    EXPECT_EQ (PluginWindow::getNumOpenWindows(), 0);

    // The master closes its chain's windows when it goes; other instances keep theirs.
    auto other = std::make_unique<ChainMaster>();
    ASSERT_TRUE (loadInto (other->slot (0), nativeEntry (GAIN_TYPE)));
    PluginWindow::getWindowFor (master->chain().getPlugin (0), false);
    PluginWindow::getWindowFor (other->chain().getPlugin (0), true);
    master.reset();
    // One window was open for each master; the one left belongs to the other master's plug-in.
    EXPECT_EQ (PluginWindow::getNumOpenWindows(), 1);

    // Makes two open windows, one of each kind, so that closing all has more than one to close.
    PluginWindow::getWindowFor (other->chain().getPlugin (0), false);
    PluginWindow::closeAllCurrentlyOpenWindows();
    EXPECT_EQ (PluginWindow::getNumOpenWindows(), 0);
}

TEST (PluginWindow, AMasterThatGoesDeletesTheDialogsOnTheDesktopAndAnEffectLeavesThem)
{
    const auto dialogOnDesktop = []
    {
        auto* content = new juce::Component ("content");
        content->setSize (200, 100);
        // Nothing in this test deletes the window. The SafePointer tells whether one of the
        // processors did.
        juce::Component::SafePointer<SettingsWindow> window (new SettingsWindow ("Mods", content, 1.0f));
        window->placeOnDesktop();
        return window;
    };

    auto master = std::make_unique<ChainMaster>();
    auto effect = std::make_unique<ScaleProcessor>();
    auto dialog = dialogOnDesktop();
    ASSERT_EQ (SettingsWindow::getNumWindowsOnDesktop(), 1);

    // The effect goes first, while the master still lives, so that a dialog lost here could only
    // be the effect's doing.
    effect.reset();
    EXPECT_NE (dialog, nullptr);

    master.reset();
    EXPECT_EQ (dialog, nullptr);
    EXPECT_EQ (SettingsWindow::getNumWindowsOnDesktop(), 0);
}

TEST (PluginWindow, AReopenedWindowKeepsTheSizeAndPlaceItWasClosedWith)
{
    auto master = std::make_unique<ChainMaster>();
    ASSERT_TRUE (loadInto (master->slot (0), nativeEntry (GAIN_TYPE)));
    auto* gain = master->chain().getPlugin (0);

    auto* window = PluginWindow::getWindowFor (gain, false);
    ASSERT_NE (window, nullptr);
    pumpMessages (100);

    // The window wraps its editor: no margin the editor would grow into on the next opening.
    auto* editor = window->getContentComponent();
    ASSERT_NE (editor, nullptr);
    // What the window has beyond its editor must be exactly its border. Any further margin would
    // be handed to the editor on reopening, and the window would grow each time.
    EXPECT_EQ (window->getWidth() - editor->getWidth(), window->getContentComponentBorder().getLeftAndRight());
    EXPECT_EQ (window->getHeight() - editor->getHeight(), window->getContentComponentBorder().getTopAndBottom());

    // A place of its own, so that a window reopened at a default position doesn't pass by chance.
    window->setTopLeftPosition (137, 91);
    const auto closedWith = window->getBounds();

    // Several rounds, each compared with the first bounds, show a drift that adds up even if one
    // round moves the window by a single pixel.
    for (int round = 0; round < 3; ++round)
    {
        // The old pointer is not used after this: the request below replaces it with the new
        // window.
        window->closeButtonPressed();
        pumpMessages (50);
        window = PluginWindow::getWindowFor (gain, false);
        ASSERT_NE (window, nullptr);
        pumpMessages (50);
        EXPECT_EQ (window->getBounds(), closedWith) << round;
    }

    PluginWindow::closeAllCurrentlyOpenWindows();
}

TEST (PluginWindow, AnExternalPluginsOwnEditorStaysInItsWindow)
{
    const std::pair<const char*, const char*> plugins[] = { { "LV2", "urn:zamaudio:ZamComp" },
                                                            { "VST3", "/usr/lib/vst3/ZamComp.vst3" } };

    for (const auto& [format, file] : plugins)
    {
        SCOPED_TRACE (format);
        auto master = std::make_unique<ChainMaster>();
        ASSERT_TRUE (loadInto (master->slot (0), scanned (format, file)));
        auto* instance = master->chain().getPlugin (0);
        ASSERT_NE (instance, nullptr);
        ASSERT_TRUE (instance->hasEditor());

        // False asks for the plug-in's own editor; the check for the generic one below makes sure
        // that no substitute was opened.
        auto* window = PluginWindow::getWindowFor (instance, false);
        ASSERT_NE (window, nullptr);
        EXPECT_TRUE (window->isAlwaysOnTop());
        EXPECT_EQ (dynamic_cast<juce::GenericAudioProcessorEditor*> (window->getContentComponent()), nullptr);
        // The plug-in's native window may turn up some time after ours, so it is polled for up to
        // 20 seconds.
        EXPECT_TRUE (pumpUntil ([&] { return nativeChildren (*window) > 0; }, 20000));

        // Closed before the master goes at the end of the pass, so the next format starts with no
        // window open.
        PluginWindow::closeAllCurrentlyOpenWindows();
    }
}

TEST (PluginListWindow, ManagePluginsScansTheVst3AndLv2FoldersAndSkipsCrashedPlugins)
{
    juce::SharedResourcePointer<MySharedData> shared;
    // One path to a line, written before a scan starts, so that the scanner finds it there.
    ASSERT_TRUE (PluginListWindow::getCrashedPluginsFile().replaceWithText ("/usr/lib/vst3/ZamVerb.vst3\n"));

    // "Manage Plugins" opens a new window each time.
    ASSERT_TRUE (shared->getCommandManager().invokeDirectly (MySharedData::managePluginsCommand, false));
    ASSERT_TRUE (shared->getCommandManager().invokeDirectly (MySharedData::managePluginsCommand, false));
    auto windows = listWindows();
    ASSERT_EQ (windows.size(), 2);
    EXPECT_EQ (windows[0]->getName(), "Available Plugins");

    auto* list = windows[0]->getListComponent();
    ASSERT_NE (list, nullptr);

    const auto vst3Folders = scanDefaultFolders (*list, *formatNamed ("VST3"));
    EXPECT_TRUE (vst3Folders.toString().contains ("/usr/lib/vst3")) << vst3Folders.toString();
    // The first scan has ended by now, as the helper returns only when the list no longer scans or
    // its time is up.
    const auto lv2Folders = scanDefaultFolders (*list, *formatNamed ("LV2"));
    EXPECT_TRUE (lv2Folders.toString().contains ("/usr/lib/lv2")) << lv2Folders.toString();

    // The format has to match as well as the file or identifier: ZamEQ2 is expected in both
    // formats, by its path for VST3 and by its URI for LV2.
    auto listed = [&] (const juce::String& format, const juce::String& fileOrIdentifier)
    {
        for (auto& d : shared->knownPluginList.getTypes())
            if (d.pluginFormatName == format && d.fileOrIdentifier == fileOrIdentifier)
                return true;
        return false;
    };

    EXPECT_TRUE (listed ("VST3", "/usr/lib/vst3/ZamEQ2.vst3"));
    EXPECT_TRUE (listed ("LV2", "urn:zamaudio:ZamEQ2"));
    EXPECT_TRUE (listed ("LV2", "http://gareus.org/oss/lv2/balance"));

    // A plug-in recorded as having crashed a scan is skipped from then on.
    EXPECT_FALSE (listed ("VST3", "/usr/lib/vst3/ZamVerb.vst3"));
    // Being missing from the list could also mean that it was never found; its place among the
    // blacklisted files shows that it was skipped.
    EXPECT_TRUE (shared->knownPluginList.getBlacklistedFiles().contains ("/usr/lib/vst3/ZamVerb.vst3"));

    // The list file follows the list.
    EXPECT_TRUE (pumpUntil ([] { return MySharedData::getPluginListFile().loadFileAsString().contains ("urn:zamaudio:ZamEQ2"); }));

    // Closing deletes a window at once, as the empty list below confirms, so each pointer is used
    // this one last time.
    for (auto* w : windows)
        w->closeButtonPressed();
    EXPECT_TRUE (listWindows().isEmpty());
}

TEST (PluginListWindow, OpensWideEnoughForEveryColumnAndTheColumnsFollowItsWidth)
{
    juce::SharedResourcePointer<MySharedData> shared;
    auto* window = new PluginListWindow();
    ASSERT_TRUE (pumpUntil ([&] { return window->isShowing(); }));

    // Every column, the maker's and the description last, inside what the table shows.
    auto& table = window->getListComponent()->getTableListBox();
    auto& header = table.getHeader();
    // The width of the visible part of the table, without a vertical scroll bar, which could cover
    // the last column.
    const auto shownWidth = table.getViewport()->getViewWidth();
    for (const auto* name : { "Name", "Format", "Category", "Manufacturer", "Description" })
    {
        // JUCE allows no column with the id 0, so 0 can stand for a name that wasn't found among
        // the visible columns.
        int id = 0;
        for (int i = 0; i < header.getNumColumns (true); ++i)
            if (header.getColumnName (header.getColumnIdOfIndex (i, true)) == name)
                id = header.getColumnIdOfIndex (i, true);
        ASSERT_NE (id, 0) << name;
        EXPECT_LE (header.getColumnPosition (header.getIndexOfColumnId (id, true)).getRight(), shownWidth) << name;
    }

    // On the screen: the window lies on it.
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_TRUE (area.contains (window->getScreenBounds())) << window->getScreenBounds().toString();

    // Narrowed, the columns share the narrower width: the maker's column still shows.
    window->setSize (640, window->getHeight());
    pumpMessages (50);
    // Ids stay with their columns while positions can change, so the position is looked up from
    // the id; the next line makes sure that 4 is still the maker's column.
    const auto manufacturer = header.getIndexOfColumnId (4, true);
    EXPECT_EQ (header.getColumnName (4), "Manufacturer");
    EXPECT_LE (header.getColumnPosition (manufacturer).getRight(), table.getViewport()->getViewWidth());

    window->closeButtonPressed();
}

} // namespace pluginWindowsWindowTest
