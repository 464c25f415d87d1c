/*
 * Sorts service replies into kinds by download flag, error property and then URL ending, and
 * separately derives a preset's proper name from where a downloaded file lies.
 */
#include "PresetReplies.h"

#include "PresetFolders.h"
#include "ToProperName.h"

namespace PresetReplies
{

Kind classify (const API_Adaptor::Response& reply)
{
    if (reply.isFileDownload())
        return Kind::download;

    // Comes before the routes, so a failed purchase is an error and never counts as a purchase.
    if (reply.tree.hasProperty ("error_message"))
        return Kind::error;

    static const std::pair<const char*, Kind> routes[] = {
        { "registration/get_user_info/", Kind::userInfo },
        { "presets/get_pack/", Kind::packInfo },
        { "presets/get_preset/", Kind::presetInfo },
        { "clip/get_audio_info/", Kind::clipInfo },
        { "presets/purchase/", Kind::presetPurchase },
        { "clip/purchase/", Kind::clipPurchase },
        { "presets/update/", Kind::presetSaved },
        { "presets/upload_preset/", Kind::presetSaved },
    };

    // Without the parameters, since a query after "clip/purchase/" would defeat the suffix test.
    const auto path = reply.url.toString (false);
    for (const auto& [suffix, kind] : routes)
        if (path.endsWith (suffix))
            return kind;

    return Kind::other;
}

juce::String downloadedPresetName (const juce::File& file, const juce::String& product)
{
    const auto plugin = PresetFolders::getPluginFolder (PresetFolders::getUserPresets(), product);

    // The client files a download in the plug-in folder itself or in a pack folder of it.
    const auto parent = file.getParentDirectory();
    // With plug-in folder P, P/a.fx and P/Pack/a.fx pass, but P/Pack/Sub/a.fx gives an empty name.
    if (plugin == juce::File() || file.getFileExtension() != PresetFolders::extension
        || (parent != plugin && parent.getParentDirectory() != plugin))
        return {};

    return toProperName (file.getFileNameWithoutExtension());
}

}
