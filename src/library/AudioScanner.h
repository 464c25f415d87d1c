#pragma once

#include "AudioFileFacts.h"
#include "LatestJobThread.h"

#include <functional>
#include <vector>

/** The library's "Audio Scanner": walks folders for audio files and measures each one, on a
    thread of its own, so that a folder of thousands of files never holds up the message
    thread or the library's lock.

    It only reads: what it finds goes out in batches through the delivery function it was
    given (the library files them as samples and tracks on the message thread). A new scan
    replaces the one under way at its next file; files measured so far are still delivered.

    The walk follows symbolic links to folders and files wherever they lead, and enters each
    real folder once across all the folders of a scan, so a link back to a parent or into
    another of the folders ends there (FolderWalk). Previews of store clips (names ending in
    "_p") and files lying directly in a folder named after the product are left out. A file
    the opener refuses (damaged, or not audio at all) is skipped: it is logged with the
    opener's reason and delivered with facts that are not decodable, so that the library can
    say how many a scan skipped.

    Threads: scan and isScanning from any thread; delivery on the scanner thread. */
class AudioScanner : private LatestJobThread<std::pair<juce::StringArray, int>>
{
public:
    struct Found
    {
        AudioFileFacts facts;   ///< not decodable for a file the scan skipped
        int scan = 0;           ///< the number of the scan that found it
    };

    using Delivery = std::function<void (std::vector<Found>&&)>;

    /** Before its first file every scan waits for the event (the catalogue having been read),
        so that what it finds refreshes the stored entries instead of racing them. */
    AudioScanner (Delivery delivery, juce::WaitableEvent& catalogueRead);
    ~AudioScanner() override;

    /** Starts a scan of the folders (full paths, in order) under the given number; a scan
        under way ends at its next file. */
    void scan (const juce::StringArray& folders, int scanNumber);

    /** Ends the scan under way at its next file. */
    void stop()                             { cancel(); }

    bool isScanning() const                 { return isWorking(); }

    /** Files are handed over in batches of this many, or sooner when the walk ends. */
    static constexpr size_t batchSize = 256;

private:
    void perform (std::pair<juce::StringArray, int>& job) override;
    void walk (const juce::Array<juce::File>& folders, int scanNumber, std::vector<Found>& batch);
    bool waitForCatalogue();

    Delivery deliver;
    juce::WaitableEvent& catalogueRead;
    juce::AudioFormatManager formats;   // the opener's, for the names the walk looks at
};
