// The clip player's load menu, built here on the view side (it opens the preset browser and
// the folder scan), so the clip player's engine includes no view.
#include "clipplayer/SamplePlayer.h"

#include "library/LibraryManager.h"
#include "presets/views/PresetBrowserLayout.h"
#include "ui/style/CustomMenuItem.h"
#include "ui/style/Screen.h"
#include "ui/style/SettingsWindow.h"
#include "ui/style/StyleSheet.h"

namespace SamplePlayerLoadMenuDetail
{
    // Gives nullptr when the default look and feel is not a StyleSheet, so callers check it before
    // taking an icon.
    StyleSheet* style()
    {
        return dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel());
    }
}

// The ids set here are matched by number in loadMenuCallback, so both must change together.
juce::PopupMenu SamplePlayer::getLoadMenu()
{
    auto& library = sharedData->getLibrary();
    auto* sheet = SamplePlayerLoadMenuDetail::style();

    juce::PopupMenu menu;
    menu.addSubMenu ("Samples", library.getSamplesMenu());
    menu.addSubMenu ("Tracks", library.getTracksMenu());
    menu.addSeparator();

    const auto item = [&menu] (int id, const juce::DrawablePath* icon, const juce::String& text)
    {
        menu.addCustomItem (id, std::make_unique<CustomMenuItem> (icon, text, 0), nullptr, text);
    };

    item (217, sheet != nullptr ? &sheet->fileIcon : nullptr, "Open File");
    item (219, sheet != nullptr ? &sheet->searchIcon : nullptr, "Scan for Audio");
    item (220, sheet != nullptr ? &sheet->cloudIcon : nullptr, "Browse Online");
    return menu;
}

void SamplePlayer::loadMenuCallback (int id)
{
    auto& library = sharedData->getLibrary();

    // JUCE reports 0 when a menu is dismissed without a choice.
    if (id < 1)
        return;

    if (id == 217)
    {
        triggerLoadDialog();
    }
    else if (id == 219)
    {
        library.selectLibraryPaths();
    }
    else if (id == 220)
    {
        auto* window = new SettingsWindow (getName() + " Presets", new PresetBrowserLayout (this), 1.25f);
        new Screen (window, {});
    }
    else if (id == 223)
    {
        // No item of getLoadMenu carries this id; it can only come from another caller or menu.
        scanAndUploadPresets();
    }
    else if (id >= LibraryManager::tracksMenuBase)
    {
        // Held over both the lookup and the load. The tracks range is tested before the samples
        // range, so tracksMenuBase has to be the higher of the two bases, or sample ids would be
        // taken for tracks.
        const juce::ScopedLock sl (library.getLock());
        loadAudio (library.getTracks().getChild (id - LibraryManager::tracksMenuBase));
    }
    else if (id >= LibraryManager::samplesMenuBase)
    {
        loadAudio (library.getAssetNumber (id - LibraryManager::samplesMenuBase));
    }
}
