#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class LibraryManager;

/** The content of the "Scan for Audio" window: the folders to scan, editable in a list, and
    a "Scan" button that makes them the library's scan folders and scans them anew. While the
    library scans, a dark veil with "scanning" lies over the view.

    Message thread. The library is held weakly: a window left open when the shared data goes
    does nothing more. */
class ScanForAudioUI : public juce::Component,
                       private juce::Button::Listener,
                       private juce::Timer
{
public:
    explicit ScanForAudioUI (LibraryManager& library);
    ~ScanForAudioUI() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    /** The folder list, as the user edits it. */
    juce::FileSearchPath getFolders() const     { return pathList.getPath(); }
    void setFolders (const juce::FileSearchPath& folders)   { pathList.setPath (folders); }

    juce::Button& getScanButton() noexcept      { return scanButton; }

private:
    void buttonClicked (juce::Button*) override;
    void timerCallback() override;
    bool isLibraryScanning() const;

    juce::WeakReference<LibraryManager> library;
    juce::FileSearchPathListComponent pathList;
    juce::TextButton scanButton { "Scan" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScanForAudioUI)
};
