/*
 * Runs one maintenance job per launch on a background thread: it loads presets into the owning
 * processor one after another, refreshes, repairs and saves them, or copies pack presets with
 * their audio to the desktop and zips them. Changes to the owner go through withOwner, which posts
 * a step to the message thread and waits, while loadSync and waitWhileOwnerBusy poll until the
 * owner has settled. The loops over presets check for a stop request before each one, and repair
 * notes and several kinds of failure are added to the report file.
 */
#include "PresetMaintenance.h"

#include "PresetAsset.h"
#include "PresetFolders.h"

#include "framework/BoundedThreadStop.h"
#include "framework/FolderWalk.h"
#include "framework/InternalPlugin.h"
#include "framework/MidiLearner.h"
#include "framework/SafeFileWriter.h"
#include "framework/VarInt.h"
#include "framework/globals.h"
#include "library/LibraryManager.h"
#include "online/ServiceEndpoint.h"

PresetMaintenance::PresetMaintenance (InternalPlugin& o)
    : juce::Thread ("VQ Content RESCANNER"), owner (&o), ownerName (o.getName())
{
    // Creating the object empties the report; later launches of the same object append to it.
    getReportFile().replaceWithText ({});
}

PresetMaintenance::~PresetMaintenance()
{
    // run() uses owner, client and mode, so the thread has to end before those members are
    // destroyed.
    BoundedThreadStop::stopForDestruction (*this);
}

juce::File PresetMaintenance::getReportFile()
{
    return SharedFolders::getDesktop().getChildFile ("broken clip list.txt");
}

juce::File PresetMaintenance::getExportFolder()
{
    return SharedFolders::getDesktop().getChildFile ("pack_installers" + juce::String::charToString (0x2069));
}

juce::String PresetMaintenance::exportFolderName() const
{
    return PresetFolders::toFileSafe (ownerName.replaceCharacter (' ', '_'));
}

void PresetMaintenance::launch (int newMode)
{
    if (! BoundedThreadStop::stop (*this, 10000))
    {
        juce::Logger::writeToLog ("Presets: the maintenance task still runs; the new one is not started");
        return;
    }

    // Set after the old run has ended and before the new one starts, because run() reads it once
    // at its beginning.
    mode = newMode;
    startThread (juce::Thread::Priority::background);
}

void PresetMaintenance::report (const juce::String& line)
{
    getReportFile().appendText (line + "\r\n", false, false, nullptr);
}

bool PresetMaintenance::withOwner (std::function<void (InternalPlugin&)> fn)
{
    // On the message thread fn is called directly: waiting here for a message posted to this same
    // thread would never end.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        if (auto* o = owner.get())
            fn (*o);
        return owner != nullptr;
    }

    // Held by shared_ptr because the callback may run after a stop request has already made this
    // function return.
    auto done = std::make_shared<juce::WaitableEvent>();
    auto ran = std::make_shared<std::atomic<bool>> (false);

    juce::MessageManager::callAsync ([weak = owner, fn = std::move (fn), done, ran]
    {
        if (auto* o = weak.get())
        {
            fn (*o);
            *ran = true;
        }
        // Signalled even when the owner is gone, or the worker would keep waiting; ran then stays
        // false.
        done->signal();
    });

    // Wakes every 50 ms, so a stop request is noticed while the message thread is still busy.
    while (! done->wait (50))
        if (threadShouldExit())
            return false;

    return *ran;
}

// True means that loading went quiet without a stop request, not that the preset was found;
// refreshAllPresets therefore compares the current preset's name afterwards.
bool PresetMaintenance::loadSync (const juce::String& name)
{
    if (! withOwner ([name] (InternalPlugin& o) { o.loadPreset (name, false); }))
        return false;

    auto busy = [this]
    {
        auto* o = owner.get();
        return o != nullptr && o->isLoadingOrSaving();
    };

    // Until the load has begun (it may not: a name that is not there), then until it and
    // every download it asked for have been quiet for a while.
    for (int i = 0; i < 30 && ! busy() && ! threadShouldExit(); ++i)
        sleep (100);

    // Ends after 25 quiet polls in a row, about 2.5 s. One busy poll sets the count back to 0, so
    // a download that starts shortly after the load is still waited for.
    for (int quiet = 0; quiet <= 24 && ! threadShouldExit();)
    {
        sleep (100);
        auto* o = owner.get();
        if (o == nullptr)
            return false;
        quiet = busy() || o->apiAdaptor.isDownloading() ? 0 : quiet + 1;
    }

    return ! threadShouldExit();
}

void PresetMaintenance::saveSync (bool upload)
{
    juce::String name;
    withOwner ([upload, &name] (InternalPlugin& o)
    {
        if (upload)
            o.uploadAssets (true);
        o.saveCurrentPreset();
        name = o.getCurrentPresetName();
    });

    // The name also stays empty when the owner is gone, and then nothing is uploaded.
    if (! upload || name.isEmpty())
        return;

    // Posted as a second step, so the message thread can handle other messages between the save
    // and the upload.
    withOwner ([name] (InternalPlugin& o)
    {
        if (const auto file = o.getPresetFile (name); file.existsAsFile())
            o.apiAdaptor.uploadPreset (o.getCurrentMetadata(), file, false);
    });
}

bool PresetMaintenance::repair()
{
    juce::StringArray lines;
    bool changed = false;
    withOwner ([&lines, &changed] (InternalPlugin& o) { changed = o.repairLoadedPreset (lines); });

    // The lines are gathered in the posted step but written here, which keeps the file writing out
    // of that step.
    for (const auto& line : lines)
        report (line);

    return changed;
}

void PresetMaintenance::refreshCurrentPreset (bool force)
{
    withOwner ([] (InternalPlugin& o)
    {
        o.refreshPresetMeta (true);
        o.refreshAssetMeta (true);
    });

    // repair() stands first so that it runs, and reports, even when force already decides that the
    // preset is saved.
    if (repair() || force)
        saveSync (true);
}

void PresetMaintenance::refreshAllPresets()
{
    juce::StringArray names;
    const auto list = SharedFolders::getDesktop().getChildFile ("broken_to_scan.txt");

    // The presets the staff listed are saved and uploaded again whatever the repair finds.
    const auto listed = list.existsAsFile();

    if (listed)
    {
        // Commas inside double quotes do not split: "Bass, Deep", Pad gives the names Bass, Deep
        // and Pad. The tokens keep their quote marks, which are removed below.
        names.addTokens (list.loadFileAsString(), ",", "\"");
        for (auto& n : names)
            n = n.trim().removeCharacters ("\"");
        names.removeEmptyStrings();
    }
    else
    {
        withOwner ([&names] (InternalPlugin& o)
        {
            // The walk's list is taken under the library's lock; the loads, saves and service
            // calls of the walk run without it, so nobody waits on the lock while they do.
            juce::Array<juce::ValueTree> entries;
            {
                auto list = o.getPresetsTree();
                const juce::ScopedLock sl (o.sharedData->getLibrary().getLock());
                for (const auto& e : list)
                    entries.add (e.createCopy());
            }

            // Oldest product versions first (compared as text, as they are written).
            std::stable_sort (entries.begin(), entries.end(), [] (const juce::ValueTree& a, const juce::ValueTree& b)
            {
                // As text, 1.10 comes before 1.9, and an entry without a version comes first.
                // Equal versions keep the library's order.
                return a["product_version"].toString().compare (b["product_version"].toString()) < 0;
            });

            // An entry with neither name adds an empty one, which the loop below skips.
            for (const auto& e : entries)
                names.add (e["name"].toString().isNotEmpty() ? e["name"].toString() : e["preset_name"].toString());
        });
    }

    for (int k = 0; k < names.size() && ! threadShouldExit(); ++k)
    {
        const auto& name = names[k];
        // Counts the preset being started: the third of 8 shows 100 x 3 / 8 = 37.5.
        displayMessageWindow ("REFRESH - " + name + " " + juce::String (100.0 * (k + 1) / names.size(), 1));

        if (name.isEmpty() || ! loadSync (name))
            continue;

        bool loaded = false;
        // After a load that found nothing another preset is still current, and refreshing would
        // save and upload that one instead.
        withOwner ([&name, &loaded] (InternalPlugin& o) { loaded = o.getCurrentPresetName().equalsIgnoreCase (name); });
        if (! loaded)
            continue;

        refreshCurrentPreset (listed);
    }
}

void PresetMaintenance::waitWhileOwnerBusy()
{
    for (;;)
    {
        auto* o = owner.get();
        // Also returns when the owner is gone or a stop was requested, so a return does not prove
        // that the owner is idle.
        if (o == nullptr || threadShouldExit() || ! o->isLoadingOrSaving())
            return;
        sleep (30);
    }
}

void PresetMaintenance::downloadPresetsInPack()
{
    juce::String pack;
    // The pack worked on is that of the preset loaded when the job starts.
    withOwner ([&pack] (InternalPlugin& o) { pack = o.getCurrentMetadata()["pack"].toString(); });

    const auto reply = client.makeAPICall (ServiceEndpoint::forPath ("presets/get_pack/")
                                               .withParameter ("product_name", ownerName)
                                               .withParameter ("pack_name", pack), true);
    if (reply.failed() || reply.tree.hasProperty ("error_message"))
    {
        report ("NO PACK !! " + pack + (reply.failed() ? " (" + reply.error + ")" : juce::String()));
        return;
    }

    // One property per preset name.
    const auto presets = reply.tree.getChildWithName ("presets");
    // The name is read from the property's value, not its key. A reply without "presets" gives an
    // invalid tree with no properties, and the loop does not run.
    for (int i = 0; i < presets.getNumProperties() && ! threadShouldExit(); ++i)
    {
        const auto name = presets[presets.getPropertyName (i)].toString();
        if (name.isEmpty())
            continue;

        waitWhileOwnerBusy();
        loadSync (name);
        waitWhileOwnerBusy();

        withOwner ([] (InternalPlugin& o)
        {
            o.refreshPresetMeta (true);
            o.refreshAssetMeta (true);
        });

        // A preset that repair leaves unchanged is neither saved nor uploaded.
        if (repair())
            saveSync (true);

        waitWhileOwnerBusy();
    }
}

void PresetMaintenance::exportPreset (const juce::String& name)
{
    juce::File file;
    juce::ValueTree entry, asset;
    // Reads the library's view of the preset again after each step that may have changed it. The
    // trees are copied on the message thread, so the worker reads its own copies.
    auto look = [&]
    {
        withOwner ([&] (InternalPlugin& o)
        {
            entry = o.getMetaForPreset (name).createCopy();
            asset = o.getAssetForPreset (name).createCopy();
            file = o.getPresetFile (name);
        });
    };
    look();

    const auto userRoot = SharedFolders::getUserRoot();
    // The pack is taken from the folder the file lies in, not from the metadata, which is
    // corrected to match further down. A folder named like the owner means the file lies in no
    // pack.
    const auto packFolder = file.getParentDirectory().getFileName();

    // Only the presets of store packs, from the per-user folder, are exported.
    if (! file.existsAsFile() || ! file.isAChildOf (userRoot) || packFolder.isEmpty()
        || packFolder == ownerName || packFolder == PresetFolders::userPack)
        return;

    const auto packExport = getExportFolder().getChildFile (exportFolderName()).getChildFile (packFolder);
    // The path below the user root is repeated inside the pack folder: Presets/Synth/Keys/A.fx
    // goes to Keys/Presets/Synth/Keys/A.fx, so unpacking the archive at a user root puts the file
    // in its place.
    const auto presetCopy = packExport.getChildFile (file.getRelativePathFrom (userRoot));

    // An export that was stopped can go on where it ended; a preset changed since needs its old
    // copy removed before it is exported again.
    if (presetCopy.existsAsFile())
        return;

    // A preset that names no asset yet is loaded (its file may name one), then asked about.
    if (asset.getNumProperties() == 0)
    {
        loadSync (name);
        look();

        if (asset.getNumProperties() == 0)
        {
            // Forced, so the preset is saved and uploaded even when repair changes nothing.
            refreshCurrentPreset (true);

            int id = -1;
            withOwner ([&id] (InternalPlugin& o) { id = o.getAssetId(); });
            if (id == -1)
            {
                report ("NO ASSET !! " + name);
                return;
            }

            look();
        }
    }

    // The preset belongs in the pack folder it lies in: its metadata is made to say so.
    if (entry.getProperty ("pack", PresetFolders::userPack).toString() != packFolder)
    {
        loadSync (name);

        // Only the preset asked for is changed: when it did not load, another one is current.
        bool differs = false, loaded = false;
        withOwner ([&differs, &loaded, &packFolder, &name] (InternalPlugin& o)
        {
            auto meta = o.getCurrentMetadata();
            loaded = o.getCurrentPresetName().equalsIgnoreCase (name);
            differs = loaded && meta.getProperty ("pack", PresetFolders::userPack).toString() != packFolder;
            if (differs)
                meta.setProperty ("pack", packFolder, nullptr);
        });

        // Saved locally only. When the loaded metadata already names the right pack, nothing is
        // saved.
        if (differs)
            saveSync (false);
        else if (! loaded)
            report ("NOT LOADED !! " + name);

        look();
    }

    // The save may have moved the preset to another folder, while presetCopy was worked out from
    // the first one.
    if (file.getParentDirectory().getFileName() != packFolder)
        return;

    if (! presetCopy.getParentDirectory().createDirectory() || ! file.copyFileTo (presetCopy))
    {
        report ("NOT EXPORTED !! " + name);
        return;
    }

    const auto local = PresetAsset::getLocalFileForDownload (juce::URL (asset["download_link"].toString()));
    if (const auto id = VarInt::property (asset, "id"); local != juce::File() && ! local.existsAsFile() && id)
        withOwner ([id = *id] (InternalPlugin& o) { o.apiAdaptor.downloadAudio (id, {}, true); });

    // Audio outside the user root is left out: its relative path would climb out of the pack
    // folder.
    if (local.existsAsFile() && local.isAChildOf (userRoot))
    {
        const auto target = packExport.getChildFile (local.getRelativePathFrom (userRoot));
        // Audio shared by several presets of a pack is copied once.
        if (! target.exists() && target.getParentDirectory().createDirectory())
            local.copyFileTo (target);
    }
}

void PresetMaintenance::exportAllPacks()
{
    juce::StringArray packs;
    withOwner ([&packs] (InternalPlugin& o) { packs = o.getPresetPacks(); });

    for (const auto& pack : packs)
    {
        if (pack == PresetFolders::userPack || threadShouldExit())
            continue;

        juce::StringArray presets;
        withOwner ([&presets, &pack] (InternalPlugin& o) { presets = o.getPresetsInPack (pack); });

        for (int k = 0; k < presets.size() && ! threadShouldExit(); ++k)
        {
            // Counts the presets already done: the third of 8 shows 100 x 2 / 8 = 25.0%.
            displayMessageWindow ("EXPORT - " + pack + " : " + presets[k] + " " + juce::String (100.0 * k / presets.size(), 1) + "%");
            exportPreset (presets[k]);
        }
    }

    zipAllPacks();
}

void PresetMaintenance::zipAllPacks()
{
    const auto folder = getExportFolder().getChildFile (exportFolderName());
    folder.createDirectory();

    // Takes every folder found here, so packs exported by earlier runs are zipped again too.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findDirectories))
    {
        const auto pack = entry.getFile();
        juce::ZipFile::Builder builder;

        for (const auto& f : FolderWalk::findFiles (pack, "*"))
            builder.addFile (f, 9, f.getRelativePathFrom (pack));

        // Written beside and renamed into place: an installer never finds half an archive.
        const auto zip = folder.getChildFile (pack.getFileName() + ".zip");
        juce::TemporaryFile temp (zip);
        // The inner block closes the stream before the rename, so the whole archive is on file by
        // then.
        bool written = false;
        {
            juce::FileOutputStream out (temp.getFile(), 16384);
            written = out.openedOk() && builder.writeToStream (out, nullptr);
        }

        // After a failed write the rename is not tried, and an older archive of that name stays as
        // it was.
        if (! written || ! temp.overwriteTargetFileWithTemporary())
            report ("NOT ZIPPED !! " + pack.getFileName());
    }
}

void PresetMaintenance::run()
{
    switch (mode.load())
    {
        case refreshCurrent:
            refreshCurrentPreset (false);
            break;

        case refreshAll:
            refreshAllPresets();
            break;

        case downloadPackPresets:
            downloadPresetsInPack();
            break;

        case exportCurrent:
        {
            juce::String name;
            withOwner ([&name] (InternalPlugin& o) { name = o.getCurrentPresetName(); });
            exportPreset (name);
            break;
        }

        case exportAll:
            exportAllPacks();
            break;

        default:
            break;
    }
}
