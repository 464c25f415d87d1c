// The processor's side of presets: it hands its trees and state to the preset code of
// src/presets (files, folders, search, merge rules) and acts on what comes back: loading,
// saving, the preset list and stepping, metadata, assets and the service's replies.

#include "InternalPlugin.h"

#include "BoundedXmlRead.h"
#include "HostParameterMoves.h"
#include "MidiLearner.h"
#include "StrictTreeReader.h"
#include "library/LibraryManager.h"
#include "online/DownloadLocation.h"
#include "presets/PresetAsset.h"
#include "presets/PresetFile.h"
#include "presets/PresetFolders.h"
#include "presets/PresetMaintenance.h"
#include "presets/PresetMetadata.h"
#include "presets/PresetReplies.h"
#include "presets/ToProperName.h"

#include <unordered_map>
#include <unordered_set>

namespace
{
    /** The name last asked for from the service, once per process: the same name asked for
        twice in a row is dropped the second time. */
    juce::String& lastDownloadRequested()
    {
        static juce::String name;
        return name;
    }

    juce::String productVersionText()
    {
        return juce::String (MySharedData::getCurrentProductVersion(), 2);
    }

    bool onMessageThread()
    {
        return juce::MessageManager::existsAndIsCurrentThread();
    }

    bool hasValuesSetByHost (const InternalPlugin& processor)
    {
        for (int i = 0; i < processor.getNumParams(); ++i)
            if (HostParameterMoves::isMarked (processor.getControlParameter (i)))
                return true;

        return false;
    }
}

//==============================================================================
// Files.

juce::File InternalPlugin::getPresetFile (const juce::String& name) const
{
    const auto fileName = PresetFolders::toFileSafe (toProperName (name));
    if (fileName.isEmpty() || fileName != toProperName (name))
        return {};

    for (const auto& root : PresetFolders::getSearchRoots())
    {
        const auto copies = PresetFolders::findAll (PresetFolders::getPluginFolder (root, getName()), fileName + PresetFolders::extension);
        if (copies.isEmpty())
            continue;

        // On equal times the first one listed stays.
        auto newest = copies.getFirst();
        for (const auto& f : copies)
            if (f.getLastModificationTime() > newest.getLastModificationTime())
                newest = f;

        if (copies.size() > 1)
            reportCopies (fileName, newest, copies);

        return newest;
    }

    return {};
}

void InternalPlugin::reportCopies (const juce::String& name, const juce::File& used, const juce::Array<juce::File>& copies) const
{
    // The newest copy is the preset; the others stay as they are (a user's own among them),
    // and the log says so once per name and process.
    static juce::CriticalSection lock;
    static juce::StringArray reported;
    {
        const juce::ScopedLock sl (lock);
        const auto key = getName() + "/" + name.toLowerCase();
        if (reported.contains (key))
            return;
        reported.add (key);
    }

    juce::StringArray others;
    for (const auto& f : copies)
        if (f != used)
            others.add (f.getFullPathName());

    juce::Logger::writeToLog ("Presets: " + getName() + " has " + juce::String (copies.size()) + " copies of \"" + name + "\"; using "
                              + used.getFullPathName() + ", leaving " + others.joinIntoString (", ") + " as they are");
}

void InternalPlugin::setAsideOtherCopies (const juce::String& name, const juce::File& kept) const
{
    const auto plugin = PresetFolders::getPluginFolder (PresetFolders::getUserPresets(), getName());

    for (const auto& f : PresetFolders::findAll (plugin, name + PresetFolders::extension))
    {
        if (f == kept)
            continue;

        const auto moved = PresetFolders::setAside (f);
        juce::Logger::writeToLog ("Presets: " + getName() + " has more than one \"" + name + "\"; using " + kept.getFullPathName() + ", "
                                  + (moved != juce::File() ? "set " + f.getFullPathName() + " aside as " + moved.getFullPathName()
                                                           : "left " + f.getFullPathName() + " where it is (it cannot be moved)"));
    }
}

juce::ValueTree InternalPlugin::loadPresetXml (const juce::File& file) const
{
    juce::ValueTree preset;
    if (const auto r = PresetFile::read (file, preset); r.failed())
    {
        juce::Logger::writeToLog ("Presets: " + r.getErrorMessage() + "; kept as it is");
        return {};
    }

    return preset;
}

juce::ValueTree InternalPlugin::getMetaForPreset (const juce::String& rawName)
{
    auto name = toProperName (rawName);

    // The loaded preset's letter case wins.
    const auto current = getCurrentPresetName();
    if (current.equalsIgnoreCase (name) && current != name)
        name = toProperName (current);

    attachPresetList();
    const juce::ScopedLock sl (sharedData->getLibrary().getLock());

    for (const auto& child : presetsTree)
        if (child["name"].toString() == name)
            return child;

    juce::ValueTree entry ("Preset");
    entry.setProperty ("name", name, nullptr);
    presetsTree.appendChild (entry, nullptr);
    return entry;
}

void InternalPlugin::attachPresetList()
{
    // getName() is whole only once the processor is: the list is taken on first use.
    if (presetListAttached)
        return;

    auto& library = sharedData->getLibrary();
    auto list = library.getPresetEntriesFor (getName());
    const juce::ScopedLock sl (library.getLock());

    // Entries made before (a preset asked for while the processor was being built) join the
    // library's list; one the list already has gives way to the list's.
    while (presetsTree.getNumChildren() > 0)
    {
        auto entry = presetsTree.getChild (0);
        presetsTree.removeChild (0, nullptr);

        if (auto known = list.getChildWithProperty ("name", entry["name"]); known.isValid())
        {
            if (entry == metaTree)
                metaTree = known;
        }
        else
        {
            list.appendChild (entry, nullptr);
        }
    }

    presetsTree = list;
    presetListAttached = true;
}

juce::ValueTree InternalPlugin::getPresetsTree()
{
    attachPresetList();
    return presetsTree;
}

void InternalPlugin::libraryChanged()
{
    // The library's message may bring presets another processor saved or the pack downloader
    // fetched: the folders are looked at again, and the replies of this processor's own client
    // are walked again when it holds one not yet handled. Views hear of it only when either
    // finds something: a view that refreshed on every library message would ask for another
    // look, and so on for ever.
    presetSearcher->startQuickRefresh();

    const auto replies = apiAdaptor.getResponses();
    if (std::any_of (replies.begin(), replies.end(), [this] (const auto& r) { return ! handledReplySerials.contains (r.serial); }))
        APIAdaptorFinished();
}

void InternalPlugin::addPresetName (const juce::String& name)
{
    if (name.isEmpty() || presetNames.contains (name, true))
        return;

    presetNames.add (name);
    presetNames.sortNatural();
}

void InternalPlugin::addPreset (const juce::File& file)
{
    auto tree = loadPresetXml (file);
    if (! tree.isValid())
        return;

    tree.removeProperty ("state", nullptr);

    auto name = tree["name"].toString();
    if (name.isEmpty())
        name = tree["preset_name"].toString();
    if (name.isEmpty())
        name = file.getFileNameWithoutExtension();

    const juce::ScopedLock sl (sharedData->getLibrary().getLock());
    auto entry = getMetaForPreset (name);

    for (int i = 0; i < tree.getNumProperties(); ++i)
        if (const auto key = tree.getPropertyName (i); key.toString() != "name")
            entry.setProperty (key, tree[key], nullptr);

    // One asset per entry: the file's replaces what the entry had.
    for (const auto& child : tree)
    {
        entry.removeChild (entry.getChildWithName (child.getType()), nullptr);
        entry.appendChild (child.createCopy(), nullptr);
    }

    auto location = file;
    const auto plugin = PresetFolders::getPluginFolder (PresetFolders::getUserPresets(), getName());

    // A file lying directly in the plug-in folder goes into its pack's folder.
    if (plugin != juce::File() && file.getParentDirectory() == plugin)
    {
        auto pack = PresetFolders::childNamed (plugin, PresetFolders::toFileSafe (tree["pack"].toString()));
        if (pack == juce::File())
            pack = plugin.getChildFile (PresetFolders::userPack);

        const auto target = pack.getChildFile (file.getFileName());
        if (pack.createDirectory().wasOk() && ! target.exists() && file.moveFileTo (target))
            location = target;
        else
            juce::Logger::writeToLog ("Presets: " + file.getFullPathName() + " stays where it is: " + target.getFullPathName() + " is taken");
    }

    entry.setProperty ("path", location.getFullPathName(), nullptr);
    if (plugin != juce::File() && location.isAChildOf (plugin))
        entry.setProperty ("file", location.getRelativePathFrom (plugin), nullptr);

    addPresetName (entry["name"].toString());
}

void InternalPlugin::refreshPresetFromFile (const juce::String& name)
{
    if (const auto file = getPresetFile (name); file.existsAsFile())
    {
        addPreset (file);
        sendChangeMessage();
    }
}

void InternalPlugin::removePreset (const juce::String& rawName)
{
    const auto name = toProperName (rawName);

    attachPresetList();
    {
        const juce::ScopedLock sl (sharedData->getLibrary().getLock());
        for (int i = presetsTree.getNumChildren(); --i >= 0;)
            if (presetsTree.getChild (i)["name"].toString() == name)
                presetsTree.removeChild (i, nullptr);
    }

    // Only the user's own copy can go; shipped and shared presets are only forgotten.
    if (const auto file = getPresetFile (name); file.existsAsFile() && file.isAChildOf (PresetFolders::getUserPresets()))
        file.deleteFile();

    presetNames.removeString (name);
    sendChangeMessage();
    presetSearcher->startQuickRefresh();
}

void InternalPlugin::renamePreset (const juce::String& oldName, const juce::String& newPath)
{
    addPreset (juce::File (newPath));

    if (oldName != newPath)
        removePreset (oldName);

    presetSearcher->startQuickRefresh();
}

//==============================================================================
// Saving.

juce::Result InternalPlugin::saveCurrentPreset()
{
    if (isLoading())
        return juce::Result::fail ("a load is running; nothing was saved");

    const juce::ScopedLock sl (loadSaveLock);

    metaTree.setProperty ("product_name", getName(), nullptr);
    metaTree.setProperty ("product_version", productVersionText(), nullptr);

    juce::MemoryBlock state;
    getStateInformation (state);
    if (state.isEmpty())
        return juce::Result::fail ("the processor gave no state; nothing was saved");

    auto name = metaTree["name"].toString();
    if (name.isEmpty())
        name = metaTree["preset_name"].toString();
    if (name.isEmpty())
        return juce::Result::fail ("the preset has no name; nothing was saved");

    auto pack = juce::String (PresetFolders::userPack);
    if (sharedData->isUserAdmin())
        pack = metaTree.getProperty ("pack", "Core").toString();

    const auto target = PresetFolders::getUserPresetFile (getName(), pack, name);
    if (target == juce::File() || PresetFolders::toFileSafe (name) != name)
        return juce::Result::fail ("\"" + name + "\" cannot name a preset file; nothing was saved");

    if (! metaTree.getChildWithName ("asset").isValid())
        metaTree.appendChild (juce::ValueTree ("asset"), nullptr);

    // A name has one file per plug-in folder: other packs' copies go aside, never away.
    setAsideOtherCopies (name, target);

    if (const auto r = PresetFile::write (PresetFile::build (metaTree, state, name), target); r.failed())
    {
        juce::Logger::writeToLog ("Presets: cannot save " + name + ": " + r.getErrorMessage());
        return r;
    }

    sendChangeMessage();

    // The list belongs to the message thread.
    auto list = [weak = juce::WeakReference<InternalPlugin> (this), target]
    {
        if (weak != nullptr)
            weak->addPreset (target);
    };

    if (onMessageThread())
        list();
    else
        juce::MessageManager::callAsync (std::move (list));

    return juce::Result::ok();
}

juce::Result InternalPlugin::saveCurrentPresetAs (const juce::String& rawName)
{
    const auto name = toProperName (rawName).trim();
    if (name.isEmpty() || PresetFolders::toFileSafe (name) != name)
        return juce::Result::fail (rawName.quoted() + " cannot name a preset");

    // A new preset of the current sound: its own metadata, not the entry of the preset it
    // came from, and nothing of the store's copy of another preset.
    if (! name.equalsIgnoreCase (getCurrentPresetName()))
    {
        auto meta = metaTree.createCopy();
        for (auto* key : { "id", "path", "file", "owned", "dirty", "price", "download_link", "preview_link", "pack_id", "pack_name" })
            meta.removeProperty (key, nullptr);
        metaTree = meta;
    }

    metaTree.setProperty ("name", name, nullptr);
    metaTree.setProperty ("preset_name", name, nullptr);

    const auto result = saveCurrentPreset();
    if (result.wasOk())
        if (const auto file = getPresetFile (name); file.existsAsFile() && onMessageThread())
            metaTree = getMetaForPreset (name);

    return result;
}

//==============================================================================
// Loading.

bool InternalPlugin::acceptPresetState (const juce::ValueTree& preset, const juce::File& file, juce::MemoryBlock& state) const
{
    auto refuse = [&file] (const juce::String& why)
    {
        juce::Logger::writeToLog ("Presets: " + file.getFullPathName() + " " + why + "; not loaded, kept as it is");
        return false;
    };

    if (const auto product = preset["product_name"].toString(); product.isNotEmpty() && product != getName())
        return refuse ("is a preset of " + product);

    if (! PresetFile::decodeState (preset, state))
        return refuse ("holds no state");

    if (BoundedXmlRead::isXmlState (state.getData(), state.getSize()))
    {
        std::unique_ptr<juce::XmlElement> xml;
        const auto r = BoundedXmlRead::parseState (state.getData(), state.getSize(), xml);
        return r.wasOk() || refuse ("holds a state in XML form that " + r.getErrorMessage());
    }

    const auto tree = readWholeValueTree (state.getData(), state.getSize());
    if (! tree.isValid())
        return refuse ("holds a damaged state");

    if (tree.getType() != getPlugID())
        return refuse ("holds the state of " + tree.getType().toString());

    return true;
}

void InternalPlugin::loadPreset (const juce::String& rawName, bool force)
{
    // The default preset that a first block asks for is the sound of an instance nobody has
    // set yet: values a host has set by then stand, as a state it restores would, and a
    // state the host hands over meanwhile replaces it (see below).
    const auto isDefaultStep = ! force && ! loadRequested && rawName == defaultPresetName;
    const auto hostStatesBefore = hostStatesReceived.load();

    if (isDefaultStep && hasValuesSetByHost (*this))
    {
        loadRequested = true;
        return;
    }

    // Until the preset is accepted (or turns out to be missing), a block rendered offline
    // waits for it.
    ++presetLoadsStarting;
    const juce::ScopeGuard started { [this] { --presetLoadsStarting; } };

    loadRequested = true;
    auto name = toProperName (rawName);

    if (! force && getCurrentPresetName().equalsIgnoreCase (name))
        return;

    if (force)
        lastDownloadRequested().clear();

    const auto file = getPresetFile (rawName);

    // The file's own spelling names the preset ("BRIGHT" loads "Bright").
    if (file.getFileNameWithoutExtension().equalsIgnoreCase (name))
        name = file.getFileNameWithoutExtension();

    requestedPresetName = name;

    if (! file.existsAsFile())
    {
        // A download already on its way brings the preset, and its arrival loads it.
        // (Asked with no file, the client would answer for any download at all.)
        if (const auto target = downloadTargetFor (name); target == juce::File() || ! apiAdaptor.isDownloading (target))
            downloadPreset (name);
        return;
    }

    // Everything is checked before anything changes: a preset is applied whole or not at all.
    auto preset = loadPresetXml (file);
    juce::MemoryBlock state;
    if (! preset.isValid() || ! acceptPresetState (preset, file, state))
        return;

    auto entry = getMetaForPreset (name);
    const auto wasOwned = (bool) entry["owned"];
    const auto version = PresetMetadata::number (preset, "product_version", -1.0);
    const auto known = PresetMetadata::number (entry, "product_version", 0.0);

    {
        // A host hands its state over from a thread of its own, at any moment (an LV2 host
        // often right after the first blocks): the state and the default preset are taken
        // one at a time, and a host's state that was taken, or arrived since the default
        // preset was asked for, wins.
        const juce::ScopedLock sl (stateAcceptLock);

        // Values a host set while the file was read keep the default preset away as well, as
        // those set before it was asked for do; values it sets from here on stand over it.
        const auto hostMovesBefore = HostParameterMoves::currentReading();
        if (isDefaultStep && (hostStateAccepted.load() || hostStatesReceived.load() != hostStatesBefore || hasValuesSetByHost (*this)))
            return;

        // The load/save thread reads the metadata while it applies a state: nothing of it is
        // touched here while a job runs, and the state's own job starts only once the
        // metadata is whole.
        stopLoadThreads();
        loadStartHeld = true;

        metaTree = entry;
        stateTree = juce::ValueTree ("state");

        // (The state takes its own reading of the host's moves a little later; its load has not
        // started yet and keeps them from the earlier one.)
        if (setStateFromData (state.getData(), (int) state.getSize(), false))
        {
            stateAcceptedReading = std::min (stateAcceptedReading.load(), hostMovesBefore);
            keepValuesSetByHost();
        }

        // The state names its preset, whose file just gave the metadata; the entry keeps its
        // key and where the file lies.
        const auto plugin = PresetFolders::getPluginFolder (PresetFolders::getUserPresets(), getName());
        metaTree.setProperty ("name", name, nullptr);
        metaTree.setProperty ("preset_name", name, nullptr);
        metaTree.setProperty ("path", file.getFullPathName(), nullptr);
        metaTree.setProperty ("file", file.isAChildOf (plugin) ? file.getRelativePathFrom (plugin) : file.getFileName(), nullptr);
        if (wasOwned)
            metaTree.setProperty ("owned", true, nullptr);

        loadStartHeld = false;
        if (auto waiting = std::exchange (loadWaiting, {}); waiting.isValid())
            requestLoad (waiting);
    }

    if (version < 0.0 || version < MySharedData::getCurrentProductVersion() - 0.001)
        refreshPresetMeta (false);

    if (known != 0.0 && version < known)
        downloadPreset (name);

    preset.removeProperty ("state", nullptr);
    preset.setProperty ("name", name, nullptr);
    updateLibraryMeta (preset);
    addPresetName (name);

    updateHostDisplay (ChangeDetails().withProgramChanged (true));
    sendChangeMessage();
}

juce::File InternalPlugin::downloadTargetFor (const juce::String& name)
{
    // Where the client files the download it is asked for below.
    const auto plugin = PresetFolders::getPluginFolder (PresetFolders::getUserPresets(), API_Adaptor::withoutMakerPrefix (getName()));
    const auto pack = getMetaForPreset (name)["pack"].toString();
    const auto folder = pack.isNotEmpty() ? PresetFolders::childNamed (plugin, pack) : plugin;
    return PresetFolders::childNamed (folder, name + PresetFolders::extension);
}

void InternalPlugin::downloadPreset (const juce::String& rawName)
{
    const auto name = toProperName (rawName);
    auto& last = lastDownloadRequested();

    if (name == last)
    {
        last.clear();
        return;
    }

    last = name;
    const auto pack = getMetaForPreset (name)["pack"].toString();
    apiAdaptor.downloadPreset (name, getName(), pack);
}

void InternalPlugin::refreshPreset()
{
    // The file at hand stays until the service's copy has arrived: the download replaces it
    // and its arrival loads it. A preset the service does not hold is never lost this way.
    const auto name = getCurrentPresetName();
    if (name.isEmpty())
        return;

    lastDownloadRequested().clear();
    requestedPresetName = name;
    downloadPreset (name);
}

void InternalPlugin::setPreset (int index)
{
    loadPreset (presetNames[index], false);
}

void InternalPlugin::nextPreset()
{
    if (presetNames.isEmpty())
        return;

    const auto i = presetNames.indexOf (getCurrentPresetName(), true);
    loadPreset (presetNames[(i + 1) % presetNames.size()], false);
}

void InternalPlugin::prevPreset()
{
    if (presetNames.isEmpty())
        return;

    // With no preset of the list loaded (i = -1), this is the one before the last, as the
    // program changes of hosts have always stepped.
    const auto n = presetNames.size();
    const auto i = presetNames.indexOf (getCurrentPresetName(), true);
    loadPreset (presetNames[((n + i - 1) % n + n) % n], false);
}

void InternalPlugin::clearMetaAndState()
{
    metaTree = juce::ValueTree ("meta");
    stateTree = juce::ValueTree ("state");
}

void InternalPlugin::newProgram()
{
    clearMetaAndState();
    if (metaTree.isValid())
        sendChangeMessage();
    updateHostDisplay (ChangeDetails().withProgramChanged (true));
}

//==============================================================================
// The list.

std::unique_ptr<PresetSearcher> InternalPlugin::createPresetSearcher()
{
    // Built with the processor, whose name is known only once it is whole: the searcher asks
    // for it each time it starts work.
    auto searcher = std::make_unique<PresetSearcher> ([this] { return getName(); });

    searcher->onScanned = [this] (const std::vector<PresetScanner::Found>& found) { applyPresetScan (found); };
    searcher->onFilesRead = [this] (const juce::Array<juce::ValueTree>& entries) { applyPresetFiles (entries); };
    searcher->onSearchResults = [] (const juce::Array<juce::ValueTree>& matches, juce::ValueTree results)
    {
        for (const auto& m : matches)
            results.appendChild (m.createCopy(), nullptr);
    };

    return searcher;
}

void InternalPlugin::applyPresetScan (const std::vector<PresetScanner::Found>& found)
{
    attachPresetList();
    const juce::ScopedLock sl (sharedData->getLibrary().getLock());

    // Looked up by name once each: a library of thousands is merged in one pass.
    std::unordered_map<juce::String, juce::ValueTree> entries;
    for (const auto& child : presetsTree)
        entries.emplace (child["name"].toString(), child);

    const auto current = getCurrentPresetName();
    std::unordered_set<juce::String> listed;
    auto changed = false;
    for (const auto& name : presetNames)
        listed.insert (name.toLowerCase());

    for (const auto& f : found)
    {
        auto entry = entries[f.name];
        if (! entry.isValid())
        {
            entry = current.equalsIgnoreCase (f.name) ? getMetaForPreset (f.name) : juce::ValueTree ("Preset");
            if (! entry.getParent().isValid())
            {
                entry.setProperty ("name", f.name, nullptr);
                presetsTree.appendChild (entry, nullptr);
                changed = true;
            }
            entries[f.name] = entry;
        }

        if (! entry.hasProperty ("pack") && f.pack.isNotEmpty())
        {
            entry.setProperty ("pack", f.pack, nullptr);
            changed = true;
        }

        if (const auto path = entry["path"].toString(); ! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
        {
            entry.setProperty ("path", f.file.getFullPathName(), nullptr);
            changed = true;
        }

        if (listed.insert (f.name.toLowerCase()).second)
        {
            presetNames.add (f.name);
            changed = true;
        }
    }

    // Views refresh on this message and ask for the list, which starts another scan: telling
    // them of a scan that found nothing new would keep them refreshing forever.
    if (changed)
    {
        presetNames.sortNatural();
        sendChangeMessage();
    }
}

void InternalPlugin::applyPresetFiles (const juce::Array<juce::ValueTree>& entries)
{
    // The deep clean: the files were read on the searcher's thread, without the library's
    // lock; the entries change here, under it, in one pass that touches no file.
    attachPresetList();
    const juce::ScopedLock sl (sharedData->getLibrary().getLock());

    // What the files say fills in what the library does not know of presets the store does
    // not know (every entry of the name, before duplicates go); the store's own descriptions
    // are left as they are.
    std::unordered_map<juce::String, juce::ValueTree> files;
    for (const auto& tree : entries)
    {
        const auto name = tree["name"].toString();
        getMetaForPreset (name);
        files.emplace (toProperName (name).toLowerCase(), tree);
    }

    for (auto entry : presetsTree)
    {
        const auto found = files.find (toProperName (entry["name"].toString()).toLowerCase());
        if (entry.hasProperty ("id") || found == files.end())
            continue;

        const auto& tree = found->second;
        for (int i = 0; i < tree.getNumProperties(); ++i)
            if (const auto key = tree.getPropertyName (i); ! entry.hasProperty (key))
                entry.setProperty (key, tree[key], nullptr);

        auto asset = entry.getOrCreateChildWithName ("asset", nullptr);
        if (const auto fileAsset = tree.getChildWithName ("asset"); fileAsset.isValid() && asset.getNumProperties() == 0)
            asset.copyPropertiesFrom (fileAsset, nullptr);
    }

    // The list keeps one entry per name and pack (the later one), none without a name, and
    // none that points nowhere. Files are never deleted here.
    juce::StringArray seen;
    for (int i = presetsTree.getNumChildren(); --i >= 0;)
    {
        auto entry = presetsTree.getChild (i);
        const auto name = toProperName (entry["name"].toString());
        entry.removeProperty ("state", nullptr);

        const auto key = name + "\n" + entry["pack"].toString();
        const auto drop = name.isEmpty()
                       || entry["pack"].toString().equalsIgnoreCase (getName())
                       || (! entry.hasProperty ("id") && ! entry.hasProperty ("path"))
                       || seen.contains (key);

        seen.add (key);
        if (drop && entry != metaTree)
            presetsTree.removeChild (i, nullptr);
    }

    sendChangeMessage();
}

void InternalPlugin::setPresetsTree (juce::ValueTree tree)
{
    presetsTree = tree;
    presetListAttached = true;

    for (const auto& child : presetsTree)
    {
        if (juce::Thread::currentThreadShouldExit())
            return;

        const auto name = toProperName (child["name"].toString());
        if (name.isNotEmpty() && ! presetNames.contains (name, true))
            presetNames.add (name);
    }

    presetNames.sortNatural();
}

juce::StringArray InternalPlugin::getPresetsList()
{
    presetSearcher->startQuickRefresh();
    return presetNames;
}

void InternalPlugin::refreshPresetsTree()
{
    presetSearcher->startQuickRefresh();
}

void InternalPlugin::refreshPresetsNow()
{
    applyPresetScan (PresetScanner::scan (getName()));
}

juce::StringArray InternalPlugin::getPresetPacks()
{
    return sharedData->getLibrary().listPresetPacks (getName());
}

juce::StringArray InternalPlugin::getPresetsInPack (const juce::String& pack)
{
    return sharedData->getLibrary().listPresetsInPack (getName(), pack);
}

//==============================================================================
// Favourites and live mode.

void InternalPlugin::setFavorite (int index, const juce::String& name)
{
    if (index < 0)
        return;

    // The settings fill all ten slots first; a slot past the end is added at the end.
    if (index < favourites.size())
        favourites.set (index, name);
    else
        favourites.add (name);
}

juce::String InternalPlugin::getFavorite (int index)
{
    // An empty slot names nothing (not the host's program, which is the current preset).
    return favourites[index];
}

void InternalPlugin::setCurrentAsFavorite (int index)
{
    setFavorite (index, getCurrentPresetName());
}

void InternalPlugin::setLiveMode (bool live)
{
    // The change message of "Live" recolours "Enabled" and sets its trigger mode.
    liveParam.setParamValue (live ? 1.0f : 0.0f);
}

//==============================================================================
// Metadata and assets.

void InternalPlugin::updateLibraryMeta (juce::ValueTree src)
{
    const juce::ScopedTryLock sl (loadSaveLock);
    if (! sl.isLocked())
        return;

    const auto name = src["name"].toString();
    if (name.isEmpty() || src["product_name"].toString() != getName())
        return;

    auto entry = getMetaForPreset (name);
    const auto outcome = PresetMetadata::mergeIntoEntry (entry, src);

    // A newer version is asked for, and the file at hand stays until it has arrived.
    if (outcome == PresetMetadata::MergeOutcome::mergedNewer)
        downloadPreset (entry["name"].toString());

    if (outcome != PresetMetadata::MergeOutcome::skipped && outcome != PresetMetadata::MergeOutcome::refused)
        sendChangeMessage();
}

void InternalPlugin::refreshPresetMeta (bool synchronous)
{
    if (! isMaster || ! metaTree.isValid())
        return;

    const juce::ScopedTryLock sl (loadSaveLock);
    if (! sl.isLocked())
        return;

    if (metaTree.hasProperty ("id"))
    {
        apiAdaptor.getPreset ((int) PresetMetadata::number (metaTree, "id", -1.0), synchronous);
        return;
    }

    auto name = metaTree["name"].toString();
    if (name.isEmpty())
        name = metaTree["preset_name"].toString();

    // The reply reaches the library entry through APIAdaptorFinished.
    if (name.isNotEmpty())
        apiAdaptor.getPreset (getName(), name, synchronous);
}

void InternalPlugin::setMetadata (juce::ValueTree tree)
{
    const juce::ScopedTryLock sl (loadSaveLock);
    if (! sl.isLocked())
        return;

    metaTree.copyPropertiesFrom (tree, nullptr);
    if (auto asset = tree.getChildWithName ("asset"); asset.isValid())
    {
        metaTree.removeChild (metaTree.getChildWithName ("asset"), nullptr);
        metaTree.addChild (asset.createCopy(), 0, nullptr);
    }
    metaTree.removeChild (metaTree.getChildWithName ("state"), nullptr);
    metaTree.removeProperty ("state", nullptr);
}

void InternalPlugin::copyPresetMeta (juce::ValueTree src, juce::ValueTree target)
{
    if (src == target)
        return;

    for (int i = 0; i < src.getNumProperties(); ++i)
    {
        const auto key = src.getPropertyName (i);
        const auto name = key.toString();

        if (name.equalsIgnoreCase ("state") || name.equalsIgnoreCase ("dirty"))
            continue;

        if (name.equalsIgnoreCase ("id"))
        {
            if (! metaTree.hasProperty (key))
                metaTree.setProperty (key, src[key], nullptr);
        }
        else if (name.equalsIgnoreCase ("owned"))
        {
            if ((bool) src[key])
                metaTree.setProperty (key, true, nullptr);
        }
        else if (target[key].toString() != src[key].toString())
        {
            target.setProperty (key, src[key], nullptr);
        }
    }

    sendChangeMessage();
}

juce::ValueTree InternalPlugin::getPackTree (bool)
{
    auto& library = sharedData->getLibrary();

    juce::StringArray packs;
    {
        attachPresetList();
        const juce::ScopedLock sl (library.getLock());
        for (const auto& entry : presetsTree)
            if (const auto pack = entry["pack"].toString(); pack.isNotEmpty() && ! packsTree.getChildWithProperty ("name", pack).isValid())
                packs.addIfNotAlreadyThere (pack);
    }

    // Every pack the entries name has a library entry (which asks the service about a pack it
    // has no id for) and a node here, filled from the service's pack replies. Each pack is
    // looked up once per processor: views rebuild on every library message.
    for (const auto& pack : packs)
    {
        juce::ValueTree node ("pack");
        {
            const auto meta = library.getPackMeta (getName(), pack);
            const juce::ScopedLock sl (library.getLock());
            node.copyPropertiesFrom (meta, nullptr);
        }
        node.setProperty ("name", pack, nullptr);
        node.appendChild (juce::ValueTree ("presets"), nullptr);
        packsTree.appendChild (node, nullptr);
    }

    return packsTree;
}

juce::var InternalPlugin::getPresetProperty (const juce::String& key, const juce::var& fallback) const
{
    return stateTree.getProperty (key, fallback);
}

void InternalPlugin::setPresetProperty (const juce::String& key, const juce::var& value)
{
    stateTree.setProperty (key, value, nullptr);
}

int InternalPlugin::getAssetId()
{
    if (metaTree.isValid())
        metaTree.getOrCreateChildWithName ("asset", nullptr);
    return PresetAsset::getAssetId (metaTree);
}

juce::ValueTree InternalPlugin::getAssetMetaData (juce::ValueTree)
{
    return metaTree.isValid() ? metaTree.getOrCreateChildWithName ("asset", nullptr) : juce::ValueTree();
}

juce::ValueTree InternalPlugin::getAssetForPreset (const juce::String& name)
{
    return getMetaForPreset (name).getOrCreateChildWithName ("asset", nullptr);
}

juce::URL InternalPlugin::getAssetURL()
{
    getAssetMetaData();
    const auto url = PresetAsset::getAssetURL (metaTree);

    if (url.toString (false).contains ("audio-market"))
        refreshAssetMeta (false);

    return url;
}

juce::File InternalPlugin::getAssetFile()
{
    const auto url = getAssetURL();
    return url.isEmpty() ? juce::File() : DownloadLocation::forAddress (url);
}

void InternalPlugin::addAssetMetaData (juce::ValueTree clip, bool force)
{
    const juce::ScopedTryLock sl (loadSaveLock);
    if (! sl.isLocked() || ! metaTree.isValid())
        return;

    sharedData->getLibrary().addOrUpdateAsset (clip.createCopy());

    const auto owned = isPresetOwned() || (bool) clip["owned"];
    if (! PresetAsset::addAssetMetaData (metaTree, clip, force))
        return;

    if (owned)
        setAssetOwned (true);

    if (const auto file = getAssetFile(); file != juce::File() && ! file.existsAsFile())
        apiAdaptor.download (getAssetURL());

    sendChangeMessage();
}

void InternalPlugin::refreshAssetMeta (bool synchronous)
{
    if (! metaTree.isValid())
        return;

    const auto id = getAssetId();

    if (id == -1)
    {
        juce::ValueTree reply;

        if (metaTree.hasProperty ("asset_id"))
        {
            const auto older = (int) PresetMetadata::number (metaTree, "asset_id", 0.0);
            if (older == 0)
                return;

            reply = apiAdaptor.getClipInfo (older, synchronous, false);
        }
        else if (metaTree.hasProperty ("SampleBankName"))
        {
            reply = apiAdaptor.getClipInfoForFilename (bankAudioLookupName(), synchronous, {});
        }

        if (reply.isValid())
            addAssetMetaData (reply, false);
        return;
    }

    // A queued request leaves the asset as it is until the reply replaces it: a preset saved
    // meanwhile keeps what it knew.
    if (! synchronous)
    {
        apiAdaptor.getClipInfo (id, false, isPresetOwned());
        return;
    }

    getAssetMetaData().removeAllProperties (nullptr);

    if (const auto reply = apiAdaptor.getClipInfo (id, true, isPresetOwned()); (int) PresetMetadata::number (reply, "id", -1.0) == id)
        addAssetMetaData (reply, false);
}

juce::String InternalPlugin::bankAudioLookupName() const
{
    return metaTree["SampleBankName"].toString() + "_sample.flac";
}

bool InternalPlugin::answersAssetLookup (const API_Adaptor::Response& reply)
{
    // The asset names no clip yet: a reply to the look-up by the bank's audio file names it.
    if (getAssetId() != -1 || ! metaTree.hasProperty ("SampleBankName"))
        return false;

    const auto& names = reply.url.getParameterNames();
    const auto index = names.indexOf ("filename");
    return index >= 0 && reply.url.getParameterValues()[index] == bankAudioLookupName();
}

bool InternalPlugin::isPresetOwned() const
{
    return PresetMetadata::isPresetOwned (metaTree, sharedData->getUserId());
}

void InternalPlugin::setPresetOwned (bool owned)
{
    if ((bool) metaTree["owned"] != owned)
        metaTree.setProperty ("owned", owned, nullptr);
}

bool InternalPlugin::isAssetOwned()
{
    // No asset: nothing to own.
    const auto id = getAssetId();
    if (id == -1)
        return true;

    // The preset's asset and the library's clip each may know first (a purchase on another
    // processor's client, a preset file that came with an owned asset): either one tells the
    // other.
    auto& library = sharedData->getLibrary();
    const auto asset = getAssetMetaData();
    const auto presetSays = (bool) asset["owned"];
    const auto librarySays = library.isClipOwned (id);

    if (! presetSays && ! librarySays)
        return false;

    if (! presetSays)
        setAssetOwned (true);
    else if (! librarySays)
        library.markClipOwned (asset.createCopy());

    return true;
}

void InternalPlugin::setAssetOwned (bool owned)
{
    auto asset = getAssetMetaData();
    if (asset.isValid() && (bool) asset["owned"] != owned)
        asset.setProperty ("owned", owned, nullptr);
}

bool InternalPlugin::purchaseCurrentPreset()
{
    if (! metaTree.hasProperty ("id"))
        refreshPresetMeta (true);

    const auto bought = apiAdaptor.purchase_preset ((int) PresetMetadata::number (metaTree, "id", -1.0));
    setPresetOwned (bought);
    return bought;
}

juce::String InternalPlugin::getCurrentPresetDebug()
{
    auto orZero = [] (const juce::var& v) { return v.toString().isNotEmpty() ? v.toString() : juce::String ("0"); };
    return orZero (metaTree["plugin_version"]) + " " + orZero (metaTree.getChildWithName ("asset")["plugin_version"]);
}

//==============================================================================
// Searching.

void InternalPlugin::getPresetsMatching (const juce::String& text, juce::ValueTree results)
{
    attachPresetList();
    PresetIndex::Ptr index;
    {
        const juce::ScopedLock sl (sharedData->getLibrary().getLock());
        index = presetIndex.get (presetsTree);
    }
    presetSearcher->triggerSearch (text, std::move (index), results);
}

void InternalPlugin::checkOnlineForPresets()
{
    apiAdaptor.checkOnlineForPresets (getName());
}

void InternalPlugin::searchForPresets (juce::ValueTree query)
{
    apiAdaptor.searchForPresets (getName(), query);
}

//==============================================================================
// Service replies.

void InternalPlugin::APIAdaptorFinished()
{
    if (apiAdaptor.getNumResponses() > 9)
        apiAdaptor.removeOldResponses();

    const auto replies = apiAdaptor.getResponses();

    // Replies that are gone are forgotten.
    handledReplySerials.removeIf ([&replies] (int serial)
    {
        return std::none_of (replies.begin(), replies.end(), [serial] (const auto& r) { return r.serial == serial; });
    });

    for (int i = replies.size(); --i >= 0;)
    {
        const auto& reply = replies.getReference (i);
        if (handledReplySerials.contains (reply.serial))
            continue;

        const auto& tree = reply.tree;
        using Kind = PresetReplies::Kind;
        bool informHook = false, downloadHook = false;

        switch (PresetReplies::classify (reply))
        {
            case Kind::userInfo:
                if (tree.hasProperty ("email"))
                    sharedData->update_VQ_UserData (tree);
                break;

            case Kind::packInfo:
            {
                informHook = true;
                const auto name = tree["name"].toString();
                auto node = packsTree.getChildWithProperty ("name", name);
                if (! node.isValid())
                {
                    node = juce::ValueTree ("pack");
                    packsTree.appendChild (node, nullptr);
                }

                if (PresetMetadata::number (tree, "id", -1.0) == -1.0)
                {
                    node.setProperty ("id", -1, nullptr);
                }
                else
                {
                    node.copyPropertiesAndChildrenFrom (tree, nullptr);
                    node.setProperty ("name", name, nullptr);
                }
                break;
            }

            case Kind::presetInfo:
                if (reply.failed())
                    break;
                if (tree.getNumChildren() == 0)
                {
                    // The service does not know the preset by its id: ask by name. This reply
                    // and older ones wait until the client drops them.
                    if (metaTree.hasProperty ("id"))
                    {
                        metaTree.removeProperty ("id", nullptr);
                        refreshPresetMeta (false);
                    }
                    sendChangeMessage();
                    return;
                }
                updateLibraryMeta (tree.getChild (0));
                informHook = true;
                break;

            case Kind::clipInfo:
                if (reply.failed() || ! tree.isValid())
                {
                    sendChangeMessage();
                    return;
                }
                if ((int) PresetMetadata::number (tree, "id", -1.0) == getAssetId() || answersAssetLookup (reply))
                    addAssetMetaData (tree, false);
                informHook = true;
                break;

            case Kind::presetPurchase:
            case Kind::clipPurchase:
                if (tree.hasProperty ("balance"))
                    sharedData->setUserBalance ((int) PresetMetadata::number (tree, "balance", 0.0));
                if (tree.hasProperty ("clip_id") && (int) PresetMetadata::number (tree, "clip_id", -1.0) == getAssetId())
                    setAssetOwned (true);
                if (PresetReplies::classify (reply) == Kind::presetPurchase)
                    setPresetOwned (true);
                informHook = true;
                break;

            case Kind::presetSaved:
                updateLibraryMeta (tree.getChild (0));
                displayMessageWindow ("Preset Saved");
                break;

            case Kind::download:
            {
                const auto file = juce::File (reply.text.isNotEmpty() ? reply.text : reply.getLocalFile().getFullPathName());
                if (const auto name = PresetReplies::downloadedPresetName (file, getName()); name.isNotEmpty())
                {
                    refreshPresetFromFile (name);

                    if (name.equalsIgnoreCase (requestedPresetName))
                    {
                        requestedPresetName.clear();
                        if (getPresetFile (name).existsAsFile())
                            loadPreset (name, true);
                    }
                }
                downloadHook = true;
                break;
            }

            case Kind::error:
            case Kind::other:
                break;
        }

        handledReplySerials.add (reply.serial);

        // The processor's own handling of the reply comes after the base's, with a copy.
        if (informHook)
            API_InfoFinished (API_Adaptor::Response (reply));
        else if (downloadHook)
            API_DownloadFinished (API_Adaptor::Response (reply));
    }

    sendChangeMessage();
}

//==============================================================================
// Staff tools.

void InternalPlugin::launchPresetScanner (int mode)
{
    if (! sharedData->isUserAdmin())
        return;

    if (presetScannerThread == nullptr)
        presetScannerThread = std::make_unique<PresetMaintenance> (*this);

    if (auto* scanner = dynamic_cast<PresetMaintenance*> (presetScannerThread.get()))
        scanner->launch (mode);
}
