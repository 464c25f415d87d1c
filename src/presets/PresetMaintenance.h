#pragma once

#include "online/API_Adaptor.h"

#include <juce_events/juce_events.h>
#include <juce_data_structures/juce_data_structures.h>

class InternalPlugin;

/** The staff's content maintenance thread, "VQ Content RESCANNER": refreshes presets against
    the service, repairs and re-saves them, and exports the store packs with their assets as
    one zip archive per pack for installers.

    One per processor, made on first use and owned by it; offered only to signed-in staff. The
    thread works on its owner through the message thread (each step posted there and waited
    for), so the owner's trees are never touched from two threads; it ends at once when asked
    to stop. Lines for the staff go to "broken clip list.txt" on the desktop. */
class PresetMaintenance : public juce::Thread
{
public:
    enum Mode { refreshCurrent = 0, refreshAll = 1, downloadPackPresets = 2, exportCurrent = 3, exportAll = 4 };

    explicit PresetMaintenance (InternalPlugin& owner);
    ~PresetMaintenance() override;

    /** Stops a running task (waiting up to 10 s) and starts the mode's. */
    void launch (int mode);

    static juce::File getReportFile();
    static juce::File getExportFolder();

    /** Exports one preset of a store pack (its file and its asset's audio) into the export
        folder; presets of "User" and pack-less ones are not exported. Worker thread. */
    void exportPreset (const juce::String& name);

    /** One zip per exported pack folder, each file stored under its path inside the pack,
        written beside the pack folders. Worker thread. */
    void zipAllPacks();

    void run() override;

private:
    /** Runs fn on the message thread with the owner, and waits for it; false when the owner is
        gone or the thread was asked to stop first. */
    bool withOwner (std::function<void (InternalPlugin&)> fn);

    void report (const juce::String& line);
    bool loadSync (const juce::String& name);
    void saveSync (bool upload);
    bool repair();
    void refreshCurrentPreset (bool force);
    void refreshAllPresets();
    void downloadPresetsInPack();
    void waitWhileOwnerBusy();
    void exportAllPacks();
    juce::String exportFolderName() const;

    juce::WeakReference<InternalPlugin> owner;
    const juce::String ownerName;
    API_Adaptor client;   // the pack's list is asked for here, never through the owner's queue
    std::atomic<int> mode { refreshCurrent };

    JUCE_DECLARE_NON_COPYABLE (PresetMaintenance)
};
