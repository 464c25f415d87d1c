#pragma once

#include "online/API_Adaptor.h"

/** What a reply of the service client means to a processor's presets. The client names no
    endpoint yet, so a reply is known by the service path its URL ends with (parameters
    left out). Pure; any thread. */
namespace PresetReplies
{
    enum class Kind
    {
        error,            // the tree carries "error_message"
        userInfo,         // "registration/get_user_info/"
        packInfo,         // "presets/get_pack/"
        presetInfo,       // "presets/get_preset/"
        clipInfo,         // "clip/get_audio_info/"
        presetPurchase,   // "presets/purchase/"
        clipPurchase,     // "clip/purchase/"
        presetSaved,      // "presets/update/", "presets/upload_preset/"
        download,         // a finished download (the URL is the local file's)
        other
    };

    Kind classify (const API_Adaptor::Response& reply);

    /** For a downloaded file: its proper preset name when it is a ".fx" file lying in product's
        per-user plug-in folder or in one of its pack folders; empty otherwise. */
    juce::String downloadedPresetName (const juce::File& file, const juce::String& product);
}
