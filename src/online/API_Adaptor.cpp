#include "API_Adaptor.h"

#include "framework/CrashLog.h"

namespace
{
    constexpr juce::int64 maxUploadBytes = 200000000;
    constexpr juce::uint32 replyLifetimeMs = 5000;
    constexpr int maxUnsentRequests = 100;
}

API_Adaptor::API_Adaptor()
    : pendingCrashLog (CrashLog::readPendingReport().isNotEmpty())
{
}

juce::ValueTree API_Adaptor::get_VQ_UserInfo (const juce::String&, bool)
{
    return {};
}

//==============================================================================
void API_Adaptor::refuse (const juce::String& request)
{
    const juce::ScopedLock sl (lock);
    lastError = "no service endpoint is configured in this build (" + request.upToFirstOccurrenceOf (":", false, false) + ")";

    unsent.add (request);
    if (unsent.size() > maxUnsentRequests)
        unsent.remove (0);
}

juce::ValueTree API_Adaptor::uploadAudio (const juce::File& audio, const juce::String& pack, bool)
{
    if (! audio.existsAsFile() || audio.getSize() > maxUploadBytes)
    {
        const juce::ScopedLock sl (lock);
        lastError = audio.getFullPathName() + (audio.existsAsFile() ? " is too large to upload" : " does not exist");
        return {};
    }

    refuse ("clip/upload_audio/: " + audio.getFileName() + (pack.isNotEmpty() ? " in " + pack : juce::String()));
    return {};
}

juce::ValueTree API_Adaptor::uploadPreset (juce::ValueTree meta, const juce::File& presetFile, bool)
{
    if (! presetFile.existsAsFile())
    {
        const juce::ScopedLock sl (lock);
        lastError = presetFile.getFullPathName() + " does not exist";
        return {};
    }

    refuse ("presets/upload_preset/: " + meta["preset_name"].toString() + " (" + presetFile.getFileName() + ")");
    return {};
}

void API_Adaptor::downloadPreset (const juce::String& presetName, const juce::String& productName, const juce::String& pack)
{
    refuse ("presets/download_preset/: " + presetName + " of " + productName + (pack.isNotEmpty() ? " in " + pack : juce::String()));
}

void API_Adaptor::downloadAudio (const juce::String& fileName, const juce::String& pack)
{
    if (fileName.isNotEmpty())
        refuse ("clip/get_audio_info/: " + fileName + (pack.isNotEmpty() ? " in " + pack : juce::String()));
}

void API_Adaptor::downloadAudio (int clipId, const juce::String& pack, bool)
{
    if (clipId != -1)
        refuse ("clip/get_audio_info/: clip " + juce::String (clipId) + (pack.isNotEmpty() ? " in " + pack : juce::String()));
}

void API_Adaptor::download (const juce::URL& url)
{
    refuse ("download: " + url.toString (false));
}

juce::ValueTree API_Adaptor::getClipInfoForFilename (const juce::String& fileName, bool, const juce::String&)
{
    refuse ("clip/get_audio_info/: " + fileName);
    return {};
}

bool API_Adaptor::isDownloading (const juce::File&) const
{
    return false;
}

juce::String API_Adaptor::getLastError() const
{
    const juce::ScopedLock sl (lock);
    return lastError;
}

juce::StringArray API_Adaptor::getUnsentRequests() const
{
    const juce::ScopedLock sl (lock);
    return unsent;
}

//==============================================================================
void API_Adaptor::addResponse (Response response)
{
    {
        const juce::ScopedLock sl (lock);
        response.serial = nextSerial++;
        if (response.time == 0)
            response.time = juce::Time::getMillisecondCounter();
        responses.add (std::move (response));
    }

    sendChangeMessage();
}

juce::Array<API_Adaptor::Response> API_Adaptor::getResponses() const
{
    const juce::ScopedLock sl (lock);
    return responses;
}

int API_Adaptor::getNumResponses() const
{
    const juce::ScopedLock sl (lock);
    return responses.size();
}

void API_Adaptor::removeOldResponses()
{
    const auto now = juce::Time::getMillisecondCounter();
    const juce::ScopedLock sl (lock);

    responses.removeIf ([now] (const Response& r) { return now - r.time > replyLifetimeMs; });
}
