// The two reports that go without the user's doing, each at most once per process: the usage
// ping when an editor opens and the crash log an earlier run left behind.

#include "API_Adaptor.h"

#include "ServiceEndpoint.h"

#include "framework/CrashLog.h"
#include "framework/MySharedData.h"

namespace
{
    constexpr int crashReportTimeoutMs = 4000;

    std::atomic<bool> usagePingSent { false };
    std::atomic<bool> crashLogSent { false };

    juce::String operatingSystem()
    {
        return juce::SystemStats::getOperatingSystemName() + (juce::SystemStats::isOperatingSystem64Bit() ? " (64)" : " (32)");
    }
}

void API_Adaptor::pingUsageStats()
{
    if (usagePingSent.exchange (true))
        return;

    const juce::String path ("usage/start_session/");
    if (refuseWithoutService (path))
        return;

    const auto url = ServiceEndpoint::forPath (path)
                         .withParameter ("user_email", userEmail())
                         .withParameter ("product_name", MySharedData::getCurrentProductName())
                         .withParameter ("version", juce::String (MySharedData::getCurrentProductVersion()))
                         .withParameter ("OS", operatingSystem())
                         .withParameter ("host", juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFileName())
                         .withParameter ("region", juce::SystemStats::getUserRegion() + " " + juce::SystemStats::getDisplayLanguage());

    addRequest (url, apiCall, {}, path);
}

void API_Adaptor::sendCrashLog()
{
    if (crashLogSent.exchange (true))
        return;

    const juce::String path ("crashlogs/report_crash/");
    if (refuseWithoutService (path))
        return;

    const auto email = hasUserEmail() ? userEmail() : ServiceEndpoint::getPlaceholderEmail();
    const auto url = ServiceEndpoint::forPath (path)
                         .withParameter ("product_name", MySharedData::getCurrentProductName())
                         .withParameter ("version", juce::String (MySharedData::getCurrentProductVersion()))
                         .withParameter ("OS", operatingSystem())
                         .withParameter ("user_email", email);

    // On the worker, not the message thread: an unreachable service must not hold up the
    // start of the plug-in.
    addRequest (url, crashReport, CrashLog::getFile(), path);
}

void API_Adaptor::uploadCrashLog (const API_Request& request)
{
    if (! request.file.existsAsFile())
        return;

    const auto reply = postOnWorker (request.url.withFileToUpload ("crash_file", request.file, "text/plain"), crashReportTimeoutMs);

    // The log is the only copy of the backtrace: it goes once the service has taken it.
    if (! reply.failed() && reply.isSuccessStatus())
    {
        // Cleared first, so whoever sees the file gone also sees nothing pending.
        pendingCrashLog = false;
        request.file.deleteFile();
    }
    else
    {
        recordFailure (request.what, reply.failed() ? reply.error : "HTTP " + juce::String (reply.status));
    }
}
