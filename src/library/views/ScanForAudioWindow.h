#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class LibraryManager;

/** The "Scan for Audio" window: a ScanForAudioUI, centred and always on top, with only a
    close button. It owns itself: closing it deletes it, so callers keep no pointer to it.
    Message thread. */
class ScanForAudioWindow : public juce::DocumentWindow
{
public:
    explicit ScanForAudioWindow (LibraryManager& library);
    ~ScanForAudioWindow() override;

    void closeButtonPressed() override;

    JUCE_DECLARE_NON_COPYABLE (ScanForAudioWindow)
};
