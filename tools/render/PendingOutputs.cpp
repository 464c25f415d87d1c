/*
 * Keeps a fixed table of file paths that a dying process can unlink without allocating. A
 * Registration fills a slot and its destructor frees it, leaving the file itself alone; install
 * hooks signals and std::terminate so that they run removeAll first. A path too long for a slot,
 * or one that finds all eight taken, goes unregistered.
 */
#include "PendingOutputs.h"

#include <array>
#include <iterator>
#include <atomic>
#include <csignal>
#include <cstring>
#include <exception>
#include <mutex>
#include <unistd.h>

#if defined (__SANITIZE_ADDRESS__)
 #include <sanitizer/common_interface_defs.h>
#endif

namespace lumenara::render::PendingOutputs
{
namespace
{
    enum State { freeSlot, claimed, ready };

    // The state goes from freeSlot to claimed to ready and back. While it is claimed, other
    // threads cannot take the slot and removeAll passes over it, so a half-copied path is not
    // used.
    struct Slot
    {
        std::atomic<int> state { freeSlot };
        char path[4096] {};
    };

    std::array<Slot, 8> slots;

    constexpr int handledSignals[] = { SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT };
    struct sigaction previousActions[std::size (handledSignals)] {};

    void onSignal (int signal)
    {
        removeAll();

        // Then what was there before: a crash handler that logs the crash, or the signal's own
        // ending.
        for (size_t i = 0; i < std::size (handledSignals); ++i)
        {
            if (handledSignals[i] != signal)
                continue;

            const auto& previous = previousActions[i];
            if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && (previous.sa_flags & SA_SIGINFO) == 0)
            {
                previous.sa_handler (signal);
                return;
            }
        }

        // The handler runs with its own signal blocked, so the raised one waits and takes its
        // default action once the handler returns.
        std::signal (signal, SIG_DFL);
        std::raise (signal);
    }
}

void removeAll() noexcept
{
    for (auto& slot : slots)
        if (slot.state.load (std::memory_order_acquire) == ready)
            ::unlink (slot.path);
}

void install()
{
    // A second pass would save onSignal as its own predecessor, and it would then call itself.
    static std::once_flag once;
    std::call_once (once, []
    {
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset (&action.sa_mask);

        for (size_t i = 0; i < std::size (handledSignals); ++i)
            ::sigaction (handledSignals[i], &action, &previousActions[i]);

       #if defined (__SANITIZE_ADDRESS__)
        // A sanitizer's report ends the process without a signal.
        __sanitizer_set_death_callback (removeAll);
       #endif

        // Static because a terminate handler is a plain function pointer, so the lambda below can
        // capture nothing.
        static const auto previous = std::get_terminate();
        std::set_terminate ([]
        {
            removeAll();
            if (previous != nullptr)
                previous();
            std::abort();
        });
    });
}

Registration::Registration (const juce::File& file)
{
    if (file == juce::File())
        return;

    const auto* path = file.getFullPathName().toRawUTF8();
    if (std::strlen (path) >= sizeof (Slot::path))
        return;

    for (int i = 0; i < (int) slots.size(); ++i)
    {
        auto& s = slots[(size_t) i];
        // Set afresh for each slot, since a failed exchange overwrites it with the state it found.
        auto expected = (int) freeSlot;
        if (! s.state.compare_exchange_strong (expected, claimed, std::memory_order_acq_rel))
            continue;

        std::strcpy (s.path, path);
        s.state.store (ready, std::memory_order_release);
        slot = i;
        return;
    }
}

Registration::~Registration()
{
    if (slot >= 0)
        slots[(size_t) slot].state.store (freeSlot, std::memory_order_release);
}

} // namespace lumenara::render::PendingOutputs
