#include "PresetSearcher.h"

#include "framework/BoundedThreadStop.h"

PresetSearcher::PresetSearcher (std::function<juce::String()> name)
    : juce::Thread ("Preset Searching"), productName (std::move (name)), life (std::make_shared<Life>())
{
    life->owner = this;
}

PresetSearcher::~PresetSearcher()
{
    {
        const std::lock_guard<std::recursive_mutex> ending (life->lock);
        life->owner = nullptr;
    }

    stopTimer();
    BoundedThreadStop::stopForDestruction (*this);
}

void PresetSearcher::deliver (std::function<void (PresetSearcher&)> onMessageThread)
{
    juce::MessageManager::callAsync ([life = life, fn = std::move (onMessageThread)]
    {
        const std::lock_guard<std::recursive_mutex> living (life->lock);
        if (life->owner != nullptr)
            fn (*life->owner);
    });
}

void PresetSearcher::triggerSearch (const juce::String& text, PresetIndex::Ptr index, juce::ValueTree results)
{
    // The running work is cut short at its next step; a deep refresh asked to stop counts as
    // done, as it must never hold the searches back, and a quick one is made again after the
    // search.
    if (isThreadRunning() && mode.load() == quickRefreshMode)
        refreshAfterRun = true;

    if (! BoundedThreadStop::stop (*this, 1000))
    {
        juce::Logger::writeToLog ("Presets: the search thread is slow to stop; the search \"" + text + "\" is dropped");
        return;
    }

    searchText = text;
    searchIndex = std::move (index);
    searchResults = results;
    ++searchGeneration;
    start (searchMode, juce::Thread::Priority::low);
}

void PresetSearcher::startQuickRefresh()
{
    if (isThreadRunning())
    {
        refreshAfterRun = true;
        return;
    }

    start (quickRefreshMode, juce::Thread::Priority::normal);
}

void PresetSearcher::start (Mode newMode, juce::Thread::Priority priority)
{
    // The owner's own calls come on the message thread too: none may start the thread once
    // destruction on another thread has begun, nor while it looks whether the thread runs.
    const std::lock_guard<std::recursive_mutex> living (life->lock);
    if (life->owner == nullptr)
        return;

    mode = newMode;
    product = productName();
    ++runNumber;
    startThread (priority);
}

void PresetSearcher::workEnded (int run)
{
    // A run cut short by a newer one leaves the waiting refresh to the newer one's end.
    if (run != runNumber || ! refreshAfterRun)
        return;

    // The thread told of its end as the last thing it does: this waits for it to return, never
    // for work.
    waitForThreadToExit (-1);
    refreshAfterRun = false;
    start (quickRefreshMode, juce::Thread::Priority::normal);
}

void PresetSearcher::askForDeepRefresh()
{
    // Only the master's searcher refreshes deeply; every effect built into another processor
    // has a searcher too, a dozen of them in an instance, and none of those waits for anything.
    if (! deepAsked.exchange (true))
        startTimer (deepRefreshDelayMs);
}

void PresetSearcher::timerCallback()
{
    const std::lock_guard<std::recursive_mutex> living (life->lock);
    if (life->owner == nullptr)
        return;

    // Work running now goes first: the timer looks again an interval later.
    if (isThreadRunning())
        return;

    // Once started it counts as done, even when a search cuts it short.
    stopTimer();
    if (! deepDone)
        start (deepRefreshMode, juce::Thread::Priority::background);
}

void PresetSearcher::run()
{
    // Read before any work: the message thread numbers the runs only while none runs.
    const auto run = runNumber;
    work ((Mode) mode.load());
    deliver ([run] (PresetSearcher& self) { self.workEnded (run); });
}

void PresetSearcher::work (Mode workMode)
{
    const auto stopAsked = [this] { return threadShouldExit(); };

    switch (workMode)
    {
        case searchMode:
        {
            const auto generation = searchGeneration;
            auto matches = searchIndex != nullptr ? searchIndex->search (searchText, stopAsked) : juce::Array<juce::ValueTree>();
            if (stopAsked())
                return;

            deliver ([generation, matches = std::move (matches), results = searchResults] (PresetSearcher& self)
            {
                if (generation != self.searchGeneration)
                    return;   // a newer search took its place

                if (self.onSearchResults)
                    self.onSearchResults (matches, results);
                ++self.completedSearches;
            });
            break;
        }

        case quickRefreshMode:
        {
            auto found = PresetScanner::scan (product, stopAsked);
            if (! stopAsked())
                deliver ([found = std::move (found)] (PresetSearcher& self) { if (self.onScanned) self.onScanned (found); });
            break;
        }

        case deepRefreshMode:
        {
            deepDone = true;
            auto found = PresetScanner::scan (product, stopAsked);

            juce::Array<juce::ValueTree> entries;
            for (const auto& f : found)
            {
                if (stopAsked())
                    return;
                if (auto entry = PresetScanner::readEntry (f, product); entry.isValid())
                    entries.add (entry);
            }

            deliver ([found = std::move (found), entries = std::move (entries)] (PresetSearcher& self)
            {
                if (self.onScanned)
                    self.onScanned (found);
                if (self.onFilesRead)
                    self.onFilesRead (entries);
            });
            break;
        }

        default:
            break;
    }
}
