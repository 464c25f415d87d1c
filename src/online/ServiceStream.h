#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

/** A connection to the service, or to a link it gave, that follows redirects itself instead of
    leaving them to curl, so that each new address is checked before anything is sent to it.

    Up to maxRedirects are followed. Each new address must be one the client may contact
    (https, or plain http to this machine, as the first had to be), and a redirect never leads
    from https to plain http (ServiceEndpoint::isAllowedRedirect); a Location that is not a
    plain address is refused too. The request changes as browsers and curl change it: after a
    303, and after a 301 or 302 that answered a POST, it goes on as a GET without a body; a
    307 or 308 repeats it, body and all, at the new address.

    A redirect without a Location, and any other status, is the answer as it came: the owner
    reads its status and body from getStream().

    connect() runs once, on the owner's thread, which then reads the stream. cancel() may come
    from any other thread meanwhile; it ends whichever connection is open and keeps the next
    one from opening. */
class ServiceStream
{
public:
    /** request: the address as juce::WebInputStream takes it; post: whether its fields (or
        its body of its own) go in a POST body rather than in the address of a GET. */
    ServiceStream (juce::URL request, bool post, int connectionTimeoutMs);
    ~ServiceStream();

    /** Connects, following redirects. False when no answer came, a redirect was refused or
        the connection was cancelled: getError() says which. */
    bool connect (juce::WebInputStream::Listener* listener);

    void cancel();

    /** The answer's stream, once connect() has returned true. */
    juce::WebInputStream& getStream() noexcept      { return *stream; }

    /** The status of the latest answer, a refused redirect's included; 0 when none came. */
    int getStatusCode() const noexcept              { return status; }

    /** Why connect() failed; empty when it succeeded. */
    const juce::String& getError() const noexcept   { return error; }

    static constexpr int maxRedirects = 5;

    /** The absolute address a redirect's Location names, relative to the address that
        answered (a fragment dropped); empty when it is not an address that can be sent as it
        is (spaces, control or non-ASCII characters). */
    static juce::String resolveLocation (const juce::String& from, const juce::String& location);

private:
    const juce::URL request;
    const bool post;
    const int timeoutMs;

    juce::CriticalSection lock;
    std::unique_ptr<juce::WebInputStream> stream;
    std::atomic<bool> cancelled { false };

    int status = 0;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (ServiceStream)
};
