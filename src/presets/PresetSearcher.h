#pragma once

#include "PresetIndex.h"
#include "PresetScanner.h"

#include "framework/QuietTimer.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <mutex>

/** A processor's "Preset Searching" thread: text searches over its library entries, the
    refresh of its preset list from disk, and once per processor the reading of every preset
    file's metadata (the deep refresh).

    The thread only reads files and frozen copies; what it finds reaches the owner through the
    callbacks, which always run on the message thread, so the owner's live trees and lists are
    only ever touched there. A new search stops whatever runs; a refresh asked for while the
    thread runs is made once the running work has ended, since that work may have walked the
    folders before the change the refresh was asked for (several asked meanwhile make one).
    The deep refresh is made once, when the owner asks for it (only a master processor does):
    a moment later, and while other work runs, as soon as that has ended. A searcher that was
    never asked keeps no timer.

    Owned by its processor; destroying it stops the thread (never killing it) and drops any
    result still on its way. A plug-in can be destroyed on a host's thread while its message
    thread runs: destruction waits for a result or timer callback in progress and keeps any
    later one from running, so none starts the thread again under a dying searcher. */
class PresetSearcher : public juce::Thread,
                       private QuietTimer
{
public:
    /** productName is asked on the message thread whenever work starts. */
    explicit PresetSearcher (std::function<juce::String()> productName);
    ~PresetSearcher() override;

    /** Message thread: the matches of a search, and that a search has ended. */
    std::function<void (juce::Array<juce::ValueTree> matches, juce::ValueTree results)> onSearchResults;

    /** Message thread: the files found by a refresh (quick or deep). */
    std::function<void (std::vector<PresetScanner::Found>)> onScanned;

    /** Message thread: the metadata of every readable file, after a deep refresh's scan. */
    std::function<void (juce::Array<juce::ValueTree>)> onFilesRead;

    /** Asks for the deep refresh, made once: it starts deepRefreshDelayMs from now, or once
        the work running then has ended. Asking again changes nothing. Any thread. */
    void askForDeepRefresh();

    /** Searches the index for text; the matches go to onSearchResults with the results tree
        given here. Message thread. */
    void triggerSearch (const juce::String& text, PresetIndex::Ptr index, juce::ValueTree results);

    /** Starts a refresh of the list from disk, or, while the thread runs, once it has ended.
        Message thread. */
    void startQuickRefresh();

    bool hasDeepRefreshed() const noexcept { return deepDone.load(); }

    /** Searches ended since construction (the callback has run). */
    int getCompletedSearches() const noexcept { return completedSearches.load(); }

    void run() override;

private:
    enum Mode { searchMode = 0, quickRefreshMode = 1, deepRefreshMode = 2 };

    void timerCallback() override;
    void deliver (std::function<void (PresetSearcher&)> onMessageThread);
    void start (Mode, juce::Thread::Priority);
    void work (Mode);
    void workEnded (int run);

    static constexpr int deepRefreshDelayMs = 400;

    const std::function<juce::String()> productName;
    juce::String product;   // for the running work; set while the thread is stopped
    std::atomic<int> mode { searchMode };
    std::atomic<bool> deepAsked { false }, deepDone { false };
    std::atomic<int> completedSearches { 0 };

    // Message thread only: the latest start (its number is handed to the thread as it starts),
    // and whether a refresh was asked for while the thread ran.
    int runNumber = 0;
    bool refreshAfterRun = false;

    /** Shared with the results on their way: the message thread's callbacks and every start of
        the thread run under the lock and only while owner is set; the destructor clears owner
        under it before it stops the thread. Recursive, since a callback starts the thread and
        may end in destroying the searcher's owner on the message thread. */
    struct Life
    {
        std::recursive_mutex lock;
        PresetSearcher* owner = nullptr;
    };
    const std::shared_ptr<Life> life;

    // The search asked for; set on the message thread while the thread is stopped.
    juce::String searchText;
    PresetIndex::Ptr searchIndex;
    juce::ValueTree searchResults;
    int searchGeneration = 0;

    JUCE_DECLARE_NON_COPYABLE (PresetSearcher)
};
