#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The views left open on processors, closed by the engines without the engines knowing the
    views: each kind of view hands in how its open views are closed when it makes its first
    one (no view made, none to close), and an engine about to let a processor go asks here.
    An engine never includes a view.

    The closers are plain function pointers, handed in and read from any thread without a
    lock; the closing itself runs on the message thread only, like the views. */
class OpenViews
{
public:
    using InstanceCloser = void (*) (juce::AudioPluginInstance*);
    using Closer = void (*)();

    /** Deletes every floating window showing the instance's editor. Message thread. */
    static void closeWindowsOf (juce::AudioPluginInstance* instance);

    /** Takes the instance's view off every effect row that embeds it. Message thread. */
    static void clearRowsOf (juce::AudioPluginInstance* instance);

    /** Deletes every settings window (the dialogs of modulators, presets and parameters). Message thread. */
    static void closeSettingsWindows();

    /** Handed in by the plug-in windows, the effect rows and the settings windows. */
    static void setWindowCloser (InstanceCloser) noexcept;
    static void setRowClearer (InstanceCloser) noexcept;
    static void setSettingsWindowCloser (Closer) noexcept;

    OpenViews() = delete;
};
