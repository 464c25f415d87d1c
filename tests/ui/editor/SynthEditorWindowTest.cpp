// The product's own editor on a real screen (the program runs under Xvfb): the synthesizer's
// toolbar saves, lists, steps and loads its presets end to end. With LUMENARA_EDITOR_PNG set,
// the window's picture is written there.

#include "ui/editor/EditorDialogs.h"
#include "ui/style/SettingsWindow.h"
#include "presets/views/PresetSavePanel.h"

#include "framework/globals.h"
#include "library/LibraryManager.h"
#include "presets/views/PresetItem.h"
#include "presets/views/SearchLayout.h"
#include "support/PeerInput.h"
#include "support/StandinServer.h"
#include "ui/editor/LumenaraSynthUI.h"
#include "EditorTestSupport.h"

// The plugin's JUCE entry point, declared by hand; the caller owns the processor it returns.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace synthEditorWindowTest
{
using namespace lumenara::test;

namespace
{
    // Sends the click in at the native window, so JUCE's own hit testing chooses the receiver: a
    // target covered by another component would not get it. The target must be on the desktop, and
    // the assertion leaves only this helper, not the calling test.
    void clickThroughPeer (juce::Component& target)
    {
        auto* peer = target.getPeer();
        ASSERT_NE (peer, nullptr);
        const auto at = peer->getComponent().getLocalPoint (&target, target.getLocalBounds().getCentre().toFloat());
        // The first event holds the left button down, the second has no button and so releases it;
        // a button acts on the pair.
        for (auto mods : { juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods, juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
        pumpMessages (20);
    }

    // Searches depth first and tests the root before its children, so the first match in child
    // order wins. A null root gives null, which lets a dialog lookup be passed in directly.
    template <typename Type>
    Type* findInside (juce::Component* root)
    {
        if (root == nullptr)
            return nullptr;
        if (auto* t = dynamic_cast<Type*> (root))
            return t;
        for (auto* c : root->getChildren())
            if (auto* t = findInside<Type> (c))
                return t;
        return nullptr;
    }
}

TEST (SynthEditorWindow, TheToolbarSavesStepsAndLoadsPresets)
{
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    auto* synth = dynamic_cast<InternalPlugin*> (processor.get());
    ASSERT_NE (synth, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return ! synth->isLoading(); }, 20000));

    // The library's list holds only what is saved below, and a nameless entry (as a lookup of
    // no name leaves behind), which no row shows and no arrow steps to.
    {
        // The shared data is one instance for the whole process, so this edits the very library
        // the editor will read. It happens before the editor exists, and the lock is held until
        // the scope ends.
        juce::SharedResourcePointer<MySharedData> shared;
        auto& library = shared->getLibrary();
        const juce::ScopedLock sl (library.getLock());
        auto entries = library.getPresetEntriesFor (synth->getName());
        // A ValueTree is a handle to shared data, so changing this local copy changes the
        // library's list. The null argument means no undo manager.
        entries.removeAllChildren (nullptr);
        entries.appendChild (juce::ValueTree ("Preset", { { "name", "" } }), nullptr);
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    auto* window = dynamic_cast<AP_Editor*> (editor.get());
    ASSERT_NE (window, nullptr);
    window->setTopLeftPosition (20, 20);
    window->addToDesktop (0);
    window->setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return window->isShowing(); }));
    auto& layout = window->getLayout();

    // A parameter the presets carry, at a different value in each.
    auto* param = synth->getControlParameter (0);
    ASSERT_NE (param, nullptr);
    const auto& range = param->getNormalisableRange();
    // Taken at a quarter and three quarters of the range, the values are far apart whatever its
    // limits or skew; a linear 0 to 100 would give 25 and 75.
    const float values[] = { range.convertFrom0to1 (0.25f), range.convertFrom0to1 (0.75f) };
    const char* names[] = { "Glass Bells", "Soft Strings" };

    for (int i = 0; i < 2; ++i)
    {
        param->setParamValue (values[i]);
        // A processor saves nothing while it loads (its settings, a preset): as a user would, wait.
        ASSERT_TRUE (pumpUntil ([&] { return ! synth->isLoadingOrSaving(); }, 60000));
        clickThroughPeer (layout.getSaveButton());
        // The dialog opens asynchronously, so the panel can be looked up only after this wait.
        ASSERT_TRUE (pumpUntil ([] { return findEditorDialog ("Save Preset") != nullptr; }, 20000));
        auto* panel = findInside<PresetSavePanel> (findEditorDialog ("Save Preset"));
        ASSERT_NE (panel, nullptr);
        panel->getNameField().setText (names[i]);
        ASSERT_TRUE (pumpUntil ([&] { return ! synth->isLoadingOrSaving(); }, 60000));
        ASSERT_TRUE (panel->save());
        // The dialog must be gone before the next round, or that round would find this one and
        // type the second name into it.
        ASSERT_TRUE (pumpUntil ([] { return findEditorDialog ("Save Preset") == nullptr; }, 20000));
        EXPECT_TRUE (synth->getPresetFile (names[i]).existsAsFile()) << names[i];
    }

    // Asks for the value and the shown name together, since either could change before the load is
    // complete. The index picks the matching pair from both arrays.
    const auto shows = [&] (int i)
    {
        return pumpUntil ([&] { return ! synth->isLoading() && std::abs (param->getParamValue() - values[i]) < 1.0e-4f
                                       && layout.getPresetSelector().getShownName() == names[i]; }, 20000);
    };

    // The arrows step through the list the browser shows: once it lists both.
    auto* ui = dynamic_cast<LumenaraSynthUI*> (layout.getNativeView());
    ASSERT_NE (ui, nullptr);
    const auto listed = [&rows = ui->getPresetSearch().getColumns().getPresetColumn()] (const juce::String& name)
    {
        for (int i = 0; i < rows.getNumRows(); ++i)
            if (rows.getRow (i)->getNode()["name"].toString() == name)
                return true;
        return false;
    };
    // Rows arrive some time after a save, and an arrow pressed before both are listed would have
    // nowhere to step.
    ASSERT_TRUE (pumpUntil ([&] { return listed (names[0]) && listed (names[1]); }, 20000));
    EXPECT_FALSE (listed ({}));

    // The second save left "Soft Strings" current. With two entries either arrow must reach the
    // other one, wrapping round at an end of the list; a nameless entry taking part would be
    // landed on instead.
    clickThroughPeer (layout.getNextButton());
    EXPECT_TRUE (shows (0));
    clickThroughPeer (layout.getPreviousButton());
    EXPECT_TRUE (shows (1));

    const auto menu = layout.getPresetSelector().getMenu();
    // The iterator also enters submenus. No popup is opened: the item's id goes straight to the
    // callback, as if the user had picked it.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == names[0])
            PresetsComboBox::myPopupCallback (it.getItem().itemID, &layout.getPresetSelector());
    EXPECT_TRUE (shows (0));

    pumpMessages (200);
    if (const auto png = juce::SystemStats::getEnvironmentVariable ("LUMENARA_EDITOR_PNG", {}); png.isNotEmpty())
    {
        juce::File file (png);
        // A FileOutputStream appends to an existing file, so an older picture is removed first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (window->createComponentSnapshot (window->getLocalBounds()), out);
    }

    window->removeFromDesktop();
    // The editor refers to its processor and must be destroyed before it.
    editor.reset();
    processor.reset();
}

TEST (SynthEditorWindow, TheArrowsStepThroughTheListTheBrowserShows)
{
    // Declared first, so it runs before the processor starts and is still there when the editor
    // and processor are destroyed.
    StandinServer standin;
    ASSERT_TRUE (standin.isRunning()) << "python3 and tools/service-standin/standin.py are needed";

    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    auto* synth = dynamic_cast<InternalPlugin*> (processor.get());
    ASSERT_NE (synth, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return ! synth->isLoading(); }, 20000));

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    auto* window = dynamic_cast<AP_Editor*> (editor.get());
    ASSERT_NE (window, nullptr);
    window->setTopLeftPosition (20, 20);
    window->addToDesktop (0);
    window->setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return window->isShowing(); }));
    auto& layout = window->getLayout();
    auto* ui = dynamic_cast<LumenaraSynthUI*> (layout.getNativeView());
    ASSERT_NE (ui, nullptr);
    auto& rows = ui->getPresetSearch().getColumns().getPresetColumn();

    // Looks the row up afresh at each call and returns null while the name is not listed, so it
    // serves both for waiting and for fetching the row.
    const auto rowOf = [&rows] (const juce::String& name) -> juce::Component*
    {
        for (int i = 0; i < rows.getNumRows(); ++i)
            if (rows.getRow (i)->getNode()["name"].toString() == name)
                return rows.getRow (i);
        return nullptr;
    };
    // The list comes from the server, hence the long wait. Number 25 lies well beyond rows 02 to
    // 04, which are used below.
    ASSERT_TRUE (pumpUntil ([&] { return rowOf ("Standin Preset 25") != nullptr; }, 30000));

    // The name alone could be set before the load is over, so the processor must be idle as well.
    const auto loaded = [&] (const juce::String& name)
    {
        return pumpUntil ([&] { return ! synth->isLoading() && synth->getCurrentPresetName() == name; }, 20000);
    };

    // A double click on a row loads it (downloading it first); the arrows go on from there
    // through the list shown, fetching what is not on disk yet.
    auto* third = rowOf ("Standin Preset 03");
    ASSERT_NE (third, nullptr);
    // Scrolls to the top so that row 03 lies in the visible part; a row scrolled out of view could
    // not be hit.
    ui->getPresetSearch().getColumns().getItemViewport().setViewPosition (0, 0);
    const juce::Point<float> inside { 30.0f, 10.0f };
    // Converts the point from the row to the window and asks what lies there. The answer is the
    // deepest component, so a child of the row counts as well as the row itself.
    auto* hit = window->getComponentAt (window->getLocalPoint (third, inside.toInt()));
    ASSERT_TRUE (hit == third || third->isParentOf (hit)) << "the row is hidden";
    PeerInput (*third).doubleClick (inside);
    ASSERT_TRUE (loaded ("Standin Preset 03")) << synth->getCurrentPresetName();

    // The path is 03, 04, 03, 02. Rows 04 and 02 have not been opened in this test, while the
    // return to 03 repeats a preset already loaded. None of these steps reaches an end of the
    // list.
    PeerInput (layout.getNextButton()).clickCentre();
    EXPECT_TRUE (loaded ("Standin Preset 04")) << synth->getCurrentPresetName();
    PeerInput (layout.getPreviousButton()).clickCentre();
    EXPECT_TRUE (loaded ("Standin Preset 03")) << synth->getCurrentPresetName();
    PeerInput (layout.getPreviousButton()).clickCentre();
    EXPECT_TRUE (loaded ("Standin Preset 02")) << synth->getCurrentPresetName();

    window->removeFromDesktop();
    editor.reset();
    processor.reset();
}

} // namespace synthEditorWindowTest
