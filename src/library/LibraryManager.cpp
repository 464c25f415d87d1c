// The library as a whole: its trees, its files and settings, start and end, and the hand-over
// of what the reader and the scanner found to the message thread.

#include "LibraryManager.h"

#include "LibraryKeys.h"

#include "LibraryFiles.h"

#include "framework/MySharedData.h"
#include "framework/VarInt.h"
#include "framework/globals.h"

#include <unordered_map>
#include <unordered_set>

namespace
{
    const juce::Identifier libraryId ("Library"), pathListId ("PathList"), pathTypeId ("pathType"),
        settingsId ("settings");

    /** What names an entry of the samples or tracks list: its file, else its store id. */
    juce::String keyOf (const juce::ValueTree& entry)
    {
        if (entry.hasProperty (LibraryKeys::path))
            return "p:" + entry[LibraryKeys::path].toString();
        if (VarInt::property (entry, LibraryKeys::id, -1) != -1)
            return "i:" + entry[LibraryKeys::id].toString();
        return {};
    }

    std::vector<juce::ValueTree> takeChildren (juce::ValueTree& parent)
    {
        std::vector<juce::ValueTree> children;
        children.reserve ((size_t) parent.getNumChildren());
        for (const auto& child : parent)
            children.push_back (child);
        parent.removeAllChildren (nullptr);
        return children;
    }

    void copyMissingProperties (juce::ValueTree& target, const juce::ValueTree& source)
    {
        for (int i = 0; i < source.getNumProperties(); ++i)
        {
            const auto name = source.getPropertyName (i);
            if (! target.hasProperty (name))
                target.setProperty (name, source[name], nullptr);
        }
    }

    /** Stored entries go before those made in this process before the files were read; an
        entry made meanwhile is fresher than its stored copy, which is dropped. */
    void mergeEntries (juce::ValueTree& list, juce::ValueTree& loaded)
    {
        std::unordered_set<juce::String> present;
        for (const auto& entry : list)
            if (auto key = keyOf (entry); key.isNotEmpty())
                present.insert (key);

        int index = 0;
        for (auto& entry : takeChildren (loaded))
            if (const auto key = keyOf (entry); key.isEmpty() || present.count (key) == 0)
                list.addChild (entry, index++, nullptr);

        copyMissingProperties (list, loaded);
    }

    /** What names an entry of a product's presets or packs: its name, else its store id. */
    juce::String productEntryKey (const juce::ValueTree& entry)
    {
        if (entry.hasProperty (LibraryKeys::name))
            return "n:" + entry[LibraryKeys::name].toString();
        if (VarInt::property (entry, LibraryKeys::id, -1) != -1)
            return "i:" + entry[LibraryKeys::id].toString();
        return {};
    }

    /** Per product: the stored product node, or its entries put before those of the node made
        in this process, whose handle stays valid. */
    void mergeProducts (juce::ValueTree& list, juce::ValueTree& loaded)
    {
        int index = 0;
        for (auto& product : takeChildren (loaded))
        {
            auto existing = list.getChildWithName (product.getType());

            if (! existing.isValid())
            {
                list.addChild (product, index++, nullptr);
                continue;
            }

            // An entry a processor made meanwhile (a preset it loaded or saved) is the one it
            // holds: its stored copy only fills in what it lacks (the store's id, ownership),
            // so the product never lists one name twice.
            std::unordered_map<juce::String, juce::ValueTree> present;
            for (const auto& entry : existing)
                if (auto key = productEntryKey (entry); key.isNotEmpty())
                    present.emplace (key, entry);

            int entryIndex = 0;
            for (auto& entry : takeChildren (product))
            {
                if (const auto known = present.find (productEntryKey (entry)); known != present.end())
                    copyMissingProperties (known->second, entry);
                else
                    existing.addChild (entry, entryIndex++, nullptr);
            }

            copyMissingProperties (existing, product);
        }

        copyMissingProperties (list, loaded);
    }
}

//==============================================================================
LibraryManager::LibraryManager()
{
    const auto samplesFolder = SharedFolders::getUserFolder ("Samples");

    root.addChild (tracks, 0, nullptr);
    root.addChild (samples, 0, nullptr);
    root.addChild (presets, 0, nullptr);
    root.addChild (packs, 0, nullptr);

    // Whoever changes a list, on whatever thread, the views hear of it on the message thread.
    root.addListener (this);

    packDownloader = std::make_unique<PackDownloader> ([this] { sendChangeMessage(); });

    scanner = std::make_unique<AudioScanner> ([this] (std::vector<AudioScanner::Found>&& found)
    {
        {
            const juce::ScopedLock sl (inboxLock);
            scanned.insert (scanned.end(), std::make_move_iterator (found.begin()), std::make_move_iterator (found.end()));
        }
        triggerAsyncUpdate();
    }, catalogueRead);

    reader = std::make_unique<LibraryReader> ([this] (LibraryReader::Lists&& lists)
    {
        {
            const juce::ScopedLock sl (inboxLock);
            loadedLists = std::move (lists);
        }
        triggerAsyncUpdate();
    }, catalogueRead);

    const auto settingsFile = LibraryFiles::getFile ("Settings");
    if (! settingsFile.exists())
        settingsFile.create();

    auto settings = LibraryFiles::read (settingsFile, LibraryFiles::maxSettingsBytes);
    settingsWritable = settings.settled;
    if (settings.tree.isValid())
        loadSettings (settings.tree);

    // Registering with the client and asking it for anything belong on the message thread. A
    // host may build the first processor elsewhere, and waiting there for the message thread
    // could wait for ever: the request is then posted instead.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        startOnline();
    }
    else
    {
        {
            const juce::ScopedLock sl (inboxLock);
            onlineStartPending = true;
        }
        triggerAsyncUpdate();
    }

    scanDirectory (samplesFolder.getChildFile ("Downloads"));
}

LibraryManager::~LibraryManager()
{
    root.removeListener (this);

    // Every worker ends before anything it reports to goes: none is ever killed.
    reader.reset();
    scanner.reset();
    packDownloader.reset();

    client.removeChangeListener (this);
    cancelPendingUpdate();

    {
        // A client that never got going is not started now.
        const juce::ScopedLock sl (inboxLock);
        onlineStartPending = false;
    }

    // What was found but not yet merged is kept too.
    mergeWaitingResults();

    writeFiles();
}

void LibraryManager::startOnline()
{
    client.addChangeListener (this);
    client.getPackList (MySharedData::getCurrentProductName(), false);
}

juce::ValueTree LibraryManager::listAt (int index) const
{
    switch (index)
    {
        case 0:  return samples;
        case 1:  return tracks;
        case 2:  return presets;
        default: return packs;
    }
}

//==============================================================================
void LibraryManager::loadSettings (juce::ValueTree settings)
{
    settings.getOrCreateChildWithName (libraryId, nullptr);

    for (const auto& entry : settings.getOrCreateChildWithName (pathListId, nullptr))
    {
        const auto path = entry[LibraryKeys::path].toString();

        if (path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).exists())
            scanPaths.addIfNotAlreadyThere (juce::File (path));
    }
}

void LibraryManager::saveSettings (juce::ValueTree settings) const
{
    settings.getOrCreateChildWithName (libraryId, nullptr);
    auto list = settings.getOrCreateChildWithName (pathListId, nullptr);

    juce::StringArray written;
    for (int i = 0; i < scanPaths.getNumPaths(); ++i)
    {
        const auto path = scanPaths[i].getFullPathName();
        if (written.contains (path))
            continue;

        written.add (path);
        list.appendChild (juce::ValueTree (pathTypeId, { { LibraryKeys::path, path } }), nullptr);
    }
}

void LibraryManager::writeFiles()
{
    const juce::ScopedLock sl (lock);

    const auto folder = LibraryFiles::getFolder();
    if (folder.existsAsFile())
    {
        // Something not ours took the folder's name: it is moved aside, not deleted.
        folder.moveFileTo (folder.getNonexistentSibling());
    }
    folder.createDirectory();

    const auto& names = LibraryFiles::getListNames();
    for (int i = 0; i < names.size(); ++i)
    {
        if (! listWritable[(size_t) i])
            continue;

        if (auto r = LibraryFiles::write (LibraryFiles::getFile (names[i]), listAt (i)); r.failed())
            juce::Logger::writeToLog ("The library list " + names[i] + " is not saved: " + r.getErrorMessage());
    }

    if (! settingsWritable)
        return;

    juce::ValueTree settings (settingsId);
    saveSettings (settings);

    if (auto r = LibraryFiles::write (LibraryFiles::getFile ("Settings"), settings); r.failed())
        juce::Logger::writeToLog ("The library settings are not saved: " + r.getErrorMessage());
}

//==============================================================================
void LibraryManager::handleAsyncUpdate()
{
    if (mergeWaitingResults())
        sendChangeMessage();
}

bool LibraryManager::mergeWaitingResults()
{
    std::optional<LibraryReader::Lists> lists;
    std::vector<AudioScanner::Found> found;
    bool startOnlineNow = false;
    {
        const juce::ScopedLock sl (inboxLock);
        std::swap (lists, loadedLists);
        std::swap (found, scanned);
        std::swap (startOnlineNow, onlineStartPending);
    }

    if (startOnlineNow)
        startOnline();

    auto changed = false;

    if (lists.has_value())
    {
        mergeLoadedLists (*lists);
        changed = true;
    }

    if (! found.empty() && mergeScanned (found))
        changed = true;

    return changed;
}

void LibraryManager::mergeLoadedLists (LibraryReader::Lists& lists)
{
    const juce::ScopedLock sl (lock);

    for (int i = 0; i < 4; ++i)
    {
        listWritable[(size_t) i] = lists.settled[(size_t) i];

        auto& loaded = lists.trees[(size_t) i];
        if (! loaded.isValid())
            continue;

        auto list = listAt (i);
        if (i < 2)
            mergeEntries (list, loaded);
        else
            mergeProducts (list, loaded);
    }

    catalogueMerged = true;
}
