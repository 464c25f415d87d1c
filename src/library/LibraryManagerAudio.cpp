// The audio catalogue: samples and tracks from files, their metadata, lookups, deletion,
// menus, and the scans that find the files.

#include "LibraryManager.h"

#include "LibraryKeys.h"

#include "framework/SfzSamplePath.h"
#include "framework/globals.h"
#include "online/DownloadLocation.h"
#include "ui/style/StyleSheet.h"

#include <filesystem>
#include <functional>
#include <unordered_map>

namespace
{
    const juce::Identifier filenameId ("filename"), genreId ("genre"), durationId ("duration"),
        audioFileId ("audioFile"), directoriesId ("directories"), dirId ("dir");

    // Presence is what counts, not content: a property that exists but holds an empty string is
    // left as it is.
    void setIfMissing (juce::ValueTree& entry, const juce::Identifier& name, const juce::var& value)
    {
        if (! entry.hasProperty (name))
            entry.setProperty (name, value, nullptr);
    }

    // Drops spaces, punctuation and accented letters rather than replacing them, so "My Song-1"
    // becomes "MySong1", and a name with none of the listed characters becomes empty.
    juce::String identifierCharacters (const juce::String& text)
    {
        return text.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
    }

    /** Natural order, case ignored, of artist and then title. */
    struct ArtistThenTitle
    {
        // The sort template of ValueTree calls this method by name, so its name and its negative,
        // zero or positive result must stay. Natural comparison puts "Take 2" before "Take 10".
        static int compareElements (const juce::ValueTree& a, const juce::ValueTree& b)
        {
            if (const auto byArtist = a[LibraryKeys::artist].toString().compareNatural (b[LibraryKeys::artist].toString(), false); byArtist != 0)
                return byArtist;

            return a[LibraryKeys::title].toString().compareNatural (b[LibraryKeys::title].toString(), false);
        }
    };

    // Follows symbolic links and removes ".." so that two paths can be compared by where they
    // really lead. The weak form accepts a path whose last parts do not exist. An error gives an
    // empty File, which callers must treat as unknown.
    juce::File resolvedFile (const juce::File& f)
    {
        std::error_code error;
        const auto real = std::filesystem::weakly_canonical (f.getFullPathName().toStdString(), error);
        return error ? juce::File() : juce::File (juce::String (real.string()));
    }

    /** Files the product itself downloaded: the only audio it may delete. */
    bool isProductDownload (const juce::File& file)
    {
        const auto real = resolvedFile (file);
        // A file that cannot be resolved counts as the user's own, so a failure here means the
        // file is kept.
        if (real == juce::File())
            return false;

        // Both sides are resolved, because the user folder may itself be reached through a link
        // and would otherwise not match. Files at any depth below the two folders qualify.
        for (auto* folder : { "Samples", "Downloads" })
            if (real.isAChildOf (resolvedFile (SharedFolders::getUserFolder (folder))))
                return true;

        return false;
    }

    // The pointer leads into the current default look and feel and is not owned by the caller. It
    // is null when another kind of look and feel is installed, and menus are then built without
    // icons.
    const juce::Drawable* libraryStyleIcon (bool tracks)
    {
        if (auto* style = dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
            return tracks ? static_cast<const juce::Drawable*> (&style->listIcon) : &style->playIcon;
        return nullptr;
    }
}

//==============================================================================
void LibraryManager::fillBasicMetaData (juce::ValueTree& entry, const AudioFileFacts& facts, bool readTags)
{
    // Without a decoded file there is no length or tag to trust, so the entry keeps exactly what
    // the caller gave it.
    if (! facts.decodable)
        return;

    const auto name = facts.file.getFileNameWithoutExtension();
    const auto seconds = facts.getLengthInSeconds();

    // Defaults only fill gaps, so values set earlier by the caller or by a previous pass survive.
    // For /Music/Nova/one.wav an empty entry gets the title "one" and the artist "Nova".
    setIfMissing (entry, filenameId, name);
    setIfMissing (entry, LibraryKeys::name, name);
    setIfMissing (entry, LibraryKeys::title, name);
    setIfMissing (entry, LibraryKeys::source, facts.file.getFullPathName());
    setIfMissing (entry, LibraryKeys::length, seconds);
    setIfMissing (entry, durationId, seconds);
    setIfMissing (entry, LibraryKeys::artist, facts.file.getParentDirectory().getFileName());

    if (! readTags)
        return;

    if (facts.metadata.size() > 0)
    {
        // Unlike the defaults above, tags replace existing values. TIT2, TPE1 and TALB are the ID3
        // frames for title, artist and album. When a file has some metadata but not these, the
        // title falls back to the file name, and artist and album become "unknown".
        const auto title = facts.metadata.getValue ("TIT2", name);
        const auto artist = facts.metadata.getValue ("TPE1", "unknown");
        const auto album = facts.metadata.getValue ("TALB", "unknown");
        const auto genre = facts.metadata.getValue ("genre", {});

        const std::pair<const juce::Identifier*, juce::String> tags[] = { { &LibraryKeys::title, title }, { &LibraryKeys::album, album },
                                                                          { &LibraryKeys::artist, artist }, { &genreId, genre } };
        // The empty check matters for the genre, which has no fallback text, and for tags that are
        // present but blank: neither may wipe out a value the entry already has.
        for (const auto& [key, value] : tags)
            if (value.isNotEmpty())
                entry.setProperty (*key, value, nullptr);
    }

    // Reached with an empty artist when, for example, the file lies directly in the root folder,
    // whose name is empty, and no tag supplied one.
    if (entry[LibraryKeys::artist].toString().isEmpty())
        entry.setProperty (LibraryKeys::artist, "unknown", nullptr);
}

// Title, file name and artist are rewritten on every call, so refreshing an entry without tags
// puts the file's name and folder back over earlier tag values. The path properties are set even
// when the file could not be decoded, which is how addSample can record such a file without a
// length.
void LibraryManager::applySample (juce::ValueTree& entry, const AudioFileFacts& facts, bool readTags)
{
    const auto legal = AudioFileFacts::legalName (facts.file);
    const auto path = facts.file.getFullPathName();

    entry.setProperty (LibraryKeys::title, legal, nullptr);
    entry.setProperty (filenameId, legal, nullptr);
    entry.setProperty (LibraryKeys::path, path, nullptr);
    entry.setProperty (LibraryKeys::source, path, nullptr);
    entry.setProperty (LibraryKeys::originalFile, path, nullptr);
    entry.setProperty (LibraryKeys::artist, facts.file.getParentDirectory().getFileName(), nullptr);

    fillBasicMetaData (entry, facts, readTags);
}

// Callers check that the file is decodable first. The artist is written after the metadata has
// been filled in, because the tags may have replaced it; doing it earlier would let the tag win.
void LibraryManager::applyTrack (juce::ValueTree& entry, const AudioFileFacts& facts, bool readTags)
{
    const auto path = facts.file.getFullPathName();

    entry.setProperty (LibraryKeys::path, path, nullptr);
    entry.setProperty (LibraryKeys::originalFile, path, nullptr);
    fillBasicMetaData (entry, facts, readTags);

    // A track is filed under its folder whatever its tags say.
    entry.setProperty (LibraryKeys::artist, facts.file.getParentDirectory().getFileName(), nullptr);
}

juce::ValueTree LibraryManager::addSample (const juce::File& file, bool readTags)
{
    if (! file.existsAsFile())
        return {};

    // Reading the file can be slow, so it happens before the lock is taken; inside the lock only
    // the tree is touched.
    const auto facts = AudioFileFacts::read (file);

    juce::ValueTree entry;
    {
        const juce::ScopedLock sl (lock);

        entry = samples.getChildWithProperty (LibraryKeys::path, file.getFullPathName());
        const auto isNew = ! entry.isValid();
        if (isNew)
            entry = juce::ValueTree ("Sample");

        // A new entry is completed before it is appended, so listeners on the list are told once
        // about a full entry instead of about an empty one and then each property.
        applySample (entry, facts, readTags);

        if (isNew)
            samples.appendChild (entry, nullptr);
    }

    sendChangeMessage();
    return entry;
}

juce::ValueTree LibraryManager::addTrack (const juce::File& file, bool readTags)
{
    if (! file.existsAsFile())
        return {};

    const auto facts = AudioFileFacts::read (file);
    // Stricter than addSample: without a readable length nothing shows that the file is a track,
    // so no entry is made.
    if (! facts.decodable)
        return {};

    const juce::ScopedLock sl (lock);

    auto entry = tracks.getChildWithProperty (LibraryKeys::path, file.getFullPathName());
    const auto isNew = ! entry.isValid();
    if (isNew)
        entry = juce::ValueTree ("Track");

    applyTrack (entry, facts, readTags);

    if (isNew)
        tracks.appendChild (entry, nullptr);

    return entry;
}

juce::ValueTree LibraryManager::addAudio (const juce::File& file, bool readTags)
{
    if (AudioFileFacts::isPreviewName (file))
        return {};

    // This read only decides which list the file belongs to; the add method chosen below reads the
    // file again for itself. A file of 45 seconds goes to the samples, one of three minutes to the
    // tracks. An undecodable file is refused here, although addSample alone would record it.
    const auto facts = AudioFileFacts::read (file);
    if (! facts.decodable)
        return {};

    return facts.isTrack() ? addTrack (file, readTags) : addSample (file, readTags);
}

void LibraryManager::buildBasicMetaData (juce::ValueTree& entry, bool readTags)
{
    // The stored path may not be in plain form, so it is cleaned first. The absolute path check
    // comes before a File is made, since JUCE expects absolute paths there; web addresses and
    // empty paths end here.
    const auto path = cleanFilePath (entry[LibraryKeys::path].toString());
    if (! juce::File::isAbsolutePath (path) || ! juce::File (path).exists())
        return;

    const auto facts = AudioFileFacts::read (juce::File (path));

    const juce::ScopedLock sl (lock);
    fillBasicMetaData (entry, facts, readTags);
}

void LibraryManager::updateTrackFileInfo (juce::ValueTree& track, const juce::ValueTree& info)
{
    const auto path = track[LibraryKeys::path].toString();
    if (! juce::File::isAbsolutePath (path) || ! juce::File (path).exists())
        return;

    // Decoded before the lock is taken, as in the add methods. An unreadable file leaves the track
    // unchanged and sends no change message.
    const auto facts = AudioFileFacts::read (juce::File (path));
    if (! facts.decodable)
        return;

    {
        const juce::ScopedLock sl (lock);

        // The length in milliseconds of material at 44.1 kHz, as stored tracks have it.
        const auto milliseconds = (float) facts.lengthInSamples / 44.1f;
        // As an example, 441000 samples divided by 44.1 give 10000.
        track.setProperty (durationId, milliseconds, nullptr);

        const auto name = identifierCharacters (AudioFileFacts::legalName (facts.file));

        if (info.isValid())
        {
            for (int i = info.getNumProperties(); --i >= 0;)
            {
                const auto key = info.getPropertyName (i);
                track.setProperty (key, info[key].toString(), nullptr);
            }

            auto infoCopy = info;
            auto details = infoCopy.getOrCreateChildWithName ("track", nullptr);
            for (int i = details.getNumChildren(); --i >= 0;)
            {
                auto child = details.getChild (i);
                if (child.getType() == durationId)
                    child.setProperty ("value", (float) child["value"] * 1000.0f, nullptr);

                track.setProperty (child.getType(), child["value"], nullptr);
            }
        }
        else if (facts.metadata.size() > 0)
        {
            // The file's own tags are used only when no information tree was passed; a title tag
            // that is missing falls back to the reduced file name.
            track.setProperty (filenameId, name, nullptr);
            track.setProperty (LibraryKeys::title, facts.metadata.getValue ("TIT2", name), nullptr);
            track.setProperty (LibraryKeys::artist, facts.metadata.getValue ("TPE1", "unknown"), nullptr);
            track.setProperty (LibraryKeys::album, facts.metadata.getValue ("TALB", "unknown"), nullptr);
            track.setProperty (durationId, milliseconds, nullptr);
        }
    }

    sendChangeMessage();
}

juce::ValueTree LibraryManager::getOrCreateTrackWithPath (juce::String path)
{
    path = juce::URL::removeEscapeChars (cleanFilePath (path).replace ("file://localhost", {})
                                                             .replace ("file:///", "/"));

    if (juce::URL::isProbablyAWebsiteURL (path) || ! juce::File::isAbsolutePath (path) || ! juce::File (path).exists())
        return {};

    // The search and the append share one hold of the lock; otherwise two callers could both miss
    // the path and add it twice.
    const juce::ScopedLock sl (lock);

    // Either list may hold the file already: it is found there, never added twice.
    for (const auto& list : { samples, tracks })
        if (auto existing = list.getChildWithProperty (LibraryKeys::path, path); existing.isValid())
            return existing;

    // The file is not opened here, so the new entry has no length or title yet; buildBasicMetaData
    // can add what is missing later.
    juce::ValueTree track ("Track");
    track.setProperty (LibraryKeys::path, path, nullptr);
    track.setProperty (LibraryKeys::artist, "unknown", nullptr);
    track.setProperty (filenameId, identifierCharacters (AudioFileFacts::legalName (juce::File (path))), nullptr);
    tracks.appendChild (track, nullptr);
    return track;
}

//==============================================================================
juce::ValueTree LibraryManager::getNodeWithProp (const juce::Identifier& property, const juce::var& value) const
{
    const juce::ScopedLock sl (lock);

    // The lambda calls itself through the std::function it captures by reference, so it is valid
    // only within this method. A node is tested before its children, and the first match ends the
    // search, which otherwise walks the whole catalogue.
    std::function<juce::ValueTree (const juce::ValueTree&)> find = [&] (const juce::ValueTree& node) -> juce::ValueTree
    {
        if (node.hasProperty (property) && node[property] == value)
            return node;

        for (const auto& child : node)
            if (auto found = find (child); found.isValid())
                return found;

        return {};
    };

    return find (root);
}

juce::ValueTree LibraryManager::getItemWithPath (const juce::String& path) const
{
    // Two full passes rather than one: a match on "path" anywhere in the catalogue wins over a
    // match on "audioFile" that comes earlier in the tree.
    if (auto byPath = getNodeWithProp (LibraryKeys::path, path); byPath.isValid())
        return byPath;

    return getNodeWithProp (audioFileId, path);
}

void LibraryManager::copyMeta (const juce::ValueTree& meta)
{
    // Held across lookup and copy, so the node found is still in place when it is written.
    // getNodeWithProp takes the lock again, which works because it is re-entrant.
    const juce::ScopedLock sl (lock);

    juce::ValueTree target;
    if (meta.hasProperty (audioFileId))
        target = getNodeWithProp (audioFileId, meta[audioFileId]);
    // The id is tried only when "audioFile" is absent or matches nothing. When neither finds a
    // node, nothing is created.
    if (! target.isValid() && meta.hasProperty (LibraryKeys::id))
        target = getNodeWithProp (LibraryKeys::id, meta[LibraryKeys::id]);

    if (! target.isValid())
        return;

    // Properties of the same name are overwritten, while those the metadata does not mention stay
    // in the node.
    for (int i = 0; i < meta.getNumProperties(); ++i)
    {
        const auto key = meta.getPropertyName (i);
        target.setProperty (key, meta[key], nullptr);
    }
}

bool LibraryManager::existsInLibrary (const juce::String& title) const
{
    const juce::ScopedLock sl (lock);

    // Looks only at the direct children of each list. Under "Packs" and "Presets" those are the
    // product nodes, so titles of entries further down are not found. The comparison is exact,
    // including case.
    for (int i = root.getNumChildren(); --i >= 0;)
        if (root.getChild (i).getChildWithProperty (LibraryKeys::title, title).isValid())
            return true;

    return false;
}

bool LibraryManager::existsInLibrary (const juce::File& file) const
{
    const juce::ScopedLock sl (lock);
    const auto path = file.getFullPathName();

    // The recorded folders are among the lists searched, so a folder that has been scanned is
    // reported as existing too.
    for (int i = root.getNumChildren(); --i >= 0;)
        if (root.getChild (i).getChildWithProperty (LibraryKeys::path, path).isValid())
            return true;

    return false;
}

bool LibraryManager::existsInLibrary (const juce::File& file, const juce::String&) const
{
    return existsInLibrary (file);
}

void LibraryManager::deleteItem (juce::ValueTree item)
{
    // Files are handled before the entry is detached, and outside the lock, since disk work must
    // not hold up other threads. A path that is not a product download loses only its entry.
    if (item.hasProperty (LibraryKeys::path))
    {
        const auto path = item[LibraryKeys::path].toString();
        if (juce::File::isAbsolutePath (path))
            if (const juce::File file (path); file.existsAsFile() && isProductDownload (file))
                file.deleteFile();
    }

    // A store clip may have a downloaded preview besides its own file. Its place is worked out
    // from the link, and an empty File means there is none to remove.
    if (item.hasProperty (LibraryKeys::previewLink))
        if (const auto local = DownloadLocation::forAddress (juce::URL (item[LibraryKeys::previewLink].toString()));
            local != juce::File() && local.existsAsFile())
            local.deleteFile();

    {
        // The item is a reference to a shared node, so it stays valid for the caller after
        // removal. An item without a parent is simply not removed from anything.
        const juce::ScopedLock sl (lock);
        if (auto parent = item.getParent(); parent.isValid())
            parent.removeChild (item, nullptr);
    }

    sendChangeMessage();
}

void LibraryManager::sortSamples()
{
    // Tries the lock instead of waiting, so building a menu is not delayed by a sort; on failure
    // the list keeps its present order until the next call. Sorting moves entries, so indices and
    // menu ids obtained earlier no longer fit.
    const juce::ScopedTryLock sl (lock);
    if (! sl.isLocked())
        return;

    ArtistThenTitle order;
    samples.sort (order, nullptr, false);
}

//==============================================================================
juce::PopupMenu LibraryManager::menuByArtist (const juce::ValueTree& list, int idBase, juce::Colour colour, const juce::Drawable* icon)
{
    // Groups neighbouring entries in one pass, so the list should be sorted by artist first.
    // Artists A, A, B give two sub-menus, while A, B, A would give three.
    juce::PopupMenu result, artistMenu;
    juce::String previousArtist;

    const auto closeArtist = [&]
    {
        // The empty check covers the first entry, when no group is open yet, and an empty list.
        // Each sub-menu takes ownership of its icon, hence a copy for each one. The result id 0
        // keeps the sub-menu heading itself from being a choice.
        if (artistMenu.getNumItems() > 0)
            result.addSubMenu (previousArtist, artistMenu, true, icon != nullptr ? icon->createCopy() : nullptr, false, 0);
        artistMenu = {};
    };

    const juce::ScopedLock sl (lock);

    for (int i = 0; i < list.getNumChildren(); ++i)
    {
        const auto entry = list.getChild (i);
        const auto artist = entry[LibraryKeys::artist].toString();

        if (artist != previousArtist)
            closeArtist();

        // Must follow closeArtist, which still needs the old name to label the group it closes.
        previousArtist = artist;
        // The id encodes the position in the list, so sample 5 gets 100005, and it is meaningful
        // only until the list changes order or size. Sample ids stay below the track ids while
        // there are fewer than 100000 samples. The hue turns slowly with the index, a quarter
        // circle at entry 250.
        artistMenu.addColouredItem (idBase + i, entry[LibraryKeys::title].toString(), colour.withRotatedHue ((float) i / 1000.0f),
                                    true, false, nullptr);
    }

    closeArtist();
    return result;
}

juce::PopupMenu LibraryManager::getSamplesMenu()
{
    sortSamples();
    return menuByArtist (samples, samplesMenuBase, juce::Colours::lightblue, libraryStyleIcon (false));
}

juce::PopupMenu LibraryManager::getTracksMenu()
{
    {
        // The same try as in sortSamples: if the lock is busy the menu is still built, in the
        // order the tracks have now.
        const juce::ScopedTryLock sl (lock);
        if (sl.isLocked())
        {
            ArtistThenTitle order;
            tracks.sort (order, nullptr, false);
        }
    }

    return menuByArtist (tracks, tracksMenuBase, juce::Colours::lightseagreen, libraryStyleIcon (true));
}

juce::StringArray LibraryManager::getArtistList() const
{
    const juce::ScopedLock sl (lock);

    juce::StringArray artists;
    // The comparison respects case, so "Nova" and "NOVA" are listed as two artists.
    for (const auto& track : tracks)
        artists.addIfNotAlreadyThere (track[LibraryKeys::artist].toString());
    return artists;
}

//==============================================================================
bool LibraryManager::mergeScanned (std::vector<AudioScanner::Found>& found)
{
    // Held for the whole merge, which is acceptable because the scanner has already read the
    // files; only trees are changed here.
    const juce::ScopedLock sl (lock);

    // One index per merge: a scan of thousands of files never searches the lists per file.
    std::unordered_map<juce::String, juce::ValueTree> samplesByPath, tracksByPath;
    // If two entries share a path, the first one is indexed and refreshed. Store clips without a
    // path fall under the empty key, which no scanned file can match.
    for (const auto& entry : samples)
        samplesByPath.emplace (entry[LibraryKeys::path].toString(), entry);
    for (const auto& entry : tracks)
        tracksByPath.emplace (entry[LibraryKeys::path].toString(), entry);

    auto changed = false;
    const auto oldest = oldestScanKept.load();
    const auto latest = nextScanNumber.load();

    for (const auto& item : found)
    {
        // Results from before the last rescan would bring back entries it removed. With the oldest
        // kept scan at 5, items of scan 4 are dropped and those of scan 5 or later are merged.
        if (item.scan < oldest)
            continue;

        if (! item.facts.decodable)
        {
            // The counter was reset when the latest scan began, so only that scan may add to it.
            // If scans 6 and 7 are both still arriving, unreadable files of 6 are passed over,
            // while its readable ones are merged.
            if (item.scan == latest)
            {
                ++filesSkippedByLastScan;
                changed = true;
            }

            continue;
        }

        const auto path = item.facts.file.getFullPathName();
        const auto isTrack = item.facts.isTrack();
        auto& index = isTrack ? tracksByPath : samplesByPath;
        auto& list = isTrack ? tracks : samples;

        // Looking up an unknown path inserts an invalid tree under it, which is how a new file is
        // recognised. It is replaced with the real entry below, so the same file found twice in
        // one batch makes one entry.
        auto entry = index[path];
        const auto isNew = ! entry.isValid();
        if (isNew)
            entry = juce::ValueTree (isTrack ? "Track" : "Sample");

        if (isTrack)
            applyTrack (entry, item.facts, false);
        else
            applySample (entry, item.facts, false);

        if (isNew)
        {
            list.appendChild (entry, nullptr);
            index[path] = entry;
        }

        // Only a merged sample, or a skipped file above, makes the result true; a batch of nothing
        // but tracks returns false.
        changed = changed || ! isTrack;
    }

    return changed;
}

int LibraryManager::getFilesSkippedByLastScan() const
{
    const juce::ScopedLock sl (lock);
    return filesSkippedByLastScan;
}

juce::ValueTree LibraryManager::getDirectories()
{
    const juce::ScopedLock sl (lock);
    // The tree returned is the live node, not a copy, so callers that read or extend it keep
    // holding the lock themselves.
    return root.getOrCreateChildWithName (directoriesId, nullptr);
}

void LibraryManager::startScan (const juce::StringArray& folders)
{
    int number = 0;
    {
        // The new number and the cleared count change together under the lock, so a merge cannot
        // add files of the previous scan to the new count. The scanner is started after the lock
        // is released.
        const juce::ScopedLock sl (lock);
        number = ++nextScanNumber;
        filesSkippedByLastScan = 0;
    }

    scanner->scan (folders, number);
}

void LibraryManager::scanDirectory (const juce::File& folder)
{
    // Paths are copied out under the lock, so that the existence checks below run without it.
    juce::StringArray recorded;
    {
        const juce::ScopedLock sl (lock);
        auto directories = getDirectories();

        if (! directories.getChildWithProperty (LibraryKeys::path, folder.getFullPathName()).isValid())
            directories.appendChild (juce::ValueTree (dirId, { { LibraryKeys::path, folder.getFullPathName() } }), nullptr);

        for (const auto& dir : directories)
            recorded.add (dir[LibraryKeys::path].toString());
    }

    juce::StringArray folders;
    // A missing folder is skipped but stays recorded, so a removable drive that returns is
    // included in the next scan.
    for (const auto& path : recorded)
        if (juce::File::isAbsolutePath (path) && juce::File (path).exists())
            folders.add (path);

    if (const auto downloads = SharedFolders::getUserFolder ("Downloads"); downloads.exists())
        folders.add (downloads.getFullPathName());

    startScan (folders);
}

void LibraryManager::rescanLibrary (const juce::FileSearchPath& paths)
{
    scanPaths = paths;

    // Whatever the scan under way still delivers belongs to the lists being emptied now.
    scanner->stop();
    // Equals the number startScan is about to hand out, so it must be set before that call. If the
    // last scan was 4, this becomes 5 and the new scan gets 5.
    oldestScanKept = nextScanNumber.load() + 1;

    juce::StringArray folders;
    {
        const juce::ScopedLock sl (lock);

        // Only what scans found goes: the store's clips and their ownership stay.
        for (auto* list : { &samples, &tracks })
            for (int i = list->getNumChildren(); --i >= 0;)
                if (const auto type = list->getChild (i).getType(); type == juce::Identifier ("Sample") || type == juce::Identifier ("Track"))
                    list->removeChild (i, nullptr);

        auto directories = getDirectories();

        for (int i = 0; i < paths.getNumPaths(); ++i)
        {
            const auto path = paths[i].getFullPathName();
            // Only the given paths are scanned now, each once. Recording them as well means a
            // later scanDirectory includes them, along with folders recorded earlier.
            folders.addIfNotAlreadyThere (path);

            if (! directories.getChildWithProperty (LibraryKeys::path, path).isValid())
                directories.appendChild (juce::ValueTree (dirId, { { LibraryKeys::path, path } }), nullptr);
        }
    }

    startScan (folders);
    sendChangeMessage();
}
