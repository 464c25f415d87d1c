#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class LibraryManager;

/** The content of the "Scan for Audio" window: the folders to scan, editable in a list, and
    a "Scan" button that makes them the library's scan folders and scans them anew. While the
    library scans, a dark veil with "scanning" lies over the view. Beside the button it says
    how many files the latest scan skipped as unreadable (the log names each one and why).

    Message thread. The library is held weakly: a window left open when the shared data goes
    does nothing more. */
class ScanForAudioUI : public juce::Component,
                       private juce::Button::Listener,
                       private juce::ChangeListener,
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

    /** What the view says of the files the latest scan skipped; empty when it skipped none. */
    juce::String getSkippedText() const         { return skippedLabel.getText(); }

private:
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;
    bool isLibraryScanning() const;
    void showSkipped();

    juce::WeakReference<LibraryManager> library;
    juce::FileSearchPathListComponent pathList;
    juce::TextButton scanButton { "Scan" };
    juce::Label skippedLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScanForAudioUI)
};
