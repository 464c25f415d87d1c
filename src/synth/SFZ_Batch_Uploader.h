#pragma once

#include <juce_core/juce_core.h>

class LumenaraSynthAP;

/** The staff tool that fills the preset store from a folder of SFZ instruments, on its own
    thread ("SFZ_Batch_Uploader"): each instrument is imported as a new preset, its sample bank
    uploaded, and the preset saved and uploaded, one file after the other.

    A list file "sfzs_to_import.txt" on the desktop narrows the batch: an instrument is taken
    only when its file name (without extension) occurs in the list's text. An empty or missing
    list takes every instrument. Presets that are already current (product version 9.09) are
    passed over.

    The synthesizer owns the batch and stops it (boundedly, never killing it) before it goes
    away. What happened to each file, failures included, is kept in getReport() and logged. */
class SFZ_Batch_Uploader : private juce::Thread
{
public:
    static constexpr const char* listFileName = "sfzs_to_import.txt";

    SFZ_Batch_Uploader (LumenaraSynthAP& owner, const juce::File& folder);
    ~SFZ_Batch_Uploader() override;

    bool isRunning() const     { return isThreadRunning(); }

    /** One line per instrument: its preset name, then what became of it. */
    juce::StringArray getReport() const;

private:
    void run() override;
    void importOne (const juce::File& sfz);
    bool waitWhileBusy();
    void note (const juce::String& presetName, const juce::String& outcome);

    LumenaraSynthAP& owner;
    const juce::File folder;
    juce::String filter;

    mutable juce::CriticalSection reportLock;
    juce::StringArray report;

    JUCE_DECLARE_NON_COPYABLE (SFZ_Batch_Uploader)
};
