// Compiled into the Standalone application only: hands the editor's "Audio & Midi" menu item
// the application's own audio and MIDI settings dialog.

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "ui/editor/StandaloneAudioSettings.h"

namespace
{
    const bool registered = []
    {
        standaloneAudioSettings() = []
        {
            if (auto* holder = juce::StandalonePluginHolder::getInstance())
                holder->showAudioSettingsDialog();
        };
        return true;
    }();
}
