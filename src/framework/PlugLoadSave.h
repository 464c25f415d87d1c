#pragma once

#include <juce_events/juce_events.h>
#include <juce_data_structures/juce_data_structures.h>

class InternalPlugin;

/** A processor's "Plug Load-Save Thread": loads its per-plugin settings, applies an accepted
    state and saves the current preset, away from the message and audio threads. Each job
    holds the processor's load/save lock from start to end.

    A new job first asks a running one to stop. A job that does not stop within the bound is
    never killed (it holds the lock): the new job waits as pending and a message-thread timer
    starts it as soon as the old one has ended. */
class PlugLoadSave : public juce::Thread,
                     private juce::Timer
{
public:
    enum Mode
    {
        loadSettingsMode = 0,
        idleMode = 1,
        loadSceneMode = 2,
        savePresetMode = 3
    };

    explicit PlugLoadSave (InternalPlugin& owner);
    ~PlugLoadSave() override;

    /** Stops a running job (waiting up to timeoutMs) and starts the new one. Mode 0 keeps the
        tree the thread has. */
    void startJob (Mode mode, juce::ValueTree tree, int timeoutMs);

    /** Whether a job of this mode runs or waits to start. */
    bool isBusyWith (std::initializer_list<Mode> modes) const;

    /** Whether any job runs or waits to start. */
    bool isBusy() const;

    void run() override;

private:
    void launchPending();
    void timerCallback() override;

    InternalPlugin& owner;
    juce::ValueTree tree;
    std::atomic<int> mode { idleMode };

    juce::CriticalSection pendingLock;
    std::atomic<int> pendingMode { idleMode };   // idleMode: none waiting
    juce::ValueTree pendingTree;

    JUCE_DECLARE_NON_COPYABLE (PlugLoadSave)
};
