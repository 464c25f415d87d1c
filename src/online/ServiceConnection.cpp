/*
 * Sends a request's fields as a POST and gathers the reply in memory under a size cap. post() runs
 * exchange() directly or, on the message thread, hands it to a second connection on a detached
 * thread and waits a limited time. cancel() reaches the work through the cancelled flag and, under
 * streamLock, through whichever of stream and delegate is set. Both pointers are cleared under
 * that lock before their targets can go away.
 */
#include "ServiceConnection.h"

#include "ServiceStream.h"

#include "framework/TextDecoding.h"

#include <thread>

ServiceConnection::ServiceConnection (juce::URL a, int t, size_t m)
    : address (std::move (a)), timeoutMs (t), maxBytes (m)
{
}

void ServiceConnection::cancel()
{
    // The flag goes up before the lock is taken. Pointers are published under the lock and the
    // flag is tested there or afterwards, so a cancel that finds no pointer yet is still noticed.
    cancelled = true;

    const juce::ScopedLock sl (streamLock);
    if (stream != nullptr)
        stream->cancel();
    if (delegate != nullptr)
        delegate->cancel();
}

bool ServiceConnection::postDataSendProgress (juce::WebInputStream&, int, int)
{
    return ! cancelled;
}

juce::URL ServiceConnection::requestAddress() const
{
    const auto& names = address.getParameterNames();
    const auto& values = address.getParameterValues();

    // toString (false) leaves out fields, files and body. With the fields put back, a difference
    // from address means it carries files or its own body. The fields name=a and an empty note
    // give the body "name=a&note=".
    auto withoutFiles = juce::URL (address.toString (false));
    juce::String body;

    for (int i = 0; i < names.size(); ++i)
    {
        withoutFiles = withoutFiles.withParameter (names[i], values[i]);
        body << (i > 0 ? "&" : "") << juce::URL::addEscapeChars (names[i], true) << "=" << juce::URL::addEscapeChars (values[i], true);
    }

    // An address with files (or a body of its own) goes as JUCE writes it: multipart.
    if (withoutFiles != address)
        return address;

    return juce::URL (address.toString (false)).withPOSTData (body);
}

ServiceConnection::Reply ServiceConnection::post()
{
    struct InFlight
    {
        InFlight() noexcept  { exchangesInFlight.fetch_add (1, std::memory_order_relaxed); }
        ~InFlight() noexcept { exchangesInFlight.fetch_sub (1, std::memory_order_release); }
    };

    // The count drops only once the outcome is stored, so whoever sees nothing in flight
    // also sees the latest reachability.
    const InFlight inFlight;
    auto reply = juce::MessageManager::existsAndIsCurrentThread() ? exchangeOnItsOwnThread() : exchange();

    // Any status counts as reachable, even a 404 or a reply over the cap; a cancelled exchange
    // leaves the last verdict alone.
    if (! reply.cancelled)
        reachable.store (reply.status > 0, std::memory_order_relaxed);

    return reply;
}

ServiceConnection::Reply ServiceConnection::exchangeOnItsOwnThread()
{
    struct Pending
    {
        Pending (const juce::URL& a, int t, size_t m) : connection (a, t, m) {}

        ServiceConnection connection;
        juce::WaitableEvent done;
        Reply reply;
    };

    // Shared with the thread, which may outlive this call and this object after a time-out; hence
    // the copies of address and limits.
    auto pending = std::make_shared<Pending> (address, timeoutMs, maxBytes);
    {
        const juce::ScopedLock sl (streamLock);
        if (cancelled)
            return { 0, {}, "cancelled", true };
        delegate = &pending->connection;
    }

    std::thread ([pending]
    {
        pending->reply = pending->connection.exchange();
        pending->done.signal();
    }).detach();

    // A negative time-out would make the wait endless, so at least 1 ms is used. The reply is read
    // only after the signal, when the thread has finished writing it.
    const auto answered = pending->done.wait (juce::jmax (1, timeoutMs));
    {
        const juce::ScopedLock sl (streamLock);
        delegate = nullptr;
    }

    if (! answered)
    {
        pending->connection.cancel();
        return { 0, {}, "no answer in time", cancelled };
    }

    return pending->reply;
}

ServiceConnection::Reply ServiceConnection::exchange()
{
    ServiceStream connection (requestAddress(), true, timeoutMs);

    {
        const juce::ScopedLock sl (streamLock);
        stream = &connection;
    }

    // The returns below go through here: connection is a local, and cancel() must not find a
    // pointer to it once it is gone.
    const auto finish = [this] (Reply reply)
    {
        const juce::ScopedLock sl (streamLock);
        stream = nullptr;
        return reply;
    };

    Reply reply;

    if (cancelled || ! connection.connect (this) || cancelled)
    {
        // A refused redirect is an answer all the same: the service is there.
        reply.status = connection.getStatusCode();
        reply.cancelled = cancelled;
        reply.error = cancelled ? juce::String ("cancelled") : connection.getError();
        return finish (reply);
    }

    auto& web = connection.getStream();
    reply.status = web.getStatusCode();

    // An unknown length is -1 and passes; the check in the loop then stops the body, at most one
    // buffer past the cap.
    if (web.getTotalLength() > (juce::int64) maxBytes)
    {
        reply.error = "the reply is too large (" + juce::String (web.getTotalLength()) + " bytes)";
        return finish (reply);
    }

    juce::MemoryOutputStream body;
    juce::HeapBlock<char> buffer (32768);

    while (! web.isExhausted())
    {
        const auto n = web.read (buffer.get(), 32768);

        if (n > 0)
            body.write (buffer.get(), (size_t) n);

        if (body.getDataSize() > maxBytes)
        {
            reply.error = "the reply is larger than " + juce::String ((juce::int64) maxBytes) + " bytes";
            return finish (reply);
        }

        if (cancelled)
        {
            reply.cancelled = true;
            reply.error = "cancelled";
            return finish (reply);
        }

        if (n <= 0)
            break;
    }

    const auto expected = web.getTotalLength();
    // With 500 bytes announced and 480 received this is a failure; without an announced length the
    // stream's error flag alone decides.
    if (web.isError() || (expected >= 0 && (juce::int64) body.getDataSize() != expected))
    {
        reply.error = "the reply was cut short";
        return finish (reply);
    }

    // Whatever the bytes are: JUCE's string code reads past the end of broken UTF-8.
    reply.text = TextDecoding::decode (body.getData(), body.getDataSize());
    return finish (reply);
}
