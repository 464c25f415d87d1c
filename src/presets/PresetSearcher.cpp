#include "PresetSearcher.h"

#include "framework/BoundedThreadStop.h"

PresetSearcher::PresetSearcher (std::function<juce::String()> name)
    : juce::Thread ("Preset Searching"), productName (std::move (name))
{
    // Made here, before any worker thread can ask for a reference to it.
    [[maybe_unused]] const juce::WeakReference<PresetSearcher> made (this);
    startTimer (400);
}

PresetSearcher::~PresetSearcher()
{
    stopTimer();
    BoundedThreadStop::stopForDestruction (*this);
    masterReference.clear();
}

void PresetSearcher::deliver (std::function<void (PresetSearcher&)> onMessageThread)
{
    juce::MessageManager::callAsync ([weak = juce::WeakReference<PresetSearcher> (this), fn = std::move (onMessageThread)]
    {
        if (auto* self = weak.get())
            fn (*self);
    });
}

void PresetSearcher::triggerSearch (const juce::String& text, PresetIndex::Ptr index, juce::ValueTree results)
{
    // The running work is cut short at its next step; a deep refresh asked to stop counts as
    // done, as it must never hold the searches back.
    if (! BoundedThreadStop::stop (*this, 1000))
    {
        juce::Logger::writeToLog ("Presets: the search thread is slow to stop; the search \"" + text + "\" is dropped");
        return;
    }

    searchText = text;
    searchIndex = std::move (index);
    searchResults = results;
    ++searchGeneration;
    mode = searchMode;
    startThread (juce::Thread::Priority::low);
}

bool PresetSearcher::startQuickRefresh()
{
    if (isThreadRunning())
        return false;

    mode = quickRefreshMode;
    product = productName();
    return startThread (juce::Thread::Priority::normal);
}

void PresetSearcher::timerCallback()
{
    if (deepDone)
    {
        stopTimer();
        return;
    }

    // Only the master's searcher refreshes deeply. Every effect built into another processor
    // has a searcher too, and would otherwise wake the message thread every 400 ms for its
    // whole life: it looks now and then whether its owner has become the master.
    const auto due = shouldDeepRefresh != nullptr && shouldDeepRefresh();
    const auto interval = due ? 400 : 5000;
    if (getTimerInterval() != interval)
        startTimer (interval);

    if (due && ! isThreadRunning())
    {
        mode = deepRefreshMode;
        product = productName();
        startThread (juce::Thread::Priority::background);
    }
}

void PresetSearcher::run()
{
    const auto stopAsked = [this] { return threadShouldExit(); };

    switch (mode.load())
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
