#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "ui/style/IdleRefreshRate.h"

/** The Standalone application's main window: JUCE's standalone window around the product's
    editor, which holds the editor's size limits and aspect ratio whatever resizes it.

    JUCE's window draws its own title bar, so the window system knows nothing of the editor's
    limits and may give the window any size (a window manager's maximise, a tiling layout, a
    script). After every such resize the window takes the largest editor size that fits the
    size it was given, the display it is on and the editor's limits, and wraps the editor
    exactly: the editor is never cropped and the window never grows past its display. On a
    display smaller than the editor's own size the editor scales its layout down to fit, as
    far as its texts stay readable (AP_Editor::allowShrinkingInto).

    Its notice that the audio input is muted gets readable colours of its own, and its display
    refresh slows while nothing in it is drawn (IdleRefreshRate). Message thread only. */
class StandaloneWindow : public juce::StandaloneFilterWindow,
                         private juce::AsyncUpdater
{
public:
    StandaloneWindow (const juce::String& title, juce::PropertySet* settings);
    ~StandaloneWindow() override;

    void resized() override;

    /** The editor size that fits an area for the editor (the window less its frame), kept to
        the editor's limits and aspect ratio; the editor's own height rule decides the height. */
    static juce::Rectangle<int> fitEditor (juce::AudioProcessorEditor& editor, juce::Rectangle<int> area);

    /** Brings the window to the editor size that fits its present size, now. */
    void fitToEditor();

private:
    void handleAsyncUpdate() override { fitToEditor(); }
    juce::BorderSize<int> frameAroundEditor() const;
    void styleNotice();

    bool fitting = false;
    int resizeDepth = 0;
    juce::Rectangle<int> askedFor;
    IdleRefreshRate idleRate { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneWindow)
};
