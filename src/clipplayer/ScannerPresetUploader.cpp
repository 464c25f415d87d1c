#include "ScannerPresetUploader.h"

#include "SamplePlayer.h"
#include "framework/BoundedThreadStop.h"
#include "framework/FolderWalk.h"
#include "framework/globals.h"
#include "presets/ToProperName.h"

juce::File ScannerPresetUploader::findPresetFile (const juce::String& product, const juce::String& name)
{
    // The name itself, not a pattern: a name may hold characters a wildcard would read.
    const auto target = name + ".fx";
    juce::File found;

    FolderWalk::forEachFile (SharedFolders::getUserFolder ("Presets").getChildFile (product), "*.fx", [&] (const juce::File& file)
    {
        if (! file.getFileName().equalsIgnoreCase (target))
            return true;

        found = file;
        return false;
    });

    return found;
}

ScannerPresetUploader::ScannerPresetUploader (SamplePlayer& p)
    : juce::Thread ("SP Scanner"), player (p)
{
}

ScannerPresetUploader::~ScannerPresetUploader()
{
    BoundedThreadStop::stopForDestruction (*this);
}

juce::File ScannerPresetUploader::getScanFolder()
{
    return SharedFolders::getDesktop().getChildFile ("Sample Player");
}

void ScannerPresetUploader::run()
{
    if (! sharedData->isUserAdmin())
    {
        displayMessageWindow ("Not Logged in");
        return;
    }

    const auto folder = getScanFolder();
    if (! folder.isDirectory())
    {
        displayMessageWindow ("NO SCAN DIR");
        return;
    }

    // The presets join the player's list once the scan is over: loading one while the scan
    // goes on would change the player under the next file's preset.
    juce::Array<juce::File> made;
    juce::String lastName;

    for (const auto& file : FolderWalk::findFiles (folder, "*.wav;*.mp3;*.aif;*.aiff"))
    {
        if (threadShouldExit())
            return;

        player.loadAudio (file);

        while (player.isLoading())
        {
            if (threadShouldExit())
                return;
            juce::Thread::sleep (50);
        }

        if (! player.getClip().hasAudio())
        {
            displayMessageWindow ("FAILED to load");
            continue;
        }

        const auto isLoop = file.getFullPathName().containsIgnoreCase ("loop");
        if (isLoop)
            displayMessageWindow ("LOOP FOUND ");
        player.setLooping (isLoop);

        const auto title = file.getFileNameWithoutExtension();
        displayMessageWindow ("Uploading " + title);

        const auto reply = client.uploadAudio (file, "Sample Player", true);
        if (! reply.hasProperty ("id"))
        {
            displayMessageWindow ("FAILED " + title);
            continue;
        }

        // The uploaded clip is the preset's asset: saving the preset does not upload it again.
        player.addAssetMetaData (reply, true);

        // Named in the proper form the preset list gives every per-user file: a preset saved
        // as "groove" would be renamed "Groove" by the list's next look at the folder, and
        // that rename can take the file from under the upload queued for it.
        const auto name = toProperName (juce::File::createLegalFileName (title)).trim();
        auto meta = player.getCurrentMetadata();
        meta.setProperty ("name", name, nullptr);
        meta.setProperty ("preset_name", name, nullptr);
        meta.setProperty ("id", reply["id"], nullptr);
        meta.setProperty ("tags", "clean", nullptr);
        meta.setProperty ("preset_group", "default", nullptr);
        meta.setProperty ("product_name", player.getName(), nullptr);
        meta.setProperty ("product_version", juce::String (MySharedData::getCurrentProductVersion(), 2), nullptr);

        player.updateLibraryMeta (meta);
        if (const auto saved = player.saveCurrentPreset(); saved.failed())
        {
            displayMessageWindow ("FAILED " + title + ": " + saved.getErrorMessage());
            continue;
        }

        const auto presetFile = findPresetFile (player.getName(), name);
        player.apiAdaptor.uploadPreset (player.getCurrentMetadata(), presetFile, false);
        made.add (presetFile);
        lastName = name;
    }

    if (! made.isEmpty())
    {
        juce::MessageManager::callAsync ([weak = juce::WeakReference<InternalPlugin> (&player), made, lastName]
        {
            if (auto* p = weak.get())
            {
                for (const auto& presetFile : made)
                    p->addPreset (presetFile);
                p->refreshPresetsTree();
                p->loadPreset (lastName, false);
            }
        });
    }

    sendChangeMessage();
}
