// The main menu of the editor's toolbar, the preset buttons and the dialogs they open.

#include "AP_Layout.h"

#include "online/AboutBox.h"
#include "online/AccountUI.h"
#include "ui/modulation/AutoModLayout.h"
#include "ColorShifter.h"
#include "EditorDialogs.h"
#include "LibraryPanel.h"
#include "presets/PresetBrowserLayout.h"
#include "presets/PresetSavePanel.h"
#include "StandaloneAudioSettings.h"
#include "online/UpdatePanel.h"

#include "ui/style/CustomMenuItem.h"
#include "ui/style/DisplayAvailability.h"
#include "ui/style/StyleSheet.h"

namespace
{
    // PopupMenu reports a dismissed menu as 0, so the ids start at 1. The five entries from
    // refreshCurrentItem to exportPacksItem must stay consecutive and in this order, because
    // myMenuCallback turns them into scanner numbers by subtraction.
    enum MenuIds
    {
        accountItem = 1,
        audioMidiItem,
        coloursItem,
        mixModsItem,
        updatesItem,
        showDebugItem,
        refreshCurrentItem,
        refreshAllItem,
        downloadPacksItem,
        exportCurrentItem,
        exportPacksItem,
        noGraphPaintingItem,
        noAudioProcessingItem,
        libraryItem,
        aboutItem
    };

    /** A row drawn by the style: the icon and the text, with the title screen readers say. */
    void addIconItem (juce::PopupMenu& menu, int id, const juce::String& text, const juce::String& title,
                      const juce::DrawablePath* icon)
    {
        menu.addCustomItem (id, std::make_unique<CustomMenuItem> (icon, text, 0), nullptr, title);
    }
}

juce::PopupMenu AP_Layout::buildMainMenu()
{
    // The icons belong to the style sheet. When the default look and feel is of another class the
    // cast gives null, and the items are built with null icons instead.
    auto* sheet = dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel());
    // Takes a pointer to member so that the null test sits in one place. The address it returns
    // points into the sheet itself, not to a copy.
    const auto icon = [sheet] (juce::DrawablePath StyleSheet::* member) -> const juce::DrawablePath*
    {
        return sheet != nullptr ? &(sheet->*member) : nullptr;
    };

    juce::PopupMenu menu;
    addIconItem (menu, accountItem, "My Account", "Account", icon (&StyleSheet::homeIcon));

    // Inside a host the host owns the audio and MIDI devices.
    if (processor->wrapperType == juce::AudioProcessor::wrapperType_Standalone
        || processor->wrapperType == juce::AudioProcessor::wrapperType_Undefined)
        addIconItem (menu, audioMidiItem, "Audio & Midi", "Audio & Midi", icon (&StyleSheet::settingsIcon));

    addIconItem (menu, coloursItem, "Change Colors", "Change Colors", icon (&StyleSheet::colourIcon));
    addIconItem (menu, mixModsItem, "Mix Mods", "Mods", icon (&StyleSheet::automationIcon));
    addIconItem (menu, updatesItem, "Get Updates", "Get Updates", icon (&StyleSheet::downloadIcon));
    addIconItem (menu, libraryItem, "Library", "Library", icon (&StyleSheet::listIcon));
    addIconItem (menu, aboutItem, "About", "About", icon (&StyleSheet::homeIcon));

    // Asked each time the menu is built, so the submenu follows the user's current standing at
    // every opening.
    if (sharedData->isUserAdmin())
    {
        juce::PopupMenu admin;
        auto colour = findColour (StyleSheet::textColourId);
        const std::pair<int, const char*> tools[] = { { showDebugItem, "Show Debug" },
                                                      { refreshCurrentItem, "Refresh Current Preset" },
                                                      { refreshAllItem, "Refresh All Presets" },
                                                      { downloadPacksItem, "Download All Pack Presets" },
                                                      { exportCurrentItem, "Export Current" },
                                                      { exportPacksItem, "Export All Packs" } };
        // Each row's text is turned 0.02 further round the hue circle than the one before it, so
        // the sixth row lies 5 x 0.02 = 0.1 from the first.
        for (auto& [id, text] : tools)
        {
            admin.addColouredItem (id, text, colour, true, false);
            colour = colour.withRotatedHue (0.02f);
        }

        // The ticks show the flags as they are while the menu is being built. showMainMenu builds
        // a new menu for each opening, so a flip made in myMenuCallback shows the next time.
        admin.addColouredItem (noGraphPaintingItem, "No Graph Painting", juce::Colour (0xffffa500), true, sharedData->noGraphPainting.load());
        admin.addColouredItem (noAudioProcessingItem, "No Audio Processing", juce::Colour (0xffffa500), true, sharedData->noAudioProcessing.load());

        // The submenu entry takes ownership of its drawable, so it gets a copy and the sheet keeps
        // its own.
        const auto* sliders = icon (&StyleSheet::slidersIcon);
        menu.addSubMenu ("Admin", admin, true, sliders != nullptr ? sliders->createCopy() : nullptr, false, 0);
    }

    return menu;
}

void AP_Layout::showMainMenu()
{
    // showMenuAsync returns before anything is chosen and the result arrives in a later callback,
    // so the lambda holds a pointer that becomes null when the layout is deleted.
    juce::Component::SafePointer<AP_Layout> self (this);
    buildMainMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&menuButton), [self] (int result)
    {
        // The editor may have closed while the menu was open.
        if (self != nullptr)
            myMenuCallback (result, self.getComponent());
    });
}

void myMenuCallback (int result, AP_Layout* layout)
{
    if (layout == nullptr || result < 1)
        return;

    auto* p = layout->getProcessor();
    // Refers to the same shared object as the layout's sharedData, so the flags flipped below are
    // the ones buildMainMenu reads for its ticks.
    juce::SharedResourcePointer<MySharedData> shared;

    switch (result)
    {
        case accountItem:   layout->launchAccountUI(); break;
        case audioMidiItem:
            // The hook can be empty; choosing the item then does nothing.
            if (auto& show = standaloneAudioSettings())
                show();
            break;

        case coloursItem:
        {
            // Starts from the seed colour of the default look and feel, not from a colour set on
            // this layout. addChildComponent leaves visibility as it is, so the chooser is made
            // visible by its own call.
            auto* chooser = new ColorShifter (juce::LookAndFeel::getDefaultLookAndFeel().findColour (StyleSheet::seedColourId));
            chooser->setVisible (true);
            layout->addChildComponent (chooser);
            // Under the toolbar, whose glow would cover its first label.
            chooser->setBounds (layout->getWidth() / 2 - 75, 25, 150, 150);
            // A component can take the keyboard focus only while it is showing, so this comes
            // after the chooser has been made visible and added.
            chooser->grabKeyboardFocus();
            break;
        }

        // Null and -1 ask for no particular parameter or slot: showAutomation then opens on
        // parameter 0 and leaves the panel's focused slot alone.
        case mixModsItem:   layout->showAutomation (nullptr, -1); break;
        case updatesItem:   layout->launchUpdateUI(); break;
        case libraryItem:   layout->launchLibrary(); break;
        case aboutItem:
            // The box lives on the desktop and deletes itself when closed.
            if (isDisplayAvailable())
                new AboutBox();
            break;

        case showDebugItem:
            if (p == nullptr)
                break;
            if (auto* view = p->getDebugView())
                showEditorDialog (view, "DEBUG");
            layout->resized();
            break;

        case refreshCurrentItem:
        case refreshAllItem:
        case downloadPacksItem:
        case exportCurrentItem:
        case exportPacksItem:
            // The scanner takes its job as an offset from the first of these ids:
            // refreshCurrentItem gives 0, refreshAllItem 1 and exportPacksItem 4.
            if (p != nullptr)
                p->launchPresetScanner (result - refreshCurrentItem);
            break;

        case noGraphPaintingItem:   shared->noGraphPainting = ! shared->noGraphPainting.load(); break;
        case noAudioProcessingItem: shared->noAudioProcessing = ! shared->noAudioProcessing.load(); break;
        default: break;
    }
}

//==============================================================================
void AP_Layout::buttonClicked (juce::Button* b)
{
    if (b == &menuButton)
        showMainMenu();
    else if (b == &saveButton)
        launchSavePanel();
    else if (b == &browseButton)
        launchPresetBrowser();
    else if (b == &nextButton || b == &previousButton)
        stepPreset (b == &nextButton ? 1 : -1);

    // Runs whichever button reported the click, including one that has no branch above.
    repaint();
}

// Offers the step to the native view first and falls back to the processor's own list when the
// view has no PresetStepping or stepShownPreset returns false. The fallback looks only at the sign
// of delta: 3 moves one preset forward, and 0 counts as backward.
void AP_Layout::stepPreset (int delta)
{
    if (auto* shown = dynamic_cast<PresetStepping*> (nativeView.get()); shown != nullptr && shown->stepShownPreset (delta))
        return;

    if (delta > 0)
        processor->nextPreset();
    else
        processor->prevPreset();
}

void AP_Layout::launchSavePanel()
{
    showEditorDialog (new PresetSavePanel (processor), "Save Preset");
    resized();
}

void AP_Layout::launchPresetBrowser()
{
    showEditorDialog (new PresetBrowserLayout (processor), processor->getName() + " Presets");
}

void AP_Layout::showAutomation (MidiParam* param, int modIndex)
{
    // Stays 0 when param is null, which skips the scan, or when no control parameter matches, so
    // the panel then opens on the first one.
    int index = 0;
    for (int i = 0; param != nullptr && i < processor->getNumParams(); ++i)
        if (processor->getControlParameter (i) == param)
            index = i;

    auto* panel = new AutoModLayout (processor, index);

    // Done before the dialog is shown, so that it opens with the slot already focused.
    if (modIndex != -1)
        panel->setFocusedMod (modIndex);

    showEditorDialog (panel, "Mods");
}

void AP_Layout::launchAccountUI()
{
    showEditorDialog (new AccountUI (processor), "My Account");
}

void AP_Layout::launchLibrary()
{
    showEditorDialog (new LibraryPanel (processor), "Library");
}

void AP_Layout::launchUpdateUI()
{
    // Works from the shared user data, so unlike the other dialogs here it is not given the
    // processor.
    showEditorDialog (new UpdatePanel (sharedData->getUserData()), "Download Updates");
}
