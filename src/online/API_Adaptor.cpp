// The client's core: the request queue and its worker, the reply cache, plain calls and the
// failure record. The endpoint operations live in the API_Adaptor*.cpp files beside this one.

#include "API_Adaptor.h"

#include "JsonToJuceReader.h"
#include "ServiceDownload.h"
#include "ServiceEndpoint.h"

#include "framework/BoundedThreadStop.h"
#include "framework/CrashLog.h"
#include "framework/VarInt.h"

namespace
{
    constexpr juce::uint32 replyLifetimeMs = 5000;
    constexpr int restartPeriodMs = 100;
    constexpr int queuedCallTimeoutMs = 3000;
    constexpr int uploadTimeoutMs = 150000;
    constexpr int synchronousCallTimeoutMs = 5000;
    constexpr int maxFailuresKept = 100;

    // Guards replacing and copying the shared handle. Copies of a ValueTree refer to the same
    // node, so a property written through one client's copy is seen by every other client.
    juce::SpinLock userDataLock;

    juce::ValueTree& sharedUserData()
    {
        // Built on the first call, so it exists even if a client is created during static
        // initialisation.
        static juce::ValueTree tree ("userData");
        return tree;
    }
}

API_Adaptor::API_Adaptor()
    : juce::Thread ("API connection"),
      pendingCrashLog (CrashLog::readPendingReport().isNotEmpty())
{
    responses.ensureStorageAllocated (8);

    if (pendingCrashLog)
        sendCrashLog();
}

API_Adaptor::~API_Adaptor()
{
    // The timer goes first, since its callback could start the worker again. The exit flag is set
    // before the call is cancelled, so perform() sees it and stores no reply.
    stopTimer();

    signalThreadShouldExit();
    abandonCurrentCall();
    BoundedThreadStop::stopForDestruction (*this);

    // The tasks are moved out under the lock but destroyed after it is released. Destruction waits
    // for running downloads, and one whose callback needed the lock meanwhile would never end.
    std::vector<std::unique_ptr<ServiceDownload>> tasks;
    {
        const juce::ScopedLock sl (downloadLock);
        downloadsClosed = true;
        tasks = std::move (downloadTasks);
        waitingDownloads.clear();
    }

    tasks.clear();   // cancels what still runs and waits for it
}

//==============================================================================
void API_Adaptor::setUserData (juce::ValueTree tree)
{
    const juce::SpinLock::ScopedLockType sl (userDataLock);
    sharedUserData() = tree;
}

juce::ValueTree API_Adaptor::getUserData()
{
    const juce::SpinLock::ScopedLockType sl (userDataLock);
    return sharedUserData();
}

juce::String API_Adaptor::userEmail()   { return getUserData()["email"].toString(); }
bool API_Adaptor::hasUserEmail()        { return getUserData().hasProperty ("email"); }
int API_Adaptor::userId()               { return VarInt::property (getUserData(), "id", -1); }

juce::String API_Adaptor::endpointOf (const juce::URL& url)
{
    // The address is taken without its fields, so the names built here for the failure record
    // carry no field values.
    const auto address = url.toString (false);
    const auto base = ServiceEndpoint::getBase();
    return base.isNotEmpty() && address.startsWith (base) ? address.substring (base.length()) : address;
}

bool API_Adaptor::isRealEmail (const juce::String& email)
{
    return email.isNotEmpty() && email != ServiceEndpoint::getPlaceholderEmail();
}

//==============================================================================
bool API_Adaptor::refuseWithoutService (const juce::String& what)
{
    const auto why = ServiceEndpoint::whyUnavailable();
    if (why.isEmpty())
        return false;

    // A true result means the caller must stop; the reason is already recorded.
    recordFailure (what, why);
    return true;
}

void API_Adaptor::recordFailure (const juce::String& what, const juce::String& why)
{
    const juce::ScopedLock sl (failureLock);
    // The short form drops any detail after ": ". With what = "clip/upload_audio/: a.wav" and why
    // = "too large", lastError is "too large (clip/upload_audio/)", while the list below keeps
    // "clip/upload_audio/: a.wav (too large)".
    lastError = why + " (" + what.upToFirstOccurrenceOf (": ", false, false) + ")";

    failures.add (what + " (" + why + ")");
    if (failures.size() > maxFailuresKept)
        failures.remove (0);
}

juce::String API_Adaptor::getLastError() const
{
    const juce::ScopedLock sl (failureLock);
    return lastError;
}

juce::StringArray API_Adaptor::getUnsentRequests() const
{
    const juce::ScopedLock sl (failureLock);
    return failures;
}

//==============================================================================
bool API_Adaptor::addRequest (const juce::URL& url, RequestType type, const juce::File& file, const juce::String& what)
{
    // Requests are compared by address with fields; type and file play no part. One the worker has
    // already taken is no longer in the queue, so the same request can be queued again while it
    // runs.
    const auto text = url.toString (true);
    {
        // Search and insertion share one lock, otherwise two threads could both find no duplicate
        // and both add the request.
        const juce::ScopedLock sl (requests.getLock());

        for (int i = requests.size(); --i >= 0;)
            if (requests.getReference (i).url.toString (true) == text)
                return false;

        requests.add ({ url, type, file, what.isNotEmpty() ? what : endpointOf (url) });
    }

    // The timer restarts a worker that was just finishing when this came in.
    startTimer (restartPeriodMs);
    // Has no effect while the worker is running; it then finds the new request on its next pass
    // through the queue.
    startThread();
    return true;
}

void API_Adaptor::run()
{
    while (! threadShouldExit())
    {
        API_Request request;
        {
            // Held only to take the oldest request. It is released before perform(), so callers
            // can queue more during a slow call.
            const juce::ScopedLock sl (requests.getLock());
            if (requests.isEmpty())
                return;

            request = requests.removeAndReturn (0);
        }

        perform (request);

        if (threadShouldExit())
            return;

        // Sent after each request whatever its type or outcome, so a listener must look in the
        // cache rather than assume a new reply.
        sendChangeMessage();
    }
}

void API_Adaptor::perform (const API_Request& request)
{
    switch (request.type)
    {
        case apiCall:
        case fileUpload:
        {
            uploading = request.type == fileUpload;
            const auto reply = postOnWorker (request.url, request.type == fileUpload ? uploadTimeoutMs : queuedCallTimeoutMs);
            uploading = false;

            // An abandoned call (a client shutting down, an image view taking over) leaves no
            // reply: nobody is waiting for it any more.
            if (! reply.cancelled && ! threadShouldExit())
                storeReply (request.url, reply, request.what);
            break;
        }

        case fileDownload:  startDownload (request.url, request.file); break;
        case crashReport:   uploadCrashLog (request); break;
    }
}

void API_Adaptor::timerCallback()
{
    if (isThreadRunning())
        return;

    // Must come before threadComplete(), which may start the timer again for requests still
    // queued; stopping afterwards would cancel that restart.
    stopTimer();
    threadComplete();
}

void API_Adaptor::threadComplete()
{
    bool queued = false;
    {
        const juce::ScopedLock sl (requests.getLock());
        queued = ! requests.isEmpty();
    }

    if (queued)
    {
        startTimer (restartPeriodMs);
        startThread();
    }

    removeOldResponses();
}

bool API_Adaptor::isBusy() const
{
    return isThreadRunning() || isDownloading();
}

//==============================================================================
API_Adaptor::Exchange API_Adaptor::postOnWorker (const juce::URL& url, int timeoutMs)
{
    ServiceConnection connection (url, timeoutMs);
    {
        const juce::ScopedLock sl (callLock);
        // Publishes a pointer to a local object. It has to be cleared under the same lock before
        // this function returns, or abandonCurrentCall() could reach a destroyed connection.
        currentCall = &connection;
    }

    // Runs without the lock, so another thread can take it and cancel the call while this one
    // waits.
    auto reply = connection.post();

    const juce::ScopedLock sl (callLock);
    currentCall = nullptr;
    return reply;
}

void API_Adaptor::abandonCurrentCall()
{
    // Holding the lock through cancel() keeps the connection alive, because postOnWorker() needs
    // the same lock before it can return.
    const juce::ScopedLock sl (callLock);
    if (currentCall != nullptr)
        currentCall->cancel();
}

API_Adaptor::Exchange API_Adaptor::post (const juce::URL& url, int timeoutMs)
{
    // Not published as currentCall, so abandonCurrentCall() does not end it.
    ServiceConnection connection (url, timeoutMs);
    return connection.post();
}

//==============================================================================
API_Adaptor::Response API_Adaptor::responseFrom (const juce::URL& url, const Exchange& exchange)
{
    Response reply;
    reply.url = url;
    reply.code = exchange.status;

    if (exchange.failed())
    {
        reply.error = exchange.error;
        return reply;
    }

    JsonToJuceReader reader;

    // The HTTP status does not decide here: a body that converts counts as a reply whatever its
    // code. A blank body with status 200 becomes the error "an empty reply (HTTP 200)". The text
    // is kept only when conversion succeeds.
    if (exchange.text.trim().isEmpty())
        reply.error = "an empty reply (HTTP " + juce::String (exchange.status) + ")";
    else if (! reader.ReadJsonSynchronous (exchange.text, reply.tree))
        reply.error = "a reply that " + reader.getError() + " (HTTP " + juce::String (exchange.status) + ")";
    else
        reply.text = exchange.text;

    return reply;
}

juce::ValueTree API_Adaptor::treeFrom (const Exchange& exchange, const juce::Identifier& type, const juce::String& what)
{
    auto reply = responseFrom ({}, exchange);

    if (reply.failed())
    {
        recordFailure (what, reply.error);
        return {};
    }

    // A tree's type is fixed when it is created, so the content is copied into a new tree of the
    // wanted type.
    juce::ValueTree tree (type);
    tree.copyPropertiesAndChildrenFrom (reply.tree, nullptr);
    return tree;
}

API_Adaptor::Response API_Adaptor::storeReply (const juce::URL& url, const Exchange& exchange, const juce::String& what)
{
    auto reply = responseFrom (url, exchange);

    // A failure is recorded and also stored, so it replaces an earlier good reply of the same
    // endpoint.
    if (reply.failed())
        recordFailure (what, reply.error);

    return store (std::move (reply));
}

API_Adaptor::Response API_Adaptor::store (Response reply)
{
    // Zero means not yet stamped; a time set by the caller is kept.
    if (reply.time == 0)
        reply.time = juce::Time::getMillisecondCounter();

    // The path leaves out the fields, so calls to one endpoint share a slot: a reply for clip 7
    // replaces the one for clip 5.
    const auto path = reply.url.toString (false);
    const juce::ScopedLock sl (responses.getLock());

    // Drawn under the cache's lock, so serials rise in array order. getResponses() relies on this
    // when it takes the last entry as the newest.
    reply.serial = nextSerial++;

    for (int i = responses.size(); --i >= 0;)
        if (responses.getReference (i).url.toString (false) == path)
            responses.remove (i);

    responses.add (reply);
    return reply;
}

void API_Adaptor::saveResponse (const juce::URL& url, const juce::String& text)
{
    // Presents local text as a successful exchange, so it passes through the same conversion,
    // failure record and storage as a reply from the service.
    Exchange exchange;
    exchange.status = 200;
    exchange.text = text;
    storeReply (url, exchange, endpointOf (url));
    sendChangeMessage();
}

void API_Adaptor::addResponse (Response reply)
{
    // Unlike storeReply(), this adds nothing to the failure record, even if the reply carries an
    // error.
    store (std::move (reply));
    sendChangeMessage();
}

//==============================================================================
API_Adaptor::Response API_Adaptor::makeAPICall (const juce::URL& url, bool synchronous)
{
    const auto what = endpointOf (url);
    // A refused call returns a default reply with code 0 and an empty error, so failed() is false;
    // the reason is in getLastError().
    if (refuseWithoutService (what))
        return {};

    if (! synchronous)
    {
        addRequest (url, apiCall, {}, what);
        return {};
    }

    auto reply = responseFrom (url, post (url, synchronousCallTimeoutMs));
    if (reply.failed())
        recordFailure (what, reply.error);

    reply = store (std::move (reply));
    sendChangeMessage();
    return reply;
}

API_Adaptor::Response API_Adaptor::staticAPICall (const juce::URL& url)
{
    if (ServiceEndpoint::getBase().isEmpty())
        return {};

    auto reply = responseFrom (url, post (url, synchronousCallTimeoutMs));
    // Stamped here because the reply never passes through store().
    reply.time = juce::Time::getMillisecondCounter();
    return reply;
}

//==============================================================================
juce::Array<API_Adaptor::Response> API_Adaptor::getResponses() const
{
    juce::Array<Response> copy;
    const juce::ScopedLock sl (responses.getLock());
    copy.addArray (responses);

    // The last entry has the highest serial, so this marks everything in the copy as handed out
    // and lets removeOldResponses() drop it once it is old enough.
    if (! copy.isEmpty())
        handedOutSerial = juce::jmax (handedOutSerial, copy.getReference (copy.size() - 1).serial);

    return copy;
}

int API_Adaptor::getNumResponses() const
{
    return responses.size();
}

juce::Array<API_Adaptor::Response> API_Adaptor::getResponsesToConsume()
{
    // Nine replies are left alone; the tenth triggers pruning.
    if (getNumResponses() > 9)
        removeOldResponses();

    return getResponses();
}

juce::ValueTree API_Adaptor::getLastTree()
{
    // Pruning may leave nothing. Reading the tree this way does not mark its reply as handed out.
    removeOldResponses();

    const juce::ScopedLock sl (responses.getLock());
    return responses.isEmpty() ? juce::ValueTree() : responses.getReference (responses.size() - 1).tree;
}

API_Adaptor::Response API_Adaptor::getMostRecentResponseOfType (const juce::URL& url) const
{
    const auto path = url.toString (false);
    const juce::ScopedLock sl (responses.getLock());

    for (int i = responses.size(); --i >= 0;)
        if (responses.getReference (i).url.toString (false) == path)
            return responses.getReference (i);

    return {};
}

void API_Adaptor::removeResponse (const Response& reply)
{
    // Compared with fields, unlike in store(): removing a used reply for clip 5 leaves alone a
    // newer one for clip 7 that has taken its slot.
    const auto address = reply.url.toString (true);
    const juce::ScopedLock sl (responses.getLock());

    for (int i = responses.size(); --i >= 0;)
        if (responses.getReference (i).url.toString (true).equalsIgnoreCase (address))
            responses.remove (i);
}

void API_Adaptor::removeOldResponses()
{
    const auto now = juce::Time::getMillisecondCounter();
    const juce::ScopedLock sl (responses.getLock());

    for (int i = responses.size(); --i >= 0;)
    {
        const auto& reply = responses.getReference (i);
        // Unsigned subtraction stays right when the millisecond counter wraps: stored at
        // 4294966296 and read at 4500, the age is 5500, so the reply goes if handed out. An age of
        // exactly 5000 stays.
        if (reply.serial <= handedOutSerial && now - reply.time > replyLifetimeMs)
            responses.remove (i);
    }
}

void API_Adaptor::reset()
{
    clearAllResponses();

    // The requests are copied out so the queue's lock is free again before the downloads' lock is
    // taken; nesting them this way round would reverse the agreed lock order.
    juce::Array<API_Request> dropped;
    {
        const juce::ScopedLock sl (requests.getLock());
        dropped.addArray (requests);
        requests.clear();
    }

    // Queued downloads are no longer under way.
    const juce::ScopedLock sl (downloadLock);
    for (const auto& r : dropped)
        if (r.type == fileDownload)
            downloadTargets.removeFirstMatchingValue (r.file);
}

void API_Adaptor::clearAllResponses()
{
    // Serials keep counting, so replies stored later still rank as not yet handed out.
    responses.clear();
}
