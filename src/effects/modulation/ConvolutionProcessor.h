#pragma once

#include "framework/InternalPlugin.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>

/** Convolves a stereo signal with an impulse response read from an audio file ("Impulse
    Tester", plug-in id 36). The factory does not build it: the space effect Wispcatch embeds
    it and loads impulses into it.

    An impulse is read through JUCE's audio readers (its first three seconds, by the loading
    thread), with samples that are not audio read as silence, as one channel that serves both
    sides, trimmed of silence at both ends and normalised. The engine (juce::dsp::Convolution,
    zero latency, a short uniform head and a long tail) prepares a new impulse on its own thread
    and swaps it in at a block start with a short crossfade, so loading never blocks or
    allocates on the audio thread; until an impulse
    arrives the engine passes the signal through. The engine adds no delay, so none is
    reported to the host, whatever block size the host prepares it with.

    Scene key "file": the impulse's path. A user's own file is stored and opened where it is
    (absolute); a relative name (from a preset) is looked for in the impulse folder,
    "Downloads/API/Media/1/Wispcatch" under the per-user root, and may not lead out of it; when
    it is not there, the file named after the scene's preset is tried, then the service is
    asked for the preset's impulse, which is loaded when its download arrives. Nothing is ever
    deleted.

    Parameter 0 is a copy of the framework's "Mix" (which the framework does not apply here).

    Threads: the audio thread runs the block; loads come from the load/save thread (scenes),
    the message thread (editors, finished downloads) and preparation. The impulse's path has a
    lock of its own that the audio thread never takes. */
class ConvolutionProcessor : public InternalPlugin
{
public:
    static constexpr double longestImpulseSeconds = 3.0;
    static constexpr int headSizeSamples = 2048;

    ConvolutionProcessor();
    ~ConvolutionProcessor() override;

    const juce::String getName() const override { return "Impulse Tester"; }
    void releaseResources() override {}

    /** Clears the engine's processing state and forgets the impulse's path; the response the
        engine holds stays. */
    void reset() override;

    /** Forgets the tail still ringing (the engine's processing state), so the next block
        starts from silence; response and path stay. Audio thread. */
    void clearTail() noexcept    { engine.reset(); }

    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    void processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void valueChanged (juce::Value&) override {}
    juce::Component* createNativeUI() override;

    /** A new picture of the impulse on this processor; the caller owns it. */
    juce::Component* createIRGraph();
    void loadScene (juce::ValueTree) override;
    void saveScene (juce::ValueTree) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** Loads an audio file as the impulse (nothing for a file that does not exist). A file that
        cannot be read as audio still becomes the path while the engine keeps its response.
        Any thread but the audio thread. */
    void loadImpulseFromFile (const juce::File& file);

    juce::File getImpulseFile() const;

    /** The length of the response the engine runs now, in samples of the processing rate. */
    int getImpulseLength() const    { return engine.getCurrentIRSize(); }

    /** "Downloads/API/Media/1/Wispcatch" under the per-user root. */
    static juce::File getImpulseFolder();

    /** A stored path as this platform reads it: backslashes become separators, and a path
        written on Windows loses its "C:". */
    static juce::String toPlatformPath (juce::String path);

    /** The file a scene's "file" names: an absolute path as it is; a relative name inside the
        impulse folder, else the file named after the scene's preset there (blanks as "_",
        ".wav"). Nothing outside the folder for a relative name. */
    static juce::File findImpulseFor (const juce::String& storedPath, const juce::String& presetName);

private:
    void loadNewestDownload();

    mutable juce::CriticalSection fileLock;
    juce::File impulseFile;   // guarded by fileLock
    int lastHandledReply = 0;  // message thread

    juce::dsp::Convolution engine { juce::dsp::Convolution::NonUniform { headSizeSamples } };

    // Until a first impulse is asked for, the engine holds a unit impulse: the block skips it.
    std::atomic<bool> impulseRequested { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConvolutionProcessor)
};
