#pragma once

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>

 #include <poll.h>
 #include <sys/eventfd.h>
 #include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

/** Lets a message thread that polls for events sleep until one arrives.

    Inside a plug-in, JUCE's own message thread on Linux asks its run loop for ready events
    without waiting and, finding none, sleeps for a millisecond: a thousand wake-ups a second
    that cost an idle instance several percent of a core on their own. Every event of that run
    loop arrives on a file descriptor it watches (posted messages and timers on the message
    queue's socket, the display connection, the descriptors others registered), so the sleeper
    registers a descriptor of its own that is always ready: each turn of the loop calls it, and
    the call waits on all the other descriptors until one of them is ready or a short bound
    passes. The loop then dispatches what came, as before.

    It waits only on a JUCE thread that is the message thread (the plug-in's own loop). Called
    on any other thread, such as a host's that drives the events while the plug-in's window is
    open, it withdraws at once; resume() puts it back once the plug-in's own loop runs again.
    A wait also ends at once when the thread is asked to stop (a host unloading the plug-in)
    and when the sleeper goes away, so an idle loop has no reason to wake before an event:
    by default it waits without a bound.

    Made and destroyed on any thread (a plug-in host may build and delete instances on a thread
    of its own); the waiting happens on the message thread, on a state the registered call
    shares, so it never outlives what it uses. A plug-in build serves its process with one
    (serveThisProcess). */
class MessageLoopSleeper
{
public:
    /** No bound: every reason to end a wait wakes it (see the class notes), and each bound
        that passed would wake an idle instance. A descriptor registered from another thread
        while the loop waits is watched from the next event on. */
    static constexpr int defaultBoundMs = -1;

    explicit MessageLoopSleeper (int boundMs = defaultBoundMs)
        : state (std::make_shared<State> (boundMs))
    {
        resume();
    }

    ~MessageLoopSleeper()
    {
        // A wait running now keeps the state it shares, and ends at once.
        state->closing = true;
        state->wake();
        state->withdraw();
    }

    /** Takes its place in the message loop again, on the next message the loop dispatches:
        asked after something handed the events to a host for a while (an editor window that
        closed). Any thread. */
    void resume()
    {
        juce::MessageManager::callAsync ([weak = std::weak_ptr<State> (state)]
        {
            if (auto s = weak.lock())
                State::install (s);
        });
    }

    /** Whether it is registered with the message loop now. Any thread. */
    bool isServing() const noexcept { return state->registered.load(); }

    /** Gives the process's plug-in message loop its sleeper (made once, kept for the life of
        the process). Called by the plug-in's entry point inside a plug-in wrapper. */
    static void serveThisProcess()
    {
        const std::lock_guard<std::mutex> lock (processLock());
        if (processSleeper() == nullptr)
            processSleeper() = std::make_unique<MessageLoopSleeper>();
        else
            processSleeper()->resume();
    }

    /** resume() on the process's sleeper, when there is one. Any thread. */
    static void resumeThisProcess()
    {
        const std::lock_guard<std::mutex> lock (processLock());
        if (processSleeper() != nullptr)
            processSleeper()->resume();
    }

private:
    struct State : private juce::Thread::Listener
    {
        explicit State (int bound) : boundMs (bound)
        {
           #if JUCE_LINUX || JUCE_BSD
            // A count above zero keeps the descriptor ready for as long as it is open.
            readyFd = ::eventfd (1, EFD_CLOEXEC | EFD_NONBLOCK);
            wakeFd = ::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);
           #endif
        }

        ~State() override
        {
           #if JUCE_LINUX || JUCE_BSD
            for (auto fd : { readyFd, wakeFd })
                if (fd >= 0)
                    ::close (fd);
           #endif
        }

        /** Ends a wait running now, or the next one at once. Any thread. */
        void wake() noexcept
        {
           #if JUCE_LINUX || JUCE_BSD
            if (wakeFd >= 0)
            {
                const std::uint64_t one = 1;
                [[maybe_unused]] const auto written = ::write (wakeFd, &one, sizeof (one));
            }
           #endif
        }

        /** Run by juce::Thread on the stopping thread: a host is unloading the plug-in. */
        void exitSignalSent() override { wake(); }

        static bool isPluginsOwnLoop()
        {
            auto* mm = juce::MessageManager::getInstanceWithoutCreating();
            return mm != nullptr && mm->isThisTheMessageThread() && juce::Thread::getCurrentThread() != nullptr;
        }

        /** Message thread. */
        static void install (const std::shared_ptr<State>& s)
        {
           #if JUCE_LINUX || JUCE_BSD
            if (s->readyFd < 0 || s->wakeFd < 0 || s->closing.load() || ! isPluginsOwnLoop())
                return;

            // A message loop that was shut down and made anew has forgotten the registration.
            const auto fds = juce::LinuxEventLoopInternal::getRegisteredFds();
            if (std::find (fds.begin(), fds.end(), s->readyFd) == fds.end())
                s->registered = false;

            if (s->registered.exchange (true))
                return;

            juce::LinuxEventLoop::registerFdCallback (s->readyFd, [s] (int) { s->waitForEvents(); });
           #else
            juce::ignoreUnused (s);
           #endif
        }

        void withdraw()
        {
           #if JUCE_LINUX || JUCE_BSD
            if (registered.exchange (false))
                juce::LinuxEventLoop::unregisterFdCallback (readyFd);
           #endif
        }

        /** Run by the message loop on every turn while registered. */
        void waitForEvents()
        {
           #if JUCE_LINUX || JUCE_BSD
            if (closing.load() || ! isPluginsOwnLoop())
            {
                withdraw();
                return;
            }

            watched.clear();
            watched.push_back ({ wakeFd, POLLIN, 0 });
            for (auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
                if (fd != readyFd)
                    watched.push_back ({ fd, POLLIN, 0 });

            // The loop's own thread object lives while its loop runs: it tells of a stop
            // request asked while this waits (one asked before ends the wait at once).
            auto* thread = juce::Thread::getCurrentThread();
            thread->addListener (this);

            if (! thread->threadShouldExit())
                ::poll (watched.data(), (nfds_t) watched.size(), boundMs);

            thread->removeListener (this);

            std::uint64_t count = 0;
            [[maybe_unused]] const auto read = ::read (wakeFd, &count, sizeof (count));
           #endif
        }

        const int boundMs;
        int readyFd = -1, wakeFd = -1;
        std::atomic<bool> registered { false }, closing { false };
       #if JUCE_LINUX || JUCE_BSD
        std::vector<pollfd> watched;
       #endif
    };

    static std::mutex& processLock()
    {
        static std::mutex lock;
        return lock;
    }

    static std::unique_ptr<MessageLoopSleeper>& processSleeper()
    {
        static std::unique_ptr<MessageLoopSleeper> sleeper;
        return sleeper;
    }

    std::shared_ptr<State> state;

    JUCE_DECLARE_NON_COPYABLE (MessageLoopSleeper)
};
