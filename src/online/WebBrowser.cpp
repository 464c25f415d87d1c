#include "WebBrowser.h"

#include "framework/MidiLearner.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
 #include <fcntl.h>
 #include <spawn.h>
 #include <sys/wait.h>

 extern char** environ;
#endif

namespace WebBrowserDetail
{
    std::function<void (const juce::URL&)>& opener()
    {
        static std::function<void (const juce::URL&)> f;
        return f;
    }

    juce::StringArray& browserCommands()
    {
        static juce::StringArray commands;
        return commands;
    }

    const juce::StringArray defaultCommands { "xdg-open", "x-www-browser", "sensible-browser", "firefox",
                                              "chromium", "google-chrome" };

   #if JUCE_LINUX || JUCE_BSD
    /** Tries each command ($2 on) with the page ($1) and ends within three seconds: 0 once one
        of them ended well or is still running (a browser holding the page), 1 when none could. */
    const char* const launchScript =
        "url=$1; shift\n"
        "( for b in \"$@\"; do command -v \"$b\" >/dev/null 2>&1 && \"$b\" \"$url\" && exit 0; done; exit 1 ) "
            "</dev/null >/dev/null 2>&1 &\n"
        "job=$!; n=0\n"
        "while kill -0 \"$job\" 2>/dev/null; do\n"
        "  [ \"$n\" -ge 30 ] && exit 0\n"
        "  sleep 0.1; n=$((n + 1))\n"
        "done\n"
        "wait \"$job\"\n";

    /** The shells started and not yet waited for; polls them on the message thread and reports
        each outcome. Made when the first shell starts, gone when the last has been waited for
        (or at shutdown, which waits for those left: each ends within seconds). */
    class Launches : private juce::Timer,
                     public juce::DeletedAtShutdown
    {
    public:
        static Launches& get()
        {
            if (instance == nullptr)
                instance = new Launches();
            return *instance;
        }

        static int numUnderWay() { return instance != nullptr ? instance->pending.size() : 0; }

        void add (pid_t pid, std::function<void (bool)> whenKnown)
        {
            pending.push_back ({ pid, std::move (whenKnown) });
            startTimer (100);
        }

        ~Launches() override
        {
            for (auto& launch : pending)
            {
                int status = 0;
                waitpid (launch.pid, &status, 0);
            }

            instance = nullptr;
        }

    private:
        struct Launch
        {
            pid_t pid;
            std::function<void (bool)> whenKnown;
        };

        void timerCallback() override
        {
            std::vector<std::pair<std::function<void (bool)>, bool>> outcomes;

            for (auto it = pending.begin(); it != pending.end();)
            {
                int status = 0;
                const auto result = waitpid (it->pid, &status, WNOHANG);
                if (result == 0)
                {
                    ++it;
                    continue;
                }

                // A shell reaped elsewhere (result -1) cannot tell: the page is taken as opened.
                const auto opened = result < 0 || (WIFEXITED (status) && WEXITSTATUS (status) == 0);
                outcomes.emplace_back (std::move (it->whenKnown), opened);
                it = pending.erase (it);
            }

            for (auto& [whenKnown, opened] : outcomes)
                if (whenKnown)
                    whenKnown (opened);

            // An outcome may have started another browser.
            if (pending.empty())
                delete this;
        }

        std::vector<Launch> pending;
        static inline Launches* instance = nullptr;
    };

    /** Starts the shell; false when it could not even be started. */
    bool launch (const juce::URL& page, std::function<void (bool)> whenKnown)
    {
        const auto& chosen = browserCommands();
        const auto& commands = chosen.isEmpty() ? defaultCommands : chosen;

        juce::StringArray arguments { "/bin/sh", "-c", launchScript, "sh", page.toString (true) };
        arguments.addArray (commands);

        std::vector<char*> argv;
        for (auto& a : arguments)
            argv.push_back (const_cast<char*> (a.toRawUTF8()));
        argv.push_back (nullptr);

        // Its own session: a browser it starts does not share the host's terminal or signals.
        posix_spawnattr_t attributes;
        posix_spawnattr_init (&attributes);
        posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSID);

        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init (&files);
        posix_spawn_file_actions_addopen (&files, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen (&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&files, 2, "/dev/null", O_WRONLY, 0);

        pid_t pid = 0;
        const auto started = posix_spawn (&pid, "/bin/sh", &files, &attributes, argv.data(), environ) == 0;

        posix_spawn_file_actions_destroy (&files);
        posix_spawnattr_destroy (&attributes);

        if (started)
            Launches::get().add (pid, std::move (whenKnown));

        return started;
    }
   #endif
}

void WebBrowser::open (const juce::URL& page, std::function<void (bool)> whenKnown)
{
    // A caller that does not say what a failure means gets a passing message with the address.
    if (! whenKnown)
        whenKnown = [address = page.toString (false)] (bool opened)
        {
            if (! opened)
                displayMessageWindow ("No web browser could be opened for " + address);
        };

    if (auto& f = WebBrowserDetail::opener())
    {
        f (page);
        whenKnown (true);
        return;
    }

   #if JUCE_LINUX || JUCE_BSD
    if (! WebBrowserDetail::launch (page, whenKnown))
        whenKnown (false);
   #else
    whenKnown (page.launchInDefaultBrowser());
   #endif
}

void WebBrowser::setOpener (std::function<void (const juce::URL&)> f)
{
    WebBrowserDetail::opener() = std::move (f);
}

void WebBrowser::setBrowserCommands (const juce::StringArray& commands)
{
    WebBrowserDetail::browserCommands() = commands;
}

int WebBrowser::getNumLaunchesUnderWay()
{
   #if JUCE_LINUX || JUCE_BSD
    return WebBrowserDetail::Launches::numUnderWay();
   #else
    return 0;
   #endif
}

juce::URL WebBrowser::makerSite()
{
    return juce::URL ("https://harrowmint.software/");
}

juce::URL WebBrowser::makerPage (const juce::String& path)
{
    return juce::URL (makerSite().toString (false) + path);
}
