#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

/** The client of the maker's online service that every processor embeds. No service endpoint
    is configured in this build, so requests answer with an empty tree; a crash log left by an
    earlier run is noted for sending (the log stays on disk until it has been sent).

    Uploads and downloads go through here too. Without an endpoint an upload fails (an invalid
    reply tree and getLastError() saying why) and a download is never made; the requests that
    could not be sent are kept, so callers and tests can see what was asked for. Replies that
    do arrive (finished downloads included) are kept for five seconds and announced with a
    change message. */
class API_Adaptor : public juce::ChangeBroadcaster
{
public:
    /** One reply of the service, or a finished download (its URL is the local file's). */
    struct Response
    {
        int code = 0;
        juce::String text;
        juce::ValueTree tree;
        juce::uint32 time = 0;
        juce::URL url;
        int serial = 0;

        bool isFileDownload() const         { return url.toString (false).startsWith ("file"); }
        juce::File getLocalFile() const     { return isFileDownload() ? url.getLocalFile() : juce::File(); }
    };

    API_Adaptor();

    void setUserData (juce::ValueTree userDataTree) { userData = userDataTree; }

    /** The signed-in user's account data from "registration/get_user_info/"; an invalid tree
        while no service is reachable. */
    juce::ValueTree get_VQ_UserInfo (const juce::String& email, bool synchronous);

    /** A crash report from the last run waits to be sent. */
    bool hasPendingCrashLog() const noexcept { return pendingCrashLog; }

    //==========================================================================
    /** "clip/upload_audio/": the reply tree (with "id"), or an invalid tree when the file is
        missing, too large or the service cannot be reached. */
    juce::ValueTree uploadAudio (const juce::File& audio, const juce::String& pack, bool synchronous);

    /** "presets/upload_preset/": the reply tree, or an invalid tree on failure. */
    juce::ValueTree uploadPreset (juce::ValueTree meta, const juce::File& presetFile, bool synchronous);

    /** "presets/download_preset/" into the per-user Presets folder. */
    void downloadPreset (const juce::String& presetName, const juce::String& productName, const juce::String& pack);

    /** A clip's audio, by its file name or by its id ("clip/get_audio_info/" then the link). */
    void downloadAudio (const juce::String& fileName, const juce::String& pack);
    void downloadAudio (int clipId, const juce::String& pack, bool owned);

    /** A file behind a service link. */
    void download (const juce::URL& url);

    /** "clip/get_audio_info/" for a file name: the reply tree ("id" when the clip is known). */
    juce::ValueTree getClipInfoForFilename (const juce::String& fileName, bool synchronous, const juce::String& pack);

    /** Whether a download to that file (or, given no file, any download) is unfinished. */
    bool isDownloading (const juce::File& file = {}) const;

    /** Why the last request failed. */
    juce::String getLastError() const;

    /** The requests that could not be sent, oldest first ("path: details"). */
    juce::StringArray getUnsentRequests() const;

    //==========================================================================
    /** Stores a reply and sends a change message; the worker's way in for what arrives. */
    void addResponse (Response response);

    /** A copy of the replies held, oldest first. */
    juce::Array<Response> getResponses() const;
    int getNumResponses() const;

    /** Drops replies older than five seconds. */
    void removeOldResponses();

private:
    void refuse (const juce::String& request);

    juce::ValueTree userData;
    bool pendingCrashLog = false;

    mutable juce::CriticalSection lock;
    juce::Array<Response> responses;
    int nextSerial = 1;
    juce::StringArray unsent;
    juce::String lastError;

    JUCE_DECLARE_NON_COPYABLE (API_Adaptor)
};
