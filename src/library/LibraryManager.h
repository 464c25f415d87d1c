#pragma once

#include "AudioScanner.h"
#include "LibraryReader.h"
#include "PackDownloader.h"

#include "online/API_Adaptor.h"
#include "online/SearchParameters.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class ScanForAudioWindow;

/** The content library of the process: the catalogue of the user's samples and tracks, each
    product's preset entries and preset packs, and the store's audio clips, as value trees
    kept in the user's Library folder. One per process, created and owned by the shared data
    (MySharedData::getLibrary).

    The catalogue:
        "Library"                 root, never stored
          "Packs"                 one child per product (typed by its name) of "pack" entries
          "Presets"               one child per product of preset entries (the presets' own format)
          "Samples"               scanned samples "Sample" (by "path"), store clips "sample"
                                  (by "id"), clip entries "clip" (by "path")
          "Tracks"                scanned tracks "Track" (by "path"), long clip entries
          "directories"           the folders scanned in this process, "dir" with "path"
    The four lists are read at start by the "Library Reader" and written back, each whole and
    atomically, when the library is destroyed; a list whose file could not be read is not
    written over unless the unreadable file could be kept aside first. The folders to scan
    live in the file "Settings".

    Beside the catalogue it owns a service client (the library's and the preset browser's
    calls run on it, and its replies are merged here), the "Pack Downloader", the "Audio
    Scanner" and a format manager.

    Threads and the library lock (getLock): the lists change only under the lock, and every
    hold is short (no file, no decoding, no network inside). The reader and the scanner work
    without it and hand what they found to the message thread, where it is merged: so code on
    the message thread sees the lists change only between its own calls, and code on any other
    thread that reads the lists holds the lock meanwhile. ValueTree listeners on the lists may
    be called on the thread that changed them; views and processors listen to this broadcaster
    instead, which announces (on the message thread, coalesced) every change of the lists (a
    preset entry added, changed or removed by any processor, a clip owned), the loaded
    catalogue, new samples, merged replies and completed pack downloads.

    Files the service names never steer a path here: downloads land where DownloadLocation
    puts them, archives unpack only into the content folders (ContentPackInstaller), and local
    paths that come with a service reply are dropped before it is stored. */
class LibraryManager : public juce::ChangeBroadcaster,
                       public juce::ValueTree::Listener,
                       private juce::ChangeListener,
                       private juce::AsyncUpdater
{
public:
    LibraryManager();
    ~LibraryManager() override;

    //==========================================================================
    // Model, files and settings

    juce::ValueTree getLibraryRoot() const      { return root; }
    juce::ValueTree getSamples() const          { return samples; }
    juce::ValueTree getTracks() const           { return tracks; }
    juce::ValueTree getPresets() const          { return presets; }
    juce::ValueTree getPacks() const            { return packs; }

    /** Every match of the library's local audio searches since a caller last emptied it; the
        library's own, shown by no view (each search view keeps its results). Message thread. */
    juce::ValueTree getSearchResults() const    { return searchResults; }

    /** Guards the lists; re-entrant; held only briefly by anyone. */
    const juce::CriticalSection& getLock() const noexcept   { return lock; }

    /** Whether the stored catalogue has been read and merged (the broadcast follows). */
    bool isCatalogueLoaded() const noexcept     { return catalogueMerged.load(); }

    /** The library's service client. Message thread. */
    API_Adaptor& getServiceClient() noexcept    { return client; }

    /** Adds the folders listed in a settings tree ("PathList" of "pathType" with "path") that
        exist, each once. */
    void loadSettings (juce::ValueTree settings);

    /** Writes the folders to scan into a settings tree, each once. */
    void saveSettings (juce::ValueTree settings) const;

    /** The folders the user chose to scan. Message thread. */
    juce::FileSearchPath getScanPaths() const   { return scanPaths; }

    //==========================================================================
    // The audio catalogue. Files shorter than 60 seconds are samples, longer ones tracks.

    /** Adds or refreshes the sample entry of a file: the entry, or invalid when the file does
        not exist. A file that cannot be decoded is recorded without its length. */
    juce::ValueTree addSample (const juce::File& file, bool readTags);

    /** Adds or refreshes the track entry of a file: the entry, or invalid when the file does
        not exist or is no audio. */
    juce::ValueTree addTrack (const juce::File& file, bool readTags);

    /** Files an audio file as a sample or a track by its length; previews ("_p") are not filed. */
    juce::ValueTree addAudio (const juce::File& file, bool readTags);

    /** Fills in what an entry lacks from the audio file its "path" names, and its tags when
        asked. */
    void buildBasicMetaData (juce::ValueTree& entry, bool readTags);

    /** Refreshes a track from its file and an information tree (a service reply). */
    void updateTrackFileInfo (juce::ValueTree& track, const juce::ValueTree& info);

    /** The entry of a local path in any of the usual forms (Windows, file URL, escaped),
        creating a track entry when none has it; invalid for web addresses and missing files. */
    juce::ValueTree getOrCreateTrackWithPath (juce::String path);

    /** The first node, depth first from the root, whose property equals the value. */
    juce::ValueTree getNodeWithProp (const juce::Identifier& property, const juce::var& value) const;

    /** The node whose "path", else whose "audioFile", is the path. */
    juce::ValueTree getItemWithPath (const juce::String& path) const;

    /** Copies a metadata tree's properties into the node of the same "audioFile" or "id". */
    void copyMeta (const juce::ValueTree& meta);

    bool existsInLibrary (const juce::String& title) const;
    bool existsInLibrary (const juce::File& file) const;
    bool existsInLibrary (const juce::File& file, const juce::String& unused) const;

    /** Removes an entry from the tree that holds it. Its file goes too only when it is the
        product's own download (in the per-user Samples or Downloads folder): audio the user
        keeps elsewhere is never deleted from here. */
    void deleteItem (juce::ValueTree item);

    /** Sorts the samples by artist, then title, unless the lock is taken elsewhere. */
    void sortSamples();

    /** The samples (ids samplesMenuBase + index) and the tracks (ids tracksMenuBase + index)
        as menus of one sub-menu per artist. Message thread. */
    juce::PopupMenu getSamplesMenu();
    juce::PopupMenu getTracksMenu();
    static constexpr int samplesMenuBase = 100000;
    static constexpr int tracksMenuBase = 200000;

    /** The tracks' artists, each once, in track order. */
    juce::StringArray getArtistList() const;

    //==========================================================================
    // Scanning. Message thread.

    /** Records the folder and scans every folder recorded in this process that exists, plus
        the user's Downloads folder. */
    void scanDirectory (const juce::File& folder);

    /** Makes the paths the folders to scan, removes the scanned samples and tracks (store
        clips stay) and scans those paths. */
    void rescanLibrary (const juce::FileSearchPath& paths);

    /** Opens a new "Scan for Audio" window, which deletes itself when closed. Message thread.
        Defined beside the window (ScanForAudioWindow.cpp), so that the library includes no view. */
    ScanForAudioWindow* selectLibraryPaths();

    bool isScanning() const                     { return scanner->isScanning(); }

    /** How many files the latest scan skipped because they could not be read, as far as its
        results have been merged (a change message follows each merge that changes it); the
        log names each one with the reason. */
    int getFilesSkippedByLastScan() const;

    //==========================================================================
    // Store content: preset lists, packs, clips and ownership. Any thread.

    /** Pack folder names of a product in the user's, the machine-wide and the shipped Presets
        folders, in natural order. */
    juce::StringArray listPresetPacks (const juce::String& product) const;

    /** Preset names (".fx" files) of a pack folder in every Presets folder, in natural order. */
    juce::StringArray listPresetsInPack (const juce::String& product, const juce::String& pack) const;

    /** The product's preset list, created empty when missing; the samples list for
        audioProduct. Always valid. */
    juce::ValueTree getPresetsListFor (const juce::String& product);

    /** The product's list of preset entries, created empty when missing, for every product
        (the audio product's preset files included): the list a processor keeps its presets
        in. Always valid. */
    juce::ValueTree getPresetEntriesFor (const juce::String& product);
    juce::ValueTree getPreset (const juce::String& product, int id);
    juce::ValueTree getPreset (const juce::String& product, const juce::String& name);

    /** Copies a preset's properties ("state" left out) into its entry of the same "id". */
    void updatePreset (const juce::String& product, const juce::ValueTree& preset);

    /** The pack of that id, or invalid after asking the service for it. */
    juce::ValueTree getPackMeta (const juce::String& product, int id);

    /** The pack of that name (proper-cased), created when missing; asks the service for it
        while it has no "id". */
    juce::ValueTree getPackMeta (const juce::String& product, const juce::String& packName);

    /** Merges a pack reply (with "id" and "name", and "presets" names) into the product's packs. */
    void updatePackMeta (const juce::String& product, const juce::ValueTree& reply);

    /** The store clip of that id, or invalid after asking the service for it. An id is asked
        about at most once a minute: views ask at every paint, and the answer (merged into the
        samples when the service knows the clip) or its failure must not ask again. */
    juce::ValueTree getAsset (int id);

    /** How long an id the service was asked about waits before it is asked about again. */
    static constexpr juce::uint32 clipInfoRetryMs = 60000;

    /** The samples list's entry of a local file, created as a "clip" when missing. */
    juce::ValueTree getAssetFor (const juce::File& file);

    juce::ValueTree getAssetNumber (int index) const;

    /** Stores a clip reply as the store clip of its "id". */
    void addOrUpdateAsset (const juce::ValueTree& clip);

    /** Marks the store clip of the clip's "id" owned, storing the clip first when the library
        does not hold it. */
    void markClipOwned (const juce::ValueTree& clip);

    /** Stores a clip under its local file: for a clip with the store's links, the file its
        download landed in (nothing while it is not there; a "path" of its own is ignored),
        otherwise its "path". */
    void addOrUpdateClip (const juce::ValueTree& clip);

    /** The "owned" flag of the store clip of that id as the library holds it (never asks). */
    bool isClipOwned (int id);
    static bool isPresetOwned (const juce::ValueTree& preset, int userId);

    /** The product name under which the library keeps audio content. */
    static constexpr const char* audioProduct = "Sample Player";

    //==========================================================================
    // Searches and downloads. Message thread.

    /** Copies of the samples and tracks whose title, artist, album or tempo holds the text
        (case ignored); invalid when the parameters leave the library out. A second copy of
        each match goes to the library's search results. */
    juce::ValueTree searchAudio (const SearchParameters&);

    /** The store's audio search on the library's own client, when the parameters ask for it;
        its replies stay in that client (the library routes none of them). */
    void searchOnline (const SearchParameters&);

    /** No plug-in search exists: always an empty "results" tree. */
    juce::ValueTree searchForPlugs (const SearchParameters&) const;

    /** Downloads a web address with the library's client; zips install when they arrive. */
    void downloadFile (const juce::URL&);

    SearchParameters getLastSearchParams() const    { return client.searchParameters; }

    //==========================================================================
    // Whole-pack downloads. Message thread.

    void downloadPack (const juce::String& product, int packId);
    bool isDownloadingPack (int packId) const;
    void cancelPackDownload();
    float getPackDLProgress() const;

    //==========================================================================
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override  { sendChangeMessage(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override               { sendChangeMessage(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override        { sendChangeMessage(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override                { sendChangeMessage(); }
    void valueTreeParentChanged (juce::ValueTree&) override                              { sendChangeMessage(); }
    void valueTreeRedirected (juce::ValueTree&) override                                 { sendChangeMessage(); }

private:
    // Construction and destruction (LibraryManager.cpp)
    void startOnline();
    void writeFiles();
    void handleAsyncUpdate() override;
    bool mergeWaitingResults();
    void mergeLoadedLists (LibraryReader::Lists&);
    juce::ValueTree listAt (int index) const;

    // The catalogue (LibraryManagerAudio.cpp)
    bool mergeScanned (std::vector<AudioScanner::Found>&);
    static void applySample (juce::ValueTree& entry, const AudioFileFacts&, bool readTags);
    static void applyTrack (juce::ValueTree& entry, const AudioFileFacts&, bool readTags);
    static void fillBasicMetaData (juce::ValueTree& entry, const AudioFileFacts&, bool readTags);
    juce::PopupMenu menuByArtist (const juce::ValueTree& list, int idBase, juce::Colour colour, const juce::Drawable* icon);
    void startScan (const juce::StringArray& folders);
    juce::ValueTree getDirectories();

    // Replies (LibraryManagerReplies.cpp)
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    bool routeReply (const API_Adaptor::Response&);
    void installArchive (const API_Adaptor::Response&);

    juce::CriticalSection lock;
    juce::FileSearchPath scanPaths;

    juce::ValueTree root { "Library" }, samples { "Samples" }, tracks { "Tracks" }, presets { "Presets" }, packs { "Packs" };
    juce::ValueTree searchResults { "searchResults" };

    API_Adaptor client;
    int lastRoutedReply = 0;   // the serial of the newest reply of the client merged; message thread

    // What the reader and the scanner found, waiting for the message thread.
    juce::CriticalSection inboxLock;
    std::optional<LibraryReader::Lists> loadedLists;
    std::vector<AudioScanner::Found> scanned;
    bool onlineStartPending = false;

    juce::WaitableEvent catalogueRead { true };
    std::atomic<bool> catalogueMerged { false };
    std::array<bool, 4> listWritable {};     // per list: its file may be replaced
    bool settingsWritable = false;

    // Store clip ids asked about (getAsset), with the millisecond counter when. Message thread.
    std::map<int, juce::uint32> clipInfoAsked;

    std::atomic<int> nextScanNumber { 0 };
    int filesSkippedByLastScan = 0;          // under the lock
    std::atomic<int> oldestScanKept { 0 };   // results of earlier scans are dropped (a rescan emptied the lists)

    std::unique_ptr<PackDownloader> packDownloader;
    std::unique_ptr<AudioScanner> scanner;
    std::unique_ptr<LibraryReader> reader;

    JUCE_DECLARE_WEAK_REFERENCEABLE (LibraryManager)
    JUCE_DECLARE_NON_COPYABLE (LibraryManager)
};
