#include "support/StandinServer.h"

#include "support/TestFolders.h"

#include <cstdlib>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

namespace lumenara::test
{

StandinServer::StandinServer()
    : portFile (makeTempFolder ("standin").getChildFile ("port"))
{
    // The script is found from the grandparent of the test data folder, so moving either one
    // breaks the lookup.
    const auto script = juce::File (LUMENARA_TEST_DATA_DIR).getParentDirectory().getParentDirectory()
                            .getChildFile ("tools/service-standin/standin.py");

    // The system's interpreter where there is one: a version manager's shim first on the PATH
    // runs a dozen processes before Python starts, tens of seconds on a busy machine.
    const juce::File systemPython ("/usr/bin/python3");
    const auto python = systemPython.existsAsFile() ? systemPython.getFullPathName() : juce::String ("python3");

    // Returning here leaves port at 0, so isRunning() says false and the environment is untouched.
    // The 0 asks for neither output stream, so the child cannot stall on a pipe nobody reads.
    if (! script.existsAsFile() || ! process.start (juce::StringArray { python, script.getFullPathName(), "--port-file", portFile.getFullPathName(), "--exit-with-parent" }, 0))
        return;

    // Until it listens or gives up: the bound only ends a stand-in that hangs.
    const auto end = juce::Time::getMillisecondCounter() + 180000;
    while (! portFile.existsAsFile() && process.isRunning() && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (20);

    // A missing or empty file reads as 0, the same state as a failed start.
    port = portFile.loadFileAsString().trim().getIntValue();

    if (port > 0)
        ::setenv ("LUMENARA_SERVICE_URL", getBase().toRawUTF8(), 1);
}

StandinServer::~StandinServer()
{
    ::setenv ("LUMENARA_SERVICE_URL", "", 1);

    if (process.isRunning())
    {
        process.kill();
        process.waitForProcessToFinish (5000);
    }
}

juce::String StandinServer::getBase() const
{
    // The trailing slash matters: address() appends its path directly, so paths are given without
    // a leading one.
    return "http://127.0.0.1:" + juce::String (port) + "/";
}

juce::var StandinServer::control (const juce::String& name, const juce::StringPairArray& fields) const
{
    auto url = address ("_control/" + name);
    for (auto& key : fields.getAllKeys())
        url = url.withParameter (key, fields[key]);

    // These two names only read and go out as GET; any other name is sent as a POST with its
    // fields in the body. A new query has to be added here.
    const auto post = name != "requests" && name != "stats";
    auto stream = url.createInputStream (juce::URL::InputStreamOptions (post ? juce::URL::ParameterHandling::inPostData
                                                                             : juce::URL::ParameterHandling::inAddress)
                                             .withConnectionTimeoutMs (5000));
    // A failed connection yields a void var, which callers turn into an empty list or 0.
    return stream != nullptr ? juce::JSON::parse (stream->readEntireStreamAsString()) : juce::var();
}

juce::Array<juce::var> StandinServer::requests() const
{
    juce::Array<juce::var> result;
    const auto log = control ("requests");
    if (auto* list = log["requests"].getArray())
        result.addArray (*list);
    return result;
}

juce::Array<juce::var> StandinServer::requestsTo (const juce::String& path) const
{
    juce::Array<juce::var> result;
    for (auto& r : requests())
        if (r["path"].toString() == path)
            result.add (r);
    return result;
}

juce::StringPairArray StandinServer::fieldsOf (const juce::var& request)
{
    juce::StringPairArray fields;
    // The query comes second and set() replaces, so it wins over a form field of the same name:
    // id=1 in the form and id=2 in the query give 2.
    for (auto source : { request["fields"], request["query"] })
        if (auto* list = source.getArray())
            for (auto& pair : *list)
                fields.set (pair[0].toString(), pair[1].toString());
    return fields;
}

juce::StringArray StandinServer::fieldNamesOf (const juce::var& request)
{
    juce::StringArray names;
    // Unlike fieldsOf(), this keeps repeated names, so a field sent twice shows up twice.
    for (auto source : { request["fields"], request["query"] })
        if (auto* list = source.getArray())
            for (auto& pair : *list)
                names.add (pair[0].toString());
    return names;
}

void StandinServer::misbehave (const juce::String& path, const juce::String& mode, int times, const juce::StringPairArray& extra)
{
    // Set after the copy, path, mode and times override entries of those names in extra.
    auto fields = extra;
    fields.set ("path", path);
    fields.set ("mode", mode);
    fields.set ("times", juce::String (times));
    control ("misbehave", fields);
}

void StandinServer::redirect (const juce::String& path, int status, const juce::String& location, int times)
{
    juce::StringPairArray fields;
    fields.set ("status", juce::String (status));
    fields.set ("location", location);
    misbehave (path, "redirect", times, fields);
}

void StandinServer::addClip (int id, const juce::File& file)
{
    juce::StringPairArray fields;
    fields.set ("id", juce::String (id));
    // Only the path is sent, not the content.
    fields.set ("file", file.getFullPathName());
    control ("clip", fields);
}

int StandinServer::mostDownloadsAtOnce() const
{
    return (int) control ("stats")["most_downloads_at_once"];
}

void StandinServer::setBalance (int userId, double balance)
{
    juce::StringPairArray fields;
    fields.set ("id", juce::String (userId));
    fields.set ("balance", juce::String (balance));
    control ("user", fields);
}

int StandinServer::closedPort()
{
    // Bound and released: nothing listens there for the moment the test needs.
    const auto fd = ::socket (AF_INET, SOCK_STREAM, 0);
    // The port stays zero, so bind() lets the system choose a free one and getsockname() reads it
    // back.
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    socklen_t len = sizeof (addr);
    ::bind (fd, reinterpret_cast<sockaddr*> (&addr), sizeof (addr));
    ::getsockname (fd, reinterpret_cast<sockaddr*> (&addr), &len);
    ::close (fd);
    // The port is stored in network byte order: bytes 0x1F 0x90 become 8080.
    return ntohs (addr.sin_port);
}

}
