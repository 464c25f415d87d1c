#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

class ServiceStream;

/** One HTTP POST to the service, on the calling thread: the address's fields travel in the
    body (multipart form data when the address carries files) and the reply is read whole.

    The time-out bounds the connection and every stall of the transfer (curl gives up on a
    connection that moves less than 100 bytes a second for that long). On the message thread
    it bounds the whole exchange: the exchange then runs on a thread of its own, and when the
    time-out passes the caller gets a failure at once while that thread is cancelled and ends
    by itself. A reply larger than the cap, a transfer cut short and a cancelled exchange are
    failures. Redirects are followed as ServiceStream follows them, each new address checked
    before the request goes there; a refused one is a failure.

    Form fields go as "name=value" pairs, an empty value as "name=" (JUCE would leave out the
    "="); with files the body is JUCE's multipart form data.

    cancel() may be called from any other thread while post() runs (a client shutting down,
    or abandoning a request in flight). */
class ServiceConnection : private juce::WebInputStream::Listener
{
public:
    struct Reply
    {
        int status = 0;         ///< HTTP status; 0 when no answer came
        juce::String text;      ///< the body as text (TextDecoding); empty when the exchange failed
        juce::String error;     ///< why the exchange failed; empty when a reply came whole
        bool cancelled = false; ///< ended by cancel(), not by the service or the network

        bool failed() const noexcept { return error.isNotEmpty(); }
        bool isSuccessStatus() const noexcept { return status >= 200 && status < 300; }
    };

    ServiceConnection (juce::URL address, int timeoutMs, size_t maxReplyBytes = defaultMaxReplyBytes);

    Reply post();
    void cancel();

    /** Whether the service answered the latest exchange that was not cancelled: true until
        an exchange finds nobody listening (no HTTP status at all), true again with the next
        answer of any status. The search views show an offline notice while it is false.
        Any thread. */
    static bool isServiceReachable() noexcept    { return reachable.load (std::memory_order_relaxed); }

    /** Whether an exchange of any client of the process is under way: the service is being
        tried (while it is unreachable, the offline notice shows that it is). Any thread. */
    static bool isExchangeInFlight() noexcept    { return exchangesInFlight.load (std::memory_order_acquire) > 0; }

    /** What a view tells the user when nothing answered. */
    static constexpr const char* unreachableText = "The service cannot be reached";

    /** The service's JSON replies are small; anything past this is not one of them. */
    static constexpr size_t defaultMaxReplyBytes = 16 * 1024 * 1024;

private:
    Reply exchange();
    Reply exchangeOnItsOwnThread();
    bool postDataSendProgress (juce::WebInputStream&, int, int) override;

    /** The address as it is sent: fields in the body. */
    juce::URL requestAddress() const;

    const juce::URL address;
    const int timeoutMs;
    const size_t maxBytes;

    juce::CriticalSection streamLock;
    ServiceStream* stream = nullptr;
    ServiceConnection* delegate = nullptr;
    std::atomic<bool> cancelled { false };

    static inline std::atomic<bool> reachable { true };
    static inline std::atomic<int> exchangesInFlight { 0 };

    JUCE_DECLARE_NON_COPYABLE (ServiceConnection)
};
