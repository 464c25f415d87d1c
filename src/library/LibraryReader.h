#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <functional>

/** The "Library Reader": reads the four list files of the library once, at start, on a
    thread of its own, so that building the library returns at once.

    It reads and parses without touching the library: the lists go out whole through the
    delivery function (the library merges them on the message thread), then the event it was
    given is signalled, whether or not anything could be read. Asked to stop, it ends before
    the next file and delivers nothing.

    Threads: constructed and destroyed by the library's owner; delivery on the reader thread. */
class LibraryReader : private juce::Thread
{
public:
    struct Lists
    {
        std::array<juce::ValueTree, 4> trees;   ///< "Samples", "Tracks", "Presets", "Packs"; invalid when empty
        std::array<bool, 4> settled {};         ///< the file may be written back over (LibraryFiles::ReadResult)
    };

    using Delivery = std::function<void (Lists&&)>;

    /** Starts reading at once. */
    LibraryReader (Delivery delivery, juce::WaitableEvent& finished);

    /** Stops before the next file and waits for the thread, never killing it. */
    ~LibraryReader() override;

    void stop();

private:
    void run() override;

    Delivery deliver;
    juce::WaitableEvent& finished;

    JUCE_DECLARE_NON_COPYABLE (LibraryReader)
};
