#pragma once

#include <juce_core/juce_core.h>

namespace lumenara::test
{
    /** The service stand-in (tools/service-standin/standin.py) in a process of its own on
        127.0.0.1 and a free port, for as long as this object lives; the service client of
        this process is pointed at it (LUMENARA_SERVICE_URL) meanwhile. */
    class StandinServer
    {
    public:
        StandinServer();
        ~StandinServer();

        bool isRunning() const noexcept              { return port > 0; }
        juce::String getBase() const;

        /** The same stand-in under another name of this machine: another server, as far as
            the client can tell. */
        juce::String getOtherBase() const            { return getBase().replace ("127.0.0.1", "localhost"); }
        juce::URL address (const juce::String& path) const   { return juce::URL (getBase() + path); }

        /** The requests received so far, oldest first (the stand-in's log entries). */
        juce::Array<juce::var> requests() const;
        juce::Array<juce::var> requestsTo (const juce::String& path) const;

        /** The form fields of a logged request, in the order they came. */
        static juce::StringPairArray fieldsOf (const juce::var& request);
        static juce::StringArray fieldNamesOf (const juce::var& request);

        /** Makes the stand-in misbehave on a path (or a prefix ending in "*"). */
        void misbehave (const juce::String& path, const juce::String& mode, int times = -1,
                        const juce::StringPairArray& extra = {});

        /** Makes the stand-in answer a path with a redirect (no Location when it is empty). */
        void redirect (const juce::String& path, int status, const juce::String& location, int times = 1);

        /** Makes the service know a clip by its id and by the file's name, with producer 1;
            its link, in that producer's "Lumenara Synth" media folder, serves the file. */
        void addClip (int id, const juce::File& file);

        int mostDownloadsAtOnce() const;
        void setBalance (int userId, double balance);

        /** A port on this machine where nothing listens. */
        static int closedPort();

    private:
        juce::var control (const juce::String& name, const juce::StringPairArray& fields = {}) const;

        juce::ChildProcess process;
        juce::File portFile;
        int port = 0;
    };

    /** Collects what goes to JUCE's logger (messages the client shows go there headless). */
    struct LogCapture : juce::Logger
    {
        LogCapture()            { juce::Logger::setCurrentLogger (this); }
        ~LogCapture() override  { juce::Logger::setCurrentLogger (nullptr); }

        void logMessage (const juce::String& m) override
        {
            const juce::ScopedLock sl (lock);
            lines.add (m);
        }

        juce::StringArray getLines() const
        {
            const juce::ScopedLock sl (lock);
            return lines;
        }

        void clear()
        {
            const juce::ScopedLock sl (lock);
            lines.clear();
        }

        juce::CriticalSection lock;
        juce::StringArray lines;
    };
}
