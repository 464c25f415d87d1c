#pragma once

#include "SearchParameters.h"
#include "ServiceConnection.h"

#include "framework/QuietTimer.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <vector>

class ServiceDownload;

/** The client of the maker's online service. Every component that talks to the service owns
    one as a member and listens to it: the base processor, the library and its pack
    downloader, image views, the account pages.

    Every call is an HTTP POST of form fields (multipart when a file goes with it) to an
    endpoint path under the service's base address (ServiceEndpoint), answered in JSON, which
    JsonToJuceReader turns into a value tree. A call is either queued, and its reply comes
    later into this client's reply cache with a change message, or synchronous, and the
    caller waits (at most the operation's time-out) and gets the answer back. Downloads go to
    fixed local files (DownloadLocation) on download threads of their own, at most ten at a
    time; the rest wait their turn. A finished download is announced like a reply.

    Replies that did not come, came cut short or are not JSON are failures: they never count
    as an answer. A queued call that fails still leaves an empty reply of its endpoint (with
    error set) so that listeners know it is over; a synchronous operation returns an invalid
    tree. Every failure, and every request refused before sending (no service configured, a
    link that is not https, a file too large), is recorded with its reason (getLastError,
    getUnsentRequests).

    Threads: operations are called on the message thread or on a caller's own thread (never
    the audio thread). Queued requests are worked off one at a time, oldest first, on the
    worker thread "API connection"; a request identical (address and fields) to one still
    waiting is dropped. Downloads report on their own threads. Change messages arrive on the
    message thread and may coalesce: a listener reads the whole cache (getResponsesToConsume)
    and removes what it has used.

    Locks: the queue's, the cache's, the failure record's and the downloads' each guard their
    own data; the downloads' lock is taken before the queue's when both are needed. */
class API_Adaptor : public juce::ChangeBroadcaster,
                    public juce::URL::DownloadTaskListener,
                    private juce::Thread,
                    private QuietTimer
{
public:
    enum RequestType
    {
        apiCall = 1,        ///< POST, reply cached
        fileDownload = 3,   ///< GET into a local file
        fileUpload = 4,     ///< POST with files and a long time-out, reply cached
        crashReport = 5     ///< the crash log's upload; the log goes once the service took it
    };

    struct API_Request
    {
        juce::URL url;
        RequestType type = apiCall;
        juce::File file;        ///< the target of a download, the log of a crash report
        juce::String what;      ///< the request as the failure record names it (never a secret)
    };

    /** One cached reply, or a finished download (whose address is the local file's). */
    struct Response
    {
        int code = 0;                           ///< HTTP status; 0 when none came
        juce::String text;                      ///< the body; for a download, the local path
        juce::ValueTree tree { "response" };    ///< the body converted
        juce::uint32 time = 0;                  ///< millisecond counter when stored
        juce::URL url;                          ///< the request with its fields
        int serial = 0;                         ///< rises with every reply stored
        juce::String error;                     ///< why the call failed; empty for a reply

        bool failed() const noexcept        { return error.isNotEmpty(); }
        bool isFileDownload() const         { return url.toString (false).startsWith ("file"); }
        juce::File getLocalFile() const     { return isFileDownload() ? url.getLocalFile() : juce::File(); }
    };

    API_Adaptor();
    ~API_Adaptor() override;

    //==========================================================================
    /** The signed-in user's data ("email", "id", "balance"), shared by every client in the
        process; the base processor hands it over. Read without a lock by the thread that
        builds a request. */
    static void setUserData (juce::ValueTree userDataTree);
    static juce::ValueTree getUserData();

    //==========================================================================
    /** Queued: returns an empty reply at once. Synchronous (5000 ms): stores the reply, sends
        a change message and returns it (an empty reply when the service is off). */
    Response makeAPICall (const juce::URL& url, bool synchronous);

    /** A synchronous call that needs no client: nothing cached or announced. */
    static Response staticAPICall (const juce::URL& url);

    /** Queues a request unless the same address with the same fields is still waiting.
        Returns whether it was queued. */
    bool addRequest (const juce::URL& url, RequestType type = apiCall, const juce::File& file = {}, const juce::String& what = {});

    /** Stores a reply text for an address (converted from JSON; anything else stores a failed
        reply) and sends a change message. */
    void saveResponse (const juce::URL& url, const juce::String& text);

    /** Stores a reply as it is (stamped now unless it carries a time) and sends a change message. */
    void addResponse (Response response);

    //==========================================================================
    /** The cache holds at most one reply per endpoint path: a newer one replaces it. A copy,
        oldest first; every reply in it counts as handed out from now on. */
    juce::Array<Response> getResponses() const;
    int getNumResponses() const;

    /** What a listener works on: drops replies older than five seconds first when more than
        nine are held, then a copy of the cache, oldest first. Like getResponses, it hands
        every reply held out. */
    juce::Array<Response> getResponsesToConsume();

    /** The newest reply's tree (shared, not a copy), after pruning; invalid when none. */
    juce::ValueTree getLastTree();

    /** The newest reply of the address's endpoint path, or an empty reply. */
    Response getMostRecentResponseOfType (const juce::URL& url) const;

    /** Removes every reply whose address with its fields equals the reply's (case ignored). */
    void removeResponse (const Response& reply);

    /** Drops replies older than 5000 ms that have been handed out (getResponses,
        getResponsesToConsume). One that no listener has read yet stays however late the
        message thread comes to it: its listeners would otherwise never learn of it (an
        archive never installed). */
    void removeOldResponses();

    /** Empties the cache and the queue (queued downloads included). */
    void reset();
    void clearAllResponses();

    /** Whether a request or a download of this client is under way. */
    bool isBusy() const;

    //==========================================================================
    /** Why the last request failed. */
    juce::String getLastError() const;

    /** The latest failed requests, oldest first, each "what (why)": refused before sending,
        unanswered, or answered with something that is not a reply. */
    juce::StringArray getUnsentRequests() const;

    //==========================================================================
    // Downloads. The local file of an address is DownloadLocation's; a file that exists or
    // is being fetched is never fetched again. Links are fetched only over https (or http on
    // this machine).

    void download (const juce::URL& url);
    void addDownload (const juce::URL& url, const juce::File& target);

    /** Whether a download of that file (or, with no file, any download) is queued, waiting or
        running. */
    bool isDownloading (const juce::File& file = {}) const;

    /** True while the worker runs a file upload (editors show a notice meanwhile). */
    bool isUploading() const noexcept { return uploading.load (std::memory_order_relaxed); }

    /** Cancels the downloads of a file (or, with no file, all of them); no reply follows. */
    void cancelDownload (const juce::File& file = {});

    /** Percent of the download that reported last; 0 after each finished one. */
    int getDownloadProgress() const noexcept     { return downloadProgress.load(); }

    /** For image views: abandons the request in flight and fetches the picture. */
    void getImageAtUrl (const juce::String& address);

    /** Whether the picture of a web address is already on disk. */
    static bool check_image_downloaded (const juce::URL& url);

    /** Fetches the picture unless it is already on disk. */
    void getImage (const juce::URL& url);

    void finished (juce::URL::DownloadTask*, bool success) override;
    void progress (juce::URL::DownloadTask*, juce::int64 bytesDownloaded, juce::int64 totalLength) override;

    /** At most this many downloads of one client run at once. */
    static constexpr int maxConcurrentDownloads = 10;

    //==========================================================================
    // Usage and crash reports, each at most once per process.

    /** "usage/start_session/", queued. */
    void pingUsageStats();

    /** "crashlogs/report_crash/" with the crash log attached, on the worker thread; the log
        is deleted once the service has taken it and kept otherwise. */
    void sendCrashLog();

    /** A crash log from an earlier run waits to be sent. */
    bool hasPendingCrashLog() const noexcept    { return pendingCrashLog.load(); }

    //==========================================================================
    // Account, profile, producer, marketing and updates. Synchronous operations return the
    // reply's tree, or an invalid tree when the service did not answer with JSON.

    /** The password goes only into this request's body: it is never cached, recorded or logged. */
    juce::ValueTree customer_Login (const juce::String& email, const juce::String& password);
    juce::ValueTree customerRegistration (const juce::String& email, const juce::String& userName, const juce::String& password);

    juce::ValueTree getUserInfo (int userId, bool synchronous);
    juce::ValueTree get_VQ_UserInfo (const juce::String& email, bool synchronous);
    juce::ValueTree getUserInfo (const juce::String& userName, bool synchronous);
    void setUserInfo (juce::ValueTree info);
    void getUserImage (int userId);

    /** Shows the outcome ("Profile Updated", the service's refusal, or "connection error"). */
    void uploadProfileImage (const juce::File& image);

    static void sendEmail (const juce::String& subject, const juce::String& message);
    juce::ValueTree get_PluginAPI_Ad();
    void getAllCurrentVersions();
    juce::ValueTree getProducerInfo (int id, bool synchronous);
    void getProducerImage (int id);
    void getCustomerPurchases();

    //==========================================================================
    // Searches. Each stores its record as searchParameters first; replies arrive queued.

    /** The last search sent; the search views set its fields and send it again. Message
        thread only. */
    SearchParameters searchParameters;

    void refreshSearch (SearchParameters parameters, bool clear);
    void nextPageOfSearchResults();
    void searchAudio (SearchParameters parameters);
    void searchPacks (SearchParameters parameters);
    void viewPack (int packId, int page);
    void searchForPresets (SearchParameters parameters);
    void searchPresetPacks (SearchParameters parameters);
    void viewPresetPackItems (int packId);
    void checkOnlineForPresets (const juce::String& productName);
    void searchForPresets (const juce::String& productName, const juce::ValueTree& properties);
    Response getPackList (const juce::String& productName, bool synchronous);

    /** A product name without the maker prefix "VQ " (case-sensitive, at the start only). */
    static juce::String withoutMakerPrefix (const juce::String& productName);

    /** A tempo bound as requests write it: "120", "92.5". */
    static juce::String formatNumber (float value);

    //==========================================================================
    // Presets and preset packs.

    Response getPreset (const juce::String& productName, const juce::String& presetName, bool synchronous);
    Response getPreset (int presetId, bool synchronous);

    /** "presets/upload_preset/" with the file: the reply's tree (synchronous), or an invalid
        tree when the file is missing, the call is queued or the service did not answer. Sets
        the tree's "product_version" to the current version. */
    juce::ValueTree uploadPreset (juce::ValueTree preset, const juce::File& presetFile, bool synchronous);
    Response updatePreset (int presetId, const juce::ValueTree& preset, bool synchronous);
    void setPresetPurchased (int presetId);
    void addPresetToPack (int presetId, int packId);
    void getPresetPackInfo (int packId);
    void getPresetPackInfo (const juce::String& productName, const juce::String& packName);
    void getPackImage (int packId);

    /** Into Presets/<product less "VQ ">/<pack>/<Proper Name>.fx. */
    void downloadPreset (const juce::String& presetName, const juce::String& productName, const juce::String& packName);

    //==========================================================================
    // Audio clips and audio packs.

    void getAudioPackInfo (int packId);
    void getAudioPackInfo (const juce::String& packName);
    /** "clip/get_audio_info/" for a clip number: queued, or synchronous, when the reply is
        also stored and its tree returned (an invalid tree on failure or when queued). */
    juce::ValueTree getClipInfo (int clipId, bool synchronous, bool owned);

    /** "clip/get_audio_info/" for a file name: the reply's tree ("id" when the service knows
        the clip) when synchronous, an invalid tree otherwise or on failure. */
    juce::ValueTree getClipInfoForFilename (const juce::String& fileName, bool synchronous, const juce::String& packName);
    void setClipPurchased (int clipId);

    /** "clip/upload_audio/": the reply's tree (with the new clip's "id") when synchronous; an
        invalid tree when queued, when the file is missing or larger than 200000000 bytes, when
        nobody is signed in or when the service did not answer. */
    juce::ValueTree uploadAudio (const juce::File& audioFile, const juce::String& packName, bool synchronous);
    void uploadAudioThumb (int clipId, const juce::File& imageFile, bool synchronous);

    /** Looks the clip up synchronously, then downloads its "download_link", else its
        "preview_link". */
    void downloadAudio (const juce::String& fileName, const juce::String& packName);
    void downloadAudio (int clipId, const juce::String& packName, bool owned);

    static constexpr juce::int64 maxAudioUploadBytes = 200000000;
    static constexpr juce::int64 maxThumbUploadBytes = 20000000;

    //==========================================================================
    // Purchases with the user's credit. The synchronous ones show the outcome and, on
    // success, write the new "balance" into the user data and send a change message.

    bool purchase_preset (int presetId);
    bool purchasePresetPack (int packId);
    bool purchaseAudioPack (int packId);
    /** Queues the clip's purchase; whether it was queued (not without a clip, a user or the
        service). */
    bool purchaseAudioClip (int clipId);

protected:
    /** Runs on the message thread after the worker has stopped: restarts it when requests
        are left and prunes the cache. */
    virtual void threadComplete();

private:
    using Exchange = ServiceConnection::Reply;

    void run() override;
    void timerCallback() override;
    void perform (const API_Request&);
    void uploadCrashLog (const API_Request&);

    /** A POST on the worker that abandonCurrentCall() can end. */
    Exchange postOnWorker (const juce::URL& url, int timeoutMs);
    void abandonCurrentCall();

    /** A POST on the calling thread. */
    static Exchange post (const juce::URL& url, int timeoutMs);

    /** The reply as a tree of the given type, or an invalid tree (recorded) on failure. */
    juce::ValueTree treeFrom (const Exchange&, const juce::Identifier& type, const juce::String& what);
    static Response responseFrom (const juce::URL& url, const Exchange&);
    Response store (Response);
    Response storeReply (const juce::URL& url, const Exchange&, const juce::String& what);

    bool refuseWithoutService (const juce::String& what);
    void recordFailure (const juce::String& what, const juce::String& why);

    void startDownload (const juce::URL& url, const juce::File& target);
    void launchDownload (const juce::URL& url, const juce::File& target, const ServiceDownload* finishing);
    int numRunningDownloads (const ServiceDownload* except) const;

    bool purchase (const juce::String& path, const juce::String& itemField, int itemId, bool alreadyOwnedIsSuccess);
    void lookUpAndDownloadClip (const juce::URL& lookup, int timeoutMs, const juce::String& what);

    static juce::String userEmail();
    static bool hasUserEmail();
    static int userId();
    static bool isRealEmail (const juce::String& email);

    /** The endpoint path of a service address (the address itself for any other). */
    static juce::String endpointOf (const juce::URL& url);

    juce::Array<API_Request, juce::CriticalSection> requests;
    juce::Array<Response, juce::CriticalSection> responses;
    int nextSerial = 1;
    mutable int handedOutSerial = 0;     ///< the newest serial getResponses gave; under the cache's lock

    juce::CriticalSection callLock;
    ServiceConnection* currentCall = nullptr;

    mutable juce::CriticalSection failureLock;
    juce::StringArray failures;
    juce::String lastError;

    mutable juce::CriticalSection downloadLock;
    std::vector<std::unique_ptr<ServiceDownload>> downloadTasks;
    juce::Array<API_Request> waitingDownloads;
    juce::Array<juce::File> downloadTargets;
    bool downloadsClosed = false;
    std::atomic<int> downloadProgress { 0 };

    std::atomic<bool> pendingCrashLog { false };
    std::atomic<bool> uploading { false };

    JUCE_DECLARE_NON_COPYABLE (API_Adaptor)
};
