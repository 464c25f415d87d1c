#pragma once

#include <juce_core/juce_core.h>

class LumenaraSynthAP;

/** The worker that runs one SFZ import asked for on the message thread ("sfz-Loader"): the
    import reads many files and converts their audio, which the message thread must not wait
    for.

    The synthesizer owns it and replaces it with the next request once it has finished; while
    it works a new request is refused. Destroying it stops the import (its reads end at the
    next chunk) and waits for the thread, so the synthesizer always outlives it. */
class SFZLoader : private juce::Thread
{
public:
    SFZLoader (LumenaraSynthAP& owner, const juce::File& sfzFile, bool newPreset);
    ~SFZLoader() override;

    bool isRunning() const     { return isThreadRunning(); }
    const juce::File& getFile() const noexcept { return file; }

private:
    void run() override;

    LumenaraSynthAP& owner;
    const juce::File file;
    const bool newPreset;

    JUCE_DECLARE_NON_COPYABLE (SFZLoader)
};
