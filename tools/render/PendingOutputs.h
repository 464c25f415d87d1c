#pragma once

#include <juce_core/juce_core.h>

namespace lumenara::render
{

/** Files the renderer writes beside their targets and moves into place only once a job has
    succeeded (the WAV, the state). A job that fails deletes its own; these are removed on every
    other way the process can end before that: a signal that ends it (an interrupt, a kill, a
    crash), std::terminate, and, in a build with the sanitizers, a sanitizer's report.

    install() is called once by main before a job starts, after the processor is made (so that
    a crash handler the processor installs still runs after the files are gone). A Registration
    names one file while it lives; the handlers read the names without locks or allocation.
    Any thread. */
namespace PendingOutputs
{
    void install();

    class Registration
    {
    public:
        explicit Registration (const juce::File& file);
        ~Registration();

    private:
        int slot = -1;
        JUCE_DECLARE_NON_COPYABLE (Registration)
    };

    /** Removes every file registered now (what the handlers do). */
    void removeAll() noexcept;
}

} // namespace lumenara::render
