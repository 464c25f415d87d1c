/*
 * Reads the library's list files one after another on a background thread that starts with
 * construction, and hands them over in a single delivery at the end. A stop noticed between files
 * ends the run without delivery, but the finished event is signalled on both paths, so a waiter is
 * released.
 */
#include "LibraryReader.h"

#include "LibraryFiles.h"

#include "framework/BoundedThreadStop.h"

LibraryReader::LibraryReader (Delivery delivery, juce::WaitableEvent& finishedEvent)
    : juce::Thread ("Library Reader"),
      deliver (std::move (delivery)),
      finished (finishedEvent)
{
    startThread();
}

LibraryReader::~LibraryReader()
{
    stop();
}

void LibraryReader::stop()
{
    signalThreadShouldExit();
    BoundedThreadStop::stopForDestruction (*this);
}

void LibraryReader::run()
{
    Lists lists;
    const auto& names = LibraryFiles::getListNames();

    for (int i = 0; i < names.size(); ++i)
    {
        if (threadShouldExit())
        {
            finished.signal();
            return;
        }

        auto result = LibraryFiles::read (LibraryFiles::getFile (names[i]), LibraryFiles::maxListBytes);
        lists.trees[(size_t) i] = result.tree;
        lists.settled[(size_t) i] = result.settled;
    }

    // Asked once more because a stop can arrive while the last file is being read.
    if (! threadShouldExit())
        deliver (std::move (lists));

    finished.signal();
}
